select current_date, current_date(), localtimestamp ( ), utc_time, current_user from t
