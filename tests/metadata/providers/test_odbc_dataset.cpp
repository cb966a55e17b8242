// The ODBC backend of the data-set layer against the test servers through
// their ODBC drivers: schema rowsets under OLE DB names, search patterns that
// match names literally, parameters bound in order, the current catalog, and
// connection strings that never show their secret.

#include "providers_fixture.h"

using namespace providerstest;
using namespace vxplatform;

namespace {

// Checks the ODBC connection, its schema rowsets and its queries against data the test servers are
// expected to hold already. Apart from the plain connection string checks, a test first requires
// its server, fills a fresh TOdbcConnection through SetUpOdbc, and then opens it or lets the first
// request do so. Rows flattens a result into one string per record, with the columns joined by
// "|", so the same expected text serves servers with different native types. The loops over
// kOdbcServers hold each entry to identical expectations and put the server's name in the failure
// trace.
const TServer *const kOdbcServers[] = {&kPostgreSQL, &kMariaDB, &kSQLite};

// With a single column there is no "|" in the strings, so callers can look up a bare name with
// contains().
QStringList Column(TDataSet &ADataset, const QString &AColumn)
{
    return Rows(ADataset, {AColumn});
}

} // namespace

TEST(OdbcConnectionString, SecretsAreMaskedAndKeysRead)
{
    struct Case
    {
        QString Text, Masked;
    };
    // The braced password is the hard case: the ";" inside the braces does not end the value and
    // "}}" is an escaped brace, so the value runs up to the "}" before ";Server". Splitting at
    // each ";" would leave "b}}c}" readable. Keys match in either case and keep their spelling in
    // the output.
    const Case cases[] = {
        {"Driver={PostgreSQL Unicode};Uid=u;PWD=secret", "Driver={PostgreSQL Unicode};Uid=u;PWD=***"},
        {"Password={a;b}}c};Server=s", "Password=***;Server=s"},
        {"server=s;uid=u;pwd=p;database=d", "server=s;uid=u;pwd=***;database=d"},
        {"Server=s;Trusted_Connection=yes", "Server=s;Trusted_Connection=yes"},
        {"Server=s;AuthToken=abc;SSLKey=k", "Server=s;AuthToken=***;SSLKey=***"},
        // A part without "=" before the password does not hide it.
        {"Trusted;PWD=p", "Trusted;PWD=***"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MaskConnectionString(c.Text), c.Masked) << c.Text.toStdString();
    // The lookup ignores the case of the key and strips the braces. The unbraced ";" in the path
    // leaves a part "y.db" without "=", which must not upset the parsing.
    EXPECT_EQ(ConnectionStringValue(QStringLiteral("driver={SQLite3};Database=/x;y.db"), QStringLiteral("Driver")),
              QStringLiteral("SQLite3"));

    TOdbcConnection connection;
    // One password sits in the string and another is set apart from it, because Description() must
    // show neither.
    connection.SetConnectionString(QStringLiteral("Provider=Microsoft.ACE.OLEDB.12.0;Driver={SQLite3};PWD=in-string"));
    connection.SetPassword(QStringLiteral("kept-apart"));
    EXPECT_EQ(connection.Provider(), QStringLiteral("Microsoft.ACE.OLEDB.12.0"));
    EXPECT_FALSE(connection.Description().contains(QLatin1String("in-string")));
    EXPECT_FALSE(connection.Description().contains(QLatin1String("kept-apart")));
}

TEST(OdbcConnectionString, AFailedLoginDoesNotShowThePassword)
{
    // A fatal failure inside a helper returns only from that helper; the macro makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    TOdbcConnection connection;
    SetUpOdbc(kPostgreSQL, connection);
    // Prefixing the real password gives one that is sure to differ and is never empty; contains()
    // is true for an empty string, which would spoil the check on the message.
    connection.SetPassword(QStringLiteral("wrong-%1").arg(Setting(kPostgreSQL, "PASSWORD")));
    try {
        connection.Open();
        FAIL() << "a wrong password opened the connection";
    } catch (const EDatabaseError &e) {
        // Finding the user id shows that the message does carry the connection's description, so
        // the missing password below means something.
        EXPECT_TRUE(e.Message().contains(QLatin1String("Uid=vxqb"))) << e.Message().toStdString();
        EXPECT_FALSE(e.Message().contains(connection.Password())) << e.Message().toStdString();
    }
}

TEST(OdbcSchemaRowsets, TablesKeysAndPatternsOnEveryServer)
{
    for (const TServer *server : kOdbcServers) {
        SCOPED_TRACE(server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*server));
        TOdbcConnection connection;
        SetUpOdbc(*server, connection);
        connection.Open();

        auto tables = connection.OpenSchema(siTables);
        QStringList user;
        for (const QString &row : Rows(*tables, {"TABLE_NAME", "TABLE_TYPE"}))
            if (!row.startsWith(QLatin1String("sqlite_")))
                user.append(row);
        user.sort();
        // Each entry must be present, but further tables are allowed. The sort above only makes
        // the failure text easier to read.
        const QStringList expected = {"a'b|TABLE",  "a]b|TABLE", "customer_orders|VIEW", "customers|TABLE",
                                      "fk2|TABLE",  "orders|TABLE", "pk2|TABLE"};
        for (const QString &e : expected)
            EXPECT_TRUE(user.contains(e)) << e.toStdString() << " missing from\n" << J(user);

        // "_" in a name is no wildcard: a_b does not match a'b or a]b.
        auto none = connection.OpenSchema(siTables, VarArrayOf({QVariant(), QVariant(), QStringLiteral("a_b")}));
        EXPECT_TRUE(none->IsEmpty()) << J(Column(*none, QStringLiteral("TABLE_NAME")));
        // The restrictions go by position: catalog, schema, table. An empty QVariant leaves its
        // position open. The quote in a'b also has to survive whatever request the backend builds
        // from it.
        auto columns = connection.OpenSchema(siColumns, VarArrayOf({QVariant(), QVariant(), QStringLiteral("a'b")}));
        EXPECT_EQ(J(Rows(*columns, {"TABLE_NAME", "COLUMN_NAME", "ORDINAL_POSITION"})),
                  J({"a'b|id|1", "a'b|c\"d|2", "a'b|x'y|3"}));

        auto nullable = connection.OpenSchema(siColumns, VarArrayOf({QVariant(), QVariant(), QStringLiteral("customers")}));
        QStringList flags = Rows(*nullable, {"COLUMN_NAME", "IS_NULLABLE"});
        EXPECT_TRUE(flags.contains(QStringLiteral("name|false"))) << J(flags);
        EXPECT_TRUE(flags.contains(QStringLiteral("email|true"))) << J(flags);

        auto keys = connection.OpenSchema(siPrimaryKeys, VarArrayOf({QVariant(), QVariant(), QStringLiteral("pk2")}));
        // Ordinals count from 1 in key order, so a two-column key gives two rows.
        EXPECT_EQ(J(Rows(*keys, {"TABLE_NAME", "COLUMN_NAME", "ORDINAL"})), J({"pk2|a|1", "pk2|b|2"}));

        // Every table's foreign keys, asked table by table; fk2 (p, q) references pk2 (b, a).
        auto foreign = connection.OpenSchema(siForeignKeys);
        QStringList pairs;
        for (const QString &pair : Rows(*foreign, {"FK_TABLE_NAME", "FK_COLUMN_NAME", "PK_TABLE_NAME", "PK_COLUMN_NAME", "ORDINAL"}))
            if (!pair.startsWith(QLatin1String("shops|")))  // PostgreSQL's second schema
                pairs.append(pair);
        pairs.sort();
        // ORDINAL is the position within the foreign key, not within the primary key it points to:
        // p comes first in fk2 and gets 1, although its target b is second in pk2. Sorting
        // beforehand makes the comparison independent of the order in which tables were asked.
        EXPECT_EQ(J(pairs), J({"a]b|a'b_id|a'b|id|1", "fk2|p|pk2|b|1", "fk2|q|pk2|a|2", "orders|customer_id|customers|id|1"}));
    }
}

