select a, b as bb, c cc, t.* from scott.emp t where a > 1 and b < 2 and c = 3
