// The FireDAC provider over Qt Sql: the name lists it asks for a filter and a
// quoted database (recorded on a SQLite file), and the catalog, key fields,
// default database and schemas it reads from the test servers.

#include "providers_fixture.h"

#include "../catalog/CatalogFixture.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataFilter.h"

#include <QSqlQuery>
#include <QTemporaryDir>

using namespace providerstest;
using namespace vxplatform;

namespace {

// A SQLite connection that records the name-list calls and answers them
// from lists of its own.
class TRecordingConnection : public TSqlConnection
{
public:
    // One line of text per call, in call order, so a test can compare both what was asked and in
    // which sequence. Tests clear it between loads.
    QStringList Calls;
    // Catalog -> table names given for user objects.
    QHash<QString, QStringList> UserTables;
    // Answers for the other lists. They start empty, so a test fills only what it is about.
    QStringList SystemTables, Procedures, KeyFields;

    QStringList GetTableNames(const QString &ACatalog, const QString &ASchema, const QString &APattern, int AScopes,
                              int AKinds, bool AFullName) override
    {
        // Asking for names opens the connection, even if it was closed before.
        Open();
        // An exact comparison: a scope that combines system with others is logged and answered as
        // user.
        const bool system = AScopes == osSystem;
        // Logged before the kinds are looked at, so requests answered with nothing are recorded
        // too. The catalog and schema go in through one arg call, so a percent sign in either, as
        // in 'd%o%', is not taken for a placeholder.
        Calls.append(QStringLiteral("tables %1 kinds %2 catalog '%3' schema '%4'")
                         .arg(system ? QStringLiteral("system") : QStringLiteral("user"))
                         .arg(AKinds)
                         .arg(ACatalog, ASchema));
        if (!(AKinds & tkTable))
            return {};
        // A catalog that was not filled in gives an empty list. The spelling must match exactly:
        // '"my db"' with quotes does not find an entry for 'my db'.
        return system ? SystemTables : UserTables.value(ACatalog);
    }
    QStringList GetStoredProcNames(const QString &ACatalog, const QString &ASchema, const QString &, const QString &,
                                   int AScopes, bool) override
    {
        Calls.append(QStringLiteral("procedures %1 catalog '%2' schema '%3'")
                         .arg(AScopes == osSystem ? QStringLiteral("system") : QStringLiteral("user"), ACatalog, ASchema));
        // Procedures are given for the user scope alone, so a loader that asks for both scopes
        // does not get p1 twice.
        return AScopes == osSystem ? QStringList() : Procedures;
    }
    QStringList GetKeyFieldNames(const QString &, const QString &, const QString &ATable, const QString &) override
    {
        // Only the table name is logged. The same key fields are returned whichever table is asked
        // about.
        Calls.append(QStringLiteral("keys ") + ATable);
        return KeyFields;
    }
};

// The name lists are canned, but the connection is a real SQLite file, because loading the fields
// of t1 needs a table that exists.
class FireDACRecordedTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Connection.SetDatabaseName(Dir.filePath(QStringLiteral("names.db")));
        Connection.Open();
        // The declared key is id. A later test has the driver name another column, so the two
        // sources can be told apart.
        Connection.Database().exec(QStringLiteral("create table t1 (id integer not null, name varchar(10), primary key (id))"));
        Provider.SetConnection(&Connection);
        BindDialect(Context, Syntax, &Provider, ustSQLite);
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        Catalog.reset();
        UnbindDialect(Context);
    }
    // Narrows the log to the table requests of one kinds value, so calls for other kinds and for
    // procedures do not disturb the comparison.
    QStringList TableCalls() const { return Connection.Calls.filter(QStringLiteral("kinds 18")); }

    // Declared before the connection and so destroyed after it: the database file is closed before
    // its directory is removed.
    QTemporaryDir Dir;
    TRecordingConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxUniversalSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

} // namespace

