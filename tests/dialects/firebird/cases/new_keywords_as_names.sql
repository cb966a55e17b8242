SELECT next, partition, t.unknown FROM t
