select group_concat from t
