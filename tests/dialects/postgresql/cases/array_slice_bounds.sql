select a[2 : n], a[x : y], a[:n], a[2 : é], a[1:2] from t
