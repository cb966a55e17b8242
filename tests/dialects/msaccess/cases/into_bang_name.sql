SELECT a INTO db!target FROM u
