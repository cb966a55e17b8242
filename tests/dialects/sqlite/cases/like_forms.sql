select * from t where x NOT GLOB 'a*' and y LIKE 'a!%' ESCAPE '!' and z regexp '^a' and u match 'b' and v not like 'c'
