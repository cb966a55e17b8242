SELECT 1 + 2 * 3 ^ 2, 2 ^ 3 ^ 2, a - b - c, - - x, -x::int, 7 % 3, a / b FROM t
