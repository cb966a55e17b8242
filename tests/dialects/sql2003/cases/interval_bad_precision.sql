-- entry: expression
interval '5' second(2.3)
