select type, year, sample, model, rank, t.time from t type
