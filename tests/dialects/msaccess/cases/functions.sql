SELECT Left$(s, 2), LEFT$(s, 2), left(s, 2), abs(x), cvar(x), iif(a > 1, 'y', 'n'), Nz(a, 0), Now(), Date(), Format$(d, 'yyyy') FROM t
