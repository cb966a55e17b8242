select a from t window w1 as (), w2 as (w1)
