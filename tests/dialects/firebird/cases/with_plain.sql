with a as (select x from t), b as (select y from u) select * from a, b
