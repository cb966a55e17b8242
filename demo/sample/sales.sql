-- The demonstration program's sample database: a small sales schema with
-- foreign keys, a view and a few thousand rows. Every value is computed from
-- row numbers, so two builds make the same data. The build runs this script
-- into sample.sqlite (make_sample) and saves its catalog as Northwind.xml.

PRAGMA foreign_keys = ON;

CREATE TABLE suppliers (
    supplier_id   INTEGER PRIMARY KEY,
    company_name  VARCHAR(60) NOT NULL,
    contact_name  VARCHAR(60),
    city          VARCHAR(40),
    country       VARCHAR(40)
);

CREATE TABLE products (
    product_id    INTEGER PRIMARY KEY,
    product_name  VARCHAR(60) NOT NULL,
    supplier_id   INTEGER NOT NULL REFERENCES suppliers (supplier_id),
    category      VARCHAR(30) NOT NULL,
    unit_price    NUMERIC(10, 2) NOT NULL,
    units_in_stock INTEGER NOT NULL,
    discontinued  INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE customers (
    customer_id   INTEGER PRIMARY KEY,
    company_name  VARCHAR(60) NOT NULL,
    contact_name  VARCHAR(60),
    city          VARCHAR(40),
    country       VARCHAR(40),
    phone         VARCHAR(24)
);

CREATE TABLE employees (
    employee_id   INTEGER PRIMARY KEY,
    first_name    VARCHAR(30) NOT NULL,
    last_name     VARCHAR(30) NOT NULL,
    title         VARCHAR(40),
    reports_to    INTEGER REFERENCES employees (employee_id),
    hire_date     DATE NOT NULL
);

CREATE TABLE orders (
    order_id      INTEGER PRIMARY KEY,
    customer_id   INTEGER NOT NULL REFERENCES customers (customer_id),
    employee_id   INTEGER NOT NULL REFERENCES employees (employee_id),
    order_date    DATE NOT NULL,
    shipped_date  DATE,
    ship_city     VARCHAR(40),
    ship_country  VARCHAR(40),
    freight       NUMERIC(10, 2) NOT NULL DEFAULT 0
);

CREATE TABLE order_items (
    order_id      INTEGER NOT NULL REFERENCES orders (order_id),
    line_no       INTEGER NOT NULL,
    product_id    INTEGER NOT NULL REFERENCES products (product_id),
    quantity      INTEGER NOT NULL,
    unit_price    NUMERIC(10, 2) NOT NULL,
    discount      NUMERIC(4, 2) NOT NULL DEFAULT 0,
    PRIMARY KEY (order_id, line_no)
);

CREATE INDEX orders_customer ON orders (customer_id);
CREATE INDEX order_items_product ON order_items (product_id);

-- Word lists the rows pick from by number.
CREATE TEMP TABLE cities (n INTEGER PRIMARY KEY, city TEXT, country TEXT);
INSERT INTO cities VALUES
    (0, 'Berlin', 'Germany'), (1, 'London', 'UK'), (2, 'Madrid', 'Spain'),
    (3, 'Paris', 'France'), (4, 'Lisbon', 'Portugal'), (5, 'Rome', 'Italy'),
    (6, 'Vienna', 'Austria'), (7, 'Oslo', 'Norway'), (8, 'Boston', 'USA'),
    (9, 'Seattle', 'USA'), (10, 'Montreal', 'Canada'), (11, 'Sao Paulo', 'Brazil'),
    (12, 'Mexico City', 'Mexico'), (13, 'Stockholm', 'Sweden'), (14, 'Helsinki', 'Finland'),
    (15, 'Brussels', 'Belgium');
CREATE TEMP TABLE first_names (n INTEGER PRIMARY KEY, name TEXT);
INSERT INTO first_names VALUES
    (0, 'Anna'), (1, 'Bruno'), (2, 'Carla'), (3, 'David'), (4, 'Elena'), (5, 'Felix'),
    (6, 'Greta'), (7, 'Hugo'), (8, 'Ines'), (9, 'Jonas'), (10, 'Klara'), (11, 'Luis');
CREATE TEMP TABLE last_names (n INTEGER PRIMARY KEY, name TEXT);
INSERT INTO last_names VALUES
    (0, 'Almeida'), (1, 'Becker'), (2, 'Costa'), (3, 'Dubois'), (4, 'Eriksen'),
    (5, 'Fischer'), (6, 'Garcia'), (7, 'Hansen'), (8, 'Ivanova'), (9, 'Jensen'),
    (10, 'Keller'), (11, 'Lopez'), (12, 'Moreau');
CREATE TEMP TABLE words (n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO words VALUES
    (0, 'Northern'), (1, 'Golden'), (2, 'Blue'), (3, 'Royal'), (4, 'Green'),
    (5, 'Silver'), (6, 'Alpine'), (7, 'Coastal'), (8, 'Old Town'), (9, 'Sunny');
CREATE TEMP TABLE trades (n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO trades VALUES
    (0, 'Traders'), (1, 'Foods'), (2, 'Market'), (3, 'Delicatessen'), (4, 'Imports'),
    (5, 'Grocers'), (6, 'Provisions');
CREATE TEMP TABLE categories (n INTEGER PRIMARY KEY, category TEXT, item TEXT);
INSERT INTO categories VALUES
    (0, 'Beverages', 'Tea'), (1, 'Condiments', 'Mustard'), (2, 'Confections', 'Chocolate'),
    (3, 'Dairy', 'Cheese'), (4, 'Grains', 'Pasta'), (5, 'Meat', 'Sausage'),
    (6, 'Produce', 'Dried Apples'), (7, 'Seafood', 'Smoked Salmon');

WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 20)
INSERT INTO suppliers
SELECT i,
       (SELECT word FROM words WHERE n = i % 10) || ' ' || (SELECT word FROM trades WHERE n = (i * 3) % 7) || ' Ltd.',
       (SELECT name FROM first_names WHERE n = (i * 5) % 12) || ' ' || (SELECT name FROM last_names WHERE n = (i * 7) % 13),
       (SELECT city FROM cities WHERE n = (i * 3) % 16),
       (SELECT country FROM cities WHERE n = (i * 3) % 16)
FROM seq;

WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 96)
INSERT INTO products
SELECT i,
       (SELECT word FROM words WHERE n = (i / 8) % 10) || ' ' || (SELECT item FROM categories WHERE n = i % 8)
           || ' No. ' || i,
       1 + (i * 7) % 20,
       (SELECT category FROM categories WHERE n = i % 8),
       round(2.5 + ((i * 37) % 970) / 10.0, 2),
       (i * 13) % 120,
       CASE WHEN i % 17 = 0 THEN 1 ELSE 0 END
FROM seq;

WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 250)
INSERT INTO customers
SELECT i,
       (SELECT word FROM words WHERE n = (i * 3) % 10) || ' ' || (SELECT word FROM trades WHERE n = i % 7)
           || ' ' || (SELECT city FROM cities WHERE n = i % 16),
       (SELECT name FROM first_names WHERE n = i % 12) || ' ' || (SELECT name FROM last_names WHERE n = (i * 5) % 13),
       (SELECT city FROM cities WHERE n = i % 16),
       (SELECT country FROM cities WHERE n = i % 16),
       printf('+%02d %03d %04d', 10 + i % 80, (i * 37) % 1000, (i * 7919) % 10000)
