-- entry: expression
~ 5
