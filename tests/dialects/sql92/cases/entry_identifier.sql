-- entry: identifier
"x"
