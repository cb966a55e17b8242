select @@servername, @@language, @@lock_timeout, @@rowcount, @@error, f_version, t.f_version, current_timestamp, user, session_user, system_user from t
