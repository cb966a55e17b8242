select a from t where match (title) against ('x' in natural language mode with query expansion)
