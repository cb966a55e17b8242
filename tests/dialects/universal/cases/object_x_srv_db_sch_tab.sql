-- entry: object-name
x.srv.db.sch.tab
