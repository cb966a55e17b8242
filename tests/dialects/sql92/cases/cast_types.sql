-- entry: expression
cast(a as national character varying(10)) || cast(b as decimal(10, 2)) || cast(c as time with time zone) || cast(d as interval year to month)
