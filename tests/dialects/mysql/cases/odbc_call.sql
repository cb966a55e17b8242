select {?=call p(1)}, {call p} from t
