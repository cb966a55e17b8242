select substring(a from 2 for 3), substring(a from 2) from t
