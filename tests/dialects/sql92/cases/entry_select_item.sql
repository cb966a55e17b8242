-- entry: select-item
t.*
