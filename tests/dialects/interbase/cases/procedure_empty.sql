SELECT * FROM proc() p
