-- entry: expression
x.srv.db.sch.tab.col
