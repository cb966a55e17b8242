select * from db.t
