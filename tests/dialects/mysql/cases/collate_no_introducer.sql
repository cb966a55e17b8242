select 'abc' collate latin1_bin from t
