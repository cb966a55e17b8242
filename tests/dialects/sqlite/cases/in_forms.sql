select * from t where x IN (SELECT 1) and y IN (1, 2) and z IN (t2) and u NOT IN main.t3 and v in t4
