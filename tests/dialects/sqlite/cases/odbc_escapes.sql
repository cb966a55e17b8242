select {d '2020-01-31'}, {t '13:05:00'}, {ts '2020-01-31 13:05:00'}, {guid '6F9619FF-8B86-D011-B42D-00C04FC964FF'}, {fn ucase(a)} from t where b = {?= call f(1)} or c = {call g}
