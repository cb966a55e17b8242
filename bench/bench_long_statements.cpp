// Very long statements: a WHERE of OR terms of 0.1, 1 and 10 MB, through
// every way such a text comes in: the parse of three dialects (bare, in
// brackets, with a catalog), its print on one line and laid out against the
// right margin, and the query model loading it and giving its SQL back.
//
// Counters (each flat from 0.1 to 10 MB when the cost is linear):
//   per_MB         seconds per MB of statement
//   peak_per_byte  the most heap held at once during the work, per byte of
//                  the statement (heap_counter.h counts every allocation)
//   kept_per_byte  heap the result still holds when the work is done
//   faults_per_MB  minor page faults a MB (memory the process touches for the
//                  first time; with sys_per_MB, the kernel's share of the
//                  clock, which a run that reuses pages an earlier run of the
//                  same process faulted in does not pay)
//   sys_per_MB     seconds of system time a MB
//
// The 10 MB runs take long: --benchmark_filter=/100000/ or /1000000/ for the
// smaller ones. Compare sizes by the clock in a fresh process each
// (--benchmark_filter=ModelLoad/10000000/): in one process a run reuses the
// pages earlier runs faulted in as far as they reach, and a larger one faults
// in the rest, at about as much again as its own work on this kind of machine
// (faults_per_MB, sys_per_MB). By instructions (callgrind) any order holds.

#include "heap_counter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <sys/resource.h>

#include <functional>
#include <memory>

#include "core/vxASTStatements.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"

namespace {

// SELECT * FROM t WHERE a = 0 OR a = 1 OR ... of about ABytes bytes, the
// condition in brackets when ABracketed.
QString OrChain(qsizetype ABytes, bool ABracketed)
{
    QString text = QStringLiteral("SELECT * FROM t WHERE ");
    text.reserve(ABytes + 32);
    if (ABracketed)
        text += u'(';
    text += QStringLiteral("a = 0");
    for (int i = 1; text.size() < ABytes; ++i)
        text += QStringLiteral(" OR a = ") + QString::number(i);
    if (ABracketed)
        text += u')';
    return text;
}

struct TUsage
{
    double MinorFaults = 0;
    double SystemSeconds = 0;

