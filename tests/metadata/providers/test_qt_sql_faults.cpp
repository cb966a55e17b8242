// The Qt Sql backend when things go wrong on the live servers: statement
// texts with a NUL character, statements on a server that stopped answering,
// a server that restarts under an open connection, and a Firebird connect
// timeout at program exit.

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include "providers_fixture.h"

using namespace providerstest;
using namespace vxplatform;

namespace {

QString FirstText(TCustomConnection &AConnection, const QString &ASQL, int ATimeout = 0)
{
    std::unique_ptr<TDataSet> query;
    if (qobject_cast<TOdbcConnection *>(&AConnection))
        query = std::make_unique<TOdbcQuery>();
    else
        query = std::make_unique<TSqlQuery>();
    query->SetConnection(&AConnection);
    query->SetCommandTimeout(ATimeout);
    query->SetCommandText(ASQL);
    query->Open();
    return query->Eof() ? QString() : query->Fields()[0].AsString();
}

// The threads of this process now.
int ThreadCount()
{
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// A process stopped with SIGSTOP for the life of this object: SIGCONT goes
// out however the test ends.
class TStopped
{
public:
    explicit TStopped(pid_t APid) : fPid(APid)
    {
        fStopped = fPid > 0 && kill(fPid, SIGSTOP) == 0;
        // kill returns before every thread has stopped: on a busy machine
        // a thread could still answer a statement sent at once.
        QDeadlineTimer limit(std::chrono::seconds(5));
        while (fStopped && !AllThreadsStopped() && !limit.hasExpired())
            QThread::msleep(10);
    }
    ~TStopped()
    {
        if (fStopped)
            kill(fPid, SIGCONT);
    }
    bool Stopped() const { return fStopped; }

private:
    bool AllThreadsStopped() const
    {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(fPid));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks.filePath(task) + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly))
                continue;  // the thread has ended
            // "pid (name) S ...": the state follows the name's closing bracket.
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close < 0 || close + 2 >= line.size())
                return false;
            const char state = line.at(close + 2);
            if (state != 'T' && state != 't')
                return false;
        }
        return true;
    }

    pid_t fPid;
    bool fStopped = false;
};

// A PostgreSQL instance of the test's own, in a temporary folder, that the
// test may restart without disturbing the shared test server.
class TPrivatePostgres
{
public:
    TPrivatePostgres()
    {
        const QString bin = QStringLiteral("/usr/lib/postgresql/15/bin");
        fPgCtl = bin + QStringLiteral("/pg_ctl");
        if (!QFileInfo::exists(fPgCtl)) {
            fError = QStringLiteral("%1 not found (run scripts/setup)").arg(fPgCtl);
            return;
        }
        if (QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            fDir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/vxqb-pg-XXXXXX"));
        else
            fDir = std::make_unique<QTemporaryDir>();
        if (!fDir->isValid()) {
            fError = QStringLiteral("no temporary folder");
            return;
        }
        // The server refuses to run as root: as the postgres account then.
        if (geteuid() == 0)
            Run(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), fDir->path()}, false);
        fData = fDir->filePath(QStringLiteral("data"));
        if (!Run(bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), fData, QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-A"),
                  QStringLiteral("trust"), QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8")}))
            return;
        fPort = FreePort();
        const QString options =
            QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off").arg(fPort).arg(fDir->path());
        fStarted = Run(fPgCtl, {QStringLiteral("start"), QStringLiteral("-D"), fData, QStringLiteral("-w"),
                                QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("-s"), QStringLiteral("-l"),
                                fDir->filePath(QStringLiteral("server.log")), QStringLiteral("-o"), options});
    }
    ~TPrivatePostgres()
    {
        if (fStarted)
            Run(fPgCtl, {QStringLiteral("stop"), QStringLiteral("-D"), fData, QStringLiteral("-m"),
                         QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-s")});
    }
    bool Started() const { return fStarted; }
    const QString &Error() const { return fError; }
    bool Restart()
    {
        return Run(fPgCtl, {QStringLiteral("restart"), QStringLiteral("-D"), fData, QStringLiteral("-m"),
                            QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"),
                            QStringLiteral("-s")});
    }
    void SetUp(TSqlConnection &AConnection) const
    {
        AConnection.SetDriverName(QStringLiteral("QPSQL"));
        AConnection.SetHostName(QStringLiteral("127.0.0.1"));
        AConnection.SetPort(fPort);
        AConnection.SetUserName(QStringLiteral("postgres"));
        AConnection.SetDatabaseName(QStringLiteral("postgres"));
    }

private:
    static int FreePort()
    {
        const int s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        int port = 0;
        if (s >= 0 && bind(s, reinterpret_cast<sockaddr *>(&address), length) == 0 &&
            getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (s >= 0)
            close(s);
        return port;
    }
    bool Run(const QString &AProgram, QStringList AArguments, bool AAsPostgres = true)
    {
        QProcess process;
        QString program = AProgram;
        if (AAsPostgres && geteuid() == 0) {
            AArguments = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), AProgram} +
                         AArguments;
            program = QStringLiteral("runuser");
        }
        process.setWorkingDirectory(QDir::rootPath());
        process.start(program, AArguments);
        if (!process.waitForFinished(90000) || process.exitStatus() != QProcess::NormalExit ||
            process.exitCode() != 0) {
            fError = QStringLiteral("%1 %2 failed: %3%4")
                         .arg(program, AArguments.join(QLatin1Char(' ')),
                              QString::fromLocal8Bit(process.readAllStandardError()),
                              QString::fromLocal8Bit(process.readAllStandardOutput()));
            return false;
        }
        return true;
    }

    QString fPgCtl;
    std::unique_ptr<QTemporaryDir> fDir;
    QString fData;
    int fPort = 0;
    bool fStarted = false;
    QString fError;
};

} // namespace

