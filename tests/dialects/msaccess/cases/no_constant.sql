-- entry: expression
NO
