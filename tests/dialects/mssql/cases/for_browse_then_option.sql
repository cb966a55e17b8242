select a from t for browse option (maxdop 2)
