select a from t for xml raw('row'), binary base64, type, root, xmldata
