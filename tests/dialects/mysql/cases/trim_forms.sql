select trim(both from s), trim(leading 'x' from s), trim(s) from t
