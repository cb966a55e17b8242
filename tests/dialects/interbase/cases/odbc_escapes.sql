select {d '2001-01-01'}, {t '10:00:00'}, {ts '2001-01-01 10:00:00'}, {guid '6F9619FF-8B86-D011-B42D-00C04FC964FF'}, {?= call p(1)}, {fn ucase(a)} from t
