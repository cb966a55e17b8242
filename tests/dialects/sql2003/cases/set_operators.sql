select a from t union all select b from u except select c from v intersect select d from w order by 1
