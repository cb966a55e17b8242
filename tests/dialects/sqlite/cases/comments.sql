select a -- first
, /* second /* opens no comment inside one */ b from t
