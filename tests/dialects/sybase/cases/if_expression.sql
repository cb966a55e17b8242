select if a > 1 then 'x' else 'y' endif, if b is null then 1 endif from t
