-- entry: object-name
db..obj
