-- names made of quote characters stay quoted
SELECT a AS """""", b AS [""], c AS ["a"] FROM t """"""
