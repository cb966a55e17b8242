select null, user, rdb$db_key, current_date, current_time, current_timestamp, 0x1F, 1.5e3, .5, 'it''s' from t
