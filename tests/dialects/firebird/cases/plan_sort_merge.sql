select * from t, u plan merge (sort (t natural), sort (u natural))
