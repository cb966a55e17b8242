select a from t where a = @p option (optimize for (@p = 5, @q unknown))
