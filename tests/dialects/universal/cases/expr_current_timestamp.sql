-- entry: expression
current_timestamp
