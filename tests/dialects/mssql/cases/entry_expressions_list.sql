-- entry: expressions-list
a, b collate Latin1_General_BIN, @@version
