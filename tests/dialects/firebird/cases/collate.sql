SELECT name COLLATE unicode_ci, (a || b) collate "x" FROM t WHERE a collate pxw_cyrl = 'x' ORDER BY name COLLATE unicode_ci DESC
