select * from t, u where t.a = u.a plan join (t natural, u index (pk_u))
