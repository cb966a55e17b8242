// Cost of the query model on large queries, headless over the universal
// dialect: loading a query of many joined tables (about 1.5 links a table),
// loading a select list of many columns, adding tables one by one with a
// link to the table before, adding catalog
// tables one by one the way the user does, their foreign-key links made
// automatically, adding select rows one by one, writing the SQL of a loaded
// query again, and one edit of a criteria cell or an alias in a long select
// list.
//
// Each workload runs at several sizes; the counter "per_item" (time per
// table or row) should stay flat as the size grows. The workloads that build
// a query run once untimed first (warm-up): the library drops its first,
// shorter runs of the small sizes anyway, but runs the largest size once,
// and that first run also pays for growing the process's heap and for the
// first use of each catalog table. With the warm-up every size is measured
// the same way. (Done here rather than through the library's warm-up
// option, which would rename the benchmarks.)
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QPoint>
#include <QString>

#include <memory>
#include <set>
#include <vector>

#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

struct TBuilder
{
    TvxUniversalSyntaxProvider Provider;
    std::unique_ptr<TvxQueryBuilderCore> Core = std::make_unique<TvxQueryBuilderCore>();
    TBuilder() { Core->SetSyntaxProvider(&Provider); }
    TvxUnionSubQuery *Member() const { return Core->Query()->FirstSelect(); }
};

// ATables tables t0 ... joined in a chain, each ON t<i>.a = t<i-1>.a, every
// second join also AND t<i>.b = t<i-1>.b: about 1.5 links per table.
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

// A select list of ARows columns of one table.
QString ManyRows(int ARows)
{
    QString sql = QStringLiteral("SELECT ");
    for (int i = 0; i < ARows; ++i)
        sql += QStringLiteral("%1t.c%2").arg(i ? QStringLiteral(", ") : QString()).arg(i);
    return sql + QStringLiteral(" FROM t");
}

// Whether the workload of a benchmark still has to run once untimed at
// ASize (ASizes: the sizes it has run at).
bool FirstRunAt(std::set<int> &ASizes, int ASize)
{
    return ASizes.insert(ASize).second;
}

