-- entry: object-name
sch.obj@lnk
