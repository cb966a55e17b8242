select {d '2024-01-31'}, {ts '2024-01-31 10:00:00'}, {guid 'a'}, {fn UCASE(x)}, {?= call p(1)}, {call q} from t
