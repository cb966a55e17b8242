select ename from emp where sal > 0 start with mgr is null connect by nocycle prior empno = mgr order siblings by ename desc nulls first
