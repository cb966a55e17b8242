// Background SQL through a metadata provider: on a real SQLite file (results,
// failures, cancelling a long query, many tasks) and on an in-memory database
// whose answers the test holds back.

#include "task_fixture.h"

#include "core/vxSQLContext.h"
#include "platform/Exception.h"
#include "platform/SqlDataSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>
#include <iostream>

using namespace vxplatform;

namespace {

// Empty pieces are kept, so a blank line inside a message would raise the count that the test
// compares with four.
QStringList errorLines(const QString &AText)
{
    return AText.split(QLatin1Char('\n'));
}

// Counts to 10^9 in SQLite: runs for far longer than any test waits.
const QString kLongQuery = QStringLiteral(
    "with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) select count(*) from c");

} // namespace

// The members are destroyed in reverse order: the provider, then the connection it points to, then
// the directory, so the database file is closed before its directory is removed. Keep that order
// when adding members.
class AsyncSqlTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test works on a database
        // without a directory.
        ASSERT_TRUE(Dir.isValid());
        Connection.SetDatabaseName(Dir.filePath(QStringLiteral("tasks.db")));
        Provider.SetConnection(&Connection);
        Provider.ExecSQL(QStringLiteral("create table items (id integer primary key, name varchar(20))"), nullptr);
        Provider.ExecSQL(QStringLiteral("insert into items values (1, 'apple'), (2, 'pear'), (3, 'plum')"), nullptr);
        // The rows live in a file and outlast the close, so a task can read them through a
        // connection of its own. The closed state is also what lets a test see later that no task
        // opened this connection.
        Connection.Close();
    }

    QTemporaryDir Dir;
    TSqlConnection Connection;
    TvxBaseMetadataProvider Provider;
};

TEST_F(AsyncSqlTest, ResultsParametersAndThreadHooks)
{
    // The hooks count from the worker while the main thread owns the variables, hence atomics.
    std::atomic<int> initOnWorker{0}, executeThreads{0};
    QThread *main = QCoreApplication::instance()->thread();
    // Adds 1 only when the hook runs off the main thread; a call on the main thread adds 0 and the
    // check for exactly 1 fails.
    Provider.OnSqlAsyncInitThread = [&](TvxTask *) { initOnWorker += QThread::currentThread() != main; };
    Provider.OnExecuteThread = [&](QObject *ASender, QThread *AThread) {
        executeThreads += ASender == &Provider && AThread == QThread::currentThread();
    };

    std::shared_ptr<IvxAsyncSql> task = Provider.CreateSqlAsync(nullptr);
    task->SetSql(QStringLiteral("select name from items where id between :low and :high order by id"));
    // Fatal, because the next lines index and name the two parameters that setting the text
    // created.
    ASSERT_EQ(task->Params().Count(), 2) << "the parameters come from the text";
    EXPECT_EQ(task->Params()[0].Name(), QStringLiteral("low"));
    // The range 2 to 3 leaves out row 1, 'apple', so a parameter that did not reach the statement
    // would show in the names.
    task->Params().ParamByName(QStringLiteral("low")).SetValue(2);
    task->Params().ParamByName(QStringLiteral("high")).SetValue(3);
    QStringList names;
    task->SetOnCompleted([&](TvxTask *ATask) {
        TDataSet *ds = dynamic_cast<IvxAsyncSql *>(ATask)->Dataset();
        for (; !ds->Eof(); ds->Next())
            names.append(ds->FieldByName(QStringLiteral("name")).AsString());
    });
    // A plain bool is enough: the callback runs on the main thread, inside the message loop that
    // PumpUntil keeps going. Stopped comes after Completed, so the names are filled by then.
    bool stopped = false;
    task->SetOnStopped([&](TvxTask *) { stopped = true; });
    task->Run();
    EXPECT_THROW(task->SetSql(QStringLiteral("select 1")), EAssertionFailed) << "set only before Run";
    ASSERT_TRUE(PumpUntil([&] { return stopped; }));
    EXPECT_EQ(task->State(), vxtCompleted);
    EXPECT_EQ(names, QStringList({QStringLiteral("pear"), QStringLiteral("plum")}));
    EXPECT_EQ(initOnWorker.load(), 1);
    EXPECT_EQ(executeThreads.load(), 1);
    EXPECT_NE(task->Connection(), &Connection) << "the task runs on a copy";
    EXPECT_FALSE(Connection.Connected()) << "the provider's own connection is left alone";

    // Through the provider in one call; nil parameters keep those of the text.
    std::shared_ptr<IvxAsyncSql> ur = Provider.ExecSQLDatasetURAsync(QStringLiteral("select count(*) as n from items"), nullptr);
    // The task comes back already started, so there is no Run. With no callbacks set, a blocking
    // Wait suffices and the dataset is read straight from the task.
    ASSERT_TRUE(ur->Wait(10000));
    EXPECT_EQ(ur->State(), vxtCompleted);
    EXPECT_EQ(ur->Dataset()->FieldByName(QStringLiteral("n")).AsInteger(), 3);
    EXPECT_FALSE(ur->Unidirectional());
    EXPECT_FALSE(ur->ReadOnly());
}

