// Universal dialect: scanner tokens per second and first-pass statements per
// second over the TPC-DS queries; whole parses of one small statement (the
// fixed cost) and of long select lists, long AND chains, statements of 0.1
// to 10 MB of OR terms and deeply nested sub-queries (each should cost the
// same per item at every size). Before the benchmarks run, the program
// prints how many statements the first pass accepts and, for each one it
// rejects, the token where it stops with that token's line.
//
// Cold start: the parser's tables are the thread's (look-ahead automata, kept
// runs, pools), so a parse on a new thread is the first one a new process
// makes once the grammar is loaded. The "First" benchmarks time the parses of
// such a thread (its start not counted) beside the same parses on a thread
// that has run them before ("Steady"): a generated statement with 80 nested
// brackets after a call, and the first hundred fresh statements of the
// generator. Loading every dialect's grammar is timed on its own.
#include "core/vxASTStatements.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "common/vxSelectGenerator.h"
#include "context_parse.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct TStatement
{
    QString Text;
    QString Label; // "TPC-DS n" with the statement's number within the query
};

// Splits the fixture into statements: lines starting with "#" are left out,
// statements end at semicolons outside strings, quoted names and comments.
std::vector<TStatement> LoadStatements()
{
    std::vector<TStatement> result;
    QFile f(QStringLiteral(VXQB_CORPUS_DIR "/tpc-ds-fixture.sql"));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", VXQB_CORPUS_DIR "/tpc-ds-fixture.sql");
        return result;
    }
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    QString text;
    for (const QString &l : lines)
        if (!l.startsWith(u'#'))
            text += l + u'\n';

    QString label = QStringLiteral("?");
    int part = 0;
    QString current;
    auto flush = [&]() {
        // A piece with nothing but comments and white space is no statement.
        UNIVERSALScanner s;
        s.Init(current);
        bool significant = false;
        for (int i = 0; !s.Token(i)->IsEof(); ++i) {
            const TvxToken *t = s.Token(i);
            if (t->kind() > vxTokenSpace && !t->isComment()) {
                significant = true;
                break;
            }
            if (t->isComment() && t->val().startsWith(QLatin1String("-- TPC-DS "))) {
                label = t->val().mid(3).trimmed();
                part = 0;
            }
        }
        if (significant)
            result.push_back(TStatement{current, QStringLiteral("%1 #%2").arg(label).arg(++part)});
        current.clear();
    };
    const int n = static_cast<int>(text.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"' || c == u'`' || c == u'[') {
            const QChar close = c == u'[' ? QChar(u']') : c;
            const int end = static_cast<int>(text.indexOf(close, i + 1));
            const int stop = end < 0 ? n : end + 1;
            current += text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u'-' && i + 1 < n && text[i + 1] == u'-') {
            int end = static_cast<int>(text.indexOf(u'\n', i));
            if (end < 0)
                end = n;
            current += text.mid(i, end - i);
            i = end - 1;
            continue;
        }
        if (c == u'/' && i + 1 < n && text[i + 1] == u'*') {
            const int end = static_cast<int>(text.indexOf(QLatin1String("*/"), i + 2));
            const int stop = end < 0 ? n : end + 2;
            current += text.mid(i, stop - i);
            i = stop - 1;
            continue;
        }
        if (c == u';') {
            current += c;
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return result;
}

const std::vector<TStatement> &Statements()
{
    static const std::vector<TStatement> statements = LoadStatements();
    return statements;
}

// First pass of the SELECT entry; answers whether a way reaches the end of
// the text, and the bad token's index when none does. AReached is the number
// of tokens up to the furthest one any way matched.
bool FirstPass(UNIVERSALScanner &AScanner, int &ABadToken, int *AReached = nullptr)
{
    UNIVERSALParser parser(&AScanner, nullptr);
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    RetainWayPoint(root);
    bool ok = false;
    {
        TvxPooledWayList ways;
        ways->Add(root);
        parser.ParseSelectWayCalc(*ways);
        parser.Expect(*ways, vxTokenEof);
        ok = !ways->IsEmpty();
        if (!ok)
            ABadToken = parser.BadToken();
        if (AReached)
            *AReached = parser.LastGoodToken() + 1;
    }
    ReleaseWayPoint(root);
    return ok;
}

