select nth_value(sal, 2) from first ignore nulls over (order by sal), lag(sal) respect nulls over (order by sal), first_value(sal) from last over (order by sal) from emp
