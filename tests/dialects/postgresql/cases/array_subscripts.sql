SELECT a[1], a[2 : 3], a[1][2:3], arr[1:2] FROM t
