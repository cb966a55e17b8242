select a from t for update of a optimize for 1 rows with rs
