select a from v with check option constraint c1 = 1
