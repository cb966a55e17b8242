select * from containstable(docs, *, 'term', 10) as k
