select 'it''s', N'x', n'y', '' from t
