select unique a from t union all select distinct b from u minus select all c from v intersect select d from w
