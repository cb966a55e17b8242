-- Tables the SELECT forms of select_forms.sql read; the live test creates
-- them in a fresh SQLite file and prepares every statement against them.
create table artist(artistid integer primary key, name text not null, born date, country text);
create table album(albumid integer primary key, artistid integer references artist(artistid), title text, released date, price real);
create table track(trackid integer primary key, albumid integer, name text collate nocase, ms integer, bytes integer, genre text, foreign key(albumid) references album(albumid));
create table genre(name text primary key, parent text);
create table sale(saleid integer primary key, trackid integer, sold_at text, qty integer, amount real);
create table tags(trackid integer, tag text, primary key(trackid, tag));
create table top_genre(name text);
create view album_length as select albumid, sum(ms) as total_ms from track group by albumid;
create index track_genre on track(genre);
-- A few rows, so that the model's prints can be run beside the statements.
insert into artist values (1, 'Ann', '1970-05-01', 'UK'), (2, 'Bob', null, 'US'), (3, 'cid', '1980-01-02', null);
insert into album values (1, 1, 'First', '2001-03-04', 9.5), (2, 1, 'Second', '2005-06-07', 12.0), (3, 2, 'Bob''s', null, null);
insert into track values (1, 1, 'alpha', 200000, 3000, 'Rock'), (2, 1, 'Beta', 400000, 5000, 'Jazz'), (3, 2, 'gamma', 50000, null, null), (4, 2, 'Love me', 200000, 1000, 'Rock'), (5, 3, 'delta', 70000, 2000, 'Blues');
insert into genre values ('Rock', null), ('Hard Rock', 'Rock'), ('Jazz', null);
insert into sale values (1, 1, '2024-01-02', 3, 2.5), (2, 1, '2024-02-03', 1, 0.99), (3, 4, '2024-03-04', 5, 4.0);
insert into tags values (1, 'x'), (1, 'y'), (4, 'z');
insert into top_genre values ('Rock'), ('Jazz');
