SELECT nth_value(name, 2) FROM LAST OVER (ORDER BY id), lag(name, 1, 'x') over (order by id), first_value(name) from first over (order by id) FROM customers
