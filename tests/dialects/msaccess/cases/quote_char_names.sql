-- names made of quote characters stay quoted
SELECT a AS [``], b AS [`a`] FROM t [``]
