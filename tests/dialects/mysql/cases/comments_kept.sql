select a -- line
, b # hash
, /* block /* nested */ */ c from t
