select e.ename, d.dname from emp e, dept d where e.deptno = d.deptno (+) and d.loc(+) = 'X'
