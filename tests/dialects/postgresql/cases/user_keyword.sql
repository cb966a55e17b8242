SELECT user, current_user, session_user, current_catalog, current_schema FROM t
