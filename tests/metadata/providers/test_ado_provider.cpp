// The ADO provider over ODBC: objects, relations and fields from the schema
// rowsets of the test servers, the default database switched for a load and
// put back on the connection that was switched, the Access branch over a
// canned ADOX catalog, and its datasets' parameters.

#include "providers_fixture.h"

#include "../catalog/CatalogFixture.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/vxMetadataFilter.h"

#include <QTemporaryDir>

using namespace providerstest;
using namespace vxplatform;

namespace {

// "name not null pk" per field.
QStringList FlagsText(TvxMetadataObject *AObject)
{
    // Fields come out in container order, so the tests also check column order. A nullable column
    // outside the key gives its bare name, such as "email"; a key column that takes no nulls gives
    // "id not null pk".
    QStringList result;
    for (int i = 0; i < AObject->Fields()->Count(); ++i) {
        TvxMetadataField *f = AObject->Fields()->Items(i);
        result.append(f->NameStrNotQuoted() + (f->Nullable() ? QString() : QStringLiteral(" not null")) +
                      (f->PrimaryKey() ? QStringLiteral(" pk") : QString()));
    }
    return result;
}

// A generic dialect that, on an Access server, says it is MS Access with the
// Access dialect's loading options, or fails when asked (Throw).
class TAccessLikeSyntax : public TvxUniversalSyntaxProvider
{
public:
    // The probe copies these two options into its answer on every load, so a test can flip them
    // between loads without registering again.
    bool LoadLinkedTables = false;
    bool LoadQueriesWithParameters = false;
    // Makes the probe raise in the middle of a load, which is how a test checks that the default
    // database is restored after a failure.
    bool Throw = false;
};

// Each Open calls this, but the static local runs the lambda once per process, so the probe is
// registered a single time however many tests run.
void RegisterAccessLikeProbe()
{
    static const bool registered = [] {
        RegisterADOAccessDialectProbe([](TvxBaseSyntaxProvider *ASyntax, TvxADOAccessDialect &AResult) {
            // The cast gives null for any other dialect class, the plain generic one included. The
            // probe then returns false and leaves AResult untouched.
            auto *access = dynamic_cast<TAccessLikeSyntax *>(ASyntax);
            if (!access || access->UsedServer() != ustMSAccess)
                return false;
            // Checked after the server type, so Throw has no effect unless the dialect is fixed on
            // MS Access.
            if (access->Throw)
                throw Exception(QStringLiteral("the dialect failed"));
            AResult.IsAccess = true;
            AResult.LoadLinkedTables = access->LoadLinkedTables;
            AResult.LoadQueriesWithParameters = access->LoadQueriesWithParameters;
            return true;
        });
        return true;
    }();
    (void)registered;
}

// Answers the ADOX catalog interface from plain lists, so the Access branch can be tested without
// an Access file. Tables holds name and type pairs. The indexes are not checked, so a caller must
// stay below the counts.
class TCannedCatalog : public IvxADOXCatalog
{
public:
    QList<QPair<QString, QString>> Tables;
    QStringList Procedures;
    bool ProceduresFail = false;
    int TableCount() override { return int(Tables.size()); }
    QString TableName(int AIndex) override { return Tables[AIndex].first; }
    QString TableType(int AIndex) override { return Tables[AIndex].second; }
    int ProcedureCount() override
    {
        // The failure comes from the count, before any procedure name is read. The loader is
        // expected to go on and keep the tables and views.
        if (ProceduresFail)
            throw Exception(QStringLiteral("no procedures collection"));
        return int(Procedures.size());
    }
    QString ProcedureName(int AIndex) override { return Procedures[AIndex]; }
};

// A context with the generic dialect (or AAccess) over an ADO provider.
class ADOProviderTest : public ::testing::Test
{
protected:
    // AType need not match the real server: some tests fix the dialect on MS Access over MariaDB
    // or SQLite to reach the Access handling. The fatal assertion below only leaves this method,
    // so callers wrap Open in ASSERT_NO_FATAL_FAILURE to stop as well.
    void Open(const TServer &AServer, TvxUniversalSyntaxServerType AType)
    {
        RegisterCatalogSQLHelpers();
        RegisterAccessLikeProbe();
        ASSERT_NO_FATAL_FAILURE(RequireServer(AServer));
        SetUpOdbc(AServer, Connection);
        Provider.SetConnection(&Connection);
        BindDialect(Context, Syntax, &Provider, AType);
        // Built on the context, so it comes after BindDialect has given the context its dialect
        // and provider.
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    }
    void TearDown() override
    {
        // The container was built on the context, so it goes before the dialect and the provider
        // are taken away. Running this twice does no harm, and the test that loops over servers
        // relies on that.
        Catalog.reset();
        UnbindDialect(Context);
    }
    // The caller owns the name. It has a single part, the database, and is passed to the load
    // methods as the database to read from.
    std::unique_ptr<TSQLQualifiedName> Database(const QString &AName)
    {
        std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(&Context));
        name->AddName(AName);
        return name;
    }
    QStringList Fields(const QString &AName, const QString &ASchema = QString())
    {
        TvxMetadataObject *object = catalogtest::FindObject(Catalog.get(), AName, ASchema);
        // An absent object becomes a line of text instead of a null, so the comparison in the test
        // fails with the name that was not found.
        if (!object)
            return {QStringLiteral("no object ") + AName};
        // Loading the objects does not have to bring their fields; they are read here for the one
        // object, through the fixture's own connection.
        Provider.LoadFieldsForObjectFromDriver(&Context, &Connection, object);
        return FlagsText(object);
    }

