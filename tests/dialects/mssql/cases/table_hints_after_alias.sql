select * from t x with (nolock updlock)
