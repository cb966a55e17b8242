select [order], t.[select], `from`, "group", [a b] from t
