select x = a + 1, 'label' = b from t
