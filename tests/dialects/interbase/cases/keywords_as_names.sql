SELECT count FROM sum
