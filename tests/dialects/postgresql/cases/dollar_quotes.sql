SELECT $body$ it's $$ fine $body$, $$x$$ FROM t
