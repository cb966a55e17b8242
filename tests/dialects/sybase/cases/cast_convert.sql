select cast(x as char), cast(x as char(10)), cast(y as decimal(10, 2)), convert(varchar(10), d, 112), cast(z as double precision), cast(w as national character varying(5)) from t
