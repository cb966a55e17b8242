select * from t where contains(*, 'word') and freetext(body, N'x')
