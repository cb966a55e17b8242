select a into outfile 'f' fields from t
