SELECT year, month, count, name, text, value, t.d, t.fn FROM t