TEST(OdbcSchemaRowsets, PostgreSQLSchemasAndProcedures)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    TOdbcConnection connection;
    SetUpOdbc(kPostgreSQL, connection);
    // Nothing has called Open() here, so OpenSchema has to open the connection itself.
    auto schemas = connection.OpenSchema(siSchemata);
    const QStringList names = Column(*schemas, QStringLiteral("SCHEMA_NAME"));
    EXPECT_TRUE(names.contains(QStringLiteral("public")) && names.contains(QStringLiteral("sales"))) << J(names);
    // The array may stop early: with two entries, only the schema is restricted and the procedure
    // name stays open.
    auto procedures = connection.OpenSchema(siProcedures, VarArrayOf({QVariant(), QStringLiteral("sales")}));
    EXPECT_EQ(J(Rows(*procedures, {"PROCEDURE_SCHEMA", "PROCEDURE_NAME"})), J({"sales|add_region"}));
    auto catalogs = connection.OpenSchema(siCatalogs);
    EXPECT_EQ(J(Column(*catalogs, QStringLiteral("CATALOG_NAME"))), J({"vxqb_fixture"}));
}

TEST(OdbcSchemaRowsets, MariaDBCatalogsAreNamesNotPatterns)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kMariaDB));
    TOdbcConnection connection;
    SetUpOdbc(kMariaDB, connection);
    connection.Open();
    EXPECT_EQ(connection.DefaultDatabase(), QStringLiteral("vxqb_fixture"));
    // A lone string in place of an array restricts the first position, the catalog.
    auto other = connection.OpenSchema(siTables, QStringLiteral("db_1"));
    EXPECT_EQ(J(Column(*other, QStringLiteral("TABLE_NAME"))), J({"only_in_db_1"}));
    // Without a catalog the current one is asked, not every database.
    auto current = connection.OpenSchema(siTables);
    EXPECT_FALSE(Column(*current, QStringLiteral("TABLE_NAME")).contains(QStringLiteral("only_in_db_1")));

    connection.SetDefaultDatabase(QStringLiteral("db_1"));
    EXPECT_EQ(connection.DefaultDatabase(), QStringLiteral("db_1"));
    // A request without a catalog must follow the switch, and not the database named when the
    // connection was opened.
    auto switched = connection.OpenSchema(siTables);
    EXPECT_EQ(J(Column(*switched, QStringLiteral("TABLE_NAME"))), J({"only_in_db_1"}));
    EXPECT_THROW(connection.SetDefaultDatabase(QStringLiteral("no_such_db")), EDatabaseError);
    // A refused switch leaves the previous database current, both on the connection and in what it
    // reports.
    EXPECT_EQ(connection.DefaultDatabase(), QStringLiteral("db_1"));
}

