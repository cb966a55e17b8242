select "abc", t."abc", [abc], `abc`, `a]b`, "a""b" from [my table] as "q""t"
