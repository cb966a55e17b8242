select f(p => 1, 2) from dual
