select a into dumpfile 'x.bin' from t
