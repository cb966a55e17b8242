// SQL-92 syntax provider: its answers, catalog loading through
// INFORMATION_SCHEMA (the statements sent to an in-memory server, and the
// PostgreSQL test server live), and its place in the registry.
#include "metadata/catalog/CatalogFixture.h"

#include "core/vxProviderRegistries.h"
#include "dialects/sql92/SQL92Scan.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/vxStartup.h"
#include "platform/DataSet.h"
#include "platform/Exception.h"
#include "platform/SqlDataSet.h"

#include <gtest/gtest.h>

using namespace catalogtest;
using namespace vxplatform;

namespace {

// The fields query as the server receives it: with a database, every view
// is read from that database and the catalog is a condition too.
QString FieldsQuery(const QString &ADatabase, const QString &ASchema, const QString &AName)
{
    // With "shop" the prefix is "shop." and each view is read as shop.INFORMATION_SCHEMA.COLUMNS
    // and so on; without a database it is empty and the views are named bare.
    const QString prefix = ADatabase.isEmpty() ? QString() : ADatabase + QLatin1Char('.');
    // The text has to match character for character, since it serves both as a key of Answers and
    // as the expected value of Sent: the double space after "inner join" and the tabs inside the
    // literals count. Names go in as given, so this builder suits names without an apostrophe; the
    // test of doubled quotes spells out its own expected text.
    return QStringLiteral("select c.TABLE_CATALOG, c.TABLE_SCHEMA, c.TABLE_NAME, c.COLUMN_NAME, c.DATA_TYPE, "
                          "c.CHARACTER_MAXIMUM_LENGTH, c.NUMERIC_PRECISION, c.IS_NULLABLE, c.COLUMN_DEFAULT, "
                          "ccu.COLUMN_NAME as PRIMARY_KEY from ") +
           prefix + QStringLiteral("INFORMATION_SCHEMA.COLUMNS c left join (") + prefix +
           QStringLiteral("INFORMATION_SCHEMA.TABLE_CONSTRAINTS tc inner join  ") + prefix +
           QStringLiteral("INFORMATION_SCHEMA.CONSTRAINT_COLUMN_USAGE ccu on \t"
                          "ccu.CONSTRAINT_NAME=tc.CONSTRAINT_NAME and ccu.CONSTRAINT_SCHEMA=tc.CONSTRAINT_SCHEMA and \t"
                          "ccu.CONSTRAINT_CATALOG=tc.CONSTRAINT_CATALOG and tc.CONSTRAINT_TYPE='PRIMARY KEY') on "
                          "c.TABLE_NAME=tc.TABLE_NAME and c.TABLE_SCHEMA=tc.TABLE_SCHEMA and "
                          "c.TABLE_CATALOG=tc.TABLE_CATALOG and c.COLUMN_NAME=ccu.COLUMN_NAME where ") +
           (ADatabase.isEmpty() ? QString() : QStringLiteral("c.TABLE_CATALOG='") + ADatabase + QStringLiteral("' and ")) +
           QStringLiteral("c.TABLE_SCHEMA='") + ASchema + QStringLiteral("' and c.TABLE_NAME='") + AName +
           QStringLiteral("' order by c.ORDINAL_POSITION");
}

// The SQL-92 dialect over an in-memory server that records every statement
// and answers the ones listed in Answers (others fail like a server error).
class SQL92ProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Db = TMemDatabase::Create(QStringLiteral("sql92-provider"));
        // The handler reads Answers when a statement arrives, not when it is installed, so a test
        // may add its answers after SetUp. Each statement is recorded before the lookup, which is
        // why a failed one can still be checked through Sent.
        Db->SetHandler([this](const QString &ASQL, const TParams &, TMemResult &AResult) {
            Sent << ASQL;
            auto it = Answers.find(ASQL);
            if (it == Answers.end())
                AResult.Error = QStringLiteral("no such statement");
            else
                AResult = it->second;
            // True is returned for unlisted statements as well: their failure travels in
            // AResult.Error, not in the return value.
            return true;
        });
        // Same name as given to Create above; the handler is already in place, so whatever is sent
        // from Open onwards is recorded.
        Connection.SetDatabaseName(QStringLiteral("sql92-provider"));
        Connection.Open();
        Provider.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Provider);
        // Built last, when the context it receives already has both of its providers.
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        // The reverse of SetUp: the catalog goes while its context still has its providers, and
        // only then are the providers detached.
        Catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }

    // The order of declaration matters, because members are destroyed from the bottom up: the
    // catalog goes before the context, the context before the providers set in it, and the
    // connection before the Answers and Sent that the handler uses.
    std::shared_ptr<TMemDatabase> Db;
    // Keyed by the whole statement; a difference of one space means "no such statement".
    std::map<QString, TMemResult> Answers;
    QStringList Sent;
    TMemConnection Connection;
    TvxBaseMetadataProvider Provider;
    TvxSQL92SyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

