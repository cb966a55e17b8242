SELECT X'0A', UX'0041', N'abc', G'abc', GX'00', 'it''s' FROM T
