select * from t partition by (a, b) right outer join u on t.x = u.x