    // Members are destroyed in reverse order: the catalog first, then the context, and only then
    // the dialect, provider and connection the context was pointed at.
    TOdbcConnection Connection;
    TvxADOMetadataProvider Provider;
    TAccessLikeSyntax Syntax;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

} // namespace

TEST_F(ADOProviderTest, PostgreSQLObjectsRelationsAndFields)
{
    ASSERT_NO_FATAL_FAILURE(Open(kPostgreSQL, ustPostgreSQL));
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    Provider.LoadMetadataRelations(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())),
              J({"table public.a'b", "table public.a]b", "table public.customers", "table public.fk2",
                 "table public.orders", "table public.pk2", "table sales.regions", "table sales.shops",
                 "view public.customer_orders", "view sales.shop_regions"}));
    // Each line pairs the columns by position. In "fk2(p,q)->pk2(b,a)" p refers to b and q to a,
    // the reverse of the field order in pk2, so a loader that paired them by table order would
    // give (a,b) and fail.
    EXPECT_EQ(J(catalogtest::RelationsText(Catalog.get())),
              J({"a]b(a'b_id)->a'b(id)", "fk2(p,q)->pk2(b,a)", "orders(customer_id)->customers(id)",
                 "shops(manager_id)->customers(id)", "shops(region_id)->regions(id)"}));
    EXPECT_EQ(J(Fields(QStringLiteral("customers"), QStringLiteral("public"))),
              J({"id not null pk", "name not null", "email", "balance not null", "created", "notes"}));
    // Both columns of a composite key must be marked, not just the first.
    EXPECT_EQ(J(Fields(QStringLiteral("pk2"), QStringLiteral("public"))), J({"a not null pk", "b not null pk", "label"}));
    // Quote characters inside table and column names must come through unchanged.
    EXPECT_EQ(J(Fields(QStringLiteral("a'b"), QStringLiteral("public"))), J({"id not null pk", "c\"d", "x'y"}));

    TSQLQualifiedNamesList databases(&Context);
    Provider.GetDatabasesList(&Context, &Connection, &databases, nullptr);
    // Fatal, because the next line reads the first item.
    ASSERT_EQ(databases.Count(), 1);
    EXPECT_EQ(databases.Items(0)->QualifiedNameWithoutQuotes(), QStringLiteral("vxqb_fixture"));
    std::unique_ptr<TSQLIdentifiersCollection> schemas(TSQLIdentifiersCollection::Create(&Context));
    Provider.GetSchemasList(&Context, &Connection, schemas.get(), nullptr);
    // Only membership is checked, since PostgreSQL has system schemas besides these two.
    EXPECT_TRUE(schemas->ContainsSameIdStr(QStringLiteral("public")) && schemas->ContainsSameIdStr(QStringLiteral("sales")));
}

