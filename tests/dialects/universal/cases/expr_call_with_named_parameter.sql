-- entry: expression
f(:p)
