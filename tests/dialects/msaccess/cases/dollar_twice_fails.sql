SELECT x$.y$ FROM t
