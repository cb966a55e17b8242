select a from t union distinct select b from u
