-- entry: expression
srv.db.sch.tab.col