TEST_F(ADOProviderTest, MariaDBAndSQLiteObjectsRelationsAndFields)
{
    // These names carry no schema prefix, unlike the PostgreSQL ones, so one list serves both
    // servers.
    const QStringList tables = {"table a'b", "table a]b", "table customers", "table fk2", "table orders", "table pk2"};
    for (const TServer *server : {&kMariaDB, &kSQLite}) {
        SCOPED_TRACE(server->Name);
        // The loop reuses the fixture's members, so the last server's catalog and bindings are
        // dropped before Open sets up the next. On the first pass there is nothing to drop.
        TearDown();
        ASSERT_NO_FATAL_FAILURE(Open(*server, server == &kMariaDB ? ustMySQL : ustSQLite));
        Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
        Provider.LoadMetadataRelations(&Context, &Connection, Catalog.get(), nullptr, nullptr);
        QStringList objects = catalogtest::ObjectsText(Catalog.get());
        // SQLite keeps this table itself for AUTOINCREMENT columns. Removing it lets both servers
        // share one expected list; for MariaDB it changes nothing.
        objects.removeAll(QStringLiteral("table sqlite_sequence"));
        EXPECT_EQ(J(objects), J(tables + QStringList{"view customer_orders"}));
        EXPECT_EQ(J(catalogtest::RelationsText(Catalog.get())),
                  J({"a]b(a'b_id)->a'b(id)", "fk2(p,q)->pk2(b,a)", "orders(customer_id)->customers(id)"}));
        // MariaDB's driver calls an auto-increment column nullable; the key is what matters here.
        QStringList customers = Fields(QStringLiteral("customers"));
        // Turns "id not null pk" into "id pk" and leaves "id pk" as it is, so both drivers'
        // answers meet the same expectation.
        customers[0].remove(QStringLiteral(" not null"));
        EXPECT_EQ(J(customers), J({"id pk", "name not null", "email", "balance not null", "created", "notes"}));
        EXPECT_EQ(J(Fields(QStringLiteral("pk2"))), J({"a not null pk", "b not null pk", "label"}));
    }
}

// The default database is switched for the load and put back afterwards, on
// the connection that was switched (not the provider's own), also when the
// load fails.
TEST_F(ADOProviderTest, ALoadForAnotherDatabaseSwitchesAndRestoresThePassedConnection)
{
    // Fixing the dialect on MS Access makes the probe take part in the load, which the Throw step
    // at the end needs.
    ASSERT_NO_FATAL_FAILURE(Open(kMariaDB, ustMSAccess));
    TOdbcConnection other;
    // Three databases are kept apart: the passed connection stands on dbx1, the provider's own on
    // vxqb_fixture, and the load asks for db_1. Saving or restoring through the wrong connection
    // would therefore show up in one of the checks.
    SetUpOdbc(kMariaDB, other);
    other.Open();
    other.SetDefaultDatabase(QStringLiteral("dbx1"));
    Connection.Open();

    std::unique_ptr<TSQLQualifiedName> db1 = Database(QStringLiteral("db_1"));
    Provider.LoadMetadataObjects(&Context, &other, Catalog.get(), nullptr, db1.get());
    // One object is expected, filed under db_1. The names db_1 and dbx1 differ only at the
    // underscore, which matches any single character in a LIKE pattern, so a database name taken
    // as a pattern could also bring in dbx1.
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"table db_1:only_in_db_1"}));
    EXPECT_EQ(other.DefaultDatabase(), QStringLiteral("dbx1"));
    EXPECT_EQ(Connection.DefaultDatabase(), QStringLiteral("vxqb_fixture"));

    // The relations load makes its own switch, so the restored default is checked again after it.
    Provider.LoadMetadataRelations(&Context, &other, Catalog.get(), nullptr, db1.get());
    EXPECT_EQ(other.DefaultDatabase(), QStringLiteral("dbx1"));

    // Set last, since it would break every later load. The exception must reach the caller, and
    // the connection must still be back on dbx1 afterwards.
    Syntax.Throw = true;
    EXPECT_THROW(Provider.LoadMetadataObjects(&Context, &other, Catalog.get(), nullptr, db1.get()), Exception);
    EXPECT_EQ(other.DefaultDatabase(), QStringLiteral("dbx1"));
}

