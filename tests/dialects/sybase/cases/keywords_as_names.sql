select left(a, 2), right(b, 1), hash, merge.loop, count from xml x
