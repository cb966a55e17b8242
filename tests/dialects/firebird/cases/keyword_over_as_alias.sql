SELECT name over FROM customers
