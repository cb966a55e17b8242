SELECT iif FROM trim
