select a from t order by a limit 1 procedure analyse() for update
