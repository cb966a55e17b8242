select a, sum(b) from t group by all a, c with rollup having sum(b) > 1
