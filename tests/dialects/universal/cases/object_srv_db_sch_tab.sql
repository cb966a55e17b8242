-- entry: object-name
srv.db.sch.tab
