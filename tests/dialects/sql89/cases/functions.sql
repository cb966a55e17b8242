select f(), s.g(1, 2), trim(leading from x), trim(trailing 'x' from y) from t
