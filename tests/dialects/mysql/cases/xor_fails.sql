select a from t where a xor b
