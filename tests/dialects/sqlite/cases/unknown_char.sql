select # from t
