select 5--1, a -- a comment
, b --	another
 from t where c = 2--2
