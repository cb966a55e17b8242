-- Tables of the MySQL corpus of SELECT forms (select_forms.sql), made in a
-- database of their own for the live test.
create table customers (id integer primary key, name varchar(40) not null, city varchar(40), born date, score decimal(10,2), notes text);
create table orders (id integer primary key, customer_id integer references customers(id), placed datetime, amount decimal(10,2), status varchar(10));
create table items (order_id integer, line integer, product varchar(40), qty integer, price decimal(10,2), primary key (order_id, line));
create table articles (id integer primary key, title varchar(200), body text, fulltext key ft_title_body (title, body), fulltext key ft_title (title)) engine=InnoDB;
create view big_orders as select id, customer_id, amount from orders where amount > 100;
