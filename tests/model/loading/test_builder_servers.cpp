// The builder's metadata services against every test server, through both
// providers (Qt Sql and ODBC): the parameters of a procedure added as a data
// source, partial loading of the names a query writes without a schema, the
// database lists, and a partial load that fails. A server that did not start
// fails here with its name.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "../model_fixture.h"
#include "core/vxASTFromSources.h"
#include "core/vxQualifiedName.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "platform/FieldTypes.h"

#include <memory>

using namespace providerstest;

namespace {

// A builder over one server through one of the two providers.
struct TConnected
{
    TConnected(const TServer &AServer, TvxUniversalSyntaxServerType AType, bool AOdbc)
    {
        RegisterCatalogSQLHelpers();
        Syntax.SetAutoDetectServer(false);
        Syntax.SetPreferredServer(AType);
        Syntax.SetUsedServer(AType);
        if (AOdbc) {
            SetUpOdbc(AServer, Odbc);
            Ado.SetConnection(&Odbc);
            Provider = &Ado;
        } else {
            SetUpQt(AServer, Qt);
            FireDAC.SetConnection(&Qt);
            FireDAC.SetLoadStoredProcedures(true);
            Provider = &FireDAC;
        }
        Builder = std::make_unique<TvxQueryBuilderCore>();
        Builder->SetSyntaxProvider(&Syntax);
        Builder->SetMetadataProvider(Provider);
    }
    ~TConnected()
    {
        Builder.reset();
        Ado.SetConnection(nullptr);
        FireDAC.SetConnection(nullptr);
    }

    vxplatform::TSqlConnection Qt;
    vxplatform::TOdbcConnection Odbc;
    TvxFireDACMetadataProvider FireDAC;
    TvxADOMetadataProvider Ado;
    TvxBaseMetadataProvider *Provider = nullptr;
    TvxUniversalSyntaxProvider Syntax;
    std::unique_ptr<TvxQueryBuilderCore> Builder;
};

const char *ProviderName(bool AOdbc)
{
    return AOdbc ? "ODBC" : "Qt Sql";
}

// "name direction type" per parameter, names in lower case.
QStringList ParamsText(TvxMetadataProcedure *AProcedure)
{
    static const char *directions[] = {"unknown", "in", "out", "inout", "result"};
    QStringList lines;
    TvxMetadataParametersList *params = AProcedure->Parameters();
    for (int i = 0; i < params->Count(); ++i) {
        TvxMetadataParameter *p = params->Items(i);
        lines << QStringLiteral("%1 %2 %3")
                     .arg(p->Name() ? p->Name()->Token().toLower() : QString(), QLatin1String(directions[p->ParamType()]),
                          vxplatform::FieldTypeIdentifier(p->FieldType()));
    }
    return lines;
}

} // namespace