TEST_F(FireDACRecordedTest, SchemaMasksOfTheFilterPrefilterTheNameLists)
{
    struct TCase
    {
        const char *Name;
        QString Mask;
        bool CaseSensitive, Exclude;
        QStringList Calls;
    };
    // For a case-sensitive include mask the user request gets the mask with a percent sign added,
    // 'dbo' becoming 'dbo%', and the system request gets it as it stands. The last three cases
    // expect no such request at all.
    const TCase cases[] = {
        {"mask dbo", "dbo", true, false,
         {"tables user kinds 18 catalog '' schema 'dbo%'", "tables system kinds 18 catalog '' schema 'dbo'"}},
        {"mask with a wildcard", "d%o", true, false,
         {"tables user kinds 18 catalog '' schema 'd%o%'", "tables system kinds 18 catalog '' schema 'd%o'"}},
        {"mask %", "%", true, false, {}},
        {"not case-sensitive", "dbo", false, false, {}},
        {"an exclusion", "dbo", true, true, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Connection.Calls.clear();
        // Keyed by the empty catalog because the load below names no database. The table is on
        // offer in every case, including those that must load nothing.
        Connection.UserTables = {{QString(), {QStringLiteral("t1")}}};
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        TvxMetadataFilter filter;
        TvxMetadataFilterItem *item = filter.Add();
        // The filter has this one item, so its mask, case flag and exclusion flag alone decide
        // what is asked.
        item->SetSchemaMask(c.Mask);
        item->SetSchemaMaskCaseSensitive(c.CaseSensitive);
        item->SetExclude(c.Exclude);
        Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), &filter, nullptr);
        EXPECT_EQ(J(TableCalls()), J(c.Calls));
        // With no table request expected, t1 must not reach the container by another way either.
        if (c.Calls.isEmpty())
            EXPECT_EQ(Catalog->Count(), 0);
    }
}

TEST_F(FireDACRecordedTest, AQuotedDatabaseThatFindsNothingIsAskedAgainUnquoted)
{
    // The tables are filed under the unquoted name only, so the first, quoted request comes back
    // empty and forces the second attempt.
    Connection.UserTables = {{QStringLiteral("my db"), {QStringLiteral("t1")}}};
    std::unique_ptr<TSQLQualifiedName> database(TSQLQualifiedName::Create(&Context));
    database->AddName(QStringLiteral("my db"));
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, database.get());
    // Both scopes are asked with the quoted name before either is asked unquoted: four requests,
    // in this order.
    EXPECT_EQ(J(TableCalls()), J({"tables user kinds 18 catalog '\"my db\"' schema ''",
                                  "tables system kinds 18 catalog '\"my db\"' schema ''",
                                  "tables user kinds 18 catalog 'my db' schema ''",
                                  "tables system kinds 18 catalog 'my db' schema ''"}));
    // The object carries the database name without quotes, whichever attempt found it.
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"table my db:t1"}));

    // A plain name is asked once.
    Connection.Calls.clear();
    // This name needs no quotes, so there is no second spelling to try: one user and one system
    // request, two in all instead of four.
    Connection.UserTables = {{QStringLiteral("plain"), {QStringLiteral("t1")}}};
    std::unique_ptr<TSQLQualifiedName> plain(TSQLQualifiedName::Create(&Context));
    plain->AddName(QStringLiteral("plain"));
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, plain.get());
    EXPECT_EQ(TableCalls().size(), 2);
}

TEST_F(FireDACRecordedTest, StoredProceduresOnlyWhenAskedAndKeyFieldsFromTheDriver)
{
    Connection.UserTables = {{QString(), {QStringLiteral("t1")}}};
    Connection.Procedures = {QStringLiteral("p1")};
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    // Procedures are on offer, but with the option at its default the driver must not even be
    // asked for them.
    EXPECT_TRUE(Connection.Calls.filter(QStringLiteral("procedures")).isEmpty());
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"table t1"}));

    Provider.SetLoadStoredProcedures(true);
    // The option takes effect at the next load. A new container keeps the t1 of the first load
    // from being counted here.
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"procedure p1", "table t1"}));

    // Key fields the driver names are marked; one the table lacks is passed over.
    Connection.KeyFields = {QStringLiteral("name"), QStringLiteral("no_such_field")};
    TvxMetadataObject *t1 = catalogtest::FindObject(Catalog.get(), QStringLiteral("t1"), QString());
    ASSERT_NE(t1, nullptr);
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, t1);
    ASSERT_EQ(t1->Fields()->Count(), 2);
    // The first field is id, the declared key, and it stays unmarked: the driver's answer decides,
    // not the table's definition.
    EXPECT_FALSE(t1->Fields()->Items(0)->PrimaryKey());
    EXPECT_TRUE(t1->Fields()->Items(1)->PrimaryKey());
    Provider.SetLoadPkFieldsFromDriver(false);
    // Cleared so that the check below sees only the second field load. With the option off it
    // makes no recorded call, so no key request either.
    Connection.Calls.clear();
    Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, t1);
    EXPECT_TRUE(Connection.Calls.isEmpty());
}

