SELECT a.b.c.d.e, x..z.w, q.r FROM t WHERE a.b = c.d AND e - f * g > 1
