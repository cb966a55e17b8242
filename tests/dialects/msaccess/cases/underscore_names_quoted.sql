SELECT order_id, [order id], Amount, [Amount] FROM order_items
