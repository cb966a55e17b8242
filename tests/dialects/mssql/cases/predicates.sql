select * from t where a like 'x!%' escape '!' and b not between 1 and 9 and c in (select c from u) and d not in (1, 2) and e is not null and not f = 1 or exists (select 1)
