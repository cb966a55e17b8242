select a collate Latin1_General_CI_AS, 'x' collate SQL_Latin1_General_CP1_CS_AS from t order by b collate Latin1_General_BIN
