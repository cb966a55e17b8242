select * from t with (nolock, index(ix1, 2)) as x
