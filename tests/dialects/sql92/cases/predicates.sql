-- entry: logical-expression
not x like 'a%' escape '!' and not (y between 1 and 2) or z not in (1, 2) or w is not null
