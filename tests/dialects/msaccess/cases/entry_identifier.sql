-- entry: identifier
[a]]b]
