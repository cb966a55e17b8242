SELECT ((((((((((1)))))))))) FROM T
