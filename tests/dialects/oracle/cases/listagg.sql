select listagg(x, ',') within group (order by x), listagg(distinct x on overflow truncate '...' with count) within group (order by x) from t
