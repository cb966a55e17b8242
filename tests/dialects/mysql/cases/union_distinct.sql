select a from t union distinct select b from u except distinct select c from v intersect distinct select d from w
