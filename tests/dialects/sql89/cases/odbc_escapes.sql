select {d '2001-01-01'}, {ts '2001-01-01 00:00:00'}, {guid '0000'}, {fn f(a)}, {?= call p(1)}, {call q} from t
