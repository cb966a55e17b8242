// Scanner throughput and first-pass cost per token on large generated SQL,
// over the toy SQL dialect of the parser tests.
#include "tests/core/parser/ToySql.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

using namespace toy;

// One SELECT block with joins, functions, predicates and a sub-query.
QString Block(int AIndex)
{
    const QString n = QString::number(AIndex);
    return QStringLiteral("select c1, c2 + 3 * f(c4, 'str%1'), t1.c5 as a%1, (select max(c6) from t3 where t3.k = t1.k) s%1 "
                          "from s1.t1 t1 left join t2 on t1.k = t2.k and t2.z <> %1 "
                          "where (c1 = %1 or c2 like 'x%') and c3 between 1 and 5 and not c7 in (1, 2, %1) "
                          "group by c1, c2 having count(*) > 1")
        .arg(n);
}

// A statement of about ATokens significant tokens: blocks joined by UNION ALL.
QString Statement(int ATokens)
{
    QStringList blocks;
    int tokens = 0;
    for (int i = 0; tokens < ATokens; ++i) {
        blocks << Block(i);
        tokens += 95; // significant tokens of one block with its UNION ALL
    }
    return blocks.join(QStringLiteral(" union all "));
}

int SignificantTokens(const QString &AText)
{
    TToyScanner s;
    s.Init(AText);
    int n = 0;
    const int count = s.Count();
    for (int i = 0; i < count; ++i) {
        const TvxToken *t = s.Token(i);
        if (t->kind() != vxTokenSpace && t->kind() != vxTokenEol && !t->isComment())
            ++n;
    }
    return n;
}

void BM_ScanTokens(benchmark::State &AState)
{
    const QString text = Statement(static_cast<int>(AState.range(0)));
    int64_t tokens = 0;
    for (auto _ : AState) {
        TToyScanner s;
        s.Init(text);
        const int n = s.Count();
        benchmark::DoNotOptimize(n);
        tokens += n;
    }
    AState.counters["tokens/s"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTokens)->Arg(100000)->Unit(benchmark::kMillisecond);

// First pass only (scanner filled beforehand), with way merging and memo
// switched as given: arg 1 bit 0 = merging, bit 1 = memo.
void BM_FirstPass(benchmark::State &AState)
{
    const QString text = Statement(static_cast<int>(AState.range(0)));
    const int significant = SignificantTokens(text);
    const bool dedup = (AState.range(1) & 1) != 0;
    const bool memo = (AState.range(1) & 2) != 0;
    const TvxGrammar &grammar = SqlGrammarTables();
    const int rule = grammar.RuleIndex(QStringLiteral("selectStatement"));
    TToyScanner scanner;
    scanner.Init(text);
    scanner.Count();
    for (auto _ : AState) {
        TToyParser parser(&scanner, nullptr, grammar);
        parser.SetUseDedup(dedup);
        parser.SetUseMemo(memo);
        parser.SetWayPointLimit(0);
        parser.SetMaxDepth(0);
        parser.ResetMemo();
        PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
        RetainWayPoint(root);
        {
            TvxPooledWayList ways;
            ways->Add(root);
            parser.RuleWayCalc(rule, *ways);
            parser.Expect(*ways, vxTokenEof);
            if (ways->Count() != 1)
                AState.SkipWithError("the statement did not parse");
        }
        ReleaseWayPoint(root);
    }
    AState.counters["ns/token"] = benchmark::Counter(
        static_cast<double>(significant), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    AState.counters["tokens"] = significant;
}
BENCHMARK(BM_FirstPass)
    ->Args({10000, 0})
    ->Args({10000, 1})
    ->Args({10000, 3})
    ->Args({30000, 3})
    ->Args({100000, 1})
    ->Args({100000, 3})
    ->Unit(benchmark::kMillisecond);

// The whole parse: scanning, first pass, replay into the concrete tree.
void BM_WholeParse(benchmark::State &AState)
{
    const QString text = Statement(static_cast<int>(AState.range(0)));
    const int significant = SignificantTokens(text);
    const TvxGrammar &grammar = SqlGrammarTables();
    const int rule = grammar.RuleIndex(QStringLiteral("selectStatement"));
    for (auto _ : AState) {
        TToyScanner scanner;
        scanner.Init(text);
        TToyParser parser(&scanner, nullptr, grammar);
        parser.SetWayPointLimit(0);
        parser.SetMaxDepth(0);
        auto tree = parser.ParseTree(rule, QStringLiteral("Parse failed."));
        benchmark::DoNotOptimize(tree.get());
    }
    AState.counters["ns/token"] = benchmark::Counter(
        static_cast<double>(significant), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeParse)->Arg(100000)->Unit(benchmark::kMillisecond);

// Nested calls f(f(...f(1)...)): the first argument may be an expression or
// a search condition, so every level is read both ways. Without the memo the
// work doubles with each level; with it each rule runs once per position.
void BM_NestedCalls(benchmark::State &AState)
{
    QString text = QStringLiteral("select ");
    for (int i = 0; i < AState.range(0); ++i)
        text += QStringLiteral("f(");
    text += QLatin1Char('1');
    for (int i = 0; i < AState.range(0); ++i)
        text += QLatin1Char(')');
    const TvxGrammar &grammar = SqlGrammarTables();
    const int rule = grammar.RuleIndex(QStringLiteral("selectStatement"));
    for (auto _ : AState) {
        TToyScanner scanner;
        scanner.Init(text);
        TToyParser parser(&scanner, nullptr, grammar);
        parser.SetUseMemo(AState.range(1) != 0);
        parser.SetWayPointLimit(0);
        auto tree = parser.ParseTree(rule, QStringLiteral("Parse failed."));
        benchmark::DoNotOptimize(tree.get());
    }
}
BENCHMARK(BM_NestedCalls)
    ->Args({8, 0})
    ->Args({12, 0})
    ->Args({16, 0})
    ->Args({8, 1})
    ->Args({16, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
