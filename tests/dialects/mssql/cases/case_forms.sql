select case a when 1 then 'x' when 2 then 'y' end, case when a = 1 and b > 2 then 'x' else 'y' end from t
