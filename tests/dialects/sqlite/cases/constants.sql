select 1, 1.5, .5, 1e10, 1.e5, 0x1F, NULL, 'it''s', current_date, current_time, current_timestamp from t
