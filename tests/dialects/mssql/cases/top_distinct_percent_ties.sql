select distinct top 10 percent with ties a, b from t order by a
