select * from openquery(srv, 'select 1') q
