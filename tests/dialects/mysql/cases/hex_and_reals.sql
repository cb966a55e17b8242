select 0x1F, 1.5e3, .5, 1. from t
