-- entry: expression
trim(both ' ' from a) || trim(from a) || trim(leading from a) || trim('x' from a) || trim(a)