TEST_F(ADOProviderTest, AccessObjectsComeFromTheADOXCatalog)
{
    // SQLite only provides a connection to pass along; the object names come from the canned
    // catalog.
    ASSERT_NO_FATAL_FAILURE(Open(kSQLite, ustMSAccess));
    struct TCase
    {
        const char *Name;
        bool Linked, Queries, ProceduresFail;
        QStringList Objects;
    };
    // TABLE and VIEW entries load in every case. LINK and PASS-THROUGH need the linked tables
    // option, procedures need the queries option, and the last case shows that a failing
    // procedures collection costs only the procedures.
    const TCase cases[] = {
        {"plain", false, false, false, {"table Customers", "view Totals"}},
        {"linked tables", true, false, false, {"table Customers", "table Linked", "table PassThrough", "view Totals"}},
        {"parameter queries", false, true, false, {"procedure ByCustomer", "table Customers", "view Totals"}},
        {"no procedures collection", false, true, true, {"table Customers", "view Totals"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // A fresh container for each case, so that objects from the case before cannot satisfy
        // this one.
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        Syntax.LoadLinkedTables = c.Linked;
        Syntax.LoadQueriesWithParameters = c.Queries;
        TOdbcConnection *seen = nullptr;
        // The factory holds references to locals of this pass, so it has to be replaced before any
        // load outside the pass. It also records which connection the provider hands over.
        Provider.ADOXCatalogFactory = [&](TOdbcConnection *AConnection) {
            seen = AConnection;
            auto canned = std::make_unique<TCannedCatalog>();
            // One entry for each type the loader must tell apart. "Odd" has a type that is in none
            // of the expected lists, whatever the options.
            canned->Tables = {{"Customers", "TABLE"},          {"Linked", "LINK"},       {"PassThrough", "PASS-THROUGH"},
                              {"MSysObjects", "SYSTEM TABLE"}, {"Totals", "VIEW"},        {"Odd", "GLOBAL TEMPORARY"}};
            canned->Procedures = {"ByCustomer"};
            canned->ProceduresFail = c.ProceduresFail;
            return canned;
        };
        Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
        EXPECT_EQ(seen, &Connection);
        EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J(c.Objects));
        // The expected lists leave MSysObjects out although it was loaded, so it is looked up by
        // name to check that it is there and marked as a system object.
        TvxMetadataObject *system = catalogtest::FindObject(Catalog.get(), QStringLiteral("MSysObjects"), QString());
        ASSERT_NE(system, nullptr);
        EXPECT_TRUE(system->System());
    }

    // The generic dialect on an Access server loads plain tables only.
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    Provider.ADOXCatalogFactory = [](TOdbcConnection *) {
        auto canned = std::make_unique<TCannedCatalog>();
        canned->Tables = {{"Customers", "TABLE"}, {"Linked", "LINK"}, {"Totals", "VIEW"}};
        canned->Procedures = {"ByCustomer"};
        return canned;
    };
    // The probe does not recognise this class, so no loading options are reported for it: neither
    // Linked nor ByCustomer may appear, although the catalog offers both.
    TvxUniversalSyntaxProvider generic;
    generic.SetAutoDetectServer(false);
    generic.SetPreferredServer(ustMSAccess);
    generic.SetUsedServer(ustMSAccess);
    Context.SetSyntaxProvider(&generic);
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"table Customers", "view Totals"}));

    // The MS Access dialect tells its own loading options through its probe.
    StartupSyntaxCore();
    TvxMSAccessSyntaxProvider access;
    Context.SetSyntaxProvider(&access);
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    // The dialect's defaults show here: linked tables are on and queries with parameters are off.
    // The next load flips both, so Linked goes and ByCustomer appears.
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"table Customers", "table Linked", "view Totals"}));
    access.SetLoadLinkedTables(false);
    access.SetLoadQueriesWithParameters(true);
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr);
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"procedure ByCustomer", "table Customers", "view Totals"}));
    Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
    // The context points at a local dialect that ends with this test body, before TearDown runs.
    // Going back to the fixture's dialect keeps that pointer valid, and the container made under
    // the local one is replaced first.
    Context.SetSyntaxProvider(&Syntax);

    // Without a factory, an Access load without a database has nowhere to read from and must raise
    // an exception rather than leave an empty catalog.
    Provider.ADOXCatalogFactory = nullptr;
    EXPECT_THROW(Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, nullptr), Exception);
}

