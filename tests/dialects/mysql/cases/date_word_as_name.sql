select date as 'a', t.date 'b', `date` 'c', t. date 'd' from t