// Builds the server's answer to the fields query. A row lists its values in the order of the
// definitions below, the eight text columns first and then the two integer ones, and not in the
// order of the query's select list, where length and precision come before IS_NULLABLE.
TMemResult FieldRows(const QList<QVariantList> &ARows)
{
    TMemResult result;
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME", "DATA_TYPE",
                             "IS_NULLABLE", "COLUMN_DEFAULT", "PRIMARY_KEY"})
        result.Defs.Add(TFieldDef(QString::fromLatin1(name), ftWideString, 50));
    result.Defs.Add(TFieldDef(QStringLiteral("CHARACTER_MAXIMUM_LENGTH"), ftInteger, 0));
    result.Defs.Add(TFieldDef(QStringLiteral("NUMERIC_PRECISION"), ftInteger, 0));
    result.Rows = ARows;
    return result;
}

} // namespace

// Checks a provider that has only been constructed, so the flags seen here are the defaults that
// the other tests start from.
TEST(SQL92Provider, Answers)
{
    TvxSQL92SyntaxProvider p;
    EXPECT_EQ(p.ServerName(), QStringLiteral("ANSI SQL92"));
    EXPECT_EQ(p.IdentCaseSens(), icsNonSensitive);
    EXPECT_FALSE(p.UseInformationSchema());
    EXPECT_TRUE(p.IsSupportDatabases());
    EXPECT_TRUE(p.IsSupportSchemas());
    EXPECT_EQ(p.IsSupportConnectedServer(nullptr, nullptr), scsDontKnow);
    EXPECT_EQ(p.GetStringTokenIds(), std::vector<int>({8}));

    QStringList functions;
    p.GetBuiltinFunctionNames(functions);
    // Comparing the joined text pins the order and the spelling of the names as well as their
    // presence.
    EXPECT_EQ(functions.join(QLatin1Char(',')),
              QStringLiteral("Position,Char_Length,Character_Length,Octet_Length,Bit_Length,Extract,SubString,Upper,"
                             "Lower,Convert,Translate,Trim,Current_Time,Current_Timestamp,NullIf,Coalesce"));
    QStringList unions;
    p.GetUnionOperatorsList(unions);
    EXPECT_EQ(unions.join(QLatin1Char(',')), QStringLiteral("Union,Union All,Except,Intersect"));

    // The keyword list: the scanner's keywords without the ODBC escape words
    // and "~".
    const QStringList keywords = p.GetKeywords();
    // An exact count, so adding or removing a scanner keyword means changing this number too.
    EXPECT_EQ(keywords.size(), 226);
    EXPECT_EQ(keywords.first(), QStringLiteral("avg"));
    EXPECT_EQ(keywords.last(), QStringLiteral("zone"));
    for (const char *escape : {"call", "d", "fn", "guid", "t", "ts", "~"})
        EXPECT_FALSE(keywords.contains(QString::fromLatin1(escape))) << escape;

    EXPECT_EQ(p.GetEditPropsFormClass(nullptr), QString());
}

// A type is of fixed size unless its name is one of the sized ones. Letter case doesn't matter,
// and the whole name has to match: "char2" and "national" only begin like sized types and stay
// fixed, as does an empty name.
TEST(SQL92Provider, FixedSizeTypes)
{
    TvxSQL92SyntaxProvider p;
    for (const char *sized : {"char", "CHARACTER", "nchar", "national char", "NATIONAL CHARACTER", "varchar",
                              "Char Varying", "character varying", "nvarchar", "national char varying",
                              "national character varying", "binary", "VarBinary"})
        EXPECT_FALSE(p.IsFixedSizeType(QString::fromLatin1(sized))) << sized;
    for (const char *fixed : {"integer", "text", "", "decimal", "char2", "national"})
        EXPECT_TRUE(p.IsFixedSizeType(QString::fromLatin1(fixed))) << fixed;
}

