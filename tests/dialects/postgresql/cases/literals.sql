SELECT 42, 4.2e1, .5e-3, 1., 'it''s', E'a\'b', B'101', 0x'1F', X'1F', N'nat', U&'d!0061t' UESCAPE '!', NULL, TRUE, FALSE FROM t
