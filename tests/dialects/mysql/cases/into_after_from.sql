select a from t into outfile 'f'
