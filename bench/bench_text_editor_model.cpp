// The headless editor on large scripts (1 MB and 10 MB of generated SQL, a
// statement every six lines): folding 1,000 statements, typing while 1,000
// statements are folded, and laying the whole text out again at a new wrap
// width.
//
// Folding costs a bisection and the lines of the region; typing costs what
// the document's edit costs plus the visual lines of the edited text line
// (folded regions elsewhere stay parked); a rewrap measures and places every
// word of the text.

#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"
#include "editor/vxTextEditorModel.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

struct TScript
{
    QString Text;
    std::vector<std::pair<qint32, qint32>> Statements;  // begin and end offsets
};

TScript GenerateScript(qsizetype AChars)
{
    static const char *const lines[] = {
        "SELECT o.order_id, o.customer_id, SUM(l.amount) AS total\r\n",
        "  FROM orders o JOIN order_lines l ON l.order_id = o.order_id\n",
        " WHERE o.created_at >= '2024-01-01' AND o.status <> 'void'\r\n",
        " GROUP BY o.order_id, o.customer_id\n",
        "HAVING SUM(l.amount) > 100;\r\n",
        "-- next statement\n",
    };
    TScript script;
    script.Text.reserve(AChars + 400);
    while (script.Text.size() < AChars) {
        const qint32 begin = qint32(script.Text.size()) + 1;
        for (int i = 0; i < 5; ++i)
            script.Text += QLatin1String(lines[i]);
        script.Statements.emplace_back(begin, qint32(script.Text.size()) - 2);  // up to the ";"
        script.Text += QLatin1String(lines[5]);
    }
    return script;
}

const TScript &Script(qsizetype AChars)
{
    static TScript small = GenerateScript(1 << 20);
    static TScript large = GenerateScript(10 << 20);
    return AChars <= (1 << 20) ? small : large;
}

// 1,000 statements spread evenly over the script, as regions.
std::vector<TvxTextRegion *> AddRegions(TvxTextEditorModel &AEditor, const TScript &AScript)
{
    std::vector<TvxTextRegion *> regions;
    const size_t step = AScript.Statements.size() / 1000;
    for (size_t i = 0; i < 1000; ++i) {
        const auto &[begin, end] = AScript.Statements[i * step];
        regions.push_back(AEditor.Document()->AppendRegion(begin, end, 1));
    }
    return regions;
}

void BM_Fold1000Regions(benchmark::State &AState)
{
    const TScript &script = Script(AState.range(0));
    TvxTextEditorModel editor;
    editor.SetText(script.Text);
    const std::vector<TvxTextRegion *> regions = AddRegions(editor, script);
    for (auto _ : AState) {
        for (TvxTextRegion *region : regions)
            region->SetIsFolded(true);
        AState.PauseTiming();
        for (TvxTextRegion *region : regions)
            region->SetIsFolded(false);
        AState.ResumeTiming();
    }
    AState.counters["visual lines"] = editor.VisualLineCount();
}

void BM_TypeWith1000FoldedRegions(benchmark::State &AState)
{
    const TScript &script = Script(AState.range(0));
    TvxTextEditorModel editor;
    editor.SetText(script.Text);
    for (TvxTextRegion *region : AddRegions(editor, script))
        region->SetIsFolded(true);
    // In the middle of the text, in a statement that is not folded.
    const size_t step = script.Statements.size() / 1000;
    const qint32 offset = script.Statements[500 * step + step / 2].first + 7;
    editor.SetSelection(offset, offset);
    qint64 typed = 0;
    for (auto _ : AState) {
        editor.InsertChar(QLatin1Char('x'));
        ++typed;
        if (typed % 64 == 0) {
            AState.PauseTiming();
            editor.Document()->Remove(offset, 64);
            editor.SetSelection(offset, offset);
            AState.ResumeTiming();
        }
    }
    AState.counters["folded"] = 1000;
}

void BM_RewrapWholeText(benchmark::State &AState)
{
    const TScript &script = Script(AState.range(0));
    TvxTextEditorModel editor;
    editor.SetWrapWidth(600);
    editor.SetWordWrap(true);
    editor.SetText(script.Text);
    bool wide = false;
    for (auto _ : AState) {
        wide = !wide;
        editor.SetWrapWidth(wide ? 800 : 600);
    }
    AState.counters["visual lines"] = editor.VisualLineCount();
}

// Bytes the allocator has handed out and not had back.
double HeapInUseMB()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
#else
    return 0;
#endif
}

void BM_OpenMemory(benchmark::State &AState)
{
    StartupSyntaxCore();
    const TScript &script = Script(AState.range(0));
    double set = 0, parsing = 0, parsed = 0;
    for (auto _ : AState) {
        TvxUniversalSyntaxProvider provider;
        TvxManualJobScheduler scheduler;
        TvxSqlTextColorizer colorizer(nullptr, &scheduler);
        colorizer.SetSyntaxProvider(&provider);
        TvxSqlTextDocument *document = nullptr;
        TvxTextEditorModel editor([&](IvxTextDocumentEditor *AEditor) {
            auto made = std::make_unique<TvxSqlTextDocument>(AEditor, &colorizer, &scheduler);
            document = made.get();
            return made;
        });
        document->SetParseTextRegions(true);
        // The editor gets a text of its own, as a loaded file is.
        const double before = HeapInUseMB();
        QString text(script.Text.constData(), script.Text.size());
        editor.SetText(text);
        text = QString();
        set = HeapInUseMB() - before;
        scheduler.Advance(300);
        std::atomic<bool> running{true};
        std::atomic<double> most{0};
        std::thread sampler([&] {
            while (running.load()) {
                const double now = HeapInUseMB() - before;
                if (now > most.load())
                    most.store(now);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        scheduler.RunPendingWork();
        running.store(false);
        sampler.join();
        parsing = std::max(most.load(), set);
        parsed = HeapInUseMB() - before;
        benchmark::DoNotOptimize(document->TextRegions().size());
    }
    AState.counters["set MB"] = set;
    AState.counters["parsing MB"] = parsing;
    AState.counters["parsed MB"] = parsed;
    AState.counters["lines"] = double(std::count(script.Text.begin(), script.Text.end(), QLatin1Char('\n')));
}

} // namespace

BENCHMARK(BM_OpenMemory)->Arg(10 << 20)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fold1000Regions)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeWith1000FoldedRegions)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RewrapWholeText)->Arg(1 << 20)->Arg(10 << 20)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
