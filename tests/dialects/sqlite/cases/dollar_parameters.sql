select $a, $b::c::d, :e, @f, ?1, ? from t where x = $a