void PrintAcceptance()
{
    const auto &statements = Statements();
    int accepted = 0;
    for (const TStatement &st : statements) {
        UNIVERSALScanner scanner;
        scanner.Init(st.Text);
        int bad = -1;
        if (FirstPass(scanner, bad)) {
            ++accepted;
            continue;
        }
        const TvxToken *t = scanner.Token(bad);
        const QString line = st.Text.split(u'\n').value(t->line() - 1).trimmed();
        std::fprintf(stderr, "rejected %-14s at \"%s\" line %d: %s\n", qPrintable(st.Label), qPrintable(t->val()),
                     t->line(), qPrintable(line.left(100)));
    }
    std::fprintf(stderr, "first pass accepts %d of %d TPC-DS statements\n", accepted,
                 static_cast<int>(statements.size()));
}

void BM_UniversalScanner(benchmark::State &AState)
{
    const auto &statements = Statements();
    int64_t tokens = 0;
    int64_t chars = 0;
    UNIVERSALScanner scanner;
    for (auto _ : AState) {
        for (const TStatement &st : statements) {
            scanner.Init(st.Text);
            tokens += scanner.Count();
            chars += st.Text.size();
        }
    }
    AState.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
    AState.counters["chars"] = benchmark::Counter(static_cast<double>(chars), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UniversalScanner)->Unit(benchmark::kMillisecond);

void BM_UniversalFirstPass(benchmark::State &AState)
{
    const auto &statements = Statements();
    int64_t count = 0;
    int64_t accepted = 0;
    int64_t reached = 0;
    UNIVERSALScanner scanner;
    for (auto _ : AState) {
        for (const TStatement &st : statements) {
            scanner.Init(st.Text);
            int bad = -1;
            int tokens = 0;
            accepted += FirstPass(scanner, bad, &tokens) ? 1 : 0;
            reached += tokens;
            ++count;
        }
    }
    // Tokens (white space and comments included) up to where the ways
    // stopped: most rejected statements stop early (at WITH), so this rate
    // says more than the statement rate.
    AState.counters["tokens"] = benchmark::Counter(static_cast<double>(reached), benchmark::Counter::kIsRate);
    AState.counters["statements"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
    AState.counters["accepted"] = benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UniversalFirstPass)->Unit(benchmark::kMillisecond);

// The first pass and the replay of the winning way into a concrete tree.
void BM_UniversalParseTree(benchmark::State &AState)
{
    const auto &statements = Statements();
    int64_t count = 0;
    UNIVERSALScanner scanner;
    for (auto _ : AState) {
        for (const TStatement &st : statements) {
            scanner.Init(st.Text);
            UNIVERSALParser parser(&scanner, nullptr);
            try {
                auto tree = parser.ParseEntryTree(TvxParseEntry::Select, QStringLiteral("Parse failed."));
                benchmark::DoNotOptimize(tree.get());
            } catch (const EvxSQLError &) {
            }
            ++count;
        }
    }
    AState.counters["statements"] = benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_UniversalParseTree)->Unit(benchmark::kMillisecond);

// Whole parses (first pass, tree, syntax-tree nodes) through a SQL context,
// as the builder and the editor run them.
using TUniversal = TvxUniversalSyntaxProvider;

// The fixed cost of one statement.
void BM_UniversalSmallStatement(benchmark::State &AState)
{
    ContextParse<TUniversal>().Run(AState, {QStringLiteral("SELECT a FROM t")});
}
BENCHMARK(BM_UniversalSmallStatement)->Unit(benchmark::kMicrosecond);

// Scaling: the time per column, per comparison and per level stays flat.
void BM_UniversalSelectList(benchmark::State &AState)
{
    QStringList columns;
    for (int i = 0; i < AState.range(0); ++i)
        columns << QStringLiteral("c%1").arg(i);
    ContextParse<TUniversal>().Run(
        AState, {QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM t")});
    AState.counters["per_column"] = benchmark::Counter(static_cast<double>(AState.range(0)),
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_UniversalSelectList)->RangeMultiplier(10)->Range(10, 10000)->Unit(benchmark::kMicrosecond);

void BM_UniversalAndChain(benchmark::State &AState)
{
    QStringList comparisons;
    for (int i = 0; i < AState.range(0); ++i)
        comparisons << QStringLiteral("c%1 = %1").arg(i);
    ContextParse<TUniversal>().Run(
        AState, {QStringLiteral("SELECT a FROM t WHERE ") + comparisons.join(QStringLiteral(" AND "))});
    AState.counters["per_comparison"] = benchmark::Counter(static_cast<double>(AState.range(0)),
                                                           benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_UniversalAndChain)->Arg(10)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A statement of AState.range(0) bytes of OR terms ("SELECT * FROM t WHERE
// a = 0 OR a = 1 ..."): the time per MB ("per_MB") stays flat from 0.1 to
// 10 MB.
void BM_UniversalLongOrChain(benchmark::State &AState)
{
    const qsizetype bytes = static_cast<qsizetype>(AState.range(0));
    QString text = QStringLiteral("SELECT * FROM t WHERE a = 0");
    text.reserve(bytes + 32);
    for (int i = 1; text.size() < bytes; ++i)
        text += QStringLiteral(" OR a = ") + QString::number(i);
    ContextParse<TUniversal>().Run(AState, {text});
    AState.counters["per_MB"] = benchmark::Counter(static_cast<double>(text.size()) * 1e-6,
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}
BENCHMARK(BM_UniversalLongOrChain)
    ->Arg(100000)
    ->Arg(1000000)
    ->Arg(10000000)
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

void BM_UniversalNestedSubQueries(benchmark::State &AState)
{
    QString text = QStringLiteral("SELECT a FROM t");
    for (int i = 0; i < AState.range(0); ++i)
        text = QStringLiteral("SELECT a FROM (%1) q%2").arg(text).arg(i);
    ContextParse<TUniversal>().Run(AState, {text});
    AState.counters["per_level"] = benchmark::Counter(static_cast<double>(AState.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_UniversalNestedSubQueries)->Arg(1)->Arg(10)->Arg(25)->Arg(50)->Unit(benchmark::kMicrosecond);

// The texts of the cold-start benchmarks.
QStringList NestedCall()
{
    // An unclosed call with 80 brackets inside: every bracket may open an
    // expression or a sub-query, so the look-ahead reads to the end each time.
    return {QStringLiteral("SELECT f(") + QString(80, QLatin1Char('('))};
}

QStringList FreshHundred()
{
    TvxSelectGenerator generator(1);
    QStringList texts;
    for (int i = 0; i < 100; ++i)
        texts << QString::fromStdString(generator.Statement());
    return texts;
}

// Parses each text once through a SQL context (a failure is an outcome too).
void ParseAll(TvxBaseSQLContext &AContext, const QStringList &ATexts)
{
    for (const QString &text : ATexts) {
        try {
            std::unique_ptr<TSQLSelectStatement> tree(AContext.ParseSelect(text));
            benchmark::DoNotOptimize(tree.get());
        } catch (const EvxSQLError &) {
        }
    }
}

// CPU time of the calling thread, in seconds (a shared machine preempts the
// thread: wall-clock time would count the waits).
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Each iteration: a new thread with its own provider and context parses the
// texts once; only the parses are timed, in the thread's CPU time (compare
// with the CPU column of the steady benchmarks).
void RunFirst(benchmark::State &AState, const QStringList &ATexts)
{
    ContextParse<TUniversal>(); // the dialects are registered and the grammar loaded
    qint64 bytes = 0;
    for (const QString &text : ATexts)
        bytes += text.toUtf8().size();
    for (auto _ : AState) {
        double seconds = 0;
        std::thread worker([&] {
            TvxUniversalSyntaxProvider provider;
            TvxBaseSQLContext context;
            context.SetSyntaxProvider(&provider);
            const double start = ThreadSeconds();
            ParseAll(context, ATexts);
            seconds = ThreadSeconds() - start;
            context.SetSyntaxProvider(nullptr);
        });
        worker.join();
        AState.SetIterationTime(seconds);
    }
    AState.SetBytesProcessed(AState.iterations() * bytes);
}

// The same parses on the benchmark's own thread, which has made them before.
void RunSteady(benchmark::State &AState, const QStringList &ATexts)
{
    TvxUniversalSyntaxProvider provider;
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&provider);
    ParseAll(context, ATexts);
    qint64 bytes = 0;
    for (const QString &text : ATexts)
        bytes += text.toUtf8().size();
    for (auto _ : AState)
        ParseAll(context, ATexts);
    AState.SetBytesProcessed(AState.iterations() * bytes);
    context.SetSyntaxProvider(nullptr);
}

void BM_UniversalNestedCallFirst(benchmark::State &AState)
{
    RunFirst(AState, NestedCall());
}
BENCHMARK(BM_UniversalNestedCallFirst)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_UniversalNestedCallSteady(benchmark::State &AState)
{
    RunSteady(AState, NestedCall());
}
BENCHMARK(BM_UniversalNestedCallSteady)->Unit(benchmark::kMicrosecond);

void BM_UniversalFreshHundredFirst(benchmark::State &AState)
{
    RunFirst(AState, FreshHundred());
}
BENCHMARK(BM_UniversalFreshHundredFirst)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_UniversalFreshHundredSteady(benchmark::State &AState)
{
    RunSteady(AState, FreshHundred());
}
BENCHMARK(BM_UniversalFreshHundredSteady)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PrintAcceptance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    FreeContextParse<TUniversal>();
    return 0;
}
