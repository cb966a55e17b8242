select * from t with (nolock, readpast) join u x (rowlock) on t.a = x.a