TEST(BuilderServers, ProcedureDataSourcesGetTheirParametersFromTheServer)
{
    struct TCase
    {
        const TServer *Server;
        TvxUniversalSyntaxServerType Type;
        bool Odbc;
        const char *Procedure;
        QStringList Params;
        // The arguments of the call put into FROM; -1: a procedure that
        // cannot stand in FROM (procedures of PostgreSQL, functions of MariaDB), whose
        // parameters are read for the catalog only.
        int Nulls;
    };
    const TCase cases[] = {
        {&kPostgreSQL, ustPostgreSQL, false, "public.order_total",
         {"p_customer in ftInteger", " result ftFMTBcd"}, 1},
        {&kPostgreSQL, ustPostgreSQL, false, "sales.add_region",
         {"p_id in ftInteger", "p_name in ftWideString"}, -1},
        {&kPostgreSQL, ustPostgreSQL, true, "sales.add_region",
         {"p_id in ftInteger", "p_name in ftWideString"}, -1},
        {&kMariaDB, ustMySQL, false, "order_total", {"p_customer in ftInteger", " result ftFMTBcd"}, -1},
        {&kMariaDB, ustMySQL, true, "order_total", {"p_customer in ftInteger", " result ftFMTBcd"}, -1},
        {&kFirebird, ustFirebird, false, "ORDER_TOTAL", {"p_customer in ftInteger", "total out ftFMTBcd"}, 1},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Server->Name) + " over " + ProviderName(c.Odbc) + ": " + c.Procedure);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TConnected connected(*c.Server, c.Type, c.Odbc);
        TvxQueryBuilderCore *builder = connected.Builder.get();
        // The catalog knows the procedure by name only.
        builder->MetadataContainer()->AddProcedure(c.Procedure);
        TvxMetadataProcedure *procedure = builder->MetadataContainer()->FindProcedureByFullName(c.Procedure);
        ASSERT_TRUE(procedure);
        ASSERT_FALSE(procedure->Parameters()->Loaded());

        if (c.Nulls < 0) {
            builder->SQLContext()->LoadMetadataForProcedure(connected.Provider->Connection(), procedure);
            EXPECT_EQ(J(ParamsText(procedure)), J(c.Params));
            continue;
        }
        // Offline, the call is written without asking the server.
        builder->SetWorkOffline(true);
        TvxUnionSubQuery *member = builder->Query()->FirstSelect();
        TvxDatasource *offline = member->AddStoredProc(c.Procedure, QString());
        ASSERT_TRUE(offline);
        EXPECT_EQ(offline->GetResultSQL().count("Null", Qt::CaseInsensitive), 0);
        EXPECT_FALSE(procedure->Parameters()->Loaded());
        builder->Clear();

        builder->SetWorkOffline(false);
        member = builder->Query()->FirstSelect();
        TvxDatasource *ds = member->AddStoredProc(c.Procedure, QString());
        ASSERT_TRUE(ds);
        EXPECT_TRUE(procedure->Parameters()->Loaded());
        EXPECT_EQ(J(ParamsText(procedure)), J(c.Params));
        EXPECT_EQ(ds->GetResultSQL().count("Null", Qt::CaseInsensitive), c.Nulls)
            << ds->GetResultSQL().toStdString();
    }
}

TEST(BuilderServers, PartialLoadingFindsNamesWrittenWithoutASchema)
{
    struct TCase
    {
        const TServer *Server;
        TvxUniversalSyntaxServerType Type;
        bool Odbc;
        QStringList Loaded; // schema.name, sorted
    };
    const TCase cases[] = {
        {&kPostgreSQL, ustPostgreSQL, false, {"public.customers", "public.orders"}},
        {&kPostgreSQL, ustPostgreSQL, true, {"public.customers", "public.orders"}},
        {&kMariaDB, ustMySQL, false, {"customers", "orders"}},
        {&kMariaDB, ustMySQL, true, {"customers", "orders"}},
        {&kFirebird, ustFirebird, false, {"CUSTOMERS", "ORDERS"}},
        {&kSQLite, ustSQLite, false, {"customers", "orders"}},
        {&kSQLite, ustSQLite, true, {"customers", "orders"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Server->Name) + " over " + ProviderName(c.Odbc));
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TConnected connected(*c.Server, c.Type, c.Odbc);
        TvxQueryBuilderCore *builder = connected.Builder.get();
        builder->PartialMetadataLoading = true;
        builder->SetSQL("SELECT o.id FROM orders o INNER JOIN customers c ON o.customer_id = c.id");
        TvxMetadataContainer *catalog = builder->MetadataContainer();
        QStringList names;
        for (int i = 0; i < catalog->Count(); ++i)
            names << catalog->Items(i)->SchemedNameStrNotQuoted();
        names.sort();
        EXPECT_EQ(J(names), J(c.Loaded));
        TvxDatasourceGroup *from = builder->Query()->FirstSelect()->FromClause();
        for (const char *alias : {"o", "c"}) {
            TvxDatasource *ds = FindDatasourceNamed(from, alias);
            ASSERT_TRUE(ds) << alias;
            // The boxes bind to the loaded objects, whose names read as the
            // server stores them.
            TvxMetadataObject *object = ds->MetadataObject();
            ASSERT_TRUE(object) << alias;
            EXPECT_EQ(object->NameStr(), object->NameStrNotQuoted()) << alias;
        }
    }
}

