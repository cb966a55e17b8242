SELECT * FROM t WHERE a = ? AND b = @p1 AND c = :x AND d = ?[Start date] AND e = [Enter a name]
