// SQL-2003 dialect: whole parses through a SQL context of the TPC-H queries
// the grammar accepts, the fixed cost of one small statement, and brackets
// nested 8, 12, 16 and 20 deep in expressions and around sub-queries (every
// "(" may open an expression, a sub-query or an OVERLAPS pair, so the time
// per level should stay flat). The bracket benchmarks also count the choice
// points of one parse ("choices").
#include "core/vxASTStatements.h"
#include "core/vxGrammarParser.h"
#include "core/vxSQLContext.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "dialects/vxStartup.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <memory>

namespace {

class TContextParse
{
public:
    TContextParse()
    {
        StartupSyntaxCore();
        fProvider = std::make_unique<TvxSQL2003SyntaxProvider>();
        fContext.SetSyntaxProvider(fProvider.get());
    }
    ~TContextParse() { fContext.SetSyntaxProvider(nullptr); }

    std::unique_ptr<TSQLSelectStatement> Parse(const QString &AText)
    {
        return std::unique_ptr<TSQLSelectStatement>(fContext.ParseSelect(AText));
    }

    void Run(benchmark::State &AState, const QStringList &ATexts)
    {
        int64_t bytes = 0;
        for (const QString &text : ATexts)
            bytes += text.toUtf8().size();
        for (auto _ : AState)
            for (const QString &text : ATexts) {
                std::unique_ptr<TSQLSelectStatement> tree = Parse(text);
                benchmark::DoNotOptimize(tree.get());
            }
        AState.SetBytesProcessed(AState.iterations() * bytes);
    }

private:
    std::unique_ptr<TvxSQL2003SyntaxProvider> fProvider;
    TvxBaseSQLContext fContext;
};

// Made on first use and freed by main, before the way-point pools of the
// thread go.
std::unique_ptr<TContextParse> gParse;

TContextParse &ContextParse()
{
    if (!gParse)
        gParse = std::make_unique<TContextParse>();
    return *gParse;
}

// The TPC-H queries as one statement each, without the view of q15 and q11
// (its column "value" is a reserved word here).
QStringList TpchQueries()
{
    QStringList result;
    const QDir dir(QStringLiteral(VXQB_CORPUS_DIR "/tpch"));
    for (const QString &name : dir.entryList({QStringLiteral("q*.sql")}, QDir::Files, QDir::Name)) {
        if (name == QLatin1String("q11.sql") || name == QLatin1String("q15.sql"))
            continue;
        QFile f(dir.filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QString text = QString::fromUtf8(f.readAll()).trimmed();
        if (text.endsWith(QLatin1Char(';')))
            text.chop(1);
        result << text;
    }
    return result;
}

void BM_SQL2003Tpch(benchmark::State &AState)
{
    static const QStringList queries = TpchQueries();
    if (queries.isEmpty()) {
        AState.SkipWithError("no TPC-H queries in the corpus folder");
        return;
    }
    ContextParse().Run(AState, queries);
    AState.counters["queries"] = static_cast<double>(queries.size());
}
BENCHMARK(BM_SQL2003Tpch)->Unit(benchmark::kMillisecond);

void BM_SQL2003SmallStatement(benchmark::State &AState)
{
    ContextParse().Run(AState, {QStringLiteral("SELECT a FROM t")});
}
BENCHMARK(BM_SQL2003SmallStatement)->Unit(benchmark::kMicrosecond);

void RunNested(benchmark::State &AState, const QString &AText)
{
    TvxGrammarParser::TChoiceCounts &counts = TvxGrammarParser::ChoiceCounts();
    counts = {};
    ContextParse().Parse(AText);
    AState.counters["choices"] = static_cast<double>(counts.Predicted + counts.Ambiguous + counts.SeveralWays);
    ContextParse().Run(AState, {AText});
    AState.counters["per_level"] = benchmark::Counter(static_cast<double>(AState.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// ((((a + 1)))) in the select list and ((((x = 1)))) in WHERE.
void BM_SQL2003NestedExpression(benchmark::State &AState)
{
    const QString open(AState.range(0), QLatin1Char('(')), close(AState.range(0), QLatin1Char(')'));
    RunNested(AState, QStringLiteral("SELECT ") + open + QStringLiteral("a + 1") + close +
                          QStringLiteral(" FROM t WHERE ") + open + QStringLiteral("x = 1") + close);
}
BENCHMARK(BM_SQL2003NestedExpression)->Arg(8)->Arg(12)->Arg(16)->Arg(20)->Unit(benchmark::kMicrosecond);

// IN ((((SELECT ...)))) and a bracketed sub-query as a derived table.
void BM_SQL2003NestedSubQuery(benchmark::State &AState)
{
    const QString open(AState.range(0), QLatin1Char('(')), close(AState.range(0), QLatin1Char(')'));
    RunNested(AState, QStringLiteral("SELECT * FROM ") + open + QStringLiteral("SELECT a FROM u") + close +
                          QStringLiteral(" q WHERE a IN ") + open + QStringLiteral("SELECT b FROM v") + close);
}
BENCHMARK(BM_SQL2003NestedSubQuery)->Arg(8)->Arg(12)->Arg(16)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gParse.reset();
    return 0;
}
