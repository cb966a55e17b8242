SELECT substring(name similar '%"a"%' escape '"'), SUBSTRING(name FROM 2) FROM t
