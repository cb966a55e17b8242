select dbo.f(distinct a), g(all b), h() from t
