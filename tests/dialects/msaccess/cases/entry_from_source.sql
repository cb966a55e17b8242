-- entry: from-source
[My Table] AS m
