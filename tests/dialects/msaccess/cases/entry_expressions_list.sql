-- entry: expressions-list
1, 'a', b
