select 1 /*! + 1 */ from t
