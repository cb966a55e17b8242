select :name, ?, &x, &"y z", :1 from dual
