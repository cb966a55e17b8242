// The Qt Sql backend against the live servers: statements run without a
// server-side prepare, bounded connect waits, lost connections, names the
// drivers decode, and SQLite files that must exist.

#include "providers_fixture.h"

#include "../tasks/task_fixture.h"
#include "metadata/vxTask.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace providerstest;
using namespace vxplatform;

namespace {

QString FirstText(TSqlConnection &AConnection, const QString &ASQL)
{
    TSqlQuery query;
    query.SetConnection(&AConnection);
    query.SetCommandText(ASQL);
    query.Open();
    return query.Eof() ? QString() : query.Fields()[0].AsString();
}

} // namespace

// Texts the server refuses to prepare: SET, a transaction, DO, several
// statements in one text.
TEST(QtSqlLive, PostgreSQLRunsTextsWithoutParametersAsTheyStand)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    TSqlConnection connection;
    SetUpQt(kPostgreSQL, connection);
    connection.Open();
    const char *statements[] = {
        "set application_name = 'vxqb direct'",
        "begin",
        "create temporary table direct_t (x integer)",
        "do $$ begin insert into direct_t values (1); end $$",
        "insert into direct_t values (2); insert into direct_t values (3)",
        "commit",
        "vacuum",
    };
    for (const char *sql : statements)
        EXPECT_NO_THROW(Exec(connection, QString::fromUtf8(sql))) << sql;
    EXPECT_EQ(FirstText(connection, QStringLiteral("select current_setting('application_name')")),
              QStringLiteral("vxqb direct"));
    EXPECT_EQ(FirstText(connection, QStringLiteral("select count(*) from direct_t")), QStringLiteral("3"));
    // Parameters still go through a prepared statement.
    TSqlQuery query;
    query.SetConnection(&connection);
    query.SetCommandText(QStringLiteral("select :a || 'x'"));
    query.Params().ParamByName(QStringLiteral("a")).SetValue(QStringLiteral("it's "));
    query.Open();
    EXPECT_EQ(query.Fields()[0].AsString(), QStringLiteral("it's x"));
}

// A server that accepts the connection and never answers: opening gives up
// after the connect timeout with an error instead of waiting for ever.
TEST(QtSqlLive, ConnectingToASilentPortEndsWithAnError)
{
    TSilentPort silent;
    ASSERT_GT(silent.Port(), 0);
    for (const char *driver : {"QPSQL", "QMYSQL", "QIBASE"}) {
        SCOPED_TRACE(driver);
        TSqlConnection connection;
        EXPECT_EQ(connection.ConnectTimeout(), TSqlConnection::DefaultConnectTimeout);
        connection.SetDriverName(QLatin1String(driver));
        connection.SetHostName(QStringLiteral("127.0.0.1"));
        connection.SetPort(silent.Port());
        connection.SetDatabaseName(QStringLiteral("nothing"));
        connection.SetUserName(QStringLiteral("nobody"));
        connection.SetConnectTimeout(2);
        QDeadlineTimer limit(std::chrono::seconds(30));
        EXPECT_THROW(connection.Open(), EDatabaseError);
        EXPECT_FALSE(limit.hasExpired()) << "the connect timeout was not kept";
        EXPECT_FALSE(connection.Connected());
    }
}

TEST(QtSqlLive, SQLiteOpensAMissingFileOnlyWhenAskedToCreateIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("mistyped.db"));
    TSqlConnection connection;
    connection.SetDatabaseName(path);
    connection.SetCreateDatabase(false);
    try {
        connection.Open();
        ADD_FAILURE() << "a missing file was opened";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("does not exist"))) << e.Message().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    connection.SetCreateDatabase(true);
    connection.Open();
    EXPECT_TRUE(QFileInfo::exists(path));
    connection.Close();
    // An existing file opens either way.
    connection.SetCreateDatabase(false);
    EXPECT_NO_THROW(connection.Open());
}

// The server ends the session: the next statement fails as a lost
// connection with a cause, not as an ordinary error or with an empty text;
// the connection is closed then, and the statement after opens it again.
TEST(QtSqlLive, AKilledSessionIsReportedAsALostConnection)
{
    struct TKill
    {
        const TServer *Server;
        const char *Id;
        const char *Kill;
    };
    const TKill kills[] = {
        {&kPostgreSQL, "select pg_backend_pid()", "select pg_terminate_backend(%1)"},
        {&kMariaDB, "select connection_id()", "kill connection %1"},
    };
    for (const TKill &k : kills) {
        SCOPED_TRACE(k.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*k.Server));
        TSqlConnection victim, killer;
        SetUpQt(*k.Server, victim);
        SetUpQt(*k.Server, killer);
        victim.Open();
        killer.Open();
        const QString id = FirstText(victim, QString::fromLatin1(k.Id));
        FirstText(killer, QString::fromLatin1(k.Kill).arg(id));
        QThread::msleep(200);
        try {
            FirstText(victim, QStringLiteral("select 1"));
            ADD_FAILURE() << "the killed session answered";
        } catch (const EDatabaseConnectionLost &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("was lost: "))) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(QLatin1String("lost: ."))) << e.Message().toStdString();
            EXPECT_FALSE(e.Message().contains(QLatin1String("no reason"))) << e.Message().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not reported as a lost connection: " << e.what();
        }
        EXPECT_FALSE(victim.Connected());
        EXPECT_EQ(FirstText(victim, QStringLiteral("select 1")), QStringLiteral("1"));
        EXPECT_TRUE(victim.Connected());
    }
}

// The Firebird driver reads names as Latin-1; the connection talks UTF-8.
TEST(QtSqlLive, FirebirdDescribesNonAsciiColumnNames)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kFirebird));
    TSqlConnection connection;
    SetUpQt(kFirebird, connection);
    connection.Open();
    TSqlQuery query;
    query.SetConnection(&connection);
    query.SetCommandText(QStringLiteral("select 1 as \"naïve\", 2 as \"Größe\", 3 as plain from rdb$database"));
    query.Open();
    QStringList names;
    for (int i = 0; i < query.FieldDefs().Count(); ++i)
        names.append(query.FieldDefs()[i].Name());
    EXPECT_EQ(names, QStringList({QStringLiteral("naïve"), QStringLiteral("Größe"), QStringLiteral("PLAIN")}));
}

// A statement (no result set) run as a task is stopped through the driver's
// cancel like a query, so releasing a running task does not wait for it.
TEST(QtSqlLive, AStatementTaskIsCancelledThroughTheDriver)
{
    struct TLong
    {
        const TServer *Server;
        const char *Sql;
    };
    const TLong statements[] = {
        {&kPostgreSQL, "select pg_sleep(60)"},
        {&kMariaDB, "do sleep(60)"},
    };
    for (const TLong &s : statements) {
        SCOPED_TRACE(s.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*s.Server));
        TSqlConnection connection;
        SetUpQt(*s.Server, connection);
        TvxBaseMetadataProvider provider;
        provider.SetConnection(&connection);
        std::shared_ptr<IvxAsyncSql> task = provider.CreateSqlAsync(nullptr);
        task->SetReturnResults(false);
        task->SetSql(QString::fromLatin1(s.Sql));
        TOutcomes outcomes;
        outcomes.Attach(task.get());
        task->Run();
        QThread::msleep(700);
        ASSERT_EQ(task->State(), vxtRunning) << "the statement ended by itself";
        EXPECT_TRUE(task->Cancel());
        ASSERT_TRUE(outcomes.WaitStopped());
        EXPECT_EQ(task->State(), vxtCanceled);
    }
}
