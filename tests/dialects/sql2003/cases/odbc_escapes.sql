select {d '2020-01-01'}, {t '10:00'}, {ts '2020-01-01 10:00:00'}, {guid '6F9619FF-8B86-D011-B42D-00C04FC964FF'}, {fn ucase(a)}, {call p(1)}, {call p}, {?= call p(1)} from t
