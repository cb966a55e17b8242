select * from a full outer join b on x
