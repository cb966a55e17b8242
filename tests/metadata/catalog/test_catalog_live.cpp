// The fixture databases of the test servers read through the universal
// dialect: detection, objects, fields, relations. A server that did not start
// fails here with its name.

#include "CatalogFixture.h"

#include "platform/SqlDataSet.h"

using namespace catalogtest;
using namespace vxplatform;

namespace {

// The prefix becomes part of the setting names that Open reads: with "PG" the database comes from
// VXQB_PG_DATABASE and the host from VXQB_PG_HOST. The driver is passed on as the connection's
// driver name.
struct LiveServer {
    const char *name;
    const char *driver;
    const char *prefix;
    TvxUniversalSyntaxServerType type;
};

// GoogleTest builds a new fixture object for each test, so no connection, dialect state or catalog
// carries over from one test to the next. A test has to call Open first, because Catalog stays
// null until Open has finished.
class CatalogLiveTest : public ::testing::Test
{
protected:
    // The ASSERT and FAIL macros only return from this function, not from the test that called it.
    // Callers therefore wrap the call in ASSERT_NO_FATAL_FAILURE; without that a test would go on
    // with a closed connection and a null Catalog.
    void Open(const LiveServer &AServer)
    {
        RegisterCatalogSQLHelpers();
        const QString p = QStringLiteral("VXQB_%1_").arg(QLatin1String(AServer.prefix));
        const QString database = Setting(p + QStringLiteral("DATABASE"));
        ASSERT_FALSE(database.isEmpty()) << AServer.name << " test server is not running: start it with "
                                         << "scripts/test-servers start (no " << QString(p + QStringLiteral("DATABASE")).toStdString()
                                         << ")";
        Connection.SetDriverName(QLatin1String(AServer.driver));
        Connection.SetDatabaseName(database);
        // SQLite opens a database file, so the database setting is enough and no host, port or
        // login is looked up.
        if (QLatin1String(AServer.prefix) != QLatin1String("SQLITE")) {
            Connection.SetHostName(Setting(p + QStringLiteral("HOST")));
            Connection.SetPort(Setting(p + QStringLiteral("PORT")).toInt());
            Connection.SetUserName(Setting(p + QStringLiteral("USER")));
            Connection.SetPassword(Setting(p + QStringLiteral("PASSWORD")));
        }
        try {
            Connection.Open();
        } catch (const std::exception &e) {
            FAIL() << AServer.name << " test server refused the connection: " << e.what();
        }
        Provider.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Provider);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        // The catalog was built on Context, so it goes first, while the context still has both its
        // providers. After a failed Open it is null, and the reset does nothing.
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }

    // Reads the whole catalog without a filter, objects first and then the relations between them,
    // into the same container. Field lists are left out; Fields loads them for one object at a
    // time.
    void LoadAll()
    {
        Context.LoadMetadataObjects(&Connection, Catalog.get(), nullptr, nullptr);
        Context.LoadMetadataRelations(&Connection, Catalog.get(), nullptr, nullptr);
    }

    // Loads the fields of one object on demand and returns them as text. A name that isn't found
    // gives the single line "no object NAME", so the comparison in the test shows what was missing
    // instead of using a null pointer.
    QStringList Fields(const QString &AName, const QString &ASchema = QString())
    {
        TvxMetadataObject *object = FindObject(Catalog.get(), AName, ASchema);
        if (!object)
            return {QStringLiteral("no object ") + AName};
        if (auto *table = dynamic_cast<TvxMetadataTable *>(object))
            Context.LoadMetadataForTable(&Connection, table);
        else if (auto *view = dynamic_cast<TvxMetadataView *>(object))
            Context.LoadMetadataForView(&Connection, view);
        return FieldsText(object);
    }

    // Members are destroyed in reverse order: the catalog goes before the context it was built on,
    // and the provider before the connection it points to.
    TSqlConnection Connection;
    TvxBaseMetadataProvider Provider;
    TvxUniversalSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

const LiveServer kPostgreSQL{"PostgreSQL", "QPSQL", "PG", ustPostgreSQL};
const LiveServer kMariaDB{"MariaDB", "QMYSQL", "MYSQL", ustMySQL};
const LiveServer kFirebird{"Firebird", "QIBASE", "FB", ustFirebird};
// Open compares the prefix with "SQLITE" to skip the login settings, so the two spellings have to
// stay the same.
const LiveServer kSQLite{"SQLite", "QSQLITE", "SQLITE", ustSQLite};

} // namespace

