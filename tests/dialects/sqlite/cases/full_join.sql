select * from a full outer join b on a.x = b.x full join c on 1
