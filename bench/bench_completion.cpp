// Code completion over a catalog of 100,000 objects (100 schemas of 1,000
// tables): the catalog snapshot, the look-up of a three-letter prefix, of a
// prefix nothing matches (a scan of the whole catalog), of a
// schema-qualified name, and the exact look-up of a qualified name.
//
//   build-rel/bench/bench_completion

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "dialects/sql92/vxSQL92SynProvider.h"
#include "editor/vxFindMetadata.h"
#include "editor/vxSuggestionObjectList.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"

namespace {

// Times completion searches over one catalog, built by the first benchmark that asks for it and
// shared by the rest, so that building it stays out of the timed loops. A query builder is filled
// with tables, then the suggestion list is loaded from it. The find benchmarks go through Lookup,
// which splits the typed text once and repeats the search; the snapshot benchmark works on the
// builder directly.
const char *const kWords[] = {"order",   "customer", "product", "invoice", "shipment",
                              "account", "employee", "region",  "supplier", "payment"};

struct TCatalog
{
    TCatalog()
    {
        Provider.SetSupportDatabases(true);
        Provider.SetSupportSchemas(true);
        Builder.SetSyntaxProvider(&Provider);
        TvxMetadataContainer *catalog = Builder.MetadataContainer();
        catalog->SetDefaultSchemaNamesStr("s000");
        // Table 421 of schema 42 is s042.customer_product_421: the last digit picks the first
        // word, the tens digit the second, and the number keeps the names unique within a schema.
        for (int s = 0; s < 100; ++s)
            for (int t = 0; t < 1000; ++t)
                catalog->AddTable(QStringLiteral("s%1.%2_%3_%4")
                                      .arg(s, 3, 10, QLatin1Char('0'))
                                      .arg(QLatin1String(kWords[t % 10]), QLatin1String(kWords[(t / 10) % 10]))
                                      .arg(t));
        List.SetQueryBuilder(&Builder);
        List.ReloadSuggestionsData(true, true, true, false);
    }

    // List is given Builder and Builder is given Provider, so this order destroys each user before
    // what it uses.
    TvxSQL92SyntaxProvider Provider;
    TvxQueryBuilderCore Builder;
    TvxSuggestionObjectList List;
};

TCatalog &Catalog()
{
    static TCatalog catalog;
    return catalog;
}

// Gives the last part first, as the searches are handed it: "s042.cus" becomes cus, s042. Every
// dot splits, even one inside quotes.
QStringList Parts(const QString &ADotted)
{
    QStringList parts = ADotted.split(QLatin1Char('.'));
    std::reverse(parts.begin(), parts.end());
    return parts;
}

void BM_CatalogSnapshot(benchmark::State &AState)
{
    TCatalog &catalog = Catalog();
    for (auto _ : AState)
        benchmark::DoNotOptimize(TvxCompletionCatalogSnapshot::Take(&catalog.Builder));
}
BENCHMARK(BM_CatalogSnapshot)->Unit(benchmark::kMillisecond);

void Lookup(benchmark::State &AState, const QString &ATyped, bool AExact)
{
    TCatalog &catalog = Catalog();
    const QStringList parts = Parts(ATyped);
    qint64 items = 0;
    for (auto _ : AState) {
        // A new list for each search keeps matches from piling up; making and freeing it is part
        // of the time.
        TSuggestionObjectList result;
        if (AExact) {
            // An items counter of 0 tells a quick miss from a quick hit.
            TvxSuggestionObjectPtr found = catalog.List.FindExact(parts);
            items = found ? 1 : 0;
        } else {
            catalog.List.Find(parts, result);
            items = result.Count();
        }
    }
    AState.counters["items"] = double(items);
}

void BM_FindPrefix(benchmark::State &AState) { Lookup(AState, "ord", false); }
void BM_FindPrefixNoMatch(benchmark::State &AState) { Lookup(AState, "zqx", false); }
void BM_FindQualified(benchmark::State &AState) { Lookup(AState, "s042.cus", false); }
void BM_FindExactQualified(benchmark::State &AState) { Lookup(AState, "s099.payment_payment_999", true); }
BENCHMARK(BM_FindPrefix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindPrefixNoMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindQualified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindExactQualified)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
