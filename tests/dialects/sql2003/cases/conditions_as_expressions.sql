-- entry: expression
case when a = 1 or b then x else y end
