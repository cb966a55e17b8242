// The FROM tree of a wide query: 50 comma-separated tables get 60 links in
// one update (a chain through all of them and eleven links across it); the
// update's end reorders the FROM tree, and the query is printed. Loading the
// comma list is not timed.
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

constexpr int kTables = 50;
constexpr int kCrossLinks = 11;

QString Table(int AIndex)
{
    return QStringLiteral("t%1").arg(AIndex);
}

void BM_ReorderAndPrintFromTree(benchmark::State &AState)
{
    TvxUniversalSyntaxProvider provider;
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&provider);
    QStringList tables;
    for (int i = 0; i < kTables; ++i)
        tables << Table(i);
    const QString sql = QStringLiteral("SELECT * FROM ") + tables.join(QStringLiteral(", "));
    QStringList conditions;
    for (int i = 1; i < kTables; ++i)
        conditions << QStringLiteral("%1.id = %2.ref").arg(Table(i - 1), Table(i));
    for (int i = 0; i < kCrossLinks; ++i)
        conditions << QStringLiteral("%1.k = %2.k").arg(Table(i), Table(i + 5));
    qint64 length = 0;
    int links = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        builder.SetSQL(sql);
        TvxUnionSubQuery *member = builder.Query()->FirstSelect();
        AState.ResumeTiming();
        builder.BeginUpdate();
        for (const QString &condition : conditions)
            member->AddLinkExpression(condition, lpFrom);
        builder.EndUpdate();
        const QString text = builder.SQL();
        length = text.size();
        links = member->FromClause()->GetLinksRecursive().size();
        benchmark::DoNotOptimize(text);
    }
    AState.counters["links"] = links;
    AState.counters["sql_chars"] = static_cast<double>(length);
}
BENCHMARK(BM_ReorderAndPrintFromTree)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
