select sql_no_cache high_priority a from t
