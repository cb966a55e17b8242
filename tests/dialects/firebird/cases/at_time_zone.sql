select x at time zone 'UTC', y at local from t
