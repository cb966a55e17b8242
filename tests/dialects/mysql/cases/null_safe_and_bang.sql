select a from t where a <=> null or a !> 1
