select "abc" from t
