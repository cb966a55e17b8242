-- entry: logical-expression
a != b and a !> b and a !< b and a <= b and a >= b
