select 'a\'b', 'it''s', 'C:\\' from t where x like 'a\_%'
