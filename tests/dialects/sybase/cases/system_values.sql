select f_version, current_timestamp, current_user, session_user, system_user from t
