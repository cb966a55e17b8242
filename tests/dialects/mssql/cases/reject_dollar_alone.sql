select $ from t