TEST(SQL92Provider, AssignCopiesCaseAndInformationSchemaButNotSupportFlags)
{
    TvxSQL92SyntaxProvider source, target;
    // Every value set on the source differs from the default of a new provider, so a copied
    // setting can be told from one that Assign left alone.
    source.SetIdentCaseSens(icsSensitiveLowerCase);
    source.SetUseInformationSchema(true);
    source.SetSupportDatabases(false);
    source.SetSupportSchemas(false);
    target.Assign(&source);
    EXPECT_EQ(target.IdentCaseSens(), icsSensitiveLowerCase);
    EXPECT_TRUE(target.UseInformationSchema());
    // Still the target's own default: the source had both support flags off.
    EXPECT_TRUE(target.SupportDatabases());
    EXPECT_TRUE(target.SupportSchemas());
}

TEST(SQL92Provider, RegisteredAfterTheUniversalDialect)
{
    // The registry is shared by the whole process. The test shuts it down at the end only if it
    // was not running before, so that tests relying on a started core keep it.
    const bool wasStarted = IsSyntaxCoreStarted();
    StartupSyntaxCore();
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    ASSERT_NE(registry, nullptr);
    QStringList names;
    for (int i = 0; i < registry->Count(); ++i)
        names << QString::fromLatin1(registry->Items(i)->className());
    // indexOf gives -1 for a missing name. The check that universal is at least 0 rules that out
    // for the first, and being greater than universal then proves that the second is registered
    // too.
    const qsizetype universal = names.indexOf(QStringLiteral("TvxUniversalSyntaxProvider"));
    const qsizetype sql92 = names.indexOf(QStringLiteral("TvxSQL92SyntaxProvider"));
    ASSERT_GE(universal, 0) << names.join(QLatin1Char(',')).toStdString();
    EXPECT_GT(sql92, universal) << names.join(QLatin1Char(',')).toStdString();
    if (!wasStarted)
        ShutdownSyntaxCore();
}

