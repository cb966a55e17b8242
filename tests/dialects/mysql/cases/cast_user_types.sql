select cast(x as text), cast(x as bit), cast(x as year), cast(x as timestamp), cast(x as timestamp(6)), cast(x as signed), cast(x as unsigned) from t
