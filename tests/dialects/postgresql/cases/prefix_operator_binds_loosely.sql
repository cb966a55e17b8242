SELECT x * @ a + b, .t.c FROM t
