select cast(a as float), cast(a as float8), cast(a as real) from t
