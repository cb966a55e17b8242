SELECT * FROM [Sheet1$].x, Sheet1$.y
