-- entry: expression
a OR
