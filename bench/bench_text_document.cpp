// The text document on large scripts: setting the text, typing in the
// middle, pasting a large block and undoing it all, at 1 MB and 10 MB of
// generated SQL (about 44 characters a line, so 24,000 and 240,000 lines),
// with 3 MB between them. Each operation is linear in the text: an edit moves
// the text after it once and shifts the later lines once, so from 1 MB to
// 10 MB the times grow about tenfold, more where the 1 MB text still fits the
// processor's caches.
//
// The second argument runs the document with an editor attached (caret and
// area records, a view of one entry per line kept from the document's
// reports) or headless.

#include "editor/vxTextAreas.h"
#include "editor/vxTextDocument.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <vector>

namespace {

// A script of about AChars characters: statements over several lines, some
// lines ending with CR LF and some with LF.
QString GenerateScript(qsizetype AChars)
{
    static const char *const lines[] = {
        "SELECT o.order_id, o.customer_id, SUM(l.amount) AS total\r\n",
        "  FROM orders o JOIN order_lines l ON l.order_id = o.order_id\n",
        " WHERE o.created_at >= '2024-01-01' AND o.status <> 'void'\r\n",
        " GROUP BY o.order_id, o.customer_id\n",
        "HAVING SUM(l.amount) > 100;\r\n",
        "-- next statement\n",
    };
    QString text;
    text.reserve(AChars + 100);
    for (int i = 0; text.size() < AChars; ++i)
        text += QLatin1String(lines[i % 6]);
    return text;
}

// An editor whose view holds one offset per text line, kept from the reports.
class TBenchEditor : public IvxTextDocumentEditor
{
public:
    TBenchEditor() : Areas(this) {}
    IvxTextColorizer *DocumentColorizer() override { return nullptr; }
    void TextLinesInvalidating(qint32, qint32) override { View.clear(); }
    void TextLinesBuilt(qint32 ACount) override
    {
        View.resize(size_t(ACount));
        for (qint32 i = 0; i < ACount; ++i)
            View[size_t(i)] = Document->Lines(i)->Offset();
    }
    void TextLinesDeleting(qint32 AFirstLine, qint32 ACount) override
    {
        View.erase(View.begin() + AFirstLine, View.begin() + AFirstLine + ACount);
    }
    void TextLinesInserted(qint32 AFirstLine, qint32 ACount) override
    {
        std::vector<qint32> added(static_cast<size_t>(ACount));
        for (qint32 i = 0; i < ACount; ++i)
            added[size_t(i)] = Document->Lines(AFirstLine + i)->Offset();
        View.insert(View.begin() + AFirstLine, added.begin(), added.end());
    }
    void TextLinesShifted(qint32 AFirstLine, qint32 AOffsetDelta, qint32) override
    {
        for (size_t i = size_t(AFirstLine); i < View.size(); ++i)
            View[i] += AOffsetDelta;
    }
    void SetRegionLinesVisible(bool) override {}
    void UnfoldRegion(TvxTextRegion *) override {}
    TvxTextLocation CaretVisualPosition() override { return Document->OffsetToLocation(Caret); }
    qint32 SelectionStart() override { return Caret; }
    qint32 SelectionEnd() override { return Caret; }
    void RestoreCaretAndSelection(const TvxTextLocation &APos, qint32, qint32) override
    {
        Caret = Document->LocationToOffset(APos);
    }
    void PlaceCaretAfterRedo(qint32 AOffset) override { Caret = AOffset; }
    TvxTextAreaList *TextAreaList() override { return &Areas; }

