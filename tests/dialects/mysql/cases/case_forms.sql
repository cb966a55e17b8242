select case x when 1 then 'a' end, case when a > 0 then 1 else 0 end from t
