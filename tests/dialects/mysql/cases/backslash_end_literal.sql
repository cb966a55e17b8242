select a from t where a in ('x\\', 'y')
