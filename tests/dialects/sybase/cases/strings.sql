select 'it''s', N'x' from t
