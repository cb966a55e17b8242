select @@version from t