TEST_F(AsyncSqlTest, FailingSqlEndsFaultedWithTheFourLineMessage)
{
    struct Case
    {
        const char *Name;
        // Chooses the path under test: true opens a dataset, false executes without one. Both must
        // give the same form of message.
        bool ReturnResults;
        QString Sql;
        QString Message;
    };
    const Case cases[] = {
        {"query", true, QStringLiteral("select * from no_such_table"), QStringLiteral("no such table: no_such_table")},
        {"statement", false, QStringLiteral("delete from no_such_table"), QStringLiteral("no such table: no_such_table")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::shared_ptr<IvxAsyncSql> task = Provider.CreateSqlAsync(nullptr);
        task->SetReturnResults(c.ReturnResults);
        task->SetSql(c.Sql);
        TOutcomes outcomes;
        outcomes.Attach(task.get());
        task->Run();
        ASSERT_TRUE(outcomes.WaitStopped());
        EXPECT_EQ(task->State(), vxtFaulted);
        EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Faulted"), QStringLiteral("Stopped")}));
        try {
            // Rethrowing is how the stored exception's type is checked; the message text alone
            // would not show it.
            std::rethrow_exception(task->FaultException());
        } catch (const EvxQueryBuilderError &e) {
            const QStringList lines = errorLines(e.Message());
            // Fatal, since lines[3] is read below. The count is fixed only because each SQL text
            // of the cases is a single line.
            ASSERT_EQ(lines.size(), 4) << e.Message().toStdString();
            EXPECT_EQ(lines[0], QStringLiteral("Error executing query:"));
            EXPECT_TRUE(lines[1].contains(c.Message)) << lines[1].toStdString();
            EXPECT_EQ(lines[2], QStringLiteral("SQL:"));
            EXPECT_EQ(lines[3], c.Sql);
        } catch (...) {
            ADD_FAILURE() << "not an EvxQueryBuilderError";
        }
    }
}

// A query that would run for minutes, canceled with SQLite's own interrupt,
// in place and from a cancel thread.
TEST_F(AsyncSqlTest, CancelingALongQueryEndsItCanceledWithoutFault)
{
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "CancelAsync" : "Cancel");
        std::shared_ptr<IvxAsyncSql> task = Provider.CreateSqlAsync(nullptr);
        task->SetSql(kLongQuery);
        ASSERT_TRUE(task->CanCancel());
        TOutcomes outcomes;
        outcomes.Attach(task.get());
        task->Run();
        QThread::msleep(300);  // the statement is running in SQLite by now
        QElapsedTimer clock;
        QDeadlineTimer deadline(10000);
        bool canceled = false;
        // A cancel may come before the statement can be interrupted, so it is tried again for up
        // to 10 seconds.
        while (!canceled && !deadline.hasExpired()) {
            QThread::msleep(50);
            // Restarted on each attempt, so the time printed runs from the last cancel request,
            // not from the first.
            clock.start();
            if (async) {
                task->CancelAsync();
                // CancelAsync gives no answer here, so the end of the task within a second stands
                // for success.
                canceled = task->Wait(1000);
            } else {
                canceled = task->Cancel();
            }
        }
        ASSERT_TRUE(canceled);
        // An accepted Cancel does not by itself show that the worker has ended; the time is taken
        // only after this wait.
        ASSERT_TRUE(task->Wait(10000));
        const qint64 ms = clock.elapsed();
        std::cout << "[          ] cancel to end: " << ms << " ms\n";
        EXPECT_LT(ms, 5000);
        ASSERT_TRUE(outcomes.WaitStopped());
        EXPECT_EQ(task->State(), vxtCanceled);
        EXPECT_FALSE(task->FaultException()) << task->FaultMessage().toStdString();
        EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Canceled"), QStringLiteral("Stopped")}));
    }
    // Frees objects left to deleteLater, which processEvents does not do when no event loop is
    // running.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(AsyncSqlTest, StartingAndFreeingManyTasksLeavesNoThread)
{
    // Taken before the first task, so threads the process already had do not count as leaks.
    const int before = threadCount();
    for (int i = 0; i < 100; ++i) {
        // Freed at once: running (the long query is canceled), finished or never run.
        std::shared_ptr<IvxAsyncSql> task = Provider.CreateSqlAsync(nullptr);
        // The two remainders mix the cases: 0 runs the long query, 1 runs the short one, 4 is a
        // short one never run, and 9 is a long one never run. A running long query that was not
        // canceled on release would hold up the loop.
        task->SetSql(i % 3 == 0 ? kLongQuery : QStringLiteral("select name from items"));
        if (i % 5 != 4)
            task->Run();
    }
    QCoreApplication::processEvents();
    // Polled, because a thread can stay in the process list for a moment after it has ended.
    EXPECT_TRUE(PumpUntil([&] { return threadCount() <= before; }, 5000))
        << threadCount() << " threads, " << before << " before";
}

