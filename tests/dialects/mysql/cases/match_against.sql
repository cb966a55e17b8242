select a from t where match (title, body) against ('x' in boolean mode)
