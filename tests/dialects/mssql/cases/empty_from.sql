select a from
