-- entry: logical-expression
exists (select 1 from t) and x > all (select y from u) and x = some (select y from u) and x <> any (select 1 from v) and x in (select y from u)
