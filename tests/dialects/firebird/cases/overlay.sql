select overlay(a placing 'x' from 2 for 3), overlay(a placing b from 1) from t