TEST_F(SQL92ProviderTest, SupportFlagsFollowTheLoadedObjects)
{
    Catalog->AddTable(QStringLiteral("s"), QStringLiteral("t"), false, QString());
    // The flags are worked out from what the catalog holds: its only table has the schema "s" and
    // no database, so database support goes off and schema support stays on.
    Syntax.NotifyMetadataObjectsLoaded(&Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_FALSE(Syntax.IsSupportDatabases());
    EXPECT_TRUE(Syntax.IsSupportSchemas());
    try {
        // The caller owns the returned name, hence the delete, which matters only if no exception
        // comes. In that case the next line reports the failure.
        delete Syntax.GetDefaultDatabaseName(&Context, &Connection);
        ADD_FAILURE() << "no error without database support";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The server doesn't support queries with objects from different databases."));
    }

    // One object with a database is enough to turn the support on again, even though the first
    // table still has none.
    Catalog->AddTable(QString(), QStringLiteral("u"), false, QStringLiteral("db"));
    Syntax.NotifyMetadataObjectsLoaded(&Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_TRUE(Syntax.IsSupportDatabases());
}

TEST_F(SQL92ProviderTest, DefaultDatabaseFromTheInformationSchema)
{
    TMemResult row;
    row.Defs.Add(TFieldDef(QStringLiteral("CATALOG_NAME"), ftWideString, 50));
    row.Rows = {{QStringLiteral("shop")}};
    // The key must repeat the provider's statement exactly; the answer is a single row with one
    // column.
    Answers[QStringLiteral("select distinct cast(table_catalog as varchar(255)) as CATALOG_NAME from "
                           "information_schema.tables")] = row;
    // In the test above the same flag made this call throw. With INFORMATION_SCHEMA in use the
    // name is asked from the server instead, even though database support is off.
    Syntax.SetSupportDatabases(false);
    Syntax.SetUseInformationSchema(true);
    std::unique_ptr<TSQLQualifiedName> name(Syntax.GetDefaultDatabaseName(&Context, &Connection));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->QualifiedNameWithoutQuotes(), QStringLiteral("shop"));
}

TEST_F(SQL92ProviderTest, FieldsQueryWithAndWithoutDatabase)
{
    Syntax.SetUseInformationSchema(true);
    // Two tables with the same schema and name, apart only in their database, so their queries
    // differ just in the prefix of the views and the TABLE_CATALOG condition.
    TvxMetadataTable *plain = Catalog->AddTable(QStringLiteral("sales"), QStringLiteral("orders"), false, QString());
    TvxMetadataTable *inDb = Catalog->AddTable(QStringLiteral("sales"), QStringLiteral("orders"), false, QStringLiteral("shop"));
    // Only the query without a database gets an answer. The last two values of a row are length
    // and precision: "id" has no length and precision 32, "note" has length 40 and no precision.
    Answers[FieldsQuery(QString(), QStringLiteral("sales"), QStringLiteral("orders"))] =
        FieldRows({{QString(), QStringLiteral("sales"), QStringLiteral("orders"), QStringLiteral("id"),
                    QStringLiteral("integer"), QStringLiteral("NO"), QVariant::fromValue(nullptr), QStringLiteral("id"),
                    QVariant::fromValue(nullptr), 32},
                   {QString(), QStringLiteral("sales"), QStringLiteral("orders"), QStringLiteral("note"),
                    QStringLiteral("varchar"), QStringLiteral("YES"), QStringLiteral("'none'"),
                    QVariant::fromValue(nullptr), 40, QVariant::fromValue(nullptr)}});

    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, plain);
    // Exactly one statement in all: neither opening the connection nor adding the tables sent
    // anything.
    ASSERT_EQ(Sent.size(), 1);
    EXPECT_EQ(Sent.last().toStdString(), FieldsQuery(QString(), QStringLiteral("sales"), QStringLiteral("orders")).toStdString());
    ASSERT_EQ(plain->Fields()->Count(), 2);
    TvxMetadataField *id = plain->Fields()->Items(0);
    EXPECT_EQ(id->NameStrNotQuoted(), QStringLiteral("id"));
    // The PRIMARY_KEY column repeats the column's name for a key column and is null for others,
    // because the query reaches the constraints by a left join.
    EXPECT_TRUE(id->PrimaryKey());
    EXPECT_FALSE(id->Nullable());
    TvxMetadataField *note = plain->Fields()->Items(1);
    EXPECT_FALSE(note->PrimaryKey());
    EXPECT_TRUE(note->Nullable());
    // Taken from CHARACTER_MAXIMUM_LENGTH, as the row's NUMERIC_PRECISION is null.
    EXPECT_EQ(note->Size(), 40);

    // With a database the query reads that database's views and names it;
    // a server error reaches the caller.
    EXPECT_ANY_THROW(Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, inDb));
    // The failed statement is here because the handler records before it answers.
    EXPECT_EQ(Sent.last().toStdString(), FieldsQuery(QStringLiteral("shop"), QStringLiteral("sales"), QStringLiteral("orders")).toStdString());
}

TEST_F(SQL92ProviderTest, NamesInTheFieldsQueryHaveTheirQuotesDoubled)
{
    Syntax.SetUseInformationSchema(true);
    TvxMetadataTable *table =
        Catalog->AddTable(QStringLiteral("o'neil"), QStringLiteral("x' or '1'='1"), false, QStringLiteral("d'b"));
    // No answer is registered, so the load fails; the test needs only the recorded text.
    EXPECT_ANY_THROW(Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, table));
    ASSERT_EQ(Sent.size(), 1);
    // Within a literal an apostrophe is written twice: d'b becomes 'd''b', and the table name
    // stays one literal instead of ending after x and adding a condition of its own. Only the end
    // of the statement is compared, not the database prefix of the views.
    EXPECT_TRUE(Sent.last().endsWith(QStringLiteral(
        "where c.TABLE_CATALOG='d''b' and c.TABLE_SCHEMA='o''neil' and c.TABLE_NAME='x'' or ''1''=''1' order by "
        "c.ORDINAL_POSITION")))
        << Sent.last().toStdString();
}

