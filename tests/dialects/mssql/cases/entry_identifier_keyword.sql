-- entry: identifier
year
