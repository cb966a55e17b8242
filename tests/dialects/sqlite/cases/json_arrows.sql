select a -> '$.b' ->> 'c', a || b -> 'x', -a -> 1, (a -> 'x') || b from t
