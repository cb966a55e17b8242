// Colour spans and folding regions of a large SQL script, computed in the
// background with the universal dialect, and what the main thread pays
// meanwhile.
//
// BM_BackgroundSpansAndRegions: the wall time from starting both parses
// until both results are applied on the main thread (the two workers run at
// once on the editor's thread pool).
//
// BM_TypingDuringParse: both parses run while a key is typed every 30 ms
// (each key cancels them and pushes the next parse 300 ms back); after the
// last key the parses run again and land. Every main-thread slice is timed:
// each keystroke (the edit with its span and region bookkeeping) and each
// turn of the event loop (timers taking snapshots, results being applied).
// The counter max_main_ms is the longest slice; it should stay under 16 ms,
// one frame.

#include "dialects/universal/UNIVERSALScan.h"
#include "dialects/vxStartup.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "editor/vxKeywordLists.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>

#include <algorithm>
#include <ctime>
#include <vector>
#include <memory>

namespace {

// CPU time of the calling thread, in milliseconds: a slice's wall time less
// the time the system gave the processor to others.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

double gLongestCpu = 0;

// About AChars characters of statements over several lines, with strings,
// numbers, comments and sub-queries on lines of their own.
QString GenerateScript(qsizetype AChars)
{
    static const char *const lines[] = {
        "SELECT o.order_id, o.customer_id, SUM(l.amount) AS total\r\n",
        "  FROM orders o JOIN order_lines l ON l.order_id = o.order_id\n",
        " WHERE o.created_at >= '2024-01-01' AND o.status <> 'void'\r\n",
        "   AND o.customer_id IN (\n",
        "       SELECT c.id FROM customers c WHERE c.region = 42)\r\n",
        " GROUP BY o.order_id, o.customer_id\n",
        "HAVING SUM(l.amount) > 100.5;\r\n",
        "-- next statement\n",
    };
    QString text;
    text.reserve(AChars + 100);
    for (int i = 0; text.size() < AChars; ++i)
        text += QLatin1String(lines[i % 8]);
    return text;
}

// A document with its colorizer on the default scheduler, parsing regions,
// with the dialect's keywords.
struct TEditorParts
{
    TEditorParts()
    {
        for (const QString &keyword : UNIVERSALScanner::Keywords())
            Keywords.Add(keyword);
        Colorizer.SetSyntaxProvider(&Provider);
        Document.SetSimpleKeywords(&Keywords);
    }

    bool Busy() const { return Colorizer.IsParsePending() || Document.IsRegionParsePending(); }

    TvxUniversalSyntaxProvider Provider;
    TvxKeywordsList Keywords;
    TvxSqlTextColorizer Colorizer;
    TvxSqlTextDocument Document{nullptr, &Colorizer};
};

// Turns the event loop until nothing is pending; the longest turn.
double DrainEvents(TEditorParts &AParts)
{
    double longest = 0;
    QElapsedTimer slice;
    while (AParts.Busy()) {
        slice.start();
        const double cpu = ThreadCpuMs();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        longest = std::max(longest, slice.nsecsElapsed() / 1e6);
        gLongestCpu = std::max(gLongestCpu, ThreadCpuMs() - cpu);
        QThread::usleep(200);
    }
    return longest;
}

void BM_BackgroundSpansAndRegions(benchmark::State &AState)
{
    TEditorParts parts;
    const QString text = GenerateScript(AState.range(0) * 1024 * 1024);
    parts.Document.SetText(text);
    parts.Document.SetParseTextRegions(true);
    parts.Colorizer.CancelParse();
    DrainEvents(parts);
    for (auto _ : AState) {
        QElapsedTimer timer;
        timer.start();
        parts.Colorizer.ParseNow();
        parts.Document.ParseRegionsNow();
        DrainEvents(parts);
        AState.SetIterationTime(timer.nsecsElapsed() / 1e9);
    }
    AState.counters["spans"] = double(parts.Colorizer.GlobalSpans().size());
    AState.counters["regions"] = double(parts.Document.TextRegions().size());
    AState.counters["MB"] = double(AState.range(0));
}

void BM_TypingDuringParse(benchmark::State &AState)
{
    TEditorParts parts;
    parts.Document.SetText(GenerateScript(AState.range(0) * 1024 * 1024));
    parts.Document.SetParseTextRegions(true);
    DrainEvents(parts);
    gLongestCpu = 0;
    double longest = 0;
    double longestKey = 0;
    std::vector<double> keys;
    double landing = 0;
    for (auto _ : AState) {
        parts.Colorizer.ParseNow();
        parts.Document.ParseRegionsNow();
        QElapsedTimer slice;
        qint32 offset = parts.Document.TextLength() / 2;
        for (int key = 0; key < 20; ++key) {
            // 30 ms between keys, the event loop turning meanwhile.
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 30) {
                slice.start();
                const double cpu = ThreadCpuMs();
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                longest = std::max(longest, slice.nsecsElapsed() / 1e6);
                gLongestCpu = std::max(gLongestCpu, ThreadCpuMs() - cpu);
                QThread::usleep(500);
            }
            slice.start();
            const double cpu = ThreadCpuMs();
            parts.Document.Insert(offset, QStringLiteral("x"));
            gLongestCpu = std::max(gLongestCpu, ThreadCpuMs() - cpu);
            ++offset;
            const double keyTime = slice.nsecsElapsed() / 1e6;
            keys.push_back(keyTime);
            longestKey = std::max(longestKey, keyTime);
            longest = std::max(longest, keyTime);
        }
        landing = std::max(landing, DrainEvents(parts));
    }
    longest = std::max(longest, landing);
    AState.counters["max_landing_ms"] = landing;
    AState.counters["max_main_cpu_ms"] = gLongestCpu;
    AState.counters["max_main_ms"] = longest;
    AState.counters["max_key_ms"] = longestKey;
    std::sort(keys.begin(), keys.end());
    AState.counters["median_key_ms"] = keys.empty() ? 0 : keys[keys.size() / 2];
    AState.counters["under_16ms"] = longest <= 16.0 ? 1 : 0;
    AState.counters["MB"] = double(AState.range(0));
}

} // namespace

BENCHMARK(BM_BackgroundSpansAndRegions)->Arg(1)->Arg(10)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypingDuringParse)->Arg(10)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    StartupSyntaxCore();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ShutdownSyntaxCore();
    return 0;
}
