select a from t join u using (x)
