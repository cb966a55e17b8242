select a from t option (use plan N'<xml/>')
