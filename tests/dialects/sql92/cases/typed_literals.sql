-- entry: expression
date '2001-01-01' || TIME '10:00' || timestamp '2001-01-01 10:00' || current_date || current_time || current_timestamp || current_user || session_user || system_user || null
