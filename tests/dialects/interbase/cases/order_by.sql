select a from t order by a desc, 2 asc, b