TEST_F(SQL92ProviderTest, WithoutTheInformationSchemaNothingIsSent)
{
    TvxMetadataTable *table = Catalog->AddTable(QStringLiteral("s"), QStringLiteral("t"), false, QString());
    // UseInformationSchema is off by default, so this returns without an error and without fields.
    Syntax.LoadFieldsForObjectFromServer(&Context, &Connection, table);
    EXPECT_EQ(table->Fields()->Count(), 0);
    // The metadata provider's own loading takes over (this one has none).
    EXPECT_ANY_THROW(Context.LoadMetadataObjects(&Connection, Catalog.get(), nullptr, nullptr));
    // Other statements may have been sent, so the check looks just for the views' schema, in
    // either letter case, since the provider's queries use both.
    for (const QString &sql : Sent)
        EXPECT_FALSE(sql.contains(QStringLiteral("information_schema"), Qt::CaseInsensitive)) << sql.toStdString();
}

// The PostgreSQL test server's catalog through INFORMATION_SCHEMA: objects,
// foreign keys and the fields of a table whose name holds a quote.
TEST(SQL92ProviderLive, PostgreSQLCatalogThroughTheInformationSchema)
{
    const QString database = Setting(QStringLiteral("VXQB_PG_DATABASE"));
    // A missing server fails the test instead of skipping it, so a run can't pass without having
    // tried the live catalog.
    ASSERT_FALSE(database.isEmpty())
        << "PostgreSQL test server is not running: start it with scripts/test-servers start (no VXQB_PG_DATABASE)";
    TSqlConnection connection;
    connection.SetDriverName(QStringLiteral("QPSQL"));
    connection.SetDatabaseName(database);
    connection.SetHostName(Setting(QStringLiteral("VXQB_PG_HOST")));
    connection.SetPort(Setting(QStringLiteral("VXQB_PG_PORT")).toInt());
    connection.SetUserName(Setting(QStringLiteral("VXQB_PG_USER")));
    connection.SetPassword(Setting(QStringLiteral("VXQB_PG_PASSWORD")));
    try {
        connection.Open();
    } catch (const std::exception &e) {
        FAIL() << "PostgreSQL test server refused the connection: " << e.what();
    }
    TvxBaseMetadataProvider provider;
    provider.SetConnection(&connection);
    TvxSQL92SyntaxProvider syntax;
    // Has to be set before the loading below; with the default, the provider would not read the
    // views.
    syntax.SetUseInformationSchema(true);
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&syntax);
    context.SetMetadataProvider(&provider);
    {
        // The inner block ends the catalog's life before the providers are detached from the
        // context, as TearDown does in the fixture.
        TvxMetadataContainer catalog(nullptr, &context);
        context.LoadMetadataObjects(&connection, &catalog, nullptr, nullptr);
        context.LoadMetadataRelations(&connection, &catalog, nullptr, nullptr);
        // The server's own catalog schemas are listed too.
        QStringList objects = ObjectsText(&catalog);
        // The server's own schemas are removed so that the expected list holds only the test
        // database's tables and views.
        objects.removeIf([](const QString &AText) {
            return AText.contains(QStringLiteral("information_schema.")) || AText.contains(QStringLiteral("pg_catalog."));
        });
        EXPECT_EQ(J(objects), J(QStringList({"table public.a'b", "table public.a]b", "table public.customers",
                                             "table public.fk2", "table public.orders", "table public.pk2",
                                             "table sales.regions", "table sales.shops", "view public.customer_orders",
                                             "view sales.shop_regions"})));
        // fk2(p, q) references pk2(b, a): each key column pairs with the
        // referenced column at its POSITION_IN_UNIQUE_CONSTRAINT.
        EXPECT_EQ(J(RelationsText(&catalog)),
                  J(QStringList({"a]b(a'b_id)->a'b(id)", "fk2(p,q)->pk2(b,a)", "orders(customer_id)->customers(id)",
                                 "shops(manager_id)->customers(id)", "shops(region_id)->regions(id)"})));
        EXPECT_TRUE(syntax.IsSupportSchemas());

        // The second name shows the doubling of quotes on a real server: with a single apostrophe
        // the literal would end after "a" and the query would fail.
        for (const char *name : {"customers", "a'b"}) {
            TvxMetadataObject *object = FindObject(&catalog, QString::fromUtf8(name), QStringLiteral("public"));
            ASSERT_NE(object, nullptr) << name;
            syntax.LoadFieldsForObjectFromServer(&context, &connection, object);
        }
        // The precision of integers is their number of bits; no scale is read.
        EXPECT_EQ(J(FieldsText(FindObject(&catalog, QStringLiteral("a'b"), QStringLiteral("public")))),
                  J(QStringList({"id INTEGER(32,0) not null pk", "c\"d CHARACTER VARYING(10)", "x'y INTEGER(32,0)"})));
        // The first number is the length for character types and the precision for numeric ones;
        // TEXT and the timestamp print without a size.
        EXPECT_EQ(J(FieldsText(FindObject(&catalog, QStringLiteral("customers"), QStringLiteral("public")))),
                  J(QStringList({"id INTEGER(32,0) not null pk", "name CHARACTER VARYING(40) not null",
                                 "email CHARACTER VARYING(80)", "balance NUMERIC(12,0) not null",
                                 "created TIMESTAMP WITHOUT TIME ZONE", "notes TEXT"})));
    }
    context.SetMetadataProvider(nullptr);
    context.SetSyntaxProvider(nullptr);
}

