-- entry: logical-expression
-- loose
is null or like 'A%' or between 1 and 9
