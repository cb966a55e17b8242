select a from t option (table hint(t, nolock index(ix)))
