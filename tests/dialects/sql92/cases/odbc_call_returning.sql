-- entry: expression
{?= call p}
