-- entry: expression
cast(a as row(x int, y my.t)) || cast(b as ref(t) scope s) || cast(c as ref(t) scope module) || cast(d as my.type)
