select * from t where a = :id and b = ? and c = @v and d = :"my name"
