SELECT [Order Details]."x""y", `a`, -a + b * c - d % 2 / 3 FROM [Order Details] GROUP BY a HAVING SUM(b) >= ALL (SELECT c FROM u)
