select a from order
