select a as x, b y, z = c, d 'label', e as "Q" from t
