SELECT {fn UCase(x)} FROM t
