select * from a join b join c on x
