select a from t Option ( Parametrization Simple, MaxDOP 2 )
