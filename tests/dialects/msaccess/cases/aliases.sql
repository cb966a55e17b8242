SELECT a AS 'Total', b AS [Sum Total], c AS d FROM t
