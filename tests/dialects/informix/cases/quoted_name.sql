SELECT "a b", "x""y" FROM "My Table"
