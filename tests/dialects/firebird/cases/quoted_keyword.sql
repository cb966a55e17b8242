select "VALUE", "TYPE", "POSITION" from t
