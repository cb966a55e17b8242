// SQL-2003 dialect: whole parses through a SQL context of the TPC-H queries
// the grammar accepts, the fixed cost of one small statement, and brackets
// nested 8, 12, 16 and 20 deep in expressions and around sub-queries (every
// "(" may open an expression, a sub-query or an OVERLAPS pair, so the time
// per level should stay flat). The bracket benchmarks also count the choice
// points of one parse ("choices").
#include "context_parse.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace {

using TSQL2003 = TvxSQL2003SyntaxProvider;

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
    ContextParse<TSQL2003>().Run(AState, queries);
    AState.counters["queries"] = static_cast<double>(queries.size());
}
BENCHMARK(BM_SQL2003Tpch)->Unit(benchmark::kMillisecond);

void BM_SQL2003SmallStatement(benchmark::State &AState)
{
    ContextParse<TSQL2003>().Run(AState, {QStringLiteral("SELECT a FROM t")});
}
BENCHMARK(BM_SQL2003SmallStatement)->Unit(benchmark::kMicrosecond);

// ((((a + 1)))) in the select list and ((((x = 1)))) in WHERE.
void BM_SQL2003NestedExpression(benchmark::State &AState)
{
    const QString open(AState.range(0), QLatin1Char('(')), close(AState.range(0), QLatin1Char(')'));
    RunNested<TSQL2003>(AState, QStringLiteral("SELECT ") + open + QStringLiteral("a + 1") + close +
                                    QStringLiteral(" FROM t WHERE ") + open + QStringLiteral("x = 1") + close);
}
BENCHMARK(BM_SQL2003NestedExpression)->Arg(8)->Arg(12)->Arg(16)->Arg(20)->Unit(benchmark::kMicrosecond);

// IN ((((SELECT ...)))) and a bracketed sub-query as a derived table.
void BM_SQL2003NestedSubQuery(benchmark::State &AState)
{
    const QString open(AState.range(0), QLatin1Char('(')), close(AState.range(0), QLatin1Char(')'));
    RunNested<TSQL2003>(AState, QStringLiteral("SELECT * FROM ") + open + QStringLiteral("SELECT a FROM u") + close +
                                    QStringLiteral(" q WHERE a IN ") + open + QStringLiteral("SELECT b FROM v") +
                                    close);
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
    FreeContextParse<TSQL2003>();
    return 0;
}
