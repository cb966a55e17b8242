-- entry: object-name
LIB/T
