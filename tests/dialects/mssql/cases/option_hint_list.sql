select a from t option (hash group, concat union, loop join, force order, recompile, robust plan, keep plan, keepfixed plan, expand views, maxrecursion 100, optimize for unknown)
