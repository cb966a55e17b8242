select trim('x' from s) from t
