select n = a + 1, b "two", c 'three', t.* from t
