select {fn upper(x)}, {?= call p(1)}, {call p}, {d '2020-01-31'}, {t '10:00:00'}, {ts '2020-01-31 10:00:00'}, {guid 'x'} from t
