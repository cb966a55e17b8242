select 0x1F, 12, 1.5e3, .5, 1. from t
