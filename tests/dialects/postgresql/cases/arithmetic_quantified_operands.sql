SELECT a * ANY(x) + b, a ^ ANY(x) ^ b, a - ALL(SELECT 1) - b * c, a ^ SOME(x) * b + c FROM t
