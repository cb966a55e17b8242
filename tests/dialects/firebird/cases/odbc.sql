select {fn ucase(a)}, {d '2020-01-01'}, {?= call p(1)}, {guid '6F9619FF-8B86-D011-B42D-00C04FC964FF'} from t
