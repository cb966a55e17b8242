select d at time zone 'UTC' at time zone 'Central European Standard Time' from t
