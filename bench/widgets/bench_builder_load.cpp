// Loading a query into the builder widget up to its first full paint, on
// Qt's offscreen platform.
//
// BM_FirstLoadOverLater: a query of 50 joined tables with 73 links (the
// chained-join shape of bench_model) loaded into a builder that has shown no
// query yet, set and painted (the whole window grabbed), beside a later load
// of the same query into the same builder (after an empty query). The
// counters: first_over_later, the process's first load over the best later
// one; new_widget_over_later, the first load into a second, new builder
// over the best later one (what is left once the process has loaded a query
// once); the times of each in ms, the CPU time (user and system) and the
// page faults of the first and of the best later load. Callgrind counts
// about as many instructions in the first load as in a later one (234 M
// against 227 M): what the first one adds is the heap first touched (page
// faults; the later load takes the pages the one before it gave back),
// which the clock sees.
//
// BM_GridLoadOverModel: a select list of 1,000 columns loaded into the
// builder up to the first paint of its columns grid, beside the query
// model's own load of the same SQL (no widgets). The counter grid_over_model
// is the best of the one over the best of the other.
//
// LoadAndPaint and ModelLoad are functions of their own so that callgrind
// (valgrind --tool=callgrind, callgrind_annotate --inclusive=yes) counts the
// instructions of each kind of load.

#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <sys/resource.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kTables = 50;
constexpr int kColumns = 1000;
constexpr int kRounds = 7;

// t0 JOIN t1 ON t1.a = t0.a JOIN t2 ON t2.a = t1.a AND t2.b = t1.b ...:
// 49 joins, every second on two field pairs, 73 links.
QString JoinedTables(int ATables)
{
    QString sql = QStringLiteral("SELECT t0.a FROM t0");
    for (int i = 1; i < ATables; ++i) {
        sql += QStringLiteral(" INNER JOIN t%1 ON t%1.a = t%2.a").arg(i).arg(i - 1);
        if (i % 2 == 0)
            sql += QStringLiteral(" AND t%1.b = t%2.b").arg(i).arg(i - 1);
    }
    return sql;
}

// SELECT t.c0, t.c1, ... FROM t
QString ManyColumns(int AColumns)
{
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < AColumns; ++i)
        sql += QStringLiteral("%1t.c%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    return sql + QStringLiteral(" FROM t");
}

// Tables t0 ... with fields a, b, c, d; a table t with c0 ... of the list.
void AddCatalog(TvxQueryBuilderCore *ACore)
{
    TvxMetadataContainer *catalog = ACore->MetadataContainer();
    catalog->BeginUpdate();
    for (int i = 0; i < kTables; ++i) {
        TvxMetadataTable *table = catalog->AddTable(QStringLiteral("t%1").arg(i));
        for (const char *field : {"a", "b", "c", "d"})
            table->Fields()->AddField(QString::fromLatin1(field));
    }
    TvxMetadataTable *wide = catalog->AddTable(QStringLiteral("t"));
    for (int i = 0; i < kColumns; ++i)
        wide->Fields()->AddField(QStringLiteral("c%1").arg(i));
    catalog->EndUpdate();
}

void Settle()
{
    for (int i = 0; i < 4; ++i)
        QApplication::processEvents();
}

// A shown builder with the catalog and no query.
struct TBuilderWindow
{
    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
    std::unique_ptr<TvxQueryBuilder> Builder = std::make_unique<TvxQueryBuilder>();

    TBuilderWindow()
    {
        Builder->Core()->SetSyntaxProvider(Provider.get());
        AddCatalog(Builder->Core());
        Builder->resize(1600, 1000);
        Builder->Core()->SetDefColumnsPaneHeight(400);
        Builder->show();
        Settle();
        Builder->repaint();
    }
    ~TBuilderWindow()
    {
        Builder.reset();
        Provider.reset();
    }
};

double Ms(const QElapsedTimer &ATimer)
{
    return ATimer.nsecsElapsed() / 1e6;
}

// The query set, what it posts handled, the whole window painted into its
// backing store (as on screen; a grab() would paint into a new picture of
// the window's size, whose memory is first touched by the first load).
[[gnu::noinline]] void LoadAndPaint(TvxQueryBuilder *ABuilder, const QString &ASQL)
{
    ABuilder->Core()->SetSQL(ASQL);
    Settle();
    ABuilder->repaint();
}

