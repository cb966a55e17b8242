select * from q unpivot (v for k in (a as 1, b as -2.5, c as 'C'))
