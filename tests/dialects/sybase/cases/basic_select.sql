select a, b as x, t.* from dbo.t where a = 1 order by b desc
