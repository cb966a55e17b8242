select sql_calc_found_rows distinct a from t
