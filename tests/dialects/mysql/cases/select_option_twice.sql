select sql_cache sql_no_cache sql_cache a from t
