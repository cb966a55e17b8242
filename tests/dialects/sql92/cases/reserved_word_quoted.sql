select "select", "a""b" from "t"
