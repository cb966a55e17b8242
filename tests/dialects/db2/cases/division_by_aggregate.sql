SELECT x / count(*) FROM T
