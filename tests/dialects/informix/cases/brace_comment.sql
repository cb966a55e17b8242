SELECT {a comment} 1 FROM t
