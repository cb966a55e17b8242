select a from t order by a collate "my coll", b collate binary asc
