select 1 /*M!100000 + 1 */ from t
