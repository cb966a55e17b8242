# SELECT forms of Access (Jet 4) SQL, one statement a line, written here for
# the dialect's constructs: select modes, TOP, INTO, joins nested before ON,
# "!" and "$" names, date and GUID literals, parameters, the ODBC escapes,
# CONVERT and the built-in functions.
SELECT * FROM Customers
SELECT DISTINCT City FROM Customers ORDER BY City
SELECT DISTINCTROW Customers.CompanyName FROM Customers INNER JOIN Orders ON Customers.CustomerID = Orders.CustomerID
SELECT ALL Country FROM Suppliers
SELECT TOP 25 ProductName, UnitPrice FROM Products ORDER BY UnitPrice DESC
SELECT TOP 10 PERCENT * FROM Orders ORDER BY Freight DESC
SELECT TOP 5 PERCENT OrderID, Freight FROM Orders WHERE ShipCountry = 'France' ORDER BY Freight
SELECT * INTO [Customers Backup] FROM Customers
SELECT CompanyName, City INTO Archive.Customers FROM Customers WHERE Country = 'UK'
SELECT Customers.* FROM Customers WHERE Customers.Region IS NULL
SELECT [Order Details].OrderID, Sum([Order Details].Quantity) AS TotalQty FROM [Order Details] GROUP BY [Order Details].OrderID
SELECT Category, Count(*) AS Products, Avg(UnitPrice) AS AvgPrice FROM Products GROUP BY Category HAVING Count(*) > 5
SELECT Count(DISTINCT City) AS Cities FROM Customers
SELECT Max(OrderDate), Min(OrderDate), Sum(Freight), StDev(Freight), Var(Freight) FROM Orders
SELECT First(OrderDate), Last(OrderDate) FROM Orders GROUP BY CustomerID
SELECT * FROM Orders WHERE OrderDate BETWEEN #1/1/1997# AND #12/31/1997#
SELECT * FROM Orders WHERE OrderDate >= #1997-01-01# AND ShippedDate IS NOT NULL
SELECT * FROM Employees WHERE HireDate > #1/1/1993 10:30:00#
SELECT * FROM Products WHERE ProductName LIKE 'Ch*' AND NOT Discontinued
SELECT * FROM Products WHERE ProductName NOT LIKE '[A-C]*'
SELECT * FROM Customers WHERE Country IN ('Germany', 'France', 'UK')
SELECT * FROM Customers WHERE Country NOT IN (SELECT Country FROM Suppliers)
SELECT * FROM Customers AS c WHERE EXISTS (SELECT * FROM Orders AS o WHERE o.CustomerID = c.CustomerID)
SELECT * FROM Products WHERE UnitPrice > (SELECT Avg(UnitPrice) FROM Products)
SELECT ProductName, UnitPrice * UnitsInStock AS StockValue FROM Products
SELECT FirstName & ' ' & LastName AS FullName FROM Employees
SELECT OrderID, Freight \ 10 AS Tens, Freight MOD 10 AS Rest, 2 ^ 8 AS Power FROM Orders
SELECT IIf(UnitsInStock > 0, 'In stock', 'Sold out') AS Status FROM Products
SELECT Format(OrderDate, 'yyyy-mm') AS Period, Year(OrderDate), Month(OrderDate) FROM Orders
SELECT DateAdd('d', 30, OrderDate) AS Due, DateDiff('d', OrderDate, ShippedDate) AS Days FROM Orders
SELECT Left$(CompanyName, 3), Mid(CompanyName, 2, 4), UCase(City), LCase$(Country), Trim(Address) FROM Customers
SELECT Nz(Region, 'none') AS Region FROM Customers
SELECT CStr(OrderID), CDate('2024-01-31'), CLng(Freight), CInt(Quantity) FROM [Order Details]
SELECT Now(), Date(), Time() FROM Orders
SELECT * FROM Orders WHERE OrderDate > [Enter the start date]
SELECT * FROM Orders WHERE CustomerID = ? AND EmployeeID = @emp AND ShipVia = :via
SELECT * FROM Orders WHERE OrderID = ?[Order number]
SELECT Forms!Orders!OrderID, Forms.Orders.CustomerID FROM Orders
SELECT * FROM [Sheet1$]
SELECT [Sheet1$].Name FROM [Sheet1$]
SELECT Sheet1$.Name FROM [Sheet1$]
SELECT c.CompanyName, o.OrderID FROM Customers c LEFT JOIN Orders o ON c.CustomerID = o.CustomerID
SELECT c.CompanyName, o.OrderID FROM Customers AS c RIGHT OUTER JOIN Orders AS o ON c.CustomerID = o.CustomerID
SELECT * FROM (Orders INNER JOIN Customers ON Orders.CustomerID = Customers.CustomerID) INNER JOIN Employees ON Orders.EmployeeID = Employees.EmployeeID
SELECT * FROM Orders INNER JOIN (Customers INNER JOIN Shippers ON Customers.Region = Shippers.Region) ON Orders.CustomerID = Customers.CustomerID
SELECT * FROM Orders INNER JOIN Customers INNER JOIN Shippers ON Customers.Region = Shippers.Region ON Orders.CustomerID = Customers.CustomerID
SELECT * FROM Customers, Orders WHERE Customers.CustomerID = Orders.CustomerID
SELECT q.City, q.Total FROM (SELECT City, Count(*) AS Total FROM Customers GROUP BY City) AS q WHERE q.Total > 2
SELECT City FROM Customers UNION SELECT City FROM Suppliers ORDER BY City
SELECT City, 'Customer' AS Kind FROM Customers UNION ALL SELECT City, 'Supplier' FROM Suppliers
(SELECT City FROM Customers UNION SELECT City FROM Suppliers) UNION SELECT City FROM Employees
SELECT { fn UCase(CompanyName)} FROM Customers
SELECT * FROM Orders WHERE OrderDate > { d '1997-01-01'} AND RequiredDate < {ts '1998-01-01 00:00:00'}
SELECT * FROM Items WHERE ItemKey = {guid {12345678-1234-1234-1234-123456789012}}
SELECT * FROM Items WHERE ItemKey = {12345678-1234-1234-1234-123456789012}
SELECT CONVERT(Freight, VARCHAR(20)), CONVERT(Quantity, DECIMAL(10, 2)) FROM [Order Details]
SELECT * FROM Products WHERE Discontinued = True OR Discontinued = No
SELECT * FROM Products WHERE UnitPrice <> 0 AND -UnitPrice < -10 AND +UnitsInStock >= 1
SELECT * FROM Orders WHERE ShipRegion IS NULL OR NOT ShipRegion = 'WA'
SELECT Sum(SELECT Freight FROM Orders) AS AllFreight FROM Shippers
SELECT 0x1F AS Flags, 1.5E3 AS Big, .5 AS Half, "double quoted" AS [Text] FROM Products
SELECT * FROM Products ORDER BY Category ASC, UnitPrice DESC
;SELECT * FROM Shippers;
