-- entry: expression
cast(a as varchar(10) character set latin1 collate c1) || cast(b as national character varying(20)) || cast(c as char(5 octets)) || cast(d as nchar varying(3)) || cast(e as character large object(10k characters)) || cast(f as nclob) || cast(g as blob(2 m)) || cast(h as binary large object)
