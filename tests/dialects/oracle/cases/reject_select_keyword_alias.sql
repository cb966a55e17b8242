select a from t select
