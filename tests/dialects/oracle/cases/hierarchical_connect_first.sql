select ename, level, prior ename, connect_by_root ename from emp connect by prior empno = mgr start with mgr is null
