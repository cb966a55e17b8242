select dateadd(dd, 1, d), datediff(year, a, b), datepart(iso_week, d), datename(weekday, d) from t