// A partial load that fails leaves the edit in place and reaches the
// application's error handler after the current event, once.
TEST(BuilderServers, AFailedPartialLoadReachesTheErrorHandlerNotTheCaller)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    TConnected connected(kPostgreSQL, ustPostgreSQL, false);
    connected.Qt.SetPassword("not the password");
    TvxQueryBuilderCore *builder = connected.Builder.get();
    QStringList errors;
    builder->OnDeferredCallPosted = [&] {
        QTimer::singleShot(0, [&] {
            try {
                builder->ProcessDeferredCalls();
            } catch (const std::exception &e) {
                errors << QString::fromUtf8(e.what());
            }
        });
    };
    builder->PartialMetadataLoading = true;
    EXPECT_NO_THROW(builder->SetSQL("SELECT * FROM orders"));
    EXPECT_EQ(builder->SQL().toUpper(), "SELECT * FROM ORDERS");
    EXPECT_EQ(builder->MetadataContainer()->Count(), 0);
    EXPECT_TRUE(errors.isEmpty()) << "reported before the current event ended";
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("password authentication failed")) << errors[0].toStdString();
}

TEST(BuilderServers, DatabaseListsOfEveryServer)
{
    struct TCase
    {
        const TServer *Server;
        TvxUniversalSyntaxServerType Type;
        bool Odbc;
        QStringList Databases; // that must be among the list
    };
    const TCase cases[] = {
        {&kPostgreSQL, ustPostgreSQL, false, {"vxqb_fixture"}},
        {&kPostgreSQL, ustPostgreSQL, true, {"vxqb_fixture"}},
        {&kMariaDB, ustMySQL, false, {"vxqb_fixture", "vxqb_fixture2", "db_1", "dbx1"}},
        {&kMariaDB, ustMySQL, true, {"vxqb_fixture", "vxqb_fixture2", "db_1", "dbx1"}},
        {&kFirebird, ustFirebird, false, {}},
        {&kSQLite, ustSQLite, false, {"main"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Server->Name) + " over " + ProviderName(c.Odbc));
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TConnected connected(*c.Server, c.Type, c.Odbc);
        TvxQueryBuilderCore *builder = connected.Builder.get();
        TSQLQualifiedNamesList list(builder->SQLContext());
        builder->GetDatabasesList(&list, nullptr);
        QStringList names;
        for (int i = 0; i < list.Count(); ++i)
            names << list.Items(i)->QualifiedNameWithoutQuotes();
        for (const QString &d : c.Databases)
            EXPECT_TRUE(names.contains(d)) << d.toStdString() << " not in\n" << J(names);
        EXPECT_EQ(names.removeDuplicates(), 0) << J(names);
        // The text form lists the same, also while the catalog is offline;
        // the node form then lists nothing.
        builder->SetWorkOffline(true);
        // Each text is the name as the dialect writes it (quoted where it
        // quotes) and reads back as the same name.
        QStringList texts = builder->GetDatabasesList(QString());
        QStringList readBack;
        for (const QString &text : std::as_const(texts)) {
            std::unique_ptr<TSQLQualifiedName> name(builder->SQLContext()->ParseQualifiedName(text));
            readBack << (name ? name->QualifiedNameWithoutQuotes() : QStringLiteral("<bad name> ") + text);
        }
        EXPECT_EQ(J(readBack), J(names));
        builder->GetDatabasesList(&list, nullptr);
        EXPECT_EQ(list.Count(), 0);
    }
}
