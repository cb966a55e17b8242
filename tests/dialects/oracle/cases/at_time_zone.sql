select a at time zone 'UTC', b at local, c at time zone dbtimezone, d at time zone sessiontimezone from t
