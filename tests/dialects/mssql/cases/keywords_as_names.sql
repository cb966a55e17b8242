select year, max, type, [select], "json", true from t
