select a 'total', b _utf8'x' from t
