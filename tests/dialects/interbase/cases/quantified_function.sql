select myfunc(distinct a), other(all b) from t
