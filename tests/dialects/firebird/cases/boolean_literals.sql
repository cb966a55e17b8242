SELECT TRUE, false, Unknown FROM rdb$database WHERE true
