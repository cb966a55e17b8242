select a from t1 left outer join t2 on t1.a = t2.a
