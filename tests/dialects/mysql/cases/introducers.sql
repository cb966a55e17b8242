select _utf8'abc' collate utf8_bin, N'abc', X'4142', _latin1'x' from t
