select v.a from @tv v
