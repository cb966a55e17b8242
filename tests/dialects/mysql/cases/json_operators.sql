select doc->'$.a'->>'$.b', -a->'$.x' from t
