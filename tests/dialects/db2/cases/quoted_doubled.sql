SELECT "a""b" FROM "My Table"
