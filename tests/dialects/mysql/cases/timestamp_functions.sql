select timestampdiff(second), timestampadd(yy, 1, d), timestampdiff(minute, a, b) from t