TEST_F(CatalogLiveTest, PostgreSQL)
{
    ASSERT_NO_FATAL_FAILURE(Open(kPostgreSQL));
    EXPECT_EQ(Syntax.DetectServer(&Context, &Connection), ustPostgreSQL);
    EXPECT_TRUE(CatalogServerVersion(ustPostgreSQL, &Provider, &Connection).startsWith(QStringLiteral("15.")));
    LoadAll();
    // No server was set by hand in this test, so the dialect in use after the load must come from
    // detection.
    EXPECT_EQ(Syntax.UsedServer(), ustPostgreSQL);
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J(QStringList({"table public.a'b", "table public.a]b", "table public.customers", "table public.fk2",
                           "table public.orders", "table public.pk2", "table sales.regions", "table sales.shops",
                           "view public.customer_orders", "view sales.shop_regions"})));
    // Column pairs follow the key's own order: in fk2, p refers to b and q to a, though a comes
    // first in pk2. The text has no schema names, so the key from sales.shops to public.customers
    // reads like a local one.
    EXPECT_EQ(J(RelationsText(Catalog.get())), J(QStringList({"a]b(a'b_id)->a'b(id)", "fk2(p,q)->pk2(b,a)", "orders(customer_id)->customers(id)",
                           "shops(manager_id)->customers(id)", "shops(region_id)->regions(id)"})));
    // The catalog query describes the table fully: the driver adds nothing
    // (it would read a timestamp's milliseconds as a precision).
    EXPECT_EQ(J(Fields(QStringLiteral("customers"), QStringLiteral("public"))), J(QStringList({"id INTEGER not null pk", "name CHARACTER VARYING(40) not null",
                           "email CHARACTER VARYING(80)", "balance NUMERIC(12,2) not null", "created TIMESTAMP WITHOUT TIME ZONE",
                           "notes TEXT"})));
    EXPECT_EQ(J(Fields(QStringLiteral("a'b"), QStringLiteral("public"))), J(QStringList({"id INTEGER not null pk", "c\"d CHARACTER VARYING(10)", "x'y INTEGER"})));
    // Both columns of a composite key carry the pk mark, listed in table order and not in the
    // order in which fk2 refers to them.
    EXPECT_EQ(J(Fields(QStringLiteral("pk2"), QStringLiteral("public"))), J(QStringList({"a INTEGER not null pk", "b INTEGER not null pk", "label CHARACTER(10)"})));
}

TEST_F(CatalogLiveTest, MariaDB)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMariaDB));
    EXPECT_EQ(Syntax.DetectServer(&Context, &Connection), ustMySQL);
    // Version 10.11.6 is encoded as 101160, and the integer division by 100 leaves 1011, so the
    // test accepts any patch level of 10.11.
    EXPECT_EQ(MySQLDoDetectServerVersion(&Provider, &Connection) / 100, 1011);
    LoadAll();
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J(QStringList({"table a'b", "table a]b", "table customers", "table fk2", "table orders", "table pk2",
                           "view customer_orders"})));
    EXPECT_EQ(J(RelationsText(Catalog.get())), J(QStringList({"a]b(a'b_id)->a'b(id)", "fk2(p,q)->pk2(b,a)",
                                                         "orders(customer_id)->customers(id)"})));
    // Here INT carries a precision and scale and TEXT a length, where the PostgreSQL test expects
    // INTEGER and TEXT bare.
    EXPECT_EQ(J(Fields(QStringLiteral("customers"))), J(QStringList({"id INT(10,0) not null pk", "name VARCHAR(40) not null", "email VARCHAR(80)",
                           "balance DECIMAL(12,2) not null", "created DATETIME", "notes TEXT(65535)"})));
    EXPECT_EQ(J(Fields(QStringLiteral("a'b"))), J(QStringList({"id INT(10,0) not null pk", "c\"d VARCHAR(10)", "x'y INT(10,0)"})));
}

