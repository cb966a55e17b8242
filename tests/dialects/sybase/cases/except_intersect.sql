select a from t union all select a from u except select a from v intersect (select a from w union select a from x)
