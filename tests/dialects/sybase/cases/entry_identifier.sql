-- entry: identifier
[a b]
