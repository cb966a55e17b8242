select $12.50, -$3, $.5, $100 * 2 from t where p > $1
