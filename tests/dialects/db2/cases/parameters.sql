SELECT A FROM T WHERE A = ? AND B = :id AND C = @v AND D = :"a b"