TEST_F(ADOProviderTest, WithADatabaseEvenAnAccessDialectReadsTheTablesRowset)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMariaDB, ustMSAccess));
    // Set when the provider asks for an ADOX catalog. The one returned is empty, so the object
    // expected below can only come from the tables rowset.
    bool asked = false;
    Provider.ADOXCatalogFactory = [&](TOdbcConnection *) {
        asked = true;
        return std::make_unique<TCannedCatalog>();
    };
    std::unique_ptr<TSQLQualifiedName> db1 = Database(QStringLiteral("db_1"));
    Provider.LoadMetadataObjects(&Context, &Connection, Catalog.get(), nullptr, db1.get());
    EXPECT_FALSE(asked);
    EXPECT_EQ(J(catalogtest::ObjectsText(Catalog.get())), J({"table db_1:only_in_db_1"}));
}

TEST(ADOProvider, DatasetsParametersTimeoutAndIdleCancel)
{
    // Needs the SQLite ODBC driver but no test server, as the database is in memory. The
    // connection string carries a password so that the last check can show the description does
    // not repeat it.
    TOdbcConnection connection;
    connection.SetConnectionString(QStringLiteral("Driver={SQLite3};Database=:memory:;PWD=secret"));
    TvxADOMetadataProvider provider;
    provider.SetConnection(&connection);
    EXPECT_EQ(provider.CommandTimeout(), 30);
    EXPECT_EQ(provider.GetConnectionDescription(), QStringLiteral("ADO Connection"));

    // Without parameter parsing the given parameters are added, an unknown
    // direction as input; with it, they fill the text's own parameters.
    TvxBaseMetadataProvider::TDataSetPtr plain =
        provider.CreateSQLDataset(&connection, TvxDatasetCreationParams(true, true, false));
    ASSERT_NE(qobject_cast<TOdbcQuery *>(plain.get()), nullptr);
    EXPECT_EQ(plain->CommandTimeout(), 30);
    provider.SetSQLDatasetCommand(plain.get(), QStringLiteral("select :a"));
    TParams given;
    // The name is in upper case while the text says ":a", and the direction is unknown. The checks
    // below show that names match regardless of case and that unknown becomes input.
    given.CreateParam(ftInteger, QStringLiteral("A"), vxplatform::ptUnknown).SetValue(7);
    given.CreateParam(ftString, QStringLiteral("b"), vxplatform::ptOutput).SetValue(QStringLiteral("x"));
    provider.SetSQLDatasetParams(plain.get(), &given);
    ASSERT_EQ(plain->Params().Count(), 2);
    EXPECT_EQ(plain->Params()[0].ParamType(), vxplatform::ptInput);
    EXPECT_EQ(plain->Params()[1].ParamType(), vxplatform::ptOutput);

    TvxBaseMetadataProvider::TDataSetPtr parsed = provider.CreateSQLDataset(&connection, false, true);
    provider.SetSQLDatasetCommand(parsed.get(), QStringLiteral("select :a as v"));
    provider.SetSQLDatasetParams(parsed.get(), &given);
    // The text has only ":a", but b was given too and is added after it, so there are two. The
    // first keeps the text's spelling "a" and takes the value 7 given as "A".
    ASSERT_EQ(parsed->Params().Count(), 2);
    EXPECT_EQ(parsed->Params()[0].Name(), QStringLiteral("a"));
    EXPECT_EQ(parsed->Params()[0].Value().toInt(), 7);
    // Opening shows that the bound value reaches the driver, and that the extra parameter b does
    // not stop the statement.
    provider.OpenDataset(parsed.get());
    EXPECT_EQ(parsed->FieldByName(QStringLiteral("v")).AsInteger(), 7);

    // Nothing runs: the request does nothing and is reported as handled.
    parsed->Close();
    EXPECT_TRUE(provider.CancelSQLDatasetAsync(&connection, parsed.get()));
    EXPECT_FALSE(connection.Description().contains(QLatin1String("secret")));
}
