// The Qt Sql backend on a real SQLite file that the test creates.

#include <gtest/gtest.h>

#include "platform/SqlDataSet.h"

#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

using namespace vxplatform;

// Each test gets its own temporary directory and a fresh file with three rows, so the tests cannot
// see each other's data.
class SqliteBackendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp also keeps the test body from running, so no test goes on
        // without a directory.
        ASSERT_TRUE(Dir.isValid());
        Conn.SetDatabaseName(Dir.filePath(QStringLiteral("backend.db")));
        Exec("create table items (id integer primary key, name varchar(50) not null, price numeric, note text)");
        // The third name is the text ':x', which looks like a parameter; the second and only other
        // kind of note is 'ripe', the rest are null.
        Exec("insert into items values (1, 'apple', 1.5, null), (2, 'pear', 2.25, 'ripe'), (3, ':x', 3, null)");
    }

    // SetUp never opens Conn, so the first statement run here has to open it.
    void Exec(const char *ASQL, const TParams &AParams = TParams())
    {
        TSqlQuery q;
        q.SetConnection(&Conn);
        q.ExecuteStatement(QString::fromUtf8(ASQL), AParams);
    }

    // Members are destroyed in reverse order, so the connection is gone before the directory with
    // its file is removed.
    QTemporaryDir Dir;
    TSqlConnection Conn;
};

TEST_F(SqliteBackendTest, ParameterisedQueryReadsValuesAndNulls)
{
    TSqlQuery q;
    q.SetConnection(&Conn);
    // The ':x' inside quotes is a literal, so only :low counts as a parameter. The filter drops
    // the row named ':x' and leaves apple and pear.
    q.SetCommandText(QStringLiteral("select id, name, note from items where id >= :low and name <> ':x' order by id"));
    ASSERT_EQ(q.Params().Count(), 1);
    // Parameter and field names are found without regard to case: LOW finds :low here, and NAME
    // finds name below.
    q.Params().ParamByName(QStringLiteral("LOW")).SetValue(1);
    q.Open();
    ASSERT_EQ(q.FieldCount(), 3);
    EXPECT_EQ(q.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("apple"));
    EXPECT_TRUE(q.FieldByName(QStringLiteral("note")).IsNull());
    q.Next();
    EXPECT_EQ(q.FieldByName(QStringLiteral("note")).AsString(), QStringLiteral("ripe"));
    q.Next();
    EXPECT_TRUE(q.Eof());

    // A NULL parameter binds as NULL: nothing equals it.
    q.SetCommandText(QStringLiteral("select count(*) as n from items where note = :n or :n is null"));
    // The comparison with NULL is true for no row, so only ":n is null" can bring the count to 3.
    // Bound as an empty string, the parameter would give 0. One value serves both places where :n
    // stands.
    q.Params().ParamByName(QStringLiteral("n")).SetValue(VarNull());
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n")).AsInteger(), 3);
}

TEST_F(SqliteBackendTest, FieldDefinitionsWithoutRowsAndErrorsFromTheDriver)
{
    TSqlQuery q;
    q.SetConnection(&Conn);
    // The condition is never true, so the statement returns no rows but still describes its four
    // columns. UpdateFieldDefs reads them without an Open call here.
    q.SetCommandText(QStringLiteral("select * from items a where 0<>0"));
    q.UpdateFieldDefs();
    ASSERT_EQ(q.FieldDefs().Count(), 4);
    EXPECT_EQ(q.FieldDefs()[1].Name(), QStringLiteral("name"));
    EXPECT_EQ(q.FieldDefs()[1].DataType(), ftWideString);

    q.SetCommandText(QStringLiteral("select * from missing_table"));
    try {
        q.Open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("missing_table"))) << e.what();
    }
    // A failed Open must leave the query closed, not half active.
    EXPECT_FALSE(q.Active());
}

