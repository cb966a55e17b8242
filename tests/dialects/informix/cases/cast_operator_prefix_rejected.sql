SELECT x::integer FROM t
