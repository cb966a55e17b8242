select a from t where a > 1 group by a having count(*) > 1 plan (t natural) union select b from u order by 1 rows 1 to 5 for update of a
