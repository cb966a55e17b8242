SELECT * FROM s.t, .u, a..v
