select d at time zone tz from t
