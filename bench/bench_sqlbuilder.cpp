// Output throughput of the SQL text builders on a long generated token
// stream: a wide SELECT with joins, conditions and CASE expressions, written
// the way the node classes write (tokens, space requests with new-line
// indexes, new lines and indents). Throughput is reported as bytes of SQL
// text produced per second.
#include "core/vxSQLBuilder.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

namespace {

// Each value stands for one builder call in Play, so a new value needs a case there as well.
enum class TOp { Keyword, Builtin, Identifier, Symbol, Number, Space, NewLine, AddIndent, EndIndent, GoodPos };

// One recorded builder call. The five token kinds use Text, while Space, AddIndent and GoodPos use
// Index; NewLine and EndIndent use neither.
struct TStep
{
    TOp Op;
    QString Text;
    // The default lets the token steps be written as a pair of kind and text.
    int Index = 0;
};

// Records the calls instead of making them, so the string conversions and number formatting are
// done before timing starts and Play only hands over finished QStrings.
class TStream
{
public:
    std::vector<TStep> Steps;

    void K(const char *AText) { Steps.push_back({TOp::Keyword, QString::fromLatin1(AText)}); }
    void B(const char *AText) { Steps.push_back({TOp::Builtin, QString::fromLatin1(AText)}); }
    void I(const QString &AText) { Steps.push_back({TOp::Identifier, AText}); }
    void S(const char *AText) { Steps.push_back({TOp::Symbol, QString::fromLatin1(AText)}); }
    void N(int AValue) { Steps.push_back({TOp::Number, QString::number(AValue)}); }
    void Sp(int AIndex) { Steps.push_back({TOp::Space, QString(), AIndex}); }
    void NL() { Steps.push_back({TOp::NewLine, QString()}); }
    void Indent(int AValue) { Steps.push_back({TOp::AddIndent, QString(), AValue}); }
    void EndIndent() { Steps.push_back({TOp::EndIndent, QString()}); }
};

// One query with AColumns select items, AJoins joins and AConditions
// criteria; about 60 bytes of text per column.
TStream MakeQuery(int AColumns, int AJoins, int AConditions)
{
    TStream s;
    s.K("Select");
    s.Indent(2);
    s.NL();
    for (int i = 0; i < AColumns; ++i) {
        // Every fifth column is a CASE, the rest are Coalesce calls: i = 4, 9, 14 and so on, which
        // makes 200 of 1000 columns.
        if (i % 5 == 4) {
            s.K("Case");
            s.Sp(0);
            s.K("When");
            s.Sp(3);
            // The aliases cycle through t0 to t6, so AJoins must be at least 6 for each of them to
            // appear in the From part. Column 9 gives t2.amount > 90.
            s.I(QStringLiteral("t%1.amount").arg(i % 7));
            s.Sp(3);
            s.S(">");
            s.Sp(3);
            s.N(i * 10);
            s.Sp(0);
            s.K("Then");
            s.Sp(3);
            s.B("Upper");
            s.S("(");
            s.I(QStringLiteral("t%1.name").arg(i % 7));
            s.S(")");
            s.Sp(0);
            s.K("Else");
            s.Sp(3);
            s.I(QStringLiteral("t%1.code").arg(i % 7));
            s.Sp(0);
            s.K("End");
        } else {
            s.B("Coalesce");
            s.S("(");
            s.I(QStringLiteral("t%1.column_%2").arg(i % 7).arg(i));
            s.S(",");
            s.Sp(2);
            s.N(0);
            s.S(")");
        }
        s.Sp(3);
        s.K("As");
        s.Sp(3);
        s.I(QStringLiteral("result_%1").arg(i));
        // The last column gets no comma and no space request, since the new line before From
        // follows it.
        if (i + 1 < AColumns) {
            s.S(",");
            s.Sp(1);
        }
    }
    s.EndIndent();
    s.NL();
    s.K("From");
    s.Indent(2);
    s.NL();
    s.I(QStringLiteral("sales.orders"));
    s.Sp(3);
    s.I(QStringLiteral("t0"));
    // Starts at 1 because t0 is the first table. Each join links to the one before it: j = 1 gives
    // t0.id = t1.parent_id.
    for (int j = 1; j <= AJoins; ++j) {
        s.Sp(1);
        s.K("Inner");
        s.Sp(3);
        s.K("Join");
        s.Sp(3);
        s.I(QStringLiteral("sales.detail_%1").arg(j));
        s.Sp(3);
        s.I(QStringLiteral("t%1").arg(j));
        s.Sp(1);
        s.K("On");
        s.Sp(3);
        s.I(QStringLiteral("t%1.id").arg(j - 1));
        s.Sp(3);
        s.S("=");
        s.Sp(3);
        s.I(QStringLiteral("t%1.parent_id").arg(j));
    }
    s.EndIndent();
    s.NL();
    s.K("Where");
    s.Indent(2);
    s.NL();
    for (int c = 0; c < AConditions; ++c) {
        if (c > 0) {
            s.Sp(1);
            // The first condition has no connector, so the sequence runs And, And, Or: c = 3 and c
            // = 6 get Or.
            s.K(c % 3 == 0 ? "Or" : "And");
            s.Sp(1);
        }
        s.I(QStringLiteral("t%1.status_%2").arg(c % 7).arg(c));
        s.Sp(3);
        s.S("<>");
        s.Sp(3);
        // The quoted literal is recorded as an identifier step, quotes included, so it goes
        // through WriteIdentifier.
        s.Steps.push_back({TOp::Identifier, QStringLiteral("'closed'")});
    }
    // Closes the third of three indents; each Indent in the stream has its EndIndent, which
    // matters because one builder replays the stream many times.
    s.EndIndent();
    return s;
}

// Replays the steps in order through the base class reference, so one loop drives all three
// builder types.
void Play(TSQLBuilder &ABuilder, const TStream &AStream)
{
    for (const TStep &step : AStream.Steps) {
        switch (step.Op) {
        case TOp::Keyword:
            ABuilder.WriteKeyword(step.Text);
            break;
        case TOp::Builtin:
            ABuilder.WriteBuiltin(step.Text);
            break;
        case TOp::Identifier:
            ABuilder.WriteIdentifier(step.Text);
            break;
        case TOp::Symbol:
            ABuilder.WriteSymbol(step.Text);
            break;
        case TOp::Number:
            ABuilder.WriteNumber(step.Text);
            break;
        case TOp::Space:
            ABuilder.Space(step.Index);
            break;
        case TOp::NewLine:
            ABuilder.NewLine();
            break;
        case TOp::AddIndent:
            ABuilder.AddIndent(step.Index, -1);
            break;
        case TOp::EndIndent:
            ABuilder.EndIndent();
            break;
        case TOp::GoodPos:
            ABuilder.GoodNewLinePos(step.Index);
            break;
        }
    }
}

// The stream and the builder are made once, outside the timed loop. An iteration covers
// BeginBuild, the replay, EndBuild and fetching the result.
template <typename TBuilder>
void RunBuilder(benchmark::State &AState, int ARightMargin)
{
    const TStream stream = MakeQuery(static_cast<int>(AState.range(0)), 40, 200);
    TBuilder builder;
    builder.SetRightMargin(ARightMargin);
    builder.SetKeywordFormat(akfUpperCase);
    int64_t bytes = 0;
    for (auto _ : AState) {
        builder.BeginBuild();
        Play(builder, stream);
        builder.EndBuild();
        const QString text = builder.Result();
        benchmark::DoNotOptimize(text.constData());
        // size() counts UTF-16 units; the recorded text is plain ASCII, where one unit equals one
        // byte of UTF-8.
        bytes += text.size();
    }
    // Takes the total over all iterations, from which the library works out the rate.
    AState.SetBytesProcessed(bytes);
    // Counts every step of one query, spaces, new lines and indents included: 18,252 for 1000
    // columns, of which 15,998 belong to the select items.
    AState.counters["tokens"] = static_cast<double>(stream.Steps.size());
}

void BM_FastBuilder(benchmark::State &AState)
{
    RunBuilder<TSQLBuilderFast>(AState, 80);
}

void BM_PlainBuilder(benchmark::State &AState)
{
    RunBuilder<TSQLBuilder>(AState, 80);
}

void BM_PipedBuilder(benchmark::State &AState)
{
    RunBuilder<TSQLBuilderPiped>(AState, 80);
}

// Differs from BM_PipedBuilder only in the right margin, 30 instead of 80, so comparing the two at
// 10000 columns shows what the margin costs.
void BM_PipedBuilderNarrow(benchmark::State &AState)
{
    RunBuilder<TSQLBuilderPiped>(AState, 30);
}

void BM_PipedBuilderNoMargin(benchmark::State &AState)
{
    RunBuilder<TSQLBuilderPiped>(AState, 0);
}

} // namespace

// The argument is the number of select columns. Joins and conditions stay at 40 and 200, so the
// larger run grows the select list alone.
BENCHMARK(BM_FastBuilder)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PlainBuilder)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PipedBuilder)->Arg(1000)->Arg(10000);
BENCHMARK(BM_PipedBuilderNarrow)->Arg(10000);
BENCHMARK(BM_PipedBuilderNoMargin)->Arg(10000);

BENCHMARK_MAIN();