TEST_F(CatalogLiveTest, MariaDBDatabaseNamesAreNotPatterns)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMariaDB));
    Syntax.SetPreferredServer(ustMySQL);
    std::unique_ptr<TSQLQualifiedName> db1(TSQLQualifiedName::Create(&Context));
    // The underscore is the point of this name: in a LIKE pattern it stands for any one character,
    // so a pattern match on db_1 would also take in a database called dbx1.
    db1->AddName(QStringLiteral("db_1"), false);
    ASSERT_TRUE(MySQLLoadMetadataObjects(&Context, &Connection, Catalog.get(), db1.get(), nullptr));
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J(QStringList({"table db_1:only_in_db_1"})));

    // Another database, and one whose name holds a quote: the literal stays one.
    std::unique_ptr<TSQLQualifiedName> quoted(TSQLQualifiedName::Create(&Context));
    quoted->AddName(QStringLiteral("no'such"), true);
    // The query has to run and match nothing: the result is true and the catalog still holds just
    // the table loaded before.
    EXPECT_TRUE(MySQLLoadMetadataObjects(&Context, &Connection, Catalog.get(), quoted.get(), nullptr));
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J(QStringList({"table db_1:only_in_db_1"})));
}

TEST_F(CatalogLiveTest, Firebird)
{
    ASSERT_NO_FATAL_FAILURE(Open(kFirebird));
    // Both probes read the same system tables; the server names its engine
    // Firebird, which the InterBase probe does not claim.
    EXPECT_EQ(Syntax.DetectServer(&Context, &Connection), ustFirebird);
    EXPECT_EQ(InterbaseIsSupportConnectedServer(&Provider, &Connection), scsNotSupport);
    EXPECT_EQ(FirebirdDoDetectServerVersion(&Provider, &Connection), 30);
    // Detection has been checked by now, so it is switched off and the load below runs with the
    // dialect set here.
    Syntax.SetAutoDetectServer(false);
    Syntax.SetPreferredServer(ustFirebird);
    LoadAll();
    // Firebird stores unquoted names in upper case and quoted ones as written, hence CUSTOMERS
    // beside a'b. Lookups by name below use the stored spelling.
    EXPECT_EQ(J(ObjectsText(Catalog.get())), J(QStringList({"procedure ORDER_TOTAL", "table CUSTOMERS", "table FK2", "table ORDERS", "table PK2",
                           "table a'b", "table a]b", "view CUSTOMER_ORDERS"})));
    EXPECT_EQ(J(RelationsText(Catalog.get())), J(QStringList({"FK2(P,Q)->PK2(B,A)", "ORDERS(CUSTOMER_ID)->CUSTOMERS(ID)",
                                                         "a]b(a'b_id)->a'b(ID)"})));
    EXPECT_EQ(J(Fields(QStringLiteral("CUSTOMERS"))), J(QStringList({"ID INTEGER not null pk", "NAME VARCHAR(40) not null", "EMAIL VARCHAR(80)",
                           "BALANCE NUMERIC(12,2) not null", "CREATED TIMESTAMP", "NOTES BLOB"})));
    EXPECT_EQ(J(Fields(QStringLiteral("a'b"))), J(QStringList({"ID INTEGER not null pk", "c\"d VARCHAR(10)", "x'y INTEGER"})));
}

TEST_F(CatalogLiveTest, SQLite)
{
    ASSERT_NO_FATAL_FAILURE(Open(kSQLite));
    EXPECT_EQ(Syntax.DetectServer(&Context, &Connection), ustSQLite);
    EXPECT_TRUE(CatalogServerVersion(ustSQLite, &Provider, &Connection).startsWith(QStringLiteral("3.")));
    LoadAll();
    // SQLite's own sequence table is a system object.
    EXPECT_EQ(J(ObjectsText(Catalog.get())),
              J(QStringList({"table a'b", "table a]b", "table customers", "table fk2", "table orders", "table pk2",
                             "view customer_orders"})));
    // ObjectsText leaves system objects out, so the sequence table is looked up in the container
    // itself to show that it was loaded and marked.
    TvxMetadataObject *sequence = FindObject(Catalog.get(), QStringLiteral("sqlite_sequence"), QString());
    ASSERT_NE(sequence, nullptr);
    EXPECT_TRUE(sequence->System());
    // An INTEGER PRIMARY KEY column is the row id: SQLite does not mark it NOT NULL.
    EXPECT_EQ(J(Fields(QStringLiteral("a'b"))), J(QStringList({"id INTEGER pk", "c\"d VARCHAR(10)", "x'y INTEGER"})));
    // A view's columns show the types of the columns behind them, but no key or not null marks.
    EXPECT_EQ(J(Fields(QStringLiteral("customer_orders"))),
              J(QStringList({"customer_id INTEGER", "name VARCHAR(40)", "order_id INTEGER", "amount NUMERIC(10,2)"})));
}
