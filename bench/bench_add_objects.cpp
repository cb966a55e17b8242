// Adding catalog objects the way the user does (AddObjectUI), with the
// foreign-key links the catalog calls for, from a catalog of 10,000 tables
// and 20,000 relations: t<i> is the key of t<i+1> (through ref1) and of
// t<i+2> (through ref2), so every object added after the first two gets two
// links to the objects already there.
//
// BM_AddObjectsWithLinks/N times N additions into an empty query (the
// per-object figure is the time divided by N). BM_AddOneMore/N times the
// addition of one object to a query that already holds N of them: its
// growth with N is the cost the query's size adds to one addition.
// BM_AddObjectsWithAllLinks/N adds the links between equally named fields:
// there each key column is named after its table (t<i>_id) and so are the
// columns that refer to it, as many schemas name them, so the equal names
// find the foreign-key pairs again (and make no link of their own).
//
// BM_AddObjectsReadingSQL/N adds N objects one by one and reads the query's
// SQL after each, as the widget does after every drop, in rounds in one
// process (each iteration is a round). Its counters: last_over_first, the
// time of the last quarter of the adds (with their reads) over the first
// quarter's, and the same of the adds alone (add_), of the reads alone
// (read_), of the length of the text read (sql_) and of a read's time per
// character of its text (read_per_char_); read_over_parse, after the N-th
// add, one SQL read with every result tree made again over the parse of
// that SQL; bound_over_parse, the copy of the result tree whose columns are
// bound to their sources (ResultQueryAST) made again over that parse. None
// should grow with the rounds: round1_* are the first round's.
//
// BM_PlaceBoxes/N places N boxes of mixed sizes that wait at (0, 0), as a
// load places the boxes its layout leaves unplaced (TvxBoxPlacer); the
// counter us_per_box should stay flat as N grows. BM_PlaceBoxesEachSearch/N
// places them with a one-off search over all the boxes for each, which is
// what a load did before.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <string>
#include <memory>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VXQB_PHASE_COUNTS 1
#endif

