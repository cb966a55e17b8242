SELECT t.Order FROM t
