-- entry: expression
cast(a as timestamp(3) with time zone) || cast(b as time without time zone) || cast(c as date) || cast(d as interval day(2) to second(3)) || cast(e as interval second(2 . 3))
