// Adding catalog objects the way the user does (AddObjectUI), with the
// foreign-key links the catalog calls for, from a catalog of 10,000 tables
// and 20,000 relations: t<i> is the key of t<i+1> (through ref1) and of
// t<i+2> (through ref2), so every object added after the first two gets two
// links to the objects already there.
//
// BM_AddObjectsWithLinks/200 times 200 additions into an empty query (the
// per-object figure is the time divided by 200). BM_AddOneMore/N times the
// addition of one object to a query that already holds N of them: its
// growth with N is the cost the query's size adds to one addition.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

constexpr int kObjects = 10000;

QString Table(int AIndex)
{
    return QStringLiteral("t%1").arg(AIndex);
}

// One builder with the big catalog, made once.
struct TFixture
{
    TvxUniversalSyntaxProvider Provider;
    TvxQueryBuilderCore Builder;
    std::vector<TvxMetadataObject *> Tables;
    int Relations = 0;

    TFixture()
    {
        Builder.SetSyntaxProvider(&Provider);
        Builder.SetWorkOffline(true);
        Builder.LinkOptions()->SetCreateLinksFromRelations(true);
        Builder.LinkOptions()->SetCreateLinksByIdenticalFieldNames(false);
        TvxMetadataContainer *catalog = Builder.MetadataContainer();
        TvxBaseSQLContext *context = Builder.SQLContext();
        catalog->BeginUpdate();
        for (int i = 0; i < kObjects; ++i) {
            TvxMetadataTable *table = catalog->AddTable(Table(i));
            table->Fields()->AddField(QStringLiteral("id"))->SetPrimaryKey(true);
            table->Fields()->AddField(QStringLiteral("ref1"));
            table->Fields()->AddField(QStringLiteral("ref2"));
            table->Fields()->AddField(QStringLiteral("name"));
            Tables.push_back(table);
        }
        for (int i = 0; i < kObjects; ++i)
            for (int step = 1; step <= 2; ++step) {
                TvxMetadataQualifiedNamesList keys(nullptr, context), children(nullptr, context);
                keys.Add(QStringLiteral("id"));
                children.Add(QStringLiteral("ref%1").arg(step));
                std::unique_ptr<TastTokenIdentifier> child(
                    context->ParseIdentifierQuoteIfNeed(Table((i + step) % kObjects)));
                Tables[static_cast<size_t>(i)]->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children,
                                                                            nullptr);
                ++Relations;
            }
        catalog->EndUpdate();
    }

    TvxUnionSubQuery *Member() { return Builder.Query()->FirstSelect(); }
};

TFixture &Fixture()
{
    static TFixture fixture;
    return fixture;
}

void BM_AddObjectsWithLinks(benchmark::State &AState)
{
    TFixture &f = Fixture();
    const int count = static_cast<int>(AState.range(0));
    int links = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        f.Builder.SetSQL(QString());
        AState.ResumeTiming();
        for (int i = 0; i < count; ++i)
            f.Member()->AddObjectUI(f.Tables[static_cast<size_t>(i)], QPoint());
        AState.PauseTiming();
        links = f.Member()->FromClause()->GetLinksRecursive().size();
        AState.ResumeTiming();
    }
    AState.counters["objects"] = count;
    AState.counters["links"] = links;
    AState.counters["catalog_relations"] = f.Relations;
    AState.counters["us_per_object"] =
        benchmark::Counter(count * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AddObjectsWithLinks)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_AddOneMore(benchmark::State &AState)
{
    TFixture &f = Fixture();
    const int present = static_cast<int>(AState.range(0));
    for (auto _ : AState) {
        AState.PauseTiming();
        f.Builder.SetSQL(QString());
        for (int i = 0; i < present; ++i)
            f.Member()->AddObjectUI(f.Tables[static_cast<size_t>(i)], QPoint());
        AState.ResumeTiming();
        f.Member()->AddObjectUI(f.Tables[static_cast<size_t>(present)], QPoint());
    }
    AState.counters["present"] = present;
}
BENCHMARK(BM_AddOneMore)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
