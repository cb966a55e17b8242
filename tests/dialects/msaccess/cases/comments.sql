SELECT a -- the key
, b /* the /* nested */ name */ FROM t
