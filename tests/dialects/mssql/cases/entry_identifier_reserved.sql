-- entry: identifier
select
