SELECT 1 - 2 - 3, 2 ^ 3 * 4, -a ^ 2, a & b + c, a MOD 2, a \ 2, +-x FROM t
