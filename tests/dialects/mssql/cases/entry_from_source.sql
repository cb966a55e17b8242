-- entry: from-source
t with (nolock) as x
