select a from t order by a desc fetch first 10 percent rows with ties
