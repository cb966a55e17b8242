SELECT name FROM customers OFFSET id ROWS
