select @@version, @@ version, @x, ?, :p from t
