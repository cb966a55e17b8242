select case a when 1 then 'one' when 2 then 'two' else 'many' end, case when a > 1 then b end from t
