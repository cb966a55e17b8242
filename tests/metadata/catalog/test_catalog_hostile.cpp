// Catalog loading against hostile schemas and failing servers: names with
// blanks and backslashes, server modes that change what a literal means,
// lost connections, catalog queries that fail, and fields loaded set-wise
// against fields loaded object by object.

#include "CatalogFixture.h"

#include "metadata/vxMetadataFilter.h"
#include "platform/SqlDataSet.h"

using namespace catalogtest;
using namespace vxplatform;

namespace {

struct TServerInfo
{
    const char *Name;
    const char *Driver;
    const char *Prefix;
    TvxUniversalSyntaxServerType Type;
};

const TServerInfo kPG{"PostgreSQL", "QPSQL", "PG", ustPostgreSQL};
const TServerInfo kMy{"MariaDB", "QMYSQL", "MYSQL", ustMySQL};
const TServerInfo kFB{"Firebird", "QIBASE", "FB", ustFirebird};

class CatalogHostileTest : public ::testing::Test
{
protected:
    void Open(const TServerInfo &AServer)
    {
        RegisterCatalogSQLHelpers();
        const QString p = QStringLiteral("VXQB_%1_").arg(QLatin1String(AServer.Prefix));
        const QString database = Setting(p + QStringLiteral("DATABASE"));
        ASSERT_FALSE(database.isEmpty()) << AServer.Name << " test server is not running: start it with "
                                         << "scripts/test-servers start";
        for (TSqlConnection *c : {&Connection, &Admin}) {
            c->SetDriverName(QLatin1String(AServer.Driver));
            c->SetDatabaseName(database);
            c->SetHostName(Setting(p + QStringLiteral("HOST")));
            c->SetPort(Setting(p + QStringLiteral("PORT")).toInt());
            c->SetUserName(Setting(p + QStringLiteral("USER")));
            c->SetPassword(Setting(p + QStringLiteral("PASSWORD")));
            try {
                c->Open();
            } catch (const std::exception &e) {
                FAIL() << AServer.Name << " test server refused the connection: " << e.what();
            }
        }
        Provider.SetConnection(&Connection);
        Syntax.SetAutoDetectServer(false);
        Syntax.SetPreferredServer(AServer.Type);
        Syntax.SetUsedServer(AServer.Type);
        Context.SetSyntaxProvider(&Syntax);
        Context.SetMetadataProvider(&Provider);
    }
    void TearDown() override
    {
        for (const QString &sql : Cleanup)
            try {
                Run(Admin, sql);
            } catch (const std::exception &) {
            }
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    static void Run(TSqlConnection &AConnection, const QString &ASQL)
    {
        TSqlQuery query;
        query.SetConnection(&AConnection);
        query.ExecuteStatement(ASQL, TParams());
    }
    static QString First(TSqlConnection &AConnection, const QString &ASQL)
    {
        TSqlQuery query;
        query.SetConnection(&AConnection);
        query.SetCommandText(ASQL);
        query.Open();
        return query.Eof() ? QString() : query.Fields()[0].AsString();
    }
    std::unique_ptr<TvxMetadataContainer> NewCatalog()
    {
        auto catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
        Context.LoadMetadataObjects(&Connection, catalog.get(), nullptr, nullptr);
        return catalog;
    }
    // Every user table's and view's fields, by object name.
    static QMap<QString, QStringList> FieldsByObject(TvxMetadataContainer *ACatalog)
    {
        QMap<QString, QStringList> fields;
        for (int i = 0; i < ACatalog->Count(); ++i) {
            TvxMetadataObject *object = ACatalog->Items(i);
            // Tables that the other tests here make and drop: ctest runs
            // them beside this one, so they may come and go between loads.
            static const QStringList kTransient = {QStringLiteral(" lead"), QStringLiteral("back\\"),
                                                   QStringLiteral("a_z"), QStringLiteral("abz"),
                                                   QStringLiteral("b\\s")};
            if (kTransient.contains(object->SchemedNameStrNotQuoted().section(QLatin1Char('.'), -1)))
                continue;
            if (object->System() || (!dynamic_cast<TvxMetadataTable *>(object) && !dynamic_cast<TvxMetadataView *>(object)))
                continue;
            fields.insert(object->SchemedNameStrNotQuoted(), FieldsText(object));
        }
        return fields;
    }
    // The fields of the objects named in ANames, one line per field.
    static QStringList FieldLines(const QMap<QString, QStringList> &AFields, const QSet<QString> &ANames)
    {
        QStringList text;
        for (auto it = AFields.cbegin(); it != AFields.cend(); ++it)
            if (ANames.contains(it.key()))
                for (const QString &field : it.value())
                    text.append(it.key() + QLatin1Char(' ') + field);
        return text;
    }
    void LoadFieldsOneByOne(TvxMetadataContainer *ACatalog)
    {
        for (int i = 0; i < ACatalog->Count(); ++i) {
            TvxMetadataObject *object = ACatalog->Items(i);
            if (object->System())
                continue;
            if (auto *table = dynamic_cast<TvxMetadataTable *>(object))
                Context.LoadMetadataForTable(&Connection, table);
            else if (auto *view = dynamic_cast<TvxMetadataView *>(object))
                Context.LoadMetadataForView(&Connection, view);
        }
    }

    TSqlConnection Connection, Admin;
    TvxBaseMetadataProvider Provider;
    TvxUniversalSyntaxProvider Syntax;
    TvxBaseSQLContext Context;
    QStringList Cleanup;
};

} // namespace

// The set-wise field query reads what the per-object queries read, on every
// server that has one.
TEST_F(CatalogHostileTest, FieldsLoadedSetwiseEqualFieldsLoadedOneByOne)
{
    for (const TServerInfo *server : {&kPG, &kMy, &kFB}) {
        SCOPED_TRACE(server->Name);
        ASSERT_NO_FATAL_FAILURE(Open(*server));
        auto setwise = NewCatalog();
        Context.LoadMetadataFieldsForObjects(&Connection, setwise.get(), nullptr, nullptr);
        auto single = NewCatalog();
        LoadFieldsOneByOne(single.get());
        // Other test programs make and drop tables and databases on the same
        // servers while this one runs: compare the objects both loads saw.
        const QMap<QString, QStringList> setwiseFields = FieldsByObject(setwise.get());
        const QMap<QString, QStringList> singleFields = FieldsByObject(single.get());
        QSet<QString> common;
        for (auto it = setwiseFields.cbegin(); it != setwiseFields.cend(); ++it)
            if (singleFields.contains(it.key()))
                common.insert(it.key());
        // The set-wise query described every user table and view: none is
        // left for a query of its own.
        QStringList unloaded;
        for (int i = 0; i < setwise->Count(); ++i) {
            TvxMetadataObject *object = setwise->Items(i);
            if (!object->System() && object->OwnFields() && !object->OwnFields()->Loaded() &&
                (dynamic_cast<TvxMetadataTable *>(object) || dynamic_cast<TvxMetadataView *>(object)) &&
                common.contains(object->SchemedNameStrNotQuoted()))
                unloaded.append(object->SchemedNameStrNotQuoted());
        }
        EXPECT_EQ(J(unloaded), std::string());
        const QStringList fields = FieldLines(setwiseFields, common);
        EXPECT_GT(fields.size(), 20);
        EXPECT_EQ(J(fields), J(FieldLines(singleFields, common)));
        setwise.reset();
        single.reset();
        Context.SetMetadataProvider(nullptr);
        Connection.Close();
        Admin.Close();
    }
}

// A column whose name begins with a blank keeps it, and the driver adds no
// second, trimmed field beside it.
TEST_F(CatalogHostileTest, PostgreSQLLeadingBlanksBelongToTheName)
{
    ASSERT_NO_FATAL_FAILURE(Open(kPG));
    Cleanup << QStringLiteral("drop table if exists \" lead\"");
    Run(Admin, QStringLiteral("drop table if exists \" lead\""));
    Run(Admin, QStringLiteral("create table \" lead\" (\" lead\" integer primary key, \"trail \" varchar(5))"));
    auto catalog = NewCatalog();
    TvxMetadataObject *object = FindObject(catalog.get(), QStringLiteral(" lead"), QStringLiteral("public"));
    ASSERT_NE(object, nullptr);
    Context.LoadMetadataForTable(&Connection, dynamic_cast<TvxMetadataTable *>(object));
    // PostgreSQL pads no names: both blanks stay, object by object and
    // set-wise.
    EXPECT_EQ(J(FieldsText(object)), J(QStringList({" lead INTEGER not null pk", "trail  CHARACTER VARYING(5)"})));
    auto setwise = NewCatalog();
    Context.LoadMetadataFieldsForObjects(&Connection, setwise.get(), nullptr, nullptr);
    EXPECT_EQ(J(FieldsText(FindObject(setwise.get(), QStringLiteral(" lead"), QStringLiteral("public")))),
              J(FieldsText(object)));
}

// A filter mask ending in a backslash, and masks whose literal runs hold
// wildcard characters, are matched as written.
TEST_F(CatalogHostileTest, PostgreSQLFilterMasksWithBackslashesAndLiteralWildcards)
{
    ASSERT_NO_FATAL_FAILURE(Open(kPG));
    Cleanup << QStringLiteral("drop table if exists \"back\\\"") << QStringLiteral("drop table if exists \"a_z\"")
            << QStringLiteral("drop table if exists \"abz\"");
    for (const QString &sql : Cleanup)
        Run(Admin, sql);
    Run(Admin, QStringLiteral("create table \"back\\\" (id integer)"));
    Run(Admin, QStringLiteral("create table \"a_z\" (id integer)"));
    Run(Admin, QStringLiteral("create table \"abz\" (id integer)"));
    struct TCase
    {
        const char *Mask;
        QStringList Objects;
    };
    const TCase cases[] = {
        {"back\\", {"table public.back\\"}},
        {"[a_z]", {"table public.a_z"}},
        {"a_z", {"table public.a_z", "table public.abz"}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Mask);
        TvxMetadataFilter filter;
        TvxMetadataFilterItem *item = filter.Add();
        item->SetObjectMask(QString::fromUtf8(c.Mask));
        item->SetObjectMaskCaseSensitive(true);
        TvxMetadataContainer catalog(nullptr, &Context);
        ASSERT_NO_THROW(Context.LoadMetadataObjects(&Connection, &catalog, &filter, nullptr));
        EXPECT_EQ(J(ObjectsText(&catalog)), J(c.Objects));
    }
}

// Names with backslashes keep their catalog data whatever the session's
// sql_mode says about backslashes in literals.
TEST_F(CatalogHostileTest, MariaDBBackslashNamesUnderEverySqlMode)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMy));
    Cleanup << QStringLiteral("drop table if exists `b\\s`");
    Run(Admin, Cleanup.first());
    Run(Admin, QStringLiteral("create table `b\\s` (`a\\b` integer primary key, `c'd` varchar(7))"));
    for (const char *mode : {"", "NO_BACKSLASH_ESCAPES", "ANSI_QUOTES,NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        Run(Connection, QStringLiteral("set session sql_mode = '%1'").arg(QLatin1String(mode)));
        auto catalog = NewCatalog();
        TvxMetadataObject *object = FindObject(catalog.get(), QStringLiteral("b\\s"), QString());
        ASSERT_NE(object, nullptr);
        Context.LoadMetadataForTable(&Connection, dynamic_cast<TvxMetadataTable *>(object));
        EXPECT_EQ(J(FieldsText(object)), J(QStringList({"a\\b INT(10,0) not null pk", "c'd VARCHAR(7)"})));
        auto setwise = NewCatalog();
        Context.LoadMetadataFieldsForObjects(&Connection, setwise.get(), nullptr, nullptr);
        EXPECT_EQ(J(FieldsText(FindObject(setwise.get(), QStringLiteral("b\\s"), QString()))), J(FieldsText(object)));
    }
}

