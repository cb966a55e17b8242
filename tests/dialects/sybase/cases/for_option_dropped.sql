select a from t for xml auto, elements option (fast 10, hash join);
