select * from t where a not like 'x%' escape '!' and b not between 1 and 2 and c not in (1, 2) and d is not null and exists (select 1) and e > all (select 1) and f = some (select 2)