    TvxTextDocument *Document = nullptr;
    TvxTextAreaList Areas;
    std::vector<qint32> View;
    qint32 Caret = 1;
};

struct TFixture
{
    explicit TFixture(const benchmark::State &AState)
        : Script(GenerateScript(AState.range(0) * 1024 * 1024)),
          Document(AState.range(1) ? &Editor : nullptr)
    {
        Editor.Document = &Document;
        Editor.TextLinesBuilt(Document.LineCount());
    }
    QString Script;
    TBenchEditor Editor;
    TvxTextDocument Document;
};

// Sets the script and makes one edit, so that the timed edits work on the
// document's own copy of the text (the first edit after SetText copies the
// caller's string once) and start with empty undo stacks.
void OpenScript(TFixture &AFixture)
{
    AFixture.Document.SetText(AFixture.Script);
    AFixture.Document.Insert(1, QStringLiteral(" "));
    AFixture.Document.Remove(1, 1);
    AFixture.Document.UndoManager()->ClearAll();
}

void SetCounters(benchmark::State &AState, const TvxTextDocument &ADocument)
{
    AState.counters["lines"] = double(ADocument.LineCount());
    AState.counters["MB"] = double(AState.range(0));
}

void BM_SetText(benchmark::State &AState)
{
    TFixture f(AState);
    for (auto _ : AState) {
        f.Document.SetText(f.Script);
        benchmark::DoNotOptimize(f.Document.LineCount());
    }
    SetCounters(AState, f.Document);
}

// 100 characters typed one by one in the middle: 100 replacements, 100 steps.
void BM_Type100AtMiddle(benchmark::State &AState)
{
    TFixture f(AState);
    for (auto _ : AState) {
        AState.PauseTiming();
        OpenScript(f);
        const qint32 middle = f.Document.LocationToOffset(TvxTextLocation(f.Document.LineCount() / 2, 5));
        AState.ResumeTiming();
        for (qint32 i = 0; i < 100; ++i) {
            f.Editor.Caret = middle + i;
            f.Document.Insert(middle + i, QString(QLatin1Char(i % 10 == 9 ? '\n' : 'x')));
        }
    }
    SetCounters(AState, f.Document);
}

// Pasting 1 MB of script (about 20,000 lines) in the middle: one replacement.
void BM_Paste1MBAtMiddle(benchmark::State &AState)
{
    TFixture f(AState);
    const QString block = GenerateScript(1024 * 1024);
    for (auto _ : AState) {
        AState.PauseTiming();
        OpenScript(f);
        const qint32 middle = f.Document.LocationToOffset(TvxTextLocation(f.Document.LineCount() / 2, 1));
        AState.ResumeTiming();
        f.Editor.Caret = middle;
        f.Document.Insert(middle, block);
    }
    SetCounters(AState, f.Document);
}

// Undoing the 100 typed characters and the pasted megabyte: 101 steps.
void BM_UndoAll(benchmark::State &AState)
{
    TFixture f(AState);
    const QString block = GenerateScript(1024 * 1024);
    for (auto _ : AState) {
        AState.PauseTiming();
        OpenScript(f);
        const qint32 middle = f.Document.LocationToOffset(TvxTextLocation(f.Document.LineCount() / 2, 5));
        for (qint32 i = 0; i < 100; ++i) {
            f.Editor.Caret = middle + i;
            f.Document.Insert(middle + i, QString(QLatin1Char(i % 10 == 9 ? '\n' : 'x')));
        }
        f.Document.Insert(middle, block);
        AState.ResumeTiming();
        while (f.Document.CanUndo())
            f.Document.Undo();
    }
    if (f.Document.Text() != f.Script)
        AState.SkipWithError("undoing everything did not give the text back");
    SetCounters(AState, f.Document);
}

void SizesAndModes(benchmark::internal::Benchmark *ABenchmark)
{
    ABenchmark->ArgNames({"MB", "editor"});
    for (int editor : {0, 1})
        for (int megabytes : {1, 3, 10})
            ABenchmark->Args({megabytes, editor});
    ABenchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SetText)->Apply(SizesAndModes);
BENCHMARK(BM_Type100AtMiddle)->Apply(SizesAndModes);
BENCHMARK(BM_Paste1MBAtMiddle)->Apply(SizesAndModes);
BENCHMARK(BM_UndoAll)->Apply(SizesAndModes);

} // namespace

BENCHMARK_MAIN();
