select x'00FF', X'', 'a' || x'41' from t
