-- entry: expression
{guid 'abc'}
