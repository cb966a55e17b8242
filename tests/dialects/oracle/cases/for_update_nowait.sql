select a from t for update nowait
