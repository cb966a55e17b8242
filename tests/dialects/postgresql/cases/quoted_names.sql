SELECT "a""b", "Mixed Case", "select" FROM "my table" AS "T"
