-- entry: expression
f()
