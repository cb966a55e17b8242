select :p, @p, ?, ?1, :[my name], @"a b", $x from t
