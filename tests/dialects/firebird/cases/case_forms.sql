select case a when 1 then 'x' end, case when a > 1 then 2 else 3 end from t
