SELECT a, Count(*) FROM t WHERE b > 0 GROUP BY a HAVING Count(*) > 1
