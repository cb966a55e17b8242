select a -- first
, /* second /* nested */ done */ b from t
