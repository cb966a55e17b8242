SELECT year, month, day, count, sum, avg, min, max, t, d, s FROM t
