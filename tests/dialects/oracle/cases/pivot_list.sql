select * from s pivot (sum(amount) total, count(*) as cnt for (q, r) in ((1, 2) as q1, 3 four)) p
