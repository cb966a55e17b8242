select substring(s, 2), substring(s from 2 for 3), substring(s, 2 for 3) from t
