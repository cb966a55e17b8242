select * from a, b cross apply f(b.x) as z outer apply dbo.g(z.y) w
