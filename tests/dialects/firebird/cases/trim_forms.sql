select trim(x), trim(leading 'a' from x), trim(both from x), trim(trailing from x) from t
