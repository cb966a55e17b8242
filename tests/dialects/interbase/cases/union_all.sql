SELECT a FROM t union all SELECT b FROM u
