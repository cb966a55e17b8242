select a from t where a like 'x%' escape '!' and b not between 1 and 2 and c not in (1, 2) and d in (select e from u) and not exists (select 1 from v)
