SELECT $1, $ 2, $3.f FROM t WHERE a = $4
