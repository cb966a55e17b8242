select a /* a /* nested */ comment */ from t -- trailing
