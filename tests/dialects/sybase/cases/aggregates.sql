select count(*), count(distinct a), sum(all b), list(c), myfunc(distinct d), myfunc(all e) from t group by f having count(*) > 1
