-- entry: sub-query
select a from t order by a
