SELECT t . * FROM t
