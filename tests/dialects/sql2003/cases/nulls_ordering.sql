select a, b from t order by a desc nulls first, b nulls last
