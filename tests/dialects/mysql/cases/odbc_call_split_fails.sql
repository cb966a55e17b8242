select {? =call p(1)} from t