// A NUL cuts the text where a client library reads it as a C string: the
// DELETE below would delete every row. Refused before any driver sees it,
// however the text is run; a NUL inside a bound value is no concern.
TEST(QtSqlLive, AStatementTextWithANulIsRefusedBeforeItRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSqlConnection sqlite;
    sqlite.SetDatabaseName(dir.filePath(QStringLiteral("nul.db")));
    TSqlConnection postgres, mariadb;
    TOdbcConnection odbcSqlite;
    ASSERT_NO_FATAL_FAILURE(RequireServer(kPostgreSQL));
    ASSERT_NO_FATAL_FAILURE(RequireServer(kMariaDB));
    SetUpQt(kPostgreSQL, postgres);
    SetUpQt(kMariaDB, mariadb);
    odbcSqlite.SetConnectionString(
        QStringLiteral("Driver={SQLite3};Database=%1").arg(dir.filePath(QStringLiteral("nul-odbc.db"))));
    struct TCase
    {
        const char *Name;
        TCustomConnection *Connection;
        const char *Create;
    };
    const TCase cases[] = {
        {"QSQLITE", &sqlite, "create table victim (id integer)"},
        {"QPSQL", &postgres, "create temporary table victim (id integer)"},
        {"QMYSQL", &mariadb, "create temporary table victim (id integer)"},
        {"ODBC SQLite", &odbcSqlite, "create table victim (id integer)"},
    };
    const QString deleteText = QStringLiteral("DELETE FROM victim") + QChar(u'\0') + QStringLiteral(" WHERE id = 1");
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        std::unique_ptr<TDataSet> query;
        if (qobject_cast<TOdbcConnection *>(c.Connection))
            query = std::make_unique<TOdbcQuery>();
        else
            query = std::make_unique<TSqlQuery>();
        query->SetConnection(c.Connection);
        query->ExecuteStatement(QString::fromLatin1(c.Create), TParams());
        query->ExecuteStatement(QStringLiteral("insert into victim values (1)"), TParams());
        query->ExecuteStatement(QStringLiteral("insert into victim values (2)"), TParams());
        // Each way a text reaches the driver: a statement, the command text
        // executed, opened and described.
        const std::function<void()> runs[] = {
            [&] { query->ExecuteStatement(deleteText, TParams()); },
            [&] {
                query->SetCommandText(deleteText);
                query->ExecSQL();
            },
            [&] {
                query->SetCommandText(QStringLiteral("select id from victim") + QChar(u'\0') +
                                      QStringLiteral("\n where id = 1"));
                query->Open();
            },
            [&] { query->UpdateFieldDefs(); },
        };
        for (const auto &run : runs) {
            try {
                run();
                ADD_FAILURE() << "a text with a NUL ran";
            } catch (const EDatabaseError &e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String("NUL character"))) << e.Message().toStdString();
            }
        }
        EXPECT_EQ(FirstText(*c.Connection, QStringLiteral("select count(*) from victim")), QStringLiteral("2"));
    }
    // A NUL in a bound value reaches the server whole.
    TSqlQuery query;
    query.SetConnection(&sqlite);
    query.SetCommandText(QStringLiteral("select length(cast(:v as blob))"));
    const QString withNul = QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b");
    query.Params().ParamByName(QStringLiteral("v")).SetValue(withNul);
    query.Open();
    EXPECT_EQ(query.Fields()[0].AsInteger(), 3);
}

