select * from a union select * from b except select * from c intersect all select * from d
