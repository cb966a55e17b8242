select table-x from t
