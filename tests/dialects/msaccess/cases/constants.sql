SELECT Null, yes, NO, true, FALSE, 0x1F, 1.5e3, .5, 007, 'it''s', "say ""hi""" FROM t
