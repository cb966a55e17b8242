-- entry: expression
{call p(1)}
