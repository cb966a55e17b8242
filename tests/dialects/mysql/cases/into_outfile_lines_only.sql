select a into outfile 'f' lines terminated by '\n' from t
