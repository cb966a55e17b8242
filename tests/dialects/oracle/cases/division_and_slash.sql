select a / 2, sum(b) / count(*) from t where c / 3 > 1 /
