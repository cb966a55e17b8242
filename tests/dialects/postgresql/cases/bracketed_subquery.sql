-- entry: sub-query
(SELECT a FROM t ORDER BY a)
