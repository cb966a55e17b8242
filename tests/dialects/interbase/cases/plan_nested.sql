select a from t, u plan join (t natural, sort (u order pk)) order by a
