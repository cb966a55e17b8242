-- entry: expression
CAST(a AS national character varying (5))