TEST_F(SqliteBackendTest, AConnectionServesOnlyItsOpeningThreadAndACloneServesAnother)
{
    // Opening here ties the connection to the test's thread, which is what makes the worker's
    // attempt to use it fail.
    Conn.Open();
    QString foreignError;
    // Starts at -1 so that a thread that never got to the count is not confused with an empty
    // table.
    int rowsInThread = -1;
    QString cloneError;
    // The thread leaves its results in locals of the test. They are read only after wait has
    // returned, so no lock is needed.
    std::unique_ptr<QThread> worker(QThread::create([&] {
        TSqlQuery shared;
        shared.SetConnection(&Conn);
        shared.SetCommandText(QStringLiteral("select * from items"));
        try {
            shared.Open();
        } catch (const EDatabaseError &e) {
            foreignError = e.Message();
        }
        // A separate try block, so the expected refusal above does not skip the part with the
        // clone. Both blocks catch their errors inside the thread and hand the text back for the
        // checks.
        try {
            // The clone comes closed and is first opened by this thread through q. It is declared
            // before q and so outlives it.
            std::unique_ptr<TCustomConnection> own(Conn.CloneClosed());
            TSqlQuery q;
            q.SetConnection(own.get());
            q.SetCommandText(QStringLiteral("select count(*) as n from items"));
            q.Open();
            rowsInThread = q.FieldByName(QStringLiteral("n")).AsInteger();
            q.Close();
        } catch (const std::exception &e) {
            cloneError = QString::fromUtf8(e.what());
        }
    }));
    worker->start();
    ASSERT_TRUE(worker->wait(30000));
    EXPECT_TRUE(foreignError.contains(QStringLiteral("another thread"))) << foreignError.toStdString();
    EXPECT_TRUE(cloneError.isEmpty()) << cloneError.toStdString();
    EXPECT_EQ(rowsInThread, 3);
}

// Works on settings alone and opens nothing, so no server is needed.
TEST_F(SqliteBackendTest, DescriptionLeavesThePasswordOut)
{
    TSqlConnection c;
    c.SetDriverName(QStringLiteral("QPSQL"));
    c.SetHostName(QStringLiteral("db.example"));
    c.SetPort(5433);
    c.SetUserName(QStringLiteral("alice"));
    c.SetPassword(QStringLiteral("s3cret"));
    c.SetDatabaseName(QStringLiteral("shop"));
    EXPECT_EQ(c.Description(), QStringLiteral("QPSQL alice@db.example:5433/shop"));
    // The password is missing from the description only; the clone carries it on.
    std::unique_ptr<TCustomConnection> copy(c.CloneClosed());
    EXPECT_EQ(static_cast<TSqlConnection *>(copy.get())->Password(), QStringLiteral("s3cret"))
        << "a clone must still be able to log in";
}

TEST_F(SqliteBackendTest, CancelInterruptsARunningQueryFromAnotherThread)
{
    TSqlQuery q;
    q.SetConnection(&Conn);
    // Runs for minutes unless interrupted.
    q.SetCommandText(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                    "select max(x) from c"));
    // Both flags are written by one thread and read by the other, hence atomic.
    std::atomic<bool> finished{false};
    std::atomic<bool> cancelled{false};
    std::unique_ptr<QThread> canceller(QThread::create([&] {
        // The canceller may start before the query does, when there is nothing to interrupt yet.
        // It therefore tries again every 20 ms until the main thread reports that Open has ended.
        while (!finished) {
            if (q.Cancel())
                cancelled = true;
            QThread::msleep(20);
        }
    }));
    canceller->start();
    QString error;
    try {
        q.Open();
    } catch (const EDatabaseError &e) {
        error = e.Message();
    }
    // Must be set before the wait, or the canceller's loop would never end. The wait in turn keeps
    // q alive until the last Cancel call has returned.
    finished = true;
    canceller->wait();
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(error.contains(QStringLiteral("interrupt"), Qt::CaseInsensitive)) << error.toStdString();
    EXPECT_FALSE(q.Active());
}

TEST_F(SqliteBackendTest, ACommandTimeoutStopsALongStatementAndOnlyThatOne)
{
    TSqlQuery q;
    q.SetConnection(&Conn);
    q.SetCommandTimeout(1);
    // The recursion has no stop condition, so only the time limit can end this Open.
    q.SetCommandText(QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c) "
                                    "select max(x) from c"));
    try {
        q.Open();
        FAIL() << "the statement ran to its end";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("interrupt"), Qt::CaseInsensitive)) << e.what();
    }
    // The limit leaves with the statement: another query on the connection runs freely.
    TSqlQuery other;
    other.SetConnection(&Conn);
    other.SetCommandText(QStringLiteral("select count(*) as n from items"));
    // It shares Conn with the interrupted query, so a limit or interrupt left behind on the
    // connection would show up here.
    other.Open();
    EXPECT_EQ(other.FieldByName(QStringLiteral("n")).AsInteger(), 3);
}
