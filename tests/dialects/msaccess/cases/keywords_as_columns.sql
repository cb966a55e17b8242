SELECT Select, From, Where, Not, Count, Guid, Table FROM t WHERE Date > 1