TEST(OdbcQuery, ParametersAreBoundInOrderAndValuesConverted)
{
    for (const TServer *server : kOdbcServers) {
        SCOPED_TRACE(server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*server));
        TOdbcConnection connection;
        SetUpOdbc(*server, connection);
        TOdbcQuery query;
        query.SetConnection(&connection);
        // Bob's email is null, and a comparison with null is not true, so only "email is null"
        // keeps his row. The parameters can be set by name as soon as the text is assigned, before
        // Open().
        query.SetCommandText(
            QStringLiteral("select id, name, email, balance from customers where id >= :low and name <> :skip "
                           "and (email is null or email <> :quote) order by id"));
        query.Params().ParamByName(QStringLiteral("low")).SetValue(1);
        query.Params().ParamByName(QStringLiteral("skip")).SetValue(QStringLiteral("Nobody"));
        // Bound as a value, this is just a string that equals no email, so it removes no row.
        query.Params().ParamByName(QStringLiteral("quote")).SetValue(QStringLiteral("x' or '1'='1"));
        query.Open();
        ASSERT_EQ(query.FieldCount(), 4);
        // Balances must read 10.5 and 0 on each server, without padding zeros, and a null must
        // stay distinct from an empty string.
        EXPECT_EQ(J(Rows(query, {"id", "name", "email", "balance"})), J({"1|Ann|ann@example.com|10.5", "2|Bob|<null>|0"}));
        EXPECT_EQ(query.FieldByName(QStringLiteral("id")).DataType(), ftInteger);

        // Back to the first row of a dataset that is not one-way.
        query.First();
        // Rows has already read to the end, so seeing Ann again proves that First() moved the
        // cursor back.
        EXPECT_EQ(query.FieldByName(QStringLiteral("name")).AsString(), QStringLiteral("Ann"));
        query.Close();

        TOdbcQuery failing;
        failing.SetConnection(&connection);
        failing.SetCommandText(QStringLiteral("select * from no_such_table"));
        EXPECT_THROW(failing.Open(), EDatabaseError);
        // A failed Open() must not leave the dataset marked as active.
        EXPECT_FALSE(failing.Active());
    }
}
