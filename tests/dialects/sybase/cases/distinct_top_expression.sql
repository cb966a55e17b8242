select distinct top (2 + 3) a from t
