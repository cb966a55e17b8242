select a into outfile 'f.txt' fields terminated by ',' optionally enclosed by '~' escaped by '\\' lines starting by '>' terminated by '\n' from t
