SELECT A /* x /* y */ z */ FROM T -- tail
