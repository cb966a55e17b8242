select a from t where match (a + 1) against ('x')
