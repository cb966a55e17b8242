select a, b, count(*) from t group by a, b with rollup
