-- entry: select-item
a + 1 as total
