select a = b, c 'label', d as "My Col", e f from t x, u as y
