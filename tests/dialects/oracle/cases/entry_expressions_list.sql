-- entry: expressions-list
1, a + 2, f(x)
