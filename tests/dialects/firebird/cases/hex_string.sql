select x'4142', 0x1F from rdb$database
