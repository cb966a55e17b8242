SELECT date, t.path, point AS line, box + 1, date(ts), DATE '2020-01-01', '1'::date, CAST(x AS int4), int4 '5' FROM t AS money WHERE date > DATE '2020-01-01' ORDER BY date, inet
