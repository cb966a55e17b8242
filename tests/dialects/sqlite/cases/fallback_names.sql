select key, value, type, text, temp, first, last, nulls, integer, real, action, plan from temp.t as key where key.value > 1 order by key nulls last
