-- entry: expression
{d '2020-01-01'}
