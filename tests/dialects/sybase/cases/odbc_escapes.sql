select {d '2024-01-31'}, {ts '2024-01-31 10:00:00'}, {fn ucase(a)}, {guid '1234'} from t
