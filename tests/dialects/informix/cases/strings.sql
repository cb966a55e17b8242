SELECT 'it''s', 'back\slash' FROM t
