SELECT * FROM t WHERE name ILIKE 'a%' ESCAPE '!' AND name NOT LIKE 'b%' AND name SIMILAR TO 'x' AND name LIKE ANY (ARRAY['a%', 'b%'])