void PerItem(benchmark::State &AState, int AItems)
{
    AState.counters["per_item"] =
        benchmark::Counter(double(AItems) * double(AState.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One load of ASQL into a new builder (a function of its own, so a profile
// can count the calls).
[[gnu::noinline]] void LoadOnce(const QString &ASQL)
{
    TBuilder b;
    b.Core->SetSQL(ASQL);
    benchmark::DoNotOptimize(b.Member()->FromClause());
}

void BM_LoadJoinedTables(benchmark::State &AState)
{
    const int tables = static_cast<int>(AState.range(0));
    const QString sql = JoinedTables(tables);
    static std::set<int> warmed;
    if (FirstRunAt(warmed, tables))
        LoadOnce(sql);
    for (auto _ : AState)
        LoadOnce(sql);
    PerItem(AState, tables);
}

// A select list of ARows columns of one table loaded (per_item: a row).
void BM_LoadSelectList(benchmark::State &AState)
{
    const int rows = static_cast<int>(AState.range(0));
    const QString sql = ManyRows(rows);
    static std::set<int> warmed;
    if (FirstRunAt(warmed, rows))
        LoadOnce(sql);
    for (auto _ : AState)
        LoadOnce(sql);
    PerItem(AState, rows);
}

void BM_AddTablesWithLinks(benchmark::State &AState)
{
    const int tables = static_cast<int>(AState.range(0));
    auto add = [tables] {
        TBuilder b;
        TvxUnionSubQuery *member = b.Member();
        TvxDatasource *previous = nullptr;
        for (int i = 0; i < tables; ++i) {
            TvxDatasource *ds = member->AddObject(QStringLiteral("t%1").arg(i));
            if (previous)
                member->AddLink(ds, QStringLiteral("a"), previous, QStringLiteral("a"));
            previous = ds;
        }
    };
    static std::set<int> warmed;
    if (FirstRunAt(warmed, tables))
        add();
    for (auto _ : AState)
        add();
    PerItem(AState, tables);
}

void BM_AddSelectRows(benchmark::State &AState)
{
    const int rows = static_cast<int>(AState.range(0));
    auto add = [rows] {
        TBuilder b;
        b.Core->SetSQL(QStringLiteral("SELECT * FROM t"));
        TvxDatasource *ds = b.Member()->FromClause()->GetDatasources().constFirst();
        TvxSelectList *list = b.Member()->SelectList();
        for (int i = 0; i < rows; ++i)
            list->AddField(ds, QStringLiteral("c%1").arg(i));
    };
    static std::set<int> warmed;
    if (FirstRunAt(warmed, rows))
        add();
    for (auto _ : AState)
        add();
    PerItem(AState, rows);
}

// A catalog of kCatalogTables tables in a chain of foreign keys: t<i>.id is
// the key of t<i+1>.ref, so every table added after the first gets a link to
// the one before, made from the catalog's relation. Built once.
constexpr int kCatalogTables = 10000;

struct TCatalogBuilder
{
    TvxUniversalSyntaxProvider Provider;
    TvxQueryBuilderCore Core;
    std::vector<TvxMetadataObject *> Tables;

    TCatalogBuilder()
    {
        Core.SetSyntaxProvider(&Provider);
        Core.SetWorkOffline(true);
        Core.LinkOptions()->SetCreateLinksFromRelations(true);
        Core.LinkOptions()->SetCreateLinksByIdenticalFieldNames(false);
        TvxMetadataContainer *catalog = Core.MetadataContainer();
        TvxBaseSQLContext *context = Core.SQLContext();
        catalog->BeginUpdate();
        for (int i = 0; i < kCatalogTables; ++i) {
            TvxMetadataTable *table = catalog->AddTable(QStringLiteral("t%1").arg(i));
            table->Fields()->AddField(QStringLiteral("id"))->SetPrimaryKey(true);
            table->Fields()->AddField(QStringLiteral("ref"));
            table->Fields()->AddField(QStringLiteral("name"));
            Tables.push_back(table);
        }
        for (int i = 0; i + 1 < kCatalogTables; ++i) {
            TvxMetadataQualifiedNamesList keys(nullptr, context), children(nullptr, context);
            keys.Add(QStringLiteral("id"));
            children.Add(QStringLiteral("ref"));
            std::unique_ptr<TastTokenIdentifier> child(
                context->ParseIdentifierQuoteIfNeed(QStringLiteral("t%1").arg(i + 1)));
            Tables[static_cast<size_t>(i)]->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children,
                                                                        nullptr);
        }
        catalog->EndUpdate();
    }
};

TCatalogBuilder &CatalogBuilder()
{
    static TCatalogBuilder builder;
    return builder;
}

void BM_AddTablesWithAutomaticLinks(benchmark::State &AState)
{
    const int tables = static_cast<int>(AState.range(0));
    TCatalogBuilder &b = CatalogBuilder();
    static std::set<int> warmed;
    if (FirstRunAt(warmed, tables)) {
        b.Core.SetSQL(QString());
        TvxUnionSubQuery *member = b.Core.Query()->FirstSelect();
        for (int i = 0; i < tables; ++i)
            member->AddObjectUI(b.Tables[static_cast<size_t>(i)], QPoint());
    }
    int links = 0;
    for (auto _ : AState) {
        AState.PauseTiming();
        b.Core.SetSQL(QString());
        AState.ResumeTiming();
        TvxUnionSubQuery *member = b.Core.Query()->FirstSelect();
        for (int i = 0; i < tables; ++i)
            member->AddObjectUI(b.Tables[static_cast<size_t>(i)], QPoint());
        AState.PauseTiming();
        links = member->FromClause()->GetLinksRecursive().size();
        AState.ResumeTiming();
    }
    AState.counters["links"] = links;
    PerItem(AState, tables);
}

// One write of the SQL after a change that reaches every table (a function
// of its own, so a profile can count the calls).
[[gnu::noinline]] void WriteOnce(TBuilder &ABuilder)
{
    ABuilder.Member()->FromClause()->NotifySQLUpdatedRecursive();
    ABuilder.Core->ResetResultQueryAST();
    benchmark::DoNotOptimize(ABuilder.Core->SQL());
}

// Writing the SQL of a loaded query of ATables joined tables again after a
// change that reaches every table (each table writes its join condition
// from the links it owns).
void BM_WriteJoinedTables(benchmark::State &AState)
{
    const int tables = static_cast<int>(AState.range(0));
    TBuilder b;
    b.Core->SetSQL(JoinedTables(tables));
    for (auto _ : AState)
        WriteOnce(b);
    PerItem(AState, tables);
}

// One edit of a criteria cell in the middle of an ARows-row select list.
void BM_EditConditionCell(benchmark::State &AState)
{
    const int rows = static_cast<int>(AState.range(0));
    TBuilder b;
    b.Core->SetSQL(ManyRows(rows));
    TvxSelectItem *item = b.Member()->SelectList()->Items(rows / 2);
    int n = 0;
    for (auto _ : AState)
        item->SetConditionString(0, QStringLiteral("> %1").arg(++n));
}

// One edit of an alias in the middle of an ARows-row select list.
void BM_EditAliasCell(benchmark::State &AState)
{
    const int rows = static_cast<int>(AState.range(0));
    TBuilder b;
    b.Core->SetSQL(ManyRows(rows));
    TvxSelectItem *item = b.Member()->SelectList()->Items(rows / 2);
    int n = 0;
    for (auto _ : AState)
        item->SetAliasString(QStringLiteral("alias_%1").arg(++n));
}

} // namespace

BENCHMARK(BM_LoadJoinedTables)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSelectList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTablesWithLinks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTablesWithAutomaticLinks)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddSelectRows)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteJoinedTables)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditConditionCell)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditAliasCell)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