// A catalog query that fails is reported with the server's own message, in
// lines joined with the platform's line end.
TEST_F(CatalogHostileTest, ACatalogQueryErrorIsReportedAsItself)
{
    ASSERT_NO_FATAL_FAILURE(Open(kMy));
    // PostgreSQL's catalog SQL on a MariaDB server: its functions are unknown.
    Syntax.SetPreferredServer(ustPostgreSQL);
    Syntax.SetUsedServer(ustPostgreSQL);
    TvxMetadataContainer catalog(nullptr, &Context);
    try {
        Context.LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
        ADD_FAILURE() << "loaded";
    } catch (const vxplatform::Exception &e) {
        const QString text = e.Message();
        EXPECT_FALSE(text.contains(QLatin1String("not supported"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\r'))) << text.toStdString();
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 4) << text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Error executing query:"));
        // MariaDB's own words about the first PostgreSQL-only query.
        EXPECT_TRUE(lines[1].contains(QLatin1String("does not exist"))) << text.toStdString();
        EXPECT_EQ(lines[2], QStringLiteral("SQL:"));
    }
}

// The server ends the session in the middle of a load: the load stops with a
// lost-connection error and leaves no field list half loaded.
TEST_F(CatalogHostileTest, ALostConnectionStopsTheLoadAndLeavesTheCatalogAsItWas)
{
    for (const TServerInfo *server : {&kPG, &kMy}) {
        SCOPED_TRACE(server->Name);
        ASSERT_NO_FATAL_FAILURE(Open(*server));
        auto catalog = NewCatalog();
        for (bool setwise : {true, false}) {
            SCOPED_TRACE(setwise ? "set-wise" : "one by one");
            // A connection found dead is closed and opens again on the next
            // statement: each load meets a session ended anew.
            const QString id = First(Connection, server == &kPG ? QStringLiteral("select pg_backend_pid()")
                                                               : QStringLiteral("select connection_id()"));
            First(Admin, server == &kPG ? QStringLiteral("select pg_terminate_backend(%1)").arg(id)
                                        : QStringLiteral("select 1 from dual where 0 = 1"));
            if (server == &kMy)
                Run(Admin, QStringLiteral("kill connection %1").arg(id));
            QThread::msleep(200);
            try {
                if (setwise)
                    Context.LoadMetadataFieldsForObjects(&Connection, catalog.get(), nullptr, nullptr);
                else
                    LoadFieldsOneByOne(catalog.get());
                ADD_FAILURE() << "loaded without a connection";
            } catch (const std::exception &e) {
                EXPECT_TRUE(IsConnectionLost(e)) << e.what();
            }
            for (int i = 0; i < catalog->Count(); ++i) {
                TvxMetadataObject *object = catalog->Items(i);
                if (object->OwnFields())
                    EXPECT_FALSE(object->OwnFields()->Loaded()) << object->NameStrNotQuoted().toStdString();
            }
        }
        catalog.reset();
        Context.SetMetadataProvider(nullptr);
        Connection.Close();
        Admin.Close();
    }
}