// The command timeout on a server that runs the statement but takes too
// long: the driver's cancel stops it, the error says it timed out, and the
// connection stays usable. Once the statements are gone, so are the threads
// that watched them and cancelled the first.
TEST(QtSqlLive, AStatementOverTheCommandTimeoutIsCancelled)
{
    struct TCase
    {
        const TServer *Server;
        const char *Sql;
    };
    const TCase cases[] = {
        {&kPostgreSQL, "select pg_sleep(30)"},
        {&kMariaDB, "select benchmark(100000000000, md5('x'))"},
        {&kFirebird, "select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TSqlConnection connection;
        SetUpQt(*c.Server, connection);
        connection.Open();
        const int threads = ThreadCount();
        QElapsedTimer clock;
        clock.start();
        try {
            FirstText(connection, QString::fromLatin1(c.Sql), 1);
            ADD_FAILURE() << "the statement was not stopped";
        } catch (const EDatabaseConnectionLost &e) {
            ADD_FAILURE() << "the cancel did not stop the statement: " << e.what();
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("timed out"))) << e.Message().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 20000);
        EXPECT_TRUE(connection.Connected());
        const QString one =
            c.Server == &kFirebird ? QStringLiteral("select 1 from rdb$database") : QStringLiteral("select 1");
        EXPECT_EQ(FirstText(connection, one, 1), QStringLiteral("1"));
        EXPECT_EQ(ThreadCount(), threads) << "a thread of the command timeout outlived its statement";
    }
}

// A server stopped with SIGSTOP answers neither the statement nor the
// cancel: after the grace the connection is abandoned, the error says the
// statement timed out, and once the server runs again the next statement
// opens a new connection; no thread of the watch is left once the
// statements are gone. (PostgreSQL: the session's own server process is
// stopped, the postmaster keeps serving others; MariaDB and Firebird run in
// one process, stopped whole for these few seconds.)
TEST(QtSqlLive, AStatementOnAStoppedServerTimesOut)
{
    struct TCase
    {
        const TServer *Server;
        const char *One;
    };
    const TCase cases[] = {
        {&kPostgreSQL, "select 1"},
        {&kMariaDB, "select 1"},
        {&kFirebird, "select 1 from rdb$database"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        TSqlConnection connection;
        SetUpQt(*c.Server, connection);
        connection.Open();
        pid_t pid = 0;
        if (c.Server == &kPostgreSQL)
            pid = FirstText(connection, QStringLiteral("select pg_backend_pid()")).toInt();
        else
            pid = Setting(*c.Server, "PID").toInt();
        ASSERT_GT(pid, 0) << "no server process id (VXQB_" << c.Server->Prefix << "_PID)";
        const QString one = QString::fromLatin1(c.One);
        const int threads = ThreadCount();
        {
            TStopped stopped(pid);
            ASSERT_TRUE(stopped.Stopped()) << "cannot stop process " << pid;
            QElapsedTimer clock;
            clock.start();
            try {
                FirstText(connection, one, 1);
                ADD_FAILURE() << "a stopped server answered";
            } catch (const EDatabaseConnectionLost &e) {
                EXPECT_TRUE(e.Message().contains(QLatin1String("timed out"))) << e.Message().toStdString();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "not reported as a connection lost to a time-out: " << e.what();
            }
            // One second's timeout, two seconds' grace and the closing.
            EXPECT_LT(clock.elapsed(), 10000);
            EXPECT_FALSE(connection.Connected());
        }
        EXPECT_EQ(FirstText(connection, one, 5), QStringLiteral("1"));
        EXPECT_TRUE(connection.Connected());
        EXPECT_EQ(ThreadCount(), threads) << "a thread of the command timeout outlived its statement";
    }
}

// A restart ends the session under an open connection: the next statement
// fails as a lost connection (saying the open transaction went with it), and
// the one after opens the connection again. The failed statement is not run
// again.
TEST(QtSqlLive, ARestartedServerIsReachedAgainOnTheNextStatement)
{
    TPrivatePostgres server;
    ASSERT_TRUE(server.Started()) << "the test's own PostgreSQL did not start: " << server.Error().toStdString();
    TSqlConnection connection;
    server.SetUp(connection);
    Exec(connection, QStringLiteral("create table t (x integer)"));
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        if (inTransaction) {
            Exec(connection, QStringLiteral("begin"));
            Exec(connection, QStringLiteral("insert into t values (1)"));
        }
        ASSERT_TRUE(server.Restart()) << server.Error().toStdString();
        try {
            Exec(connection, QStringLiteral("insert into t values (2)"));
            ADD_FAILURE() << "the statement ran on a connection the restart ended";
        } catch (const EDatabaseConnectionLost &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String("was lost: "))) << e.Message().toStdString();
            EXPECT_EQ(e.Message().contains(QLatin1String("transaction was lost")), inTransaction)
                << e.Message().toStdString();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "not reported as a lost connection: " << e.what();
        }
        EXPECT_FALSE(connection.Connected());
        // Opened again; neither the rolled back insert nor the failed one is there.
        EXPECT_EQ(FirstText(connection, QStringLiteral("select count(*) from t")), QStringLiteral("0"));
        EXPECT_TRUE(connection.Connected());
    }
}

