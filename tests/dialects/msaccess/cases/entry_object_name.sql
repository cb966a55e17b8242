-- entry: object-name
a.b.c.d
