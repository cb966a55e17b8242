-- entry: expression
cast(a as float) + cast(b as double precision) + cast(c as interval second(2, 3)) + cast(d as interval day(2) to second(4)) + cast(e as my.type)
