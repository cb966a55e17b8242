select t."ROWID", rowid, "ROWID" from t
