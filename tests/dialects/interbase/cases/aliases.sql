select a as b, c d, e 'label' from t x, u as y
