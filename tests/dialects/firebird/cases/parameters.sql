select * from t where a = :p and b = ? and c = @v and d = :"a name"
