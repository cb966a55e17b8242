-- entry: expression
t.col[1,2] || 'x'
