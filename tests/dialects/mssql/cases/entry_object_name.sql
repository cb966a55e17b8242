-- entry: object-name
srv..dbo.t
