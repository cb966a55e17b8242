select to_number(s default 0 on conversion error, '999'), to_number(s), to_date(x) from t
