// Long queries run as background tasks through both providers and stopped
// with the driver's own cancel: pg_sleep, SLEEP, Firebird's cross join and a
// recursive SQLite query, each of which would run for a minute or more.

#include "providers_fixture.h"

#include "../tasks/task_fixture.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"

#include <QElapsedTimer>

using namespace providerstest;
using namespace vxplatform;

namespace {

// Runs statements as background tasks through the FireDAC and ADO style providers and checks how
// the tasks end. CancelLongQuery takes one task from creation through Run and Cancel to its final
// state, and two tests feed it the entries of kLongQueries, one per provider. The last test lets a
// short parameterised query complete and reads its dataset. In each test the connection is
// declared before the provider that uses it, so it is destroyed after it.
struct TLongQuery
{
    const TServer *Server;
    QString Sql;
};

// In the two counting queries, count(*) gives its single row only after all the input has been
// read, so they cannot return early with a first row.
const TLongQuery kLongQueries[] = {
    {&kPostgreSQL, QStringLiteral("select pg_sleep(60)")},
    {&kMariaDB, QStringLiteral("select sleep(60)")},
    {&kFirebird, QStringLiteral("select count(*) from rdb$types a, rdb$types b, rdb$types c, rdb$types d")},
    {&kSQLite, QStringLiteral("with recursive c(x) as (select 1 union all select x + 1 from c where x < 1000000000) "
                              "select count(*) from c")},
};

// Runs the query as a task of the provider, cancels it once it runs, and
// expects it canceled well before the query's own end.
void CancelLongQuery(TvxBaseMetadataProvider &AProvider, const QString &ASql)
{
    std::shared_ptr<IvxAsyncSql> task = AProvider.CreateSqlAsync(nullptr);
    task->SetSql(ASql);
    ASSERT_TRUE(task->CanCancel());
    TOutcomes outcomes;
    // Attached before Run() so that no event is missed. Being declared after the task, outcomes is
    // also destroyed before it.
    outcomes.Attach(task.get());
    QElapsedTimer timer;
    timer.start();
    task->Run();
    QThread::msleep(700);  // the statement runs on the server by now
    // If the statement had already ended, the cancel below would prove nothing, so the test stops
    // here.
    ASSERT_EQ(task->State(), vxtRunning) << "the long query ended by itself";
    EXPECT_TRUE(task->Cancel());
    // Cancel() only asks for the stop; the state and the recorded events are final once the task
    // has stopped.
    ASSERT_TRUE(outcomes.WaitStopped());
    EXPECT_EQ(task->State(), vxtCanceled);
    // The exact list also rules out a completion or an error being reported beside the cancel.
    EXPECT_EQ(outcomes.Names(), QStringList({QStringLiteral("Canceled"), QStringLiteral("Stopped")}));
    // The clock includes the 700 ms pause, and the limit stays far below the 60 seconds of the
    // sleep queries.
    EXPECT_LT(timer.elapsed(), 20000);
}

} // namespace

TEST(ProviderTasks, FireDACCancelsALongQueryOnEveryServer)
{
    for (const TLongQuery &q : kLongQueries) {
        SCOPED_TRACE(q.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*q.Server));
        TSqlConnection connection;
        SetUpQt(*q.Server, connection);
        TvxFireDACMetadataProvider provider;
        provider.SetConnection(&connection);
        ASSERT_NO_FATAL_FAILURE(CancelLongQuery(provider, q.Sql));
    }
}

TEST(ProviderTasks, ADOCancelsALongQueryThroughSQLCancel)
{
    for (const TLongQuery &q : kLongQueries) {
        if (!q.Server->OdbcDriver)
            continue;  // no Firebird ODBC driver
        SCOPED_TRACE(q.Server->Name);
        ASSERT_NO_FATAL_FAILURE(RequireServer(*q.Server));
        TOdbcConnection connection;
        SetUpOdbc(*q.Server, connection);
        TvxADOMetadataProvider provider;
        provider.SetConnection(&connection);
        ASSERT_NO_FATAL_FAILURE(CancelLongQuery(provider, q.Sql));
    }
}

TEST(ProviderTasks, ParameterisedQueryAsATask)
{
    struct TCase
    {
        const TServer *Server;
        bool Ado;
    };
    // Firebird appears only with Ado false, as it has no ODBC driver here.
    const TCase cases[] = {{&kPostgreSQL, true}, {&kMariaDB, true}, {&kSQLite, true},    {&kPostgreSQL, false},
                           {&kMariaDB, false},   {&kFirebird, false}, {&kSQLite, false}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::string(c.Server->Name) + (c.Ado ? " ADO" : " FireDAC"));
        ASSERT_NO_FATAL_FAILURE(RequireServer(*c.Server));
        // Both connections live outside the branches because the provider keeps using the chosen
        // one after its branch ends; the other stays unopened.
        TOdbcConnection odbc;
        TSqlConnection sql;
        std::unique_ptr<TvxBaseMetadataProvider> provider;
        if (c.Ado) {
            SetUpOdbc(*c.Server, odbc);
            provider = std::make_unique<TvxADOMetadataProvider>();
            provider->SetConnection(&odbc);
        } else {
            SetUpQt(*c.Server, sql);
            provider = std::make_unique<TvxFireDACMetadataProvider>();
            provider->SetConnection(&sql);
        }
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("id")).SetValue(2);
        std::shared_ptr<IvxAsyncSql> task =
            provider->ExecSQLDatasetURAsync(QStringLiteral("select name from customers where id = :id"), &params);
        // There is no Run() here: the task from ExecSQLDatasetURAsync is simply waited for, while
        // params is still in scope.
        ASSERT_TRUE(task->Wait(20000));
        // Wait() tells only that the task ended, so the state is checked before its dataset is
        // dereferenced.
        ASSERT_EQ(task->State(), vxtCompleted);
        EXPECT_EQ(J(Rows(*task->Dataset(), {"name"})), J({"Bob"}));
    }
}