#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxBoxPlacement.h"
#include "model/vxBoxPlacer.h"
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

    explicit TFixture(bool AKeysNamedByTable = false)
    {
        Builder.SetSyntaxProvider(&Provider);
        Builder.SetWorkOffline(true);
        Builder.LinkOptions()->SetCreateLinksFromRelations(true);
        Builder.LinkOptions()->SetCreateLinksByIdenticalFieldNames(AKeysNamedByTable);
        auto key = [&](int ATable) {
            return AKeysNamedByTable ? Table((ATable + kObjects) % kObjects) + QStringLiteral("_id") : QStringLiteral("id");
        };
        auto ref = [&](int ATable, int AStep) {
            return AKeysNamedByTable ? key(ATable - AStep) : QStringLiteral("ref%1").arg(AStep);
        };
        TvxMetadataContainer *catalog = Builder.MetadataContainer();
        TvxBaseSQLContext *context = Builder.SQLContext();
        catalog->BeginUpdate();
        for (int i = 0; i < kObjects; ++i) {
            TvxMetadataTable *table = catalog->AddTable(Table(i));
            table->Fields()->AddField(key(i))->SetPrimaryKey(true);
            table->Fields()->AddField(ref(i, 1));
            table->Fields()->AddField(ref(i, 2));
            table->Fields()->AddField(QStringLiteral("name"));
            Tables.push_back(table);
        }
        for (int i = 0; i < kObjects; ++i)
            for (int step = 1; step <= 2; ++step) {
                TvxMetadataQualifiedNamesList keys(nullptr, context), children(nullptr, context);
                keys.Add(key(i));
                children.Add(ref(i + step, step));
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

TFixture &KeysNamedByTableFixture()
{
    static TFixture fixture(true);
    return fixture;
}

void AddObjects(benchmark::State &AState, TFixture &f)
{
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
void BM_AddObjectsWithLinks(benchmark::State &AState)
{
    AddObjects(AState, Fixture());
}
BENCHMARK(BM_AddObjectsWithLinks)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_AddObjectsWithAllLinks(benchmark::State &AState)
{
    AddObjects(AState, KeysNamedByTableFixture());
}
BENCHMARK(BM_AddObjectsWithAllLinks)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);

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

// Under callgrind, the first round of BM_AddObjectsReadingSQL writes the
// instructions of its phases to files of their own (callgrind.out.<pid>.<n>,
// named first_quarter, last_quarter, read, bound and parse): a loaded
// machine's clock says little about ratios, the counts do.
//   valgrind --tool=callgrind bench_add_objects --benchmark_filter=BM_AddObjectsReadingSQL
// With --collect-atstart=no '--toggle-collect=TvxQueryBuilderCore::SQL()'
// the quarters count the reads alone (their difference to the run without
// is the adds). Outside valgrind these do nothing.
void PhaseStart(bool AOn)
{
#ifdef VXQB_PHASE_COUNTS
    if (AOn && RUNNING_ON_VALGRIND)
        CALLGRIND_ZERO_STATS;
#else
    (void)AOn;
#endif
}

void PhaseEnd(bool AOn, const char *AName)
{
#ifdef VXQB_PHASE_COUNTS
    if (AOn && RUNNING_ON_VALGRIND)
        CALLGRIND_DUMP_STATS_AT(AName);
#else
    (void)AOn;
    (void)AName;
#endif
}

double Seconds(std::chrono::steady_clock::time_point AStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - AStart).count();
}

// Every result tree the model keeps is dropped, as a change to the query
// drops it: a read after this makes the whole tree again.
void DropResultTrees(TFixture &f)
{
    f.Builder.Query()->NotifySQLUpdatedRecursive();
}

void BM_AddObjectsReadingSQL(benchmark::State &AState)
{
    TFixture &f = Fixture();
    const int count = static_cast<int>(AState.range(0));
    const int quarter = count / 4;
    std::map<std::string, double> figures;
    std::map<std::string, double> firstRound;
    for (auto _ : AState) {
        AState.PauseTiming();
        f.Builder.SetSQL(QString());
        AState.ResumeTiming();
        // The clock of the first and last quarter's adds and reads, and the
        // length of the text each read gave.
        double addFirst = 0, addLast = 0, readFirst = 0, readLast = 0;
        double charsFirst = 0, charsLast = 0;
        const bool counting = firstRound.empty();
        for (int i = 0; i < count; ++i) {
            if (i == 0 || i == count - quarter)
                PhaseStart(counting);
            auto start = std::chrono::steady_clock::now();
            f.Member()->AddObjectUI(f.Tables[static_cast<size_t>(i)], QPoint());
            const double add = Seconds(start);
            start = std::chrono::steady_clock::now();
            const QString sql = f.Builder.SQL();
            const double read = Seconds(start);
            if (i == quarter - 1)
                PhaseEnd(counting, "first_quarter");
            else if (i == count - 1)
                PhaseEnd(counting, "last_quarter");
            if (i < quarter) {
                addFirst += add;
                readFirst += read;
                charsFirst += sql.size();
            } else if (i >= count - quarter) {
                addLast += add;
                readLast += read;
                charsLast += sql.size();
            }
        }
        AState.PauseTiming();
        // The best of a few reads and parses of the same SQL: a read with
        // every result tree made again, and the copy of the result tree with
        // its columns bound to their sources (ResultQueryAST) made again.
        const QString sql = f.Builder.SQL();
        double read = 1e9;
        double bound = 1e9;
        double parse = 1e9;
        for (int round = 0; round < 5; ++round) {
            const bool phases = counting && round == 0;
            DropResultTrees(f);
            PhaseStart(phases);
            auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(f.Builder.SQL());
            read = std::min(read, Seconds(start));
            PhaseEnd(phases, "read");
            f.Builder.ResetResultQueryAST();
            PhaseStart(phases);
            start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(f.Builder.ResultQueryAST());
            bound = std::min(bound, Seconds(start));
            PhaseEnd(phases, "bound");
            PhaseStart(phases);
            start = std::chrono::steady_clock::now();
            std::unique_ptr<TSQLSelectStatement> statement(f.Builder.SQLContext()->ParseSelect(sql));
            parse = std::min(parse, Seconds(start));
            PhaseEnd(phases, "parse");
        }
        figures["last_over_first"] = (addLast + readLast) / (addFirst + readFirst);
        figures["add_last_over_first"] = addLast / addFirst;
        figures["read_last_over_first"] = readLast / readFirst;
        figures["sql_last_over_first"] = charsLast / charsFirst;
        figures["read_per_char_last_over_first"] = (readLast / charsLast) / (readFirst / charsFirst);
        figures["read_over_parse"] = read / parse;
        figures["bound_over_parse"] = bound / parse;
        figures["sql_chars"] = sql.size();
        if (firstRound.empty())
            firstRound = figures;
        AState.ResumeTiming();
    }
    // The last round's figures, and the first round's beside them (they
    // should not grow with the rounds).
    for (const auto &[name, value] : figures)
        AState.counters[name] = value;
    for (const auto &[name, value] : firstRound)
        if (name != "sql_chars")
            AState.counters["round1_" + name] = value;
}
BENCHMARK(BM_AddObjectsReadingSQL)->Arg(200)->Iterations(5)->Unit(benchmark::kMillisecond);

QList<TvxBoxRect> WaitingBoxes(int ACount)
{
    QList<TvxBoxRect> boxes;
    for (int i = 0; i < ACount; ++i)
        boxes << TvxBoxRect{0, 0, 120 + (i * 7 % 5) * 30, 90 + (i * 3 % 7) * 20};
    return boxes;
}

void PerBox(benchmark::State &AState, int ACount)
{
    AState.counters["us_per_box"] =
        benchmark::Counter(ACount * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlaceBoxes(benchmark::State &AState)
{
    const int count = static_cast<int>(AState.range(0));
    const QList<TvxBoxRect> boxes = WaitingBoxes(count);
    const TvxDesignPaneLayoutOptions options;
    for (auto _ : AState) {
        TvxBoxPlacer placer(1100, boxes);
        for (int i = 0; i < count; ++i) {
            const QPoint place = placer.Find(i, options);
            placer.SetBox(i, TvxBoxRect{place.x(), place.y(), boxes[i].Width, boxes[i].Height});
        }
        benchmark::DoNotOptimize(placer.Boxes().constLast().Top);
    }
    PerBox(AState, count);
}
BENCHMARK(BM_PlaceBoxes)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlaceBoxesEachSearch(benchmark::State &AState)
{
    const int count = static_cast<int>(AState.range(0));
    const TvxDesignPaneLayoutOptions options;
    for (auto _ : AState) {
        QList<TvxBoxRect> boxes = WaitingBoxes(count);
        QList<TvxBoxRect> others;
        for (int i = 0; i < count; ++i) {
            others = boxes;
            others.removeAt(i);
            const QPoint place = FindBoxPlace(1100, boxes[i], others, options);
            boxes[i].Left = place.x();
            boxes[i].Top = place.y();
        }
        benchmark::DoNotOptimize(boxes.constLast().Top);
    }
    PerBox(AState, count);
}
BENCHMARK(BM_PlaceBoxesEachSearch)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
