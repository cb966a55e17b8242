select group_concat(a), group_concat(distinct a), group_concat(a, b), group_concat(a order by a desc separator ';') from t
