select @v = a, @w += 1, @s |= b from t
