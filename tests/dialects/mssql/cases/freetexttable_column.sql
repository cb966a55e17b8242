select k.[key] from freetexttable(docs, body, N'word') k (x, y)