// MariaDB names every primary key PRIMARY: the key columns of a foreign key
// come from the referenced table only, paired by their position in its key,
// and two keys between the same tables stay two relations.
TEST(SQL92ProviderLive, MariaDBForeignKeysThroughTheInformationSchema)
{
    const QString database = Setting(QStringLiteral("VXQB_MYSQL_DATABASE"));
    ASSERT_FALSE(database.isEmpty())
        << "MariaDB test server is not running: start it with scripts/test-servers start (no VXQB_MYSQL_DATABASE)";
    TSqlConnection connection;
    connection.SetDriverName(QStringLiteral("QMYSQL"));
    connection.SetDatabaseName(database);
    connection.SetHostName(Setting(QStringLiteral("VXQB_MYSQL_HOST")));
    connection.SetPort(Setting(QStringLiteral("VXQB_MYSQL_PORT")).toInt());
    connection.SetUserName(Setting(QStringLiteral("VXQB_MYSQL_USER")));
    connection.SetPassword(Setting(QStringLiteral("VXQB_MYSQL_PASSWORD")));
    try {
        connection.Open();
    } catch (const std::exception &e) {
        FAIL() << "MariaDB test server refused the connection: " << e.what();
    }
    auto exec = [&](const QString &ASQL) {
        TSqlQuery query;
        query.SetConnection(&connection);
        query.ExecuteStatement(ASQL, TParams());
    };
    // The child goes first, since the server refuses to drop a table that a foreign key still
    // references. "if exists" covers both a first run and tables left by an interrupted one.
    exec(QStringLiteral("drop table if exists twice_child"));
    exec(QStringLiteral("drop table if exists twice_parent"));
    // "code" is unique so that a foreign key can reference it. It is not the primary key, so the
    // relation through it can't be found by looking at primary keys alone.
    exec(QStringLiteral("create table twice_parent (id integer primary key, code integer not null unique)"));
    exec(QStringLiteral("create table twice_child (id integer primary key, a integer, b integer, "
                        "constraint twice_a foreign key (a) references twice_parent (id), "
                        "constraint twice_b foreign key (b) references twice_parent (code))"));
    TvxBaseMetadataProvider provider;
    provider.SetConnection(&connection);
    TvxSQL92SyntaxProvider syntax;
    syntax.SetUseInformationSchema(true);
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&syntax);
    context.SetMetadataProvider(&provider);
    {
        TvxMetadataContainer catalog(nullptr, &context);
        context.LoadMetadataObjects(&connection, &catalog, nullptr, nullptr);
        context.LoadMetadataRelations(&connection, &catalog, nullptr, nullptr);
        // The first five relations belong to tables that this test doesn't create; the last two
        // are its own. Each keeps its own column pair, a with id and b with code, without merging
        // or crossing.
        EXPECT_EQ(J(RelationsText(&catalog)),
                  J(QStringList({"a]b(a'b_id)->a'b(id)", "fk2(p,q)->pk2(b,a)", "orders(customer_id)->customers(id)",
                                 "shops(manager_id)->customers(id)", "shops(region_id)->regions(id)",
                                 "twice_child(a)->twice_parent(id)", "twice_child(b)->twice_parent(code)"})));
    }
    context.SetMetadataProvider(nullptr);
    context.SetSyntaxProvider(nullptr);
    // Child first again. The tables are removed so that other tests listing this database's
    // catalog don't meet them.
    exec(QStringLiteral("drop table twice_child"));
    exec(QStringLiteral("drop table twice_parent"));
}
