select extract(year from d), extract(timezone_minute, d), substring(a from 2 for 3), substring(a from 2), substring(a, 2), trim(both 'x' from a), trim(from a), trim(a) from t
