select a -- line
, b # hash
, /* block /* opens no comment inside one */ c from t
