select * from lateral (select 1 from dual with read only) l
