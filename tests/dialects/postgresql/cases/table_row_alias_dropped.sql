SELECT t.* AS x, s.t.* FROM t
