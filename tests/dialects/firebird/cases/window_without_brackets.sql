SELECT count(*) over FROM customers
