// The automatic syntax provider on the test servers: PostgreSQL gets its own
// dialect; the servers whose dialect is not registered yet get the universal
// dialect with the server descriptor they answer to. A server that did not
// start fails here with its name.

#include "common/server_settings.h"

#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/SqlDataSet.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vxplatform;

namespace {

struct TLiveServer
{
    const char *Name;
    const char *Driver;
    const char *Prefix;
    TvxUniversalSyntaxServerType Expected;
};

void PrintTo(const TLiveServer &AServer, std::ostream *AStream)
{
    *AStream << AServer.Name;
}

class AutoProviderLive : public ::testing::Test
{
protected:
    void SetUp() override { StartupSyntaxCore(); }
    void TearDown() override
    {
        Context.SetMetadataProvider(nullptr);
        Context.SetSyntaxProvider(nullptr);
    }
    // Opens the server's fixture database; fails the test when it is not there.
    void Open(const TLiveServer &AServer)
    {
        const QString p = QStringLiteral("VXQB_%1_").arg(QLatin1String(AServer.Prefix));
        const QString database = vxqbtest::ServerSetting(p + QStringLiteral("DATABASE"));
        ASSERT_FALSE(database.isEmpty()) << AServer.Name << " test server is not running: start it with "
                                         << "scripts/test-servers start (no " << QString(p + QStringLiteral("DATABASE")).toStdString()
                                         << ")";
        Connection.SetDriverName(QLatin1String(AServer.Driver));
        Connection.SetDatabaseName(database);
        if (QLatin1String(AServer.Prefix) != QLatin1String("SQLITE")) {
            Connection.SetHostName(vxqbtest::ServerSetting(p + QStringLiteral("HOST")));
            Connection.SetPort(vxqbtest::ServerSetting(p + QStringLiteral("PORT")).toInt());
            Connection.SetUserName(vxqbtest::ServerSetting(p + QStringLiteral("USER")));
            Connection.SetPassword(vxqbtest::ServerSetting(p + QStringLiteral("PASSWORD")));
        }
        try {
            Connection.Open();
        } catch (const std::exception &e) {
            FAIL() << AServer.Name << " test server refused the connection: " << e.what();
        }
        Metadata.SetConnection(&Connection);
        Context.SetSyntaxProvider(&Auto);
        Context.SetMetadataProvider(&Metadata);
    }

    TSqlConnection Connection;
    TvxBaseMetadataProvider Metadata;
    TvxAutoSyntaxProvider Auto;
    TvxBaseSQLContext Context;
};

} // namespace

// Every test server is recognised by a dialect of its own (MariaDB by the
// MySQL dialect, PostgreSQL, Firebird, and a SQLite file in
// tests/dialects/sqlite): each answers its dialect's probe before the
// universal dialect's descriptors are asked.

// MariaDB answers the MySQL dialect's probe, which is asked before the
// universal dialect's descriptors; the detected dialect knows the version.
TEST_F(AutoProviderLive, PicksTheMySQLDialectForMariaDB)
{
    ASSERT_NO_FATAL_FAILURE(Open(TLiveServer{"MariaDB", "QMYSQL", "MYSQL", ustMySQL}));
    TvxMetadataContainer catalog(nullptr, &Context);
    Context.LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    ASSERT_TRUE(Auto.IsSyntaxProviderDetected());
    auto *mysql = qobject_cast<TvxMYSQLSyntaxProvider *>(Auto.SyntaxProviderInternal());
    ASSERT_NE(mysql, nullptr) << Auto.SyntaxProviderInternal()->ClassName().toStdString();
    EXPECT_GT(catalog.Count(), 0);
}

// PostgreSQL answers the PostgreSQL dialect's probe before the universal
// dialect's descriptors are asked.
TEST_F(AutoProviderLive, PicksThePostgreSQLDialect)
{
    ASSERT_NO_FATAL_FAILURE(Open(TLiveServer{"PostgreSQL", "QPSQL", "PG", ustPostgreSQL}));
    TvxMetadataContainer catalog(nullptr, &Context);
    Context.LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    ASSERT_TRUE(Auto.IsSyntaxProviderDetected());
    EXPECT_NE(qobject_cast<TvxPGSQLSyntaxProvider *>(Auto.SyntaxProviderInternal()), nullptr)
        << Auto.SyntaxProviderInternal()->ClassName().toStdString();
    EXPECT_GT(catalog.Count(), 0);
}

// A server that names its engine Firebird answers the Firebird dialect's
// probe; the InterBase dialect, registered before it, does not claim it.
TEST_F(AutoProviderLive, PicksTheFirebirdDialect)
{
    ASSERT_NO_FATAL_FAILURE(Open(TLiveServer{"Firebird", "QIBASE", "FB", ustFirebird}));
    TvxMetadataContainer catalog(nullptr, &Context);
    Context.LoadMetadataObjects(&Connection, &catalog, nullptr, nullptr);
    ASSERT_TRUE(Auto.IsSyntaxProviderDetected());
    auto *firebird = qobject_cast<TvxFirebirdSyntaxProvider *>(Auto.SyntaxProviderInternal());
    ASSERT_NE(firebird, nullptr) << Auto.SyntaxProviderInternal()->ClassName().toStdString();
    EXPECT_EQ(firebird->ServerVersion(), svFirebird3);
    EXPECT_GT(catalog.Count(), 0);
}
