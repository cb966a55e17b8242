select a || b, a & b, a ^ b, a | b, ~ a, ~a, 1 + 2 * 3 - 4 from t
