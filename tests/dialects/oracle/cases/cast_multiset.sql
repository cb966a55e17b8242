select cast(multiset(select a from t) as tab_t) from dual
