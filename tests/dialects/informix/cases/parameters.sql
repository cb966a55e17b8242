SELECT a FROM t WHERE a = ? AND b = :name AND c = @v AND d = :"quoted name"
