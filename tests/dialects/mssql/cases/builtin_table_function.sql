select * from @@ fn_virtualfilestats(1, 2) s cross join openquery(srv, 'select 1') q
