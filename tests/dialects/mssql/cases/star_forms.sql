select *, t.*, s.t.* from s.t
