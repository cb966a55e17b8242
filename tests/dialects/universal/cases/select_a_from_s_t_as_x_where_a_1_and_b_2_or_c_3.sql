select a from s.t as x where a > 1 and (b < 2 or c <> 3)
