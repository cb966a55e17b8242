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