[[gnu::noinline]] void ModelLoad(TvxQueryBuilderCore *ACore, const QString &ASQL)
{
    ACore->SetSQL(ASQL);
    benchmark::DoNotOptimize(ACore->Query()->FirstSelect()->SelectList()->Count());
}

// The process's page faults and CPU time so far.
struct TUsage
{
    long Faults = 0;
    double CpuMs = 0;
    static TUsage Now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto ms = [](const timeval &AValue) { return AValue.tv_sec * 1e3 + AValue.tv_usec / 1e3; };
        return {usage.ru_minflt + usage.ru_majflt, ms(usage.ru_utime) + ms(usage.ru_stime)};
    }
};
TUsage gLastLoad;

// Times one load into ABuilder after an empty query (the clock; the page
// faults and CPU time of the load are left in gLastLoad).
double TimedLoad(TvxQueryBuilder *ABuilder, const QString &ASQL)
{
    ABuilder->Core()->SetSQL(QString());
    Settle();
    const TUsage before = TUsage::Now();
    QElapsedTimer timer;
    timer.start();
    LoadAndPaint(ABuilder, ASQL);
    const double took = Ms(timer);
    const TUsage after = TUsage::Now();
    gLastLoad = {after.Faults - before.Faults, after.CpuMs - before.CpuMs};
    return took;
}

void BM_FirstLoadOverLater(benchmark::State &AState)
{
    const QString sql = JoinedTables(kTables);
    double first = 0, newWidget = 0, later = 1e9;
    TUsage firstUsage, laterUsage;
    for (auto _ : AState) {
        {
            TBuilderWindow w;
            if (first == 0) {
                first = TimedLoad(w.Builder.get(), sql);
                firstUsage = gLastLoad;
            } else {
                newWidget = TimedLoad(w.Builder.get(), sql);
            }
            if (w.Builder->Core()->Query()->FirstSelect()->FromClause()->GetLinksRecursive().size() != 73)
                qFatal("the query does not have 73 links");
            for (int round = 0; round < kRounds; ++round) {
                const double took = TimedLoad(w.Builder.get(), sql);
                if (took < later) {
                    later = took;
                    laterUsage = gLastLoad;
                }
            }
        }
        Settle();
    }
    AState.counters["first_ms"] = first;
    AState.counters["new_widget_ms"] = newWidget;
    AState.counters["later_ms"] = later;
    AState.counters["first_over_later"] = first / later;
    AState.counters["new_widget_over_later"] = newWidget / later;
    AState.counters["first_cpu_ms"] = firstUsage.CpuMs;
    AState.counters["later_cpu_ms"] = laterUsage.CpuMs;
    AState.counters["first_faults"] = double(firstUsage.Faults);
    AState.counters["later_faults"] = double(laterUsage.Faults);
}
BENCHMARK(BM_FirstLoadOverLater)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GridLoadOverModel(benchmark::State &AState)
{
    const QString sql = ManyColumns(kColumns);
    TBuilderWindow w;
    TvxUniversalSyntaxProvider provider;
    TvxQueryBuilderCore core;
    core.SetSyntaxProvider(&provider);
    AddCatalog(&core);
    double grid = 1e9, model = 1e9;
    for (auto _ : AState) {
        grid = std::min(grid, TimedLoad(w.Builder.get(), sql));
        core.SetSQL(QString());
        QElapsedTimer timer;
        timer.start();
        ModelLoad(&core, sql);
        model = std::min(model, Ms(timer));
    }
    auto *control = qobject_cast<TvxQueryBuilderSelectListControl *>(
        w.Builder->Core()->Query()->FirstSelect()->SelectList()->SelectListControl());
    if (!control || control->RowCount() < kColumns)
        qFatal("the grid does not show the %d rows", kColumns);
    AState.counters["grid_ms"] = grid;
    AState.counters["model_ms"] = model;
    AState.counters["grid_over_model"] = grid / model;
}
BENCHMARK(BM_GridLoadOverModel)->Unit(benchmark::kMillisecond)->Iterations(kRounds);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StartupSyntaxCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
