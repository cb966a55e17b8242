select a from t fetch first 5 percent only
