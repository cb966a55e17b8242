-- entry: expression
cast(a as numeric(10,2)) + cast(b as dec) + cast(c as smallint) + cast(d as bigint) + cast(e as float(8)) + cast(f as double precision) + cast(g as real) + cast(h as boolean)
