select * from a union all select * from b except select * from c intersect all select * from d
