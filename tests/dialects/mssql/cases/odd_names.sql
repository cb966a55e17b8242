select [Order Details].[a]]b], "my col" from [Order Details]
