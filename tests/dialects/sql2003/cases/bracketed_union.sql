(select a from t union select b from u) except (select c from v)
