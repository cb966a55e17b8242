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
