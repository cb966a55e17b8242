// The test servers that scripts/test-servers starts: every server is reachable
// through its Qt driver (and through ODBC where Debian registers a driver), and
// holds the fixture database the server tests rely on. A server whose settings
// are missing or that refuses the connection fails here with its name.
#include <gtest/gtest.h>

#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QUuid>

#include "common/server_settings.h"

#include <functional>
#include <ostream>
#include <optional>
#include <vector>

namespace {

// The connection settings (see common/server_settings.h).
QString setting(const QString &name)
{
    // A setting that is not set has to come back empty here, because SetUp takes an empty value as
    // missing.
    return vxqbtest::ServerSetting(name);
}

// What the fixture of one server family holds, asked in that server's own SQL.
struct Family {
    const char *server;          // as people name it
    const char *prefix;          // of its settings: VXQB_<prefix>_PORT, ...
    // SetUp refuses to connect while one of these is empty. A list with exactly one entry also
    // selects the file-style connection, where only the database name is passed to the driver.
    QStringList settings;        // the settings a connection needs
    // Must return exactly one row, with the version in its only column.
    const char *versionQuery;
    // Compared as a prefix, so the closing dot matters: "15." accepts 15.4 but not 150.1.
    QString versionStart;
    const char *objectsQuery;    // one "name:kind" row per table and view
    QStringList objects;
    // Null where the family has no stored routines; the fixture test then skips the check.
    const char *routinesQuery;   // one "name:kind" row per procedure and function
    QStringList routines;
    // Referencing column first, referenced column second. The row order is compared, so the query
    // has to sort by position in the key.
    const char *foreignKeyQuery; // fk2_pk2's column pairs in key order
    // Has to read both awkwardly named tables in one statement and return the single row quoted,
    // 7, 1.
    const char *quotedQuery;     // reads "a'b" and "a]b"
};

// Listing only public and sales keeps the system schemas out of the comparison. The foreign key
// query unnests conkey and confkey side by side, so each pair of column numbers stays together and
// the ordinality n gives its place in the key. In the last query a doubled quote inside a quoted
// name stands for one quote, so "c""d" is the column c"d.
const Family postgresql{
    "PostgreSQL", "PG", {"HOST", "PORT", "USER", "PASSWORD", "DATABASE"},
    "select current_setting('server_version')", "15.",
    "select table_schema || '.' || table_name || ':' || table_type from information_schema.tables"
    " where table_schema in ('public', 'sales')",
    {"public.customers:BASE TABLE", "public.orders:BASE TABLE", "public.pk2:BASE TABLE",
     "public.fk2:BASE TABLE", "public.a'b:BASE TABLE", "public.a]b:BASE TABLE",
     "public.customer_orders:VIEW", "sales.regions:BASE TABLE", "sales.shops:BASE TABLE",
     "sales.shop_regions:VIEW"},
    "select routine_schema || '.' || routine_name || ':' || routine_type from information_schema.routines"
    " where routine_schema in ('public', 'sales')",
    {"public.order_total:FUNCTION", "sales.add_region:PROCEDURE"},
    "select a.attname, ra.attname from pg_constraint c"
    " cross join lateral unnest(c.conkey, c.confkey) with ordinality as k(col, refcol, n)"
    " join pg_attribute a on a.attrelid = c.conrelid and a.attnum = k.col"
    " join pg_attribute ra on ra.attrelid = c.confrelid and ra.attnum = k.refcol"
    " where c.conname = 'fk2_pk2' order by k.n",
    R"(select t."c""d", t."x'y", (select count(*) from public."a]b") from public."a'b" t)",
};

// Databases take the place of schemas here, so the fixture spans several of them. As a LIKE
// pattern db_1 would also match dbx1, since the underscore stands for any one character; the table
// in each is named after its database, so mixing the two up shows. Names are quoted with
// backticks, which lets c"d stand without doubling.
const Family mariadb{
    "MariaDB", "MYSQL", {"HOST", "PORT", "USER", "PASSWORD", "DATABASE"},
    "select version()", "10.11.",
    "select concat(table_schema, '.', table_name, ':', table_type) from information_schema.tables"
    " where table_schema in ('vxqb_fixture', 'vxqb_fixture2', 'db_1', 'dbx1')",
    {"vxqb_fixture.customers:BASE TABLE", "vxqb_fixture.orders:BASE TABLE",
     "vxqb_fixture.pk2:BASE TABLE", "vxqb_fixture.fk2:BASE TABLE", "vxqb_fixture.a'b:BASE TABLE",
     "vxqb_fixture.a]b:BASE TABLE", "vxqb_fixture.customer_orders:VIEW",
     "vxqb_fixture2.regions:BASE TABLE", "vxqb_fixture2.shops:BASE TABLE",
     "vxqb_fixture2.shop_regions:VIEW", "db_1.only_in_db_1:BASE TABLE",
     "dbx1.only_in_dbx1:BASE TABLE"},
    "select concat(routine_schema, '.', routine_name, ':', routine_type) from information_schema.routines"
    " where routine_schema in ('vxqb_fixture', 'vxqb_fixture2')",
    {"vxqb_fixture.order_total:FUNCTION", "vxqb_fixture2.add_region:PROCEDURE"},
    "select column_name, referenced_column_name from information_schema.key_column_usage"
    " where table_schema = 'vxqb_fixture' and constraint_name = 'fk2_pk2' order by ordinal_position",
    R"(select t.`c"d`, t.`x'y`, (select count(*) from `a]b`) from `a'b` t)",
};

// Unquoted names are stored in upper case, hence CUSTOMERS beside the quoted a'b. The system
// tables pad names with blanks, so each name is trimmed, and so is the iif result, whose two texts
// differ in length. The foreign key query goes from the constraint to the unique key it references
// and pairs the segments of both indexes by field position.
const Family firebird{
    "Firebird", "FB", {"HOST", "PORT", "USER", "PASSWORD", "DATABASE"},
    "select rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database", "3.0.",
    "select trim(rdb$relation_name) || trim(iif(rdb$view_blr is null, ':BASE TABLE', ':VIEW'))"
    " from rdb$relations where coalesce(rdb$system_flag, 0) = 0",
    {"CUSTOMERS:BASE TABLE", "ORDERS:BASE TABLE", "PK2:BASE TABLE", "FK2:BASE TABLE",
     "a'b:BASE TABLE", "a]b:BASE TABLE", "CUSTOMER_ORDERS:VIEW"},
    "select trim(rdb$procedure_name) || ':PROCEDURE' from rdb$procedures"
    " where coalesce(rdb$system_flag, 0) = 0",
    {"ORDER_TOTAL:PROCEDURE"},
    "select trim(s.rdb$field_name), trim(rs.rdb$field_name) from rdb$relation_constraints c"
    " join rdb$ref_constraints r on r.rdb$constraint_name = c.rdb$constraint_name"
    " join rdb$relation_constraints u on u.rdb$constraint_name = r.rdb$const_name_uq"
    " join rdb$index_segments s on s.rdb$index_name = c.rdb$index_name"
    " join rdb$index_segments rs on rs.rdb$index_name = u.rdb$index_name"
    "  and rs.rdb$field_position = s.rdb$field_position"
    " where c.rdb$constraint_name = 'FK2_PK2' order by s.rdb$field_position",
    R"(select t."c""d", t."x'y", (select count(*) from "a]b") from "a'b" t)",
};

// There are no stored routines, so that query is null and its list empty. Names starting with
// sqlite are left out because the engine keeps its own tables under them. The foreign key is found
// through its table fk2 and not through a constraint name; "from" and "to" are quoted because they
// are keywords.
const Family sqlite{
    "SQLite", "SQLITE", {"DATABASE"},
    "select sqlite_version()", "3.",
    "select name || case type when 'view' then ':VIEW' else ':BASE TABLE' end from sqlite_master"
    " where type in ('table', 'view') and name not like 'sqlite%'",
    {"customers:BASE TABLE", "orders:BASE TABLE", "pk2:BASE TABLE", "fk2:BASE TABLE",
     "a'b:BASE TABLE", "a]b:BASE TABLE", "customer_orders:VIEW"},
    nullptr, {},
    R"(select "from", "to" from pragma_foreign_key_list('fk2') order by seq)",
    R"(select t."c""d", t."x'y", (select count(*) from "a]b") from "a'b" t)",
};

// One way of reaching a server: a Qt driver and, for ODBC, the connection string.
struct Route {
    // Becomes the last part of the GoogleTest name, so it must be unique and consist of letters,
    // digits and underscores.
    const char *name;
    // Shared between the native and the ODBC route of a server, so both are held to the same
    // expectations.
    const Family *family;
    const char *driver;
    // Empty for a native driver, and SetUp tests just that to choose how to connect. Otherwise it
    // builds the whole connection string, asking the function it is given for settings by short
    // key such as "PORT".
    std::function<QString(const std::function<QString(const char *)> &)> odbcString;
};

// Encloses a value in braces so that a semicolon in it does not end the entry of an ODBC
// connection string. A closing brace inside is doubled: a}b;c becomes {a}}b;c}.
QString braced(const QString &value)
{
    // replace() changes the string it is called on, so it works on a copy of the const argument.
    return QLatin1Char('{') + QString(value).replace(QLatin1Char('}'), QStringLiteral("}}")) + QLatin1Char('}');
}

const std::vector<Route> &routes()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Route> all{
        {"PostgreSQL", &postgresql, "QPSQL", {}},
        {"MariaDB", &mariadb, "QMYSQL", {}},
        {"Firebird", &firebird, "QIBASE", {}},
        {"SQLite", &sqlite, "QSQLITE", {}},
        {"PostgreSQL_ODBC", &postgresql, "QODBC",
         [](const auto &s) {
             // One arg() call with all values fills the places in a single pass. With chained
             // calls, a password containing %1 would itself be taken for a place to fill.
             return QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                 .arg(s("HOST"), s("PORT"), s("DATABASE"), s("USER"), braced(s("PASSWORD")));
         }},
        {"MariaDB_ODBC", &mariadb, "QODBC",
         [](const auto &s) {
             return QStringLiteral("DRIVER={MariaDB Unicode};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5")
                 .arg(s("HOST"), s("PORT"), s("DATABASE"), s("USER"), braced(s("PASSWORD")));
         }},
        {"SQLite_ODBC", &sqlite, "QODBC",
         [](const auto &s) { return QStringLiteral("DRIVER={SQLite3};DATABASE=%1").arg(s("DATABASE")); }},
    };
    return all;
}

// GoogleTest finds this by argument type, so it must stay in the namespace of Route. Without it a
// failure would show the bytes of the struct instead of the route's name.
void PrintTo(const Route &route, std::ostream *out)
{
    *out << route.name;
}

// Each test gets its own connection, opened in SetUp and dropped in TearDown. A fatal failure in
// SetUp skips the test body, but TearDown still runs and must cope with a half-finished setup.
class TestServer : public ::testing::TestWithParam<Route> {
protected:
    void SetUp() override
    {
        const Route &route = GetParam();
        const Family &family = *route.family;
        const QString via = route.odbcString ? QStringLiteral(" over ODBC") : QString();
        // Set before the first assertion, because every failure message below starts with it.
        what_ = QStringLiteral("%1 test server%2").arg(QLatin1String(family.server), via);

        // All missing settings are collected first, so a single run names them together.
        QStringList missing;
        for (const QString &key : family.settings) {
            // Prefix "PG" and key "PORT" give VXQB_PG_PORT.
            const QString name = QStringLiteral("VXQB_%1_%2").arg(QLatin1String(family.prefix), key);
            if (setting(name).isEmpty())
                missing << name;
        }
        // On failure SetUp returns here with connection_ still empty, which tells TearDown that
        // there is nothing to remove.
        ASSERT_TRUE(missing.isEmpty())
            << qPrintable(what_) << ": " << qPrintable(missing.join(QStringLiteral(", ")))
            << " not set. Start the servers with 'scripts/test-servers start' (scripts/test does it"
               " and exports its servers.env), and see its output for why a server did not start.";

        ASSERT_TRUE(QSqlDatabase::isDriverAvailable(QLatin1String(route.driver)))
            << qPrintable(what_) << ": Qt's " << route.driver << " driver is not installed (run scripts/setup)";

        // Looks up a setting by its short key within the family; the ODBC string builders receive
        // it as their argument.
        const auto value = [&family](const char *key) {
            return setting(QStringLiteral("VXQB_%1_%2").arg(QLatin1String(family.prefix), QLatin1String(key)));
        };
        // Qt keeps connections in a registry by name, and adding a name twice replaces the earlier
        // connection. A fresh UUID rules out such a clash.
        connection_ = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QLatin1String(route.driver), connection_);
        // For ODBC the database name carries the complete connection string, credentials included,
        // so none of the other setters is used.
        if (route.odbcString) {
            db.setDatabaseName(route.odbcString(value));
        } else if (family.settings.size() == 1) {
            db.setDatabaseName(value("DATABASE"));
        } else {
            db.setHostName(value("HOST"));
            // Text that is not a number becomes port 0.
            db.setPort(value("PORT").toInt());
            db.setUserName(value("USER"));
            db.setPassword(value("PASSWORD"));
            db.setDatabaseName(value("DATABASE"));
        }
        // The fixture file is shared by every test: none may change it.
        if (qstrcmp(route.driver, "QSQLITE") == 0)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // If opening fails, the connection is already registered under connection_, so TearDown
        // still removes it. The message leaves the password out.
        ASSERT_TRUE(db.open()) << qPrintable(what_) << ": cannot connect to " << qPrintable(value("HOST"))
                               << ':' << qPrintable(value("PORT")) << ' ' << qPrintable(value("DATABASE"))
                               << ": " << qPrintable(db.lastError().text());
    }

    void TearDown() override
    {
        if (connection_.isEmpty())
            return;
        {
            // The inner block destroys this handle before removeDatabase() runs; Qt warns that the
            // connection is still in use if a handle outlives it. Passing false fetches the
            // connection without trying to open it.
            QSqlDatabase db = QSqlDatabase::database(connection_, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(connection_);
    }

    // Every row of a query, its columns joined by '|'; fails the test on an error.
    std::optional<QStringList> rows(const char *sql)
    {
        QSqlQuery query(QSqlDatabase::database(connection_, false));
        // Takes effect only when set before exec(). The rows are read once from first to last, so
        // the driver need not cache them.
        query.setForwardOnly(true);
        if (!query.exec(QString::fromUtf8(sql))) {
            ADD_FAILURE() << qPrintable(what_) << ": " << sql << ": " << qPrintable(query.lastError().text());
            // Distinguishes a failed query from one that returned no rows, which gives an empty
            // list.
            return std::nullopt;
        }
        QStringList result;
        while (query.next()) {
            QStringList columns;
            // A NULL column turns into empty text. The columns "quoted", 7 and 1 become
            // quoted|7|1.
            for (int i = 0; i < query.record().count(); ++i)
                columns << query.value(i).toString();
            result << columns.join(QLatin1Char('|'));
        }
        return result;
    }

    // A list as text that GoogleTest shows readably, one entry a line.
    static std::string sorted(QStringList list)
    {
        // The list was passed by value, so sorting leaves the caller's list and the family's
        // expectations as they were.
        list.sort();
        return list.join(QLatin1Char('\n')).toStdString();
    }

    QString what_;
    // Name in Qt's connection registry; empty as long as nothing has been registered.
    QString connection_;
};

TEST_P(TestServer, ReportsTheExpectedVersion)
{
    const Family &family = *GetParam().family;
    const auto version = rows(family.versionQuery);
    ASSERT_TRUE(version);
    // Has to be fatal, since first() below must not be called on an empty list.
    ASSERT_EQ(version->size(), 1);
    EXPECT_TRUE(version->first().startsWith(family.versionStart))
        << qPrintable(what_) << " reports version " << qPrintable(version->first()) << ", not "
        << qPrintable(family.versionStart) << "x";
}

TEST_P(TestServer, HoldsTheFixtureTablesViewsAndRoutines)
{
    const Family &family = *GetParam().family;
    const auto objects = rows(family.objectsQuery);
    ASSERT_TRUE(objects);
    // Both sides are sorted because the queries promise no order. Whole lists are compared, so an
    // extra table fails just as a missing one does.
    EXPECT_EQ(sorted(*objects), sorted(family.objects)) << qPrintable(what_);
    if (family.routinesQuery) {
        const auto routines = rows(family.routinesQuery);
        ASSERT_TRUE(routines);
        EXPECT_EQ(sorted(*routines), sorted(family.routines)) << qPrintable(what_);
    }
}

// fk2 (p, q) references pk2 (b, a): p pairs with b and q with a, whatever the
// order of a and b in pk2.
TEST_P(TestServer, CompositeForeignKeyReferencesColumnsInReversedOrder)
{
    const auto pairs = rows(GetParam().family->foreignKeyQuery);
    ASSERT_TRUE(pairs);
    // Lower-casing lets the upper-case names from Firebird match the same text. The rows p|b and
    // q|a join to p|b,q|a.
    EXPECT_EQ(pairs->join(QLatin1Char(',')).toLower().toStdString(), "p|b,q|a") << qPrintable(what_);
}

TEST_P(TestServer, NamesWithQuotesAndBracketsAreReadable)
{
    const auto values = rows(GetParam().family->quotedQuery);
    ASSERT_TRUE(values);
    // The values come from column c"d, from column x'y and from the row count of a]b. Comparing
    // the joined rows also fails if a'b holds more than one row.
    EXPECT_EQ(values->join(QLatin1Char('\n')).toStdString(), "quoted|7|1") << qPrintable(what_);
}

// Runs every test once per route: four tests over seven routes make 28, with names such as
// Fixture/TestServer.ReportsTheExpectedVersion/SQLite_ODBC.
INSTANTIATE_TEST_SUITE_P(Fixture, TestServer, ::testing::ValuesIn(routes()),
                         [](const ::testing::TestParamInfo<Route> &info) { return std::string(info.param.name); });

} // namespace