    static TUsage Now()
    {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return {double(usage.ru_minflt), double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6};
    }
};

// Runs AWork (which returns what it made, held until the counters are read)
// and sets the counters for a statement of ABytes bytes.
void Measure(benchmark::State &AState, qsizetype ABytes, const std::function<std::shared_ptr<void>()> &AWork)
{
    double peak = 0, kept = 0, faults = 0, system = 0;
    for (auto _ : AState) {
        const int64_t before = HeapCounter::InUse();
        HeapCounter::Reset();
        const TUsage start = TUsage::Now();
        std::shared_ptr<void> result = AWork();
        const TUsage end = TUsage::Now();
        kept = double(HeapCounter::InUse() - before);
        peak = double(HeapCounter::Peak() - before);
        faults += end.MinorFaults - start.MinorFaults;
        system += end.SystemSeconds - start.SystemSeconds;
        AState.PauseTiming();
        result.reset();
        AState.ResumeTiming();
    }
    const double bytes = double(ABytes);
    AState.counters["per_MB"] = benchmark::Counter(
        bytes * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    AState.counters["peak_per_byte"] = peak / bytes;
    AState.counters["kept_per_byte"] = kept / bytes;
    const double megabytes = bytes * 1e-6 * double(AState.iterations());
    AState.counters["faults_per_MB"] = faults / megabytes;
    AState.counters["sys_per_MB"] = system / megabytes;
    AState.SetBytesProcessed(int64_t(AState.iterations()) * ABytes);
}

template <typename TProvider>
struct TParseWorld
{
    TProvider Provider;
    TvxBaseSQLContext Context;
    std::unique_ptr<TvxMetadataContainer> Catalog;

    explicit TParseWorld(bool AWithCatalog)
    {
        Context.SetSyntaxProvider(&Provider);
        if (AWithCatalog) {
            Catalog = std::make_unique<TvxMetadataContainer>(nullptr, &Context);
            Catalog->SetWorkOffline(true);
            Catalog->AddTable(QStringLiteral("t"))->OwnFields()->AddField(QStringLiteral("a"));
            Context.SetMetadataContainer(Catalog.get());
        }
        // The grammar loads, and the look-ahead states a chain needs are
        // made, before anything is measured.
        for (bool bracketed : {false, true})
            std::unique_ptr<TSQLSelectStatement>(Context.ParseSelect(OrChain(10000, bracketed)));
    }
    ~TParseWorld()
    {
        Context.SetMetadataContainer(nullptr);
        Catalog.reset();
        Context.SetSyntaxProvider(nullptr);
    }
};

template <typename TProvider>
void Parse(benchmark::State &AState, bool ABracketed, bool AWithCatalog)
{
    const QString text = OrChain(AState.range(0), ABracketed);
    TParseWorld<TProvider> world(AWithCatalog);
    Measure(AState, text.size(), [&] {
        return std::shared_ptr<void>(world.Context.ParseSelect(text),
                                     [](void *ATree) { delete static_cast<TSQLSelectStatement *>(ATree); });
    });
}

void BM_ParseUniversal(benchmark::State &AState) { Parse<TvxUniversalSyntaxProvider>(AState, false, false); }
void BM_ParseUniversalBracketed(benchmark::State &AState) { Parse<TvxUniversalSyntaxProvider>(AState, true, false); }
void BM_ParseUniversalWithCatalog(benchmark::State &AState) { Parse<TvxUniversalSyntaxProvider>(AState, false, true); }
void BM_ParseMySQL(benchmark::State &AState) { Parse<TvxMYSQLSyntaxProvider>(AState, false, false); }
void BM_ParsePostgreSQL(benchmark::State &AState) { Parse<TvxPGSQLSyntaxProvider>(AState, false, false); }

// The parsed tree printed back, on one line or laid out against the margin.
template <typename TBuilder>
void Print(benchmark::State &AState)
{
    const QString text = OrChain(AState.range(0), false);
    TParseWorld<TvxUniversalSyntaxProvider> world(false);
    std::unique_ptr<TSQLSelectStatement> tree(world.Context.ParseSelect(text));
    Measure(AState, text.size(), [&] {
        TBuilder builder;
        return std::make_shared<QString>(tree->SimpleSQL(&builder));
    });
}

void BM_PrintFast(benchmark::State &AState) { Print<TSQLBuilderFast>(AState); }
void BM_PrintLaidOut(benchmark::State &AState) { Print<TSQLBuilderPiped>(AState); }

// The query model loads the text and gives its SQL back.
void BM_ModelLoad(benchmark::State &AState)
{
    const QString text = OrChain(AState.range(0), false);
    TvxUniversalSyntaxProvider provider;
    {
        TvxQueryBuilderCore warm;
        warm.SetSyntaxProvider(&provider);
        warm.SetSQL(OrChain(10000, false));
    }
    Measure(AState, text.size(), [&] {
        auto core = std::make_shared<TvxQueryBuilderCore>();
        core->SetSyntaxProvider(&provider);
        core->SetSQL(text);
        benchmark::DoNotOptimize(core->SQL());
        return std::shared_ptr<void>(core);
    });
}

#define VX_SIZES ->Arg(100000)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kMillisecond)

BENCHMARK(BM_ParseUniversal) VX_SIZES;
BENCHMARK(BM_ParseUniversalBracketed) VX_SIZES;
BENCHMARK(BM_ParseUniversalWithCatalog) VX_SIZES;
BENCHMARK(BM_ParseMySQL) VX_SIZES;
BENCHMARK(BM_ParsePostgreSQL) VX_SIZES;
BENCHMARK(BM_PrintFast) VX_SIZES;
BENCHMARK(BM_PrintLaidOut) VX_SIZES;
BENCHMARK(BM_ModelLoad) VX_SIZES;

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StartupSyntaxCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownSyntaxCore();
    return 0;
}
