select ?, ?1, :name, @v, &a from t
