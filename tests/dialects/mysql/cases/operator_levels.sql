select a + b * c, a | b * c, a & b << 2, a div b mod c, a ^ ~b from t
