select * from dbo.f(1, 'a') as r (x, y)
