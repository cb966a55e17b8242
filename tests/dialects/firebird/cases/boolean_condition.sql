SELECT id FROM orders WHERE paid AND NOT paid OR (paid) OR NOT (paid AND amount > 0)
