select a /* a /* b */ */ from t
