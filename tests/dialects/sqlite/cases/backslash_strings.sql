select 'a\b', 'it''s', '' from t where x like 'a\_%'
