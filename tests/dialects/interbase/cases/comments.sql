select a /* a /* opens no comment inside one */ from t -- trailing
