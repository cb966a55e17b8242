select a collate nocase, a || b collate rtrim, - a collate binary, a = b collate nocase, x between a collate nocase and b from t order by a collate nocase collate binary
