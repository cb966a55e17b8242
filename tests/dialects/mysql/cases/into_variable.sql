select a into @v from t
