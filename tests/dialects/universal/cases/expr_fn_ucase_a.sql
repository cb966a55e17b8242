-- entry: expression
{fn ucase(a)}
