SELECT A FROM T with rs use and keep exclusive locks
