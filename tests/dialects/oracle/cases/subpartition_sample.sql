select * from emp subpartition (sp1) sample (5) e
