-- entry: identifier
"a""b"
