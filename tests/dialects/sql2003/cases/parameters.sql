select * from t where a = ? and b = ?p and c = :p and d = @p and e = ?"a b"
