-- entry: select-item
total = a + b
