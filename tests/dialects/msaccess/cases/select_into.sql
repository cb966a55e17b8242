SELECT a INTO [New Table] FROM t
