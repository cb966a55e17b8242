-- Tables the SELECT forms of select_forms.sql read. The live test creates
-- them in a schema of its own inside a transaction it rolls back.
create table films (code char(5) primary key, title varchar(40) not null, did integer not null,
                    date_prod date, kind varchar(10), len interval);
create table distributors (did integer primary key, name varchar(40) not null, city text);
create table weather (city varchar(80), temp_lo int, temp_hi int, prcp real, date date);
create table cities (name text, population real, elevation int, location point);
create table capitals (state char(2)) inherits (cities);
create table employees (id int primary key, manager_id int, name text, dept text, salary numeric(10, 2),
                        hired timestamp with time zone, tags text[], props jsonb, ranges int4range);
create table tree (id int, parent int, label text);
create table events (id int, at timestamp, during tsrange, payload json, bits bit varying(8), raw bytea);
-- A few rows, so that the rows of a statement and of the query model's
-- print of it can be compared.
insert into distributors values (1, 'Alpha', 'Oslo'), (2, 'Beta', null), (3, 'Gamma', 'Rome'), (4, 'O''Neil', 'Oslo');
insert into films values ('F1', 'Arrival', 1, '2016-09-01', 'Drama', '1 hour 56 minutes'),
  ('F2', 'Brazil', 1, '1985-02-20', 'Comedy', '2 hours 22 minutes'), ('F3', 'Clue', 2, '1985-12-13', 'Comedy', null),
  ('F4', 'Dune', 3, '2021-09-03', null, '2 hours 35 minutes'), ('F5', 'Heat', 3, null, 'Drama', '2 hours 50 minutes');
insert into weather values ('Oslo', 1, 9, 0.5, '2020-01-02'), ('Rome', 8, 15, 0.0, '2020-01-02'), ('Oslo', -3, 2, null, '2020-01-03');
insert into cities values ('Oslo', 700000, 23, null), ('Zermatt', 5800, 1608, null);
insert into capitals values ('Rome', 2800000, 21, null, 'IT');
insert into employees values (1, null, 'Ann', 'a', 1500, '2020-01-01 09:00+00', '{x,y}', '{"a": 1, "b": "t", "k": {"j": "v"}}', '[1,5)'),
  (2, 1, 'Bob', 'b', 900, '2021-06-01 09:00+00', '{y}', '{"a": [2, 3]}', '[3,9)'),
  (3, 1, 'Cid', 'a', 900, null, null, null, null), (4, 2, 'Dee', null, null, '2022-03-01 09:00+00', '{}', '{}', 'empty'),
  (5, 2, 'eve', 'b', 2500, '2019-12-31 23:00+00', '{z,x}', '{"x": true}', '[,3)');
insert into tree values (1, null, 'root'), (2, 1, 'a'), (3, 1, 'b'), (4, 2, null), (7, 3, 'c');
insert into events values (1, '2020-01-01 10:00', '[2020-01-01,2020-02-01)', '{"x": 1}', B'101', '\x00ff'),
  (2, null, null, null, B'11', null)
