select localtime
