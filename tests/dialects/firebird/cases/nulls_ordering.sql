select a from t order by a desc nulls last, b nulls first
