select a from t lock in share mode