FROM seq;

INSERT INTO employees VALUES
    (1, 'Maria', 'Keller', 'Sales Director', NULL, '2015-03-01'),
    (2, 'Tomas', 'Garcia', 'Sales Manager', 1, '2016-06-15'),
    (3, 'Sofia', 'Hansen', 'Sales Manager', 1, '2017-01-09'),
    (4, 'Peter', 'Dubois', 'Sales Representative', 2, '2018-04-23'),
    (5, 'Laura', 'Costa', 'Sales Representative', 2, '2018-09-03'),
    (6, 'Jan', 'Becker', 'Sales Representative', 2, '2019-02-11'),
    (7, 'Nina', 'Eriksen', 'Sales Representative', 3, '2019-07-01'),
    (8, 'Omar', 'Almeida', 'Sales Representative', 3, '2020-01-20'),
    (9, 'Rita', 'Fischer', 'Sales Representative', 3, '2021-05-17'),
    (10, 'Sven', 'Jensen', 'Inside Sales Coordinator', 1, '2022-10-03');

WITH RECURSIVE seq(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM seq WHERE i < 1500)
INSERT INTO orders
SELECT i,
       1 + (i * 7) % 250,
       4 + i % 7,
       date('2023-01-01', '+' || ((i * 11) % 700) || ' days'),
       CASE WHEN i % 23 = 0 THEN NULL
            ELSE date('2023-01-01', '+' || ((i * 11) % 700 + 1 + i % 9) || ' days') END,
       (SELECT city FROM cities WHERE n = ((i * 7) % 250 + 1) % 16),
       (SELECT country FROM cities WHERE n = ((i * 7) % 250 + 1) % 16),
       round(((i * 97) % 25000) / 100.0, 2)
FROM seq;

WITH RECURSIVE seq(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM seq WHERE i < 5999)
INSERT INTO order_items
SELECT 1 + i / 4,
       1 + i % 4,
       1 + (i * 29 + i / 4) % 96,
       1 + (i * 17) % 40,
       (SELECT unit_price FROM products WHERE product_id = 1 + (i * 29 + i / 4) % 96),
       CASE WHEN i % 9 = 0 THEN 0.05 WHEN i % 31 = 0 THEN 0.1 ELSE 0 END
FROM seq
WHERE i % 4 < 1 + (i / 4) % 4;

CREATE VIEW order_totals AS
SELECT o.order_id, o.order_date, c.company_name AS customer,
       round(sum(i.quantity * i.unit_price * (1 - i.discount)), 2) AS total
FROM orders o
JOIN customers c ON c.customer_id = o.customer_id
JOIN order_items i ON i.order_id = o.order_id
GROUP BY o.order_id, o.order_date, c.company_name;
