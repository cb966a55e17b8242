-- entry: expression
substring(a from 2 for 3) || substring(a from 2) || position(a, b) || char_length(a) || nullif(a, b) || coalesce(a, b)
