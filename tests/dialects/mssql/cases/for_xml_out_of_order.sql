select a from t for xml path, elements, type
