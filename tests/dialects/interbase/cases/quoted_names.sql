select "Odd Name", "a""b" from "My Table" "x"
