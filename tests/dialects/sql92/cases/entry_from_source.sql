-- entry: from-source
schema1.t as x
