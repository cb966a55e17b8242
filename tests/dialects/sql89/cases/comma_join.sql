select a.x, b.y from a, b where a.id = b.id and b.z > 1
