select a from t for xml path('r'), root('x'), elements xsinil
