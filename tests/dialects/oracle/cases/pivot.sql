select * from s pivot xml (sum(a) as s for b in (any, any))