TEST(FireDACProvider, CommandTimeoutOfBothProviders)
{
    struct TCase
    {
        bool Ado;
        int Set, ReadBack, Dataset;
    };
    // Negative values part the two providers. FireDAC turns -5 into 0 as it is set, while ADO
    // reads back -5 and turns it into 0 only for the dataset.
    const TCase cases[] = {{false, 45, 45, 45}, {false, 0, 0, 0}, {false, -5, 0, 0},
                           {true, 45, 45, 45},  {true, 0, 0, 0},  {true, -5, -5, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.Ado ? "ADO" : "FireDAC").arg(c.Set).toStdString());
        // Both connections are declared before the provider, so they outlive it in each pass.
        // Neither is opened by this test.
        TSqlConnection sql;
        TOdbcConnection odbc;
        std::unique_ptr<TvxBaseMetadataProvider> provider;
        if (c.Ado) {
            // CommandTimeout is set and read through the concrete type, and only then does the
            // pointer move to the base class one. After the move this variable is null.
            auto ado = std::make_unique<TvxADOMetadataProvider>();
            ado->SetCommandTimeout(c.Set);
            EXPECT_EQ(ado->CommandTimeout(), c.ReadBack);
            provider = std::move(ado);
            provider->SetConnection(&odbc);
        } else {
            auto fd = std::make_unique<TvxFireDACMetadataProvider>();
            fd->SetCommandTimeout(c.Set);
            EXPECT_EQ(fd->CommandTimeout(), c.ReadBack);
            provider = std::move(fd);
            provider->SetConnection(&sql);
        }
        // The dataset is created but not opened, so the timeout it was given can be read without a
        // server.
        EXPECT_EQ(provider->CreateSQLDataset(true, true)->CommandTimeout(), c.Dataset);
    }
    TvxFireDACMetadataProvider fresh;
    EXPECT_EQ(fresh.CommandTimeout(), 30);
    EXPECT_FALSE(fresh.LoadStoredProcedures());
    EXPECT_TRUE(fresh.LoadPkFieldsFromDriver());
    EXPECT_EQ(fresh.GetConnectionDescription(), QStringLiteral("FireDAC Connection"));
}

namespace {

// One server's connection settings and the catalog expected from it. Names are spelled as that
// server stores them.
struct TLive
{
    const TServer *Server;
    TvxUniversalSyntaxServerType Type;
    QString Schema;  // of the fixture's tables
    // Kept per server because Firebird stores unquoted names in upper case: CUSTOMERS there,
    // customers elsewhere.
    QString Customers, Pk2;
    QStringList Objects;
    QString DefaultDatabase;
    QStringList Schemas;
};

} // namespace

