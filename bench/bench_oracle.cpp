// Oracle dialect: nesting. Brackets nested 25, 50, 100 and 200 deep around a
// value and around a condition, and function calls nested 2 to 10 deep, each parsed whole through a
// SQL context; the time per level ("per_level") should stay flat, so the
// parse is linear in the nesting. 3,000 brackets are past the parser's depth
// limit: that benchmark times the clean "too complex" error and fails when
// the text parses or raises anything else. Every benchmark also counts the
// choice points of one parse ("choices").
#include "context_parse.h"
#include "dialects/oracle/vxOracleSynProvider.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

using TOracle = TvxOracleSyntaxProvider;

QString Brackets(int ADepth, const QString &AInside)
{
    return QString(ADepth, QLatin1Char('(')) + AInside + QString(ADepth, QLatin1Char(')'));
}

// select ((((1)))) + a from dual: brackets of a value.
void BM_OracleNestedBrackets(benchmark::State &AState)
{
    const int depth = static_cast<int>(AState.range(0));
    RunNested<TOracle>(AState, QStringLiteral("select ") + Brackets(depth, QStringLiteral("1")) +
                                   QStringLiteral(" + a from dual"));
}
BENCHMARK(BM_OracleNestedBrackets)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// select a from dual where ((((x = 1)))): each "(" may open a condition or a
// value, which only the "=" inside tells.
void BM_OracleNestedConditions(benchmark::State &AState)
{
    const int depth = static_cast<int>(AState.range(0));
    RunNested<TOracle>(AState, QStringLiteral("select a from dual where ") + Brackets(depth, QStringLiteral("x = 1")));
}
BENCHMARK(BM_OracleNestedConditions)->Arg(25)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

// select f(f(...f(1, a)...)) from dual: every call may also be an analytic,
// KEEP or method-call form until the token after its ")" is read.
void BM_OracleNestedCalls(benchmark::State &AState)
{
    QString calls = QStringLiteral("1, a");
    for (int i = 0; i < AState.range(0); ++i)
        calls = QStringLiteral("f(") + calls + QStringLiteral(")");
    RunNested<TOracle>(AState, QStringLiteral("select ") + calls + QStringLiteral(" from dual"));
}
BENCHMARK(BM_OracleNestedCalls)->Arg(2)->Arg(4)->Arg(6)->Arg(8)->Arg(10)->Unit(benchmark::kMicrosecond);

// 3,000 brackets: the depth limit's error, not a crash or a slow parse.
void BM_OracleTooDeep(benchmark::State &AState)
{
    const QString text =
        QStringLiteral("select ") + Brackets(static_cast<int>(AState.range(0)), QStringLiteral("1")) +
        QStringLiteral(" from dual");
    for (auto _ : AState) {
        try {
            ContextParse<TOracle>().Parse(text);
            AState.SkipWithError("3,000 brackets parsed");
            return;
        } catch (const EvxSQLError &e) {
            if (!e.Message().contains(QStringLiteral("complex"), Qt::CaseInsensitive)) {
                SkipWithMessage(AState, "another error: " + e.Message());
                return;
            }
        }
    }
    AState.SetBytesProcessed(AState.iterations() * text.toUtf8().size());
}
BENCHMARK(BM_OracleTooDeep)->Arg(3000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeContextParse<TOracle>();
    return 0;
}
