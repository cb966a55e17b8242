-- Tables of the MySQL corpus of SELECT forms (select_forms.sql), made in a
-- database of their own for the live test.
create table customers (id integer primary key, name varchar(40) not null, city varchar(40), born date, score decimal(10,2), notes text);
create table orders (id integer primary key, customer_id integer references customers(id), placed datetime, amount decimal(10,2), status varchar(10));
create table items (order_id integer, line integer, product varchar(40), qty integer, price decimal(10,2), primary key (order_id, line));
create table articles (id integer primary key, title varchar(200), body text, fulltext key ft_title_body (title, body), fulltext key ft_title (title)) engine=InnoDB;
create view big_orders as select id, customer_id, amount from orders where amount > 100;
create sequence vxqb_seq;
create table versioned (id integer, v varchar(10)) with system versioning;
-- A few rows, so that the rows of a statement and of the query model's
-- print of it can be compared.
insert into customers values (1, 'Ann', 'Paris', '1990-01-31', 4.5, null), (2, 'Bob', null, '1985-06-01', 7.25, 'x'),
  (3, 'Cid', 'Rome', null, null, 'it''s'), (4, 'dee', 'Paris', '2000-02-29', 1.00, 'a\\b'), (5, 'Jon_', 'Rome', '1970-01-01', 9.99, '');
insert into orders values (10, 1, '2020-01-01 10:00:00', 50.00, 'open'), (11, 1, '2020-02-01 11:30:00', 150.00, 'done'),
  (12, 2, '2021-03-01 00:00:00', 5.50, 'open'), (13, null, null, null, null), (1, 3, '2020-01-05 08:00:00', 20.00, 'x');
insert into items values (10, 1, 'Pen', 2, 1.50), (10, 2, 'Ink', 1, 3.00), (11, 1, 'Paper', 10, 0.10), (1, 1, 'Ann', 1, 1.00);
insert into articles values (1, 'Databases', 'about data'), (2, 'Words', 'other words');