// MariaDB tells whether a transaction was open through the client library's
// server status, found by its number in the library's list: a session killed
// in a transaction says the transaction was lost, one killed outside does not.
TEST(QtSqlLive, ASessionKilledInATransactionSaysTheTransactionWasLost)
{
    ASSERT_NO_FATAL_FAILURE(RequireServer(kMariaDB));
    for (const bool inTransaction : {true, false}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "no transaction");
        TSqlConnection victim, killer;
        SetUpQt(kMariaDB, victim);
        SetUpQt(kMariaDB, killer);
        Exec(victim, QStringLiteral("create temporary table lost_t (x integer)"));
        if (inTransaction) {
            Exec(victim, QStringLiteral("begin"));
            Exec(victim, QStringLiteral("insert into lost_t values (1)"));
        }
        const QString id = FirstText(victim, QStringLiteral("select connection_id()"));
        Exec(killer, QStringLiteral("kill connection %1").arg(id));
        QThread::msleep(200);
        try {
            Exec(victim, QStringLiteral("insert into lost_t values (2)"));
            ADD_FAILURE() << "the killed session answered";
        } catch (const EDatabaseConnectionLost &e) {
            EXPECT_EQ(e.Message().contains(QLatin1String("transaction was lost")), inTransaction)
                << e.Message().toStdString();
        }
        EXPECT_FALSE(victim.Connected());
        EXPECT_EQ(FirstText(victim, QStringLiteral("select 42")), QStringLiteral("42"));
    }
}

// The Firebird driver has no connect timeout: opening gives up on a server
// that never answers while the client library still waits. That wait must
// end without touching what exit has freed: a program that met such a
// server frees the connection (which waits for the client library's own
// timeout to end the wait) and exits soon and cleanly, with no thread left
// over. The child is this program run again for this test, with the silent
// port in its environment.
TEST(QtSqlLive, AFirebirdConnectTimeoutLetsTheProgramExitCleanly)
{
    const QByteArray childPort = qgetenv("VXQB_TEST_SILENT_FIREBIRD_PORT");
    if (!childPort.isEmpty()) {
        const int threads = ThreadCount();
        auto connection = std::make_unique<TSqlConnection>();
        connection->SetDriverName(QStringLiteral("QIBASE"));
        connection->SetHostName(QStringLiteral("127.0.0.1"));
        connection->SetPort(childPort.toInt());
        connection->SetDatabaseName(QStringLiteral("/nothing.fdb"));
        connection->SetUserName(QStringLiteral("SYSDBA"));
        connection->SetConnectTimeout(1);
        bool failed = false;
        try {
            connection->Open();
        } catch (const EDatabaseError &) {
            failed = true;
        }
        connection.reset();
        // (The client library keeps threads of its own once loaded.)
        const bool clientThreadsOnly = ThreadCount() <= threads + 2;
        if (!clientThreadsOnly)
            printf("%d threads before the open, %d after the connection was freed\n", threads, ThreadCount());
        // As when main returns: global objects are destroyed.
        std::exit(!failed ? 3 : !clientThreadsOnly ? 4 : 0);
    }
    TSilentPort silent;
    ASSERT_GT(silent.Port(), 0);
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VXQB_TEST_SILENT_FIREBIRD_PORT"), QString::number(silent.Port()));
    // The client libraries trip the leak checker at exit (a known fault of
    // theirs, not what is tested here).
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=QtSqlLive.AFirebirdConnectTimeoutLetsTheProgramExitCleanly")});
    ASSERT_TRUE(child.waitForStarted());
    const bool finished = child.waitForFinished(60000);
    const qint64 elapsed = clock.elapsed();
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(finished) << "the program did not end within a minute of a Firebird connect timeout";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program crashed at exit";
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
    // A one-second connect timeout: the program ends a few seconds after.
    EXPECT_LT(elapsed, 20000);
    RecordProperty("child_run_ms", int(elapsed));
}
