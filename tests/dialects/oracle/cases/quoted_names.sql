select "a""b", "Select" from "My Table"
