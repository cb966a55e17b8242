// The Firebird dialect on the Firebird 3 test server: recognition and version
// detection, the catalog of the fixture database (procedures too), paging
// that the server runs, and the corpus of SELECT forms (corpus/select_forms.sql,
// written against the fixture's tables), whose every statement the dialect
// accepts must be prepared by the server as written and as printed. A server
// that did not start fails here with a clear message.

#include "common/test_paths.h"
#include "FBTree.h"

#include "common/server_settings.h"
#include "metadata/catalog/CatalogFixture.h"

#include "dialects/interbase/vxIBSynProvider.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/SqlDataSet.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace fb_test;
using namespace vxplatform;

namespace {

class FBLive : public FBTreeTest
{
protected:
    void SetUp() override
    {
        FBTreeTest::SetUp();
        const QString database = vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_DATABASE"));
        ASSERT_FALSE(database.isEmpty())
            << "Firebird test server is not running: start it with scripts/test-servers start (no VXQB_FB_DATABASE)";
        Connection.SetDriverName(QStringLiteral("QIBASE"));
        Connection.SetDatabaseName(database);
        Connection.SetHostName(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_HOST")));
        Connection.SetPort(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_PORT")).toInt());
        Connection.SetUserName(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_USER")));
        Connection.SetPassword(vxqbtest::ServerSetting(QStringLiteral("VXQB_FB_PASSWORD")));
        try {
            Connection.Open();
        } catch (const std::exception &e) {
            FAIL() << "Firebird test server refused the connection: " << e.what();
        }
        Metadata.SetConnection(&Connection);
        Ctx()->SetMetadataProvider(&Metadata);
    }
    void TearDown() override
    {
        Ctx()->SetMetadataProvider(nullptr);
        FBTreeTest::TearDown();
    }
    // The server's error preparing a statement (isc_dsql_prepare through the
    // driver), empty when it prepares; nothing runs.
    QString PrepareError(const QString &AStatement)
    {
        QSqlQuery query(Connection.Database());
        if (query.prepare(AStatement))
            return QString();
        return query.lastError().text();
    }

    TSqlConnection Connection;
    TvxBaseMetadataProvider Metadata;
};

TEST_F(FBLive, RecognisesFirebirdAndItsVersion)
{
    EXPECT_EQ(Provider->IsSupportConnectedServer(&Metadata, &Connection), scsSupport);
    // The InterBase dialect leaves a server that names itself Firebird alone.
    TvxIBSyntaxProvider interbase;
    EXPECT_EQ(interbase.IsSupportConnectedServer(&Metadata, &Connection), scsNotSupport);
    ASSERT_TRUE(Provider->DetectServerVersion());
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    EXPECT_EQ(Provider->ServerVersion(), svFirebird3);
    EXPECT_FALSE(Provider->DetectServerVersion());
}

TEST_F(FBLive, LoadsTheCatalogOfTheFixture)
{
    TvxMetadataContainer catalog(nullptr, Ctx());
    Ctx()->LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    Ctx()->LoadMetadataRelations(&Connection, &catalog, nullptr, nullptr);
    const QStringList objects = catalogtest::ObjectsText(&catalog);
    for (const char *name : {"table CUSTOMERS", "table ORDERS", "table a'b", "view CUSTOMER_ORDERS",
                             "procedure ORDER_TOTAL"})
        EXPECT_TRUE(objects.contains(QString::fromLatin1(name))) << name << "\n" << objects.join(u'\n').toStdString();
    const QStringList relations = catalogtest::RelationsText(&catalog);
    EXPECT_TRUE(relations.contains(QStringLiteral("ORDERS(CUSTOMER_ID)->CUSTOMERS(ID)")))
        << relations.join(u'\n').toStdString();
    EXPECT_TRUE(relations.contains(QStringLiteral("FK2(P,Q)->PK2(B,A)"))) << relations.join(u'\n').toStdString();
    TvxMetadataObject *customers = catalogtest::FindObject(&catalog, QStringLiteral("CUSTOMERS"), QString());
    ASSERT_NE(customers, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, customers);
    const QStringList fields = catalogtest::FieldsText(customers);
    ASSERT_GE(fields.size(), 2) << fields.join(u'\n').toStdString();
    EXPECT_TRUE(fields[0].startsWith(QStringLiteral("ID ")) && fields[0].contains(QStringLiteral("pk")))
        << fields.join(u'\n').toStdString();
    // A name holding a quote reaches the server as a literal.
    TvxMetadataObject *quoted = catalogtest::FindObject(&catalog, QStringLiteral("a'b"), QString());
    ASSERT_NE(quoted, nullptr);
    Provider->LoadFieldsForObjectFromServer(Ctx(), &Connection, quoted);
    EXPECT_EQ(catalogtest::FieldsText(quoted).size(), 3);
}

TEST_F(FBLive, PagedQueriesRun)
{
    Provider->SetServerVersion(svFirebird3);
    for (const char *text : {"select name from customers order by name", "select name from customers union "
                                                                            "select email from customers"}) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(text));
        ASSERT_TRUE(st);
        std::unique_ptr<TSQLSubSelectStatement> paged(
            Provider->TransformQueryLimits(st.get(), QStringLiteral("1"), QStringLiteral("1")));
        ASSERT_TRUE(paged);
        const QString sql = paged->SimpleSQL(Ctx()->SQLBuilderExpressionForServer());
        QSqlQuery query(Connection.Database());
        ASSERT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
        int rows = 0;
        while (query.next())
            ++rows;
        EXPECT_EQ(rows, 1) << sql.toStdString();
    }
}

TEST_F(FBLive, TheServerPreparesWhatTheDialectAcceptsOfTheCorpus)
{
    Provider->SetServerVersion(svFirebird3);
    QFile forms((vxqbtest::SourceDir() + QStringLiteral("/tests/dialects/firebird/corpus/select_forms.sql")));
    ASSERT_TRUE(forms.open(QIODevice::ReadOnly));
    int accepted = 0;
    QStringList refused;
    for (const QString &line : QString::fromUtf8(forms.readAll()).split(u'\n')) {
        QString statement = line.trimmed();
        if (statement.isEmpty())
            continue;
        while (statement.endsWith(u';'))
            statement.chop(1);
        std::unique_ptr<TastNode> tree;
        try {
            tree = ParseAny(statement);
        } catch (const EvxSQLError &) {
            refused << statement;
            continue;
        }
        ++accepted;
        EXPECT_EQ(PrepareError(statement), QString()) << statement.toStdString();
        const QString printed = Sql(tree.get());
        EXPECT_EQ(PrepareError(printed), QString()) << printed.toStdString();
    }
    // What the dialect refuses: forms Firebird has that its grammar leaves
    // out (see the dialect's README), and a reserved word as a name.
    EXPECT_EQ(refused.join(u'\n').toStdString(),
              std::string("select skip 1 name from customers\n"
                          "select * from customers cross join orders\n"
                          "select * from customers natural join orders\n"
                          "select value from customers"));
    EXPECT_GE(accepted, 95);
}

} // namespace
