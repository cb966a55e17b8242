select name from t order by genre nulls first, name desc nulls last, x collate nocase asc nulls first
