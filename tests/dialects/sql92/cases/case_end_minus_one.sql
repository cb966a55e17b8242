select case a when 1 then 2 END-1 from t
