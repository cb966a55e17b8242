SELECT /* a /* nested */ b */ a -- to the end
FROM t