// The in-memory database holds a statement back until the test lets it go.
TEST(AsyncSqlMem, CancelingAStatementWithoutADatasetIsRefusedQuietly)
{
    auto db = TMemDatabase::Create(QStringLiteral("async-statement"));
    // The first gate tells the test that the worker is inside the statement, the second keeps it
    // there. Wait gives up after 10 seconds, so a test that fails early does not block the worker
    // for good.
    TGate entered, release;
    db->SetHandler([&](const QString &, const TParams &, TMemResult &) {
        entered.Open();
        release.Wait();
        return true;
    });
    TMemConnection connection;
    connection.SetDatabaseName(QStringLiteral("async-statement"));
    TvxBaseMetadataProvider provider;
    provider.SetConnection(&connection);

    std::shared_ptr<IvxAsyncSql> task = provider.CreateSqlAsync(nullptr);
    task->SetReturnResults(false);
    task->SetSql(QStringLiteral("update items set name = 'x'"));
    TOutcomes outcomes;
    outcomes.Attach(task.get());
    task->Run();
    // Without this the cancel could arrive before the statement has begun and would not test a
    // running one.
    ASSERT_TRUE(entered.Wait());
    // The refusal must leave no trace: the task is back in the running state, then completes, and
    // the statement has run once.
    EXPECT_FALSE(task->Cancel());
    EXPECT_EQ(task->State(), vxtRunning);
    release.Open();
    ASSERT_TRUE(outcomes.WaitStopped());
    EXPECT_EQ(task->State(), vxtCompleted);
    EXPECT_EQ(db->RunCount(QStringLiteral("update items set name = 'x'")), 1);
}

TEST(AsyncSqlMem, RetryOnConnectionFailureReopensOnce)
{
    // The first open fails and drops the connection, as a server that went
    // away would; the retry reopens and runs the query again.
    auto db = TMemDatabase::Create(QStringLiteral("async-retry"));
    TMemResult rows;
    rows.Defs.Add(TFieldDef(QStringLiteral("n"), ftInteger));
    rows.Rows.append({QVariant(7)});
    std::atomic<int> calls{0};
    // Points to the connection the task really uses, filled by the customize hook below before the
    // handler runs. Closing the test's own connection would not touch the task.
    TMemConnection *copy = nullptr;
    db->SetHandler([&](const QString &, const TParams &, TMemResult &AResult) {
        if (++calls == 1) {
            copy->Close();
            throw EDatabaseError(QStringLiteral("server closed the connection"));
        }
        AResult = rows;
        return true;
    });
    TMemConnection connection;
    connection.SetDatabaseName(QStringLiteral("async-retry"));
    TvxBaseMetadataProvider provider;
    provider.SetConnection(&connection);
    provider.OnCustomizeConnectionCopy = [&](QObject *, QObject *AConnection) {
        copy = qobject_cast<TMemConnection *>(AConnection);
    };

    for (bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "retry" : "no retry");
        // Starts each round at zero so that its first call fails again. Without retry that one
        // call ends in a fault; with retry the second call returns the row and the task completes.
        calls = 0;
        std::shared_ptr<IvxAsyncSql> task = provider.CreateSqlAsync(nullptr);
        task->SetSql(QStringLiteral("select n from t"));
        task->SetRetryOnConnectionFailure(retry);
        task->Run();
        ASSERT_TRUE(task->Wait(10000));
        EXPECT_EQ(task->State(), retry ? vxtCompleted : vxtFaulted) << task->FaultMessage().toStdString();
        EXPECT_EQ(calls.load(), retry ? 2 : 1);
        // The predicate never holds, so this simply runs messages for 50 ms and its false result
        // is ignored. It lets pending ones arrive while the task still exists.
        PumpUntil([] { return false; }, 50);
    }
}
