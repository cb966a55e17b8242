-- entry: expression
x at time zone 'UTC'
