// Wildcard-mask matching: typical filter masks and masks with many wildcards
// that would make a backtracking matcher take exponential time.

#include "core/vxMasks.h"

#include <benchmark/benchmark.h>

namespace {

QString starsMask(int AStars, QChar ALast)
{
    QString mask;
    for (int i = 0; i < AStars; ++i)
        mask += QStringLiteral("%a");
    return mask + ALast;
}

void BM_TypicalFilterMask(benchmark::State &AState)
{
    const TMask mask(QStringLiteral("ORD%_DETAIL%"));
    const QString name = QStringLiteral("order_details_archive_2026");
    for (auto _ : AState)
        benchmark::DoNotOptimize(mask.Matches(name, false));
}
BENCHMARK(BM_TypicalFilterMask);

// 30 wildcards and a final literal that never matches, against a run of 'a's.
void BM_ManyWildcardsNoMatch(benchmark::State &AState)
{
    const TMask mask(starsMask(29, QLatin1Char('b')));
    const QString text(int(AState.range(0)), QLatin1Char('a'));
    for (auto _ : AState)
        benchmark::DoNotOptimize(mask.Matches(text, true));
    AState.SetComplexityN(AState.range(0));
}
BENCHMARK(BM_ManyWildcardsNoMatch)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

void BM_CompileAndMatch(benchmark::State &AState)
{
    const QString text = QStringLiteral("dbo.customer_orders");
    for (auto _ : AState)
        benchmark::DoNotOptimize(MatchesWildcardMask(text, QStringLiteral("dbo._%orders"), false));
}
BENCHMARK(BM_CompileAndMatch);

}  // namespace

BENCHMARK_MAIN();
