SELECT * FROM (a JOIN b ON x) j
