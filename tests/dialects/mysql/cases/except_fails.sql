select a from t except select b from u
