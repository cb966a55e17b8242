select 2.5f, 1e3d, 7D, 3 d from dual
