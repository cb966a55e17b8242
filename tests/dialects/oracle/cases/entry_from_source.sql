-- entry: from-source
emp partition (p1) e
