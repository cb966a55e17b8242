// The criteria builder's lookup window over a table of 1,000,000 rows on the
// PostgreSQL test server (scripts/test-servers start; the settings come from
// the environment or servers.env). The table is made in a schema of the
// program's own and dropped at the end.
//
// BM_OpenForeignKeyLookup: from creating the window to its first page shown
// (the goal is under a second). BM_OpenDistinctLookup: the same for the
// distinct values of a text column (the server de-duplicates a million rows).
// BM_NextPage: "100 more" deep in the table (each page reads one page).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <memory>

#include "common/server_settings.h"
#include "dialects/vxStartup.h"
#include "criteria/vxCriteriaBuilderLookup.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/SqlDataSet.h"

namespace {

// The key is prefixed before the lookup, so "PORT" is read as VXQB_PG_PORT.
QString Setting(const char *AKey)
{
    return vxqbtest::ServerSetting(QStringLiteral("VXQB_PG_%1").arg(QLatin1String(AKey)));
}

// One fixture serves all three benchmarks, so the million rows are inserted once. Members are
// destroyed in reverse order: Builder goes before the Syntax, Provider and Connection it was given
// pointers to, so keep this declaration order.
struct TShared
{
    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider Provider;
    TvxPGSQLSyntaxProvider Syntax;
    TvxQueryBuilderCore Builder;
    QString Schema;

    void Exec(const QString &ASql)
    {
        auto dataset = Provider.CreateSQLDataset(true, false);
        Provider.SetSQLDatasetCommand(dataset.get(), ASql);
        dataset->ExecSQL();
    }
    bool SetUp()
    {
        // An empty database name means no server is configured. Schema is still empty at this
        // point, so the destructor has nothing to drop.
        if (Setting("DATABASE").isEmpty())
            return false;
        Connection.SetDriverName(QStringLiteral("QPSQL"));
        Connection.SetDatabaseName(Setting("DATABASE"));
        Connection.SetHostName(Setting("HOST"));
        Connection.SetPort(Setting("PORT").toInt());
        Connection.SetUserName(Setting("USER"));
        Connection.SetPassword(Setting("PASSWORD"));
        Provider.SetConnection(&Connection);
        // The process id keeps two runs against the same database out of each other's schema. The
        // name is set before the schema is created; IF EXISTS in the destructor covers the case
        // where it never came to exist.
        Schema = QStringLiteral("bench_lookup_%1").arg(QCoreApplication::applicationPid());
        Exec("CREATE SCHEMA " + Schema);
        // The search path belongs to the session, so the unqualified "big" below and in the lookup
        // queries resolves only on this connection.
        Exec("SET search_path TO " + Schema);
        Exec("CREATE TABLE big (id integer PRIMARY KEY, name varchar(20))");
        // Row 1 is (1, 'n1') and the last is (1000000, 'n1000000'). No name repeats, so the
        // distinct lookup also has a million values.
        Exec("INSERT INTO big SELECT i, 'n' || i FROM generate_series(1, 1000000) AS i");
        Exec("ANALYZE big");
        Builder.SetSyntaxProvider(&Syntax);
        Builder.SetMetadataProvider(&Provider);
        // The catalog entry is written by hand and must match the names in the CREATE TABLE above.
        TvxMetadataTable *big = Builder.MetadataContainer()->AddTable("big");
        big->Fields()->AddField("id")->SetFieldType(vxplatform::ftInteger);
        big->Fields()->AddField("name")->SetFieldType(vxplatform::ftString);
        return true;
    }
    ~TShared()
    {
        // This has to run while the provider still has its connection, hence before
        // SetConnection(nullptr).
        if (!Schema.isEmpty())
            Exec("DROP SCHEMA IF EXISTS " + Schema + " CASCADE");
        Provider.SetConnection(nullptr);
    }
};

std::unique_ptr<TShared> gShared;

// Any kind other than lfkForeignKey opens the distinct lookup on "name". The caller owns the form.
std::unique_ptr<TvxLookupForm> Open(TvxLookupFormKind AKind)
{
    std::unique_ptr<TvxLookupForm> form(
        AKind == lfkForeignKey
            ? TvxLookupForm::CreateSelectorFromTable(nullptr, &gShared->Syntax, &gShared->Provider,
                                                     gShared->Builder.MetadataContainer(), lfkForeignKey, "id", "big")
            : TvxLookupForm::CreateSelectorFromQuery(nullptr, &gShared->Syntax, &gShared->Provider,
                                                     gShared->Builder.MetadataContainer(), lfkDistinct, "name",
                                                     "SELECT big.id, big.name FROM big"));
    // The unique_ptr owns the form; deletion on close as well would free it twice.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->ShowAt(QPoint(0, 0));
    QApplication::processEvents();
    return form;
}

void BM_OpenForeignKeyLookup(benchmark::State &AState)
{
    for (auto _ : AState) {
        auto form = Open(lfkForeignKey);
        // A full page is 100 rows; the check keeps an empty or partial window from passing as a
        // fast result.
        if (form->Model()->rowCount() != 100)
            AState.SkipWithError("the first page did not come");
        // Destroying the form is kept out of the measured time.
        AState.PauseTiming();
        form.reset();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_OpenForeignKeyLookup)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_OpenDistinctLookup(benchmark::State &AState)
{
    for (auto _ : AState) {
        auto form = Open(lfkDistinct);
        if (form->Model()->rowCount() != 100)
            AState.SkipWithError("the first page did not come");
        AState.PauseTiming();
        form.reset();
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDistinctLookup)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NextPage(benchmark::State &AState)
{
    // The window opens once, outside the timed loop, and each iteration goes one page deeper.
    auto form = Open(lfkForeignKey);
    for (auto _ : AState)
        if (form->FetchData(100) != 100)
            AState.SkipWithError("a page came short");
    AState.counters["rows"] = form->Model()->rowCount();
}
BENCHMARK(BM_NextPage)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char **argv)
{
    // QApplication picks its platform plugin on construction, so the default must be set first; a
    // value already set by the user wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StartupSyntaxCore();
    gShared = std::make_unique<TShared>();
    if (!gShared->SetUp()) {
        fprintf(stderr, "bench_lookup: the PostgreSQL test server is not running (scripts/test-servers start)\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Dropping the schema needs the connection, so the fixture is released while the application
    // object still exists.
    gShared.reset();
    return 0;
}
