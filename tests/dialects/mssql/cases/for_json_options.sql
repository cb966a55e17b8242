select a from t for json path, root('r'), include_null_values, without_array_wrapper
