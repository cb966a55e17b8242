select case a when 1 then 'x' when 2 then 'y' else 'z' end, case when a > 1 then 1 end from t