TEST(FireDACProvider, CatalogDefaultsAndKeysFromEveryServer)
{
    RegisterCatalogSQLHelpers();
    // In the Firebird list a'b and a]b stay in lower case, as quoted names do. The SQLite list
    // keeps sqlite_sequence. PostgreSQL reports public as its only default schema, although tables
    // from sales are loaded too.
    const TLive cases[] = {
        {&kPostgreSQL, ustPostgreSQL, "public", "customers", "pk2",
         {"table public.a'b", "table public.a]b", "table public.customers", "table public.fk2", "table public.orders",
          "table public.pk2", "table sales.regions", "table sales.shops", "view public.customer_orders",
          "view sales.shop_regions"},
         "vxqb_fixture", {"public"}},
        {&kMariaDB, ustMySQL, "", "customers", "pk2",
         {"table a'b", "table a]b", "table customers", "table fk2", "table orders", "table pk2", "view customer_orders"},
         "vxqb_fixture", {}},
        {&kFirebird, ustFirebird, "", "CUSTOMERS", "PK2",
         {"table CUSTOMERS", "table FK2", "table ORDERS", "table PK2", "table a'b", "table a]b", "view CUSTOMER_ORDERS"},
         "", {}},
        {&kSQLite, ustSQLite, "", "customers", "pk2",
         {"table a'b", "table a]b", "table customers", "table fk2", "table orders", "table pk2", "table sqlite_sequence",
          "view customer_orders"},
         "", {}},
    };
    for (const TLive &c : cases) {
        SCOPED_TRACE(c.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TSqlConnection connection;
        SetUpQt(*c.Server, connection);
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        TvxUniversalSyntaxProvider syntax;
        TvxBaseSQLContext context;
        // Server detection is switched off here, so the dialect is the one named in the case, not
        // one found out from the connection.
        BindDialect(context, syntax, &provider, c.Type);
        {
            // The inner block ends the container and the names built on the context before
            // UnbindDialect takes the dialect and provider away.
            TvxMetadataContainer catalog(nullptr, &context);
            provider.LoadMetadataObjects(&context, &connection, &catalog, nullptr, nullptr);
            EXPECT_EQ(J(catalogtest::ObjectsText(&catalog)), J(c.Objects));

            // Key fields from the driver, in key order; NOT NULL from the driver where it tells.
            auto keys = [&](const QString &AName) {
                TvxMetadataObject *object = catalogtest::FindObject(&catalog, AName, c.Schema);
                // As a line of text this fails the comparison and shows the name, where a null
                // would stop the whole test program.
                if (!object)
                    return QStringList{QStringLiteral("no object ") + AName};
                provider.LoadFieldsForObjectFromDriver(&context, &connection, object);
                // Lower case makes Firebird's ID compare equal to id, so a single expectation
                // covers all four servers.
                QStringList result;
                for (int i = 0; i < object->Fields()->Count(); ++i)
                    if (object->Fields()->Items(i)->PrimaryKey())
                        result.append(object->Fields()->Items(i)->NameStrNotQuoted().toLower());
                return result;
            };
            EXPECT_EQ(J(keys(c.Customers)), J({"id"}));
            EXPECT_EQ(J(keys(c.Pk2)), J({"a", "b"}));

            // The caller owns the returned name. Firebird and SQLite give one with no parts, which
            // reads as the empty text in their cases.
            std::unique_ptr<TSQLQualifiedName> database(provider.GetDefaultDatabaseName(&context, &connection));
            ASSERT_NE(database, nullptr) << "an empty name, never nil";
            EXPECT_EQ(database->QualifiedNameWithoutQuotes(), c.DefaultDatabase);
            std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&context));
            provider.GetDefaultSchemaNames(&context, &connection, schemas.get());
            // The count together with the membership checks makes the match exact: no default
            // schema beyond those listed.
            EXPECT_EQ(schemas->Count(), c.Schemas.size());
            for (const QString &s : c.Schemas)
                EXPECT_TRUE(schemas->ContainsSameIdStr(s)) << s.toStdString();
        }
        UnbindDialect(context);
    }
}

TEST(FireDACProvider, DatabaseAndSchemaLists)
{
    RegisterCatalogSQLHelpers();
    struct TCase
    {
        const TServer *Server;
        TvxUniversalSyntaxServerType Type;
        QStringList Databases, Schemas;  // that must be among the lists
    };
    // The database names are the least that must be found, as a server may list others, such as
    // its system databases.
    const TCase cases[] = {
        {&kPostgreSQL, ustPostgreSQL, {"vxqb_fixture"}, {"public", "sales"}},
        {&kMariaDB, ustMySQL, {"vxqb_fixture", "db_1", "dbx1"}, {}},
        {&kSQLite, ustSQLite, {"main"}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TSqlConnection connection;
        SetUpQt(*c.Server, connection);
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        TvxUniversalSyntaxProvider syntax;
        TvxBaseSQLContext context;
        BindDialect(context, syntax, &provider, c.Type);
        TSQLQualifiedNamesList databases(&context);
        provider.GetDatabasesList(&context, &connection, &databases, nullptr);
        // Collected first so that a failure can print the whole list next to the name that was not
        // in it.
        QStringList names;
        for (int i = 0; i < databases.Count(); ++i)
            names.append(databases.Items(i)->QualifiedNameWithoutQuotes());
        for (const QString &d : c.Databases)
            EXPECT_TRUE(names.contains(d)) << d.toStdString() << " not in\n" << J(names);
        std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&context));
        provider.GetSchemasList(&context, &connection, schemas.get(), nullptr);
        for (const QString &s : c.Schemas)
            EXPECT_TRUE(schemas->ContainsSameIdStr(s)) << s.toStdString();
        // An empty expectation is stricter than a filled one: MariaDB and SQLite must report no
        // schemas, while for PostgreSQL extra ones are allowed.
        if (c.Schemas.isEmpty())
            EXPECT_EQ(schemas->Count(), 0);
        UnbindDialect(context);
    }
}
