select * from t with (tablockx, holdlock, readpast, forceseek(ix(a, b)), spatial_window_max_cells = 512, index = (ix2))
