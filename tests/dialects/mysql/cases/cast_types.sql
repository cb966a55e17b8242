select cast(x as date), cast(x as time), cast(x as datetime), cast(x as decimal(10,2)), cast(x as double precision), cast(x as national character varying(20)), cast(x as enum('a','b')) from t
