-- entry: expression
{fn upper(a)} || {d '2001-01-01'} || {t '10:00'} || {ts '2001-01-01 10:00'} || {guid 'abc'}
