SELECT next value for customers_id, NEXT VALUE FOR "G" FROM rdb$database
