select a from t except select b from u intersect all select c from v union select d from w except all (select e from x union select f from y) order by 1
