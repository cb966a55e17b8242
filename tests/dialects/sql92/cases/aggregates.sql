-- entry: expression
count(distinct a) + count(all a) + count(a) + count(*) + foo(*) + lower(distinct a)
