select * from emp versions between scn 100 and maxvalue as of timestamp systimestamp - interval '1' hour e, dept as of scn 5 where e.deptno = dept.deptno
