// The text editor control on a 10 MB SQL script (the TPC-H and TPC-DS
// queries of the shared corpus, repeated), on Qt's offscreen platform:
// opening it, a keystroke with its repaint, scrolling a page, and a resize
// with word wrap on. The colour spans and the statement regions are parsed
// on worker threads as in the application.
//
// Each iteration is main-thread work: the event, the model's change and a
// synchronous repaint of the viewport. The counter max_ms is the longest
// iteration; for a keystroke it should stay under 16 ms (one frame).

#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"
#include "editor/widgets/vxTextEditor.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace {

// The corpus files, repeated up to AChars characters (lines starting with
// "#" are directives of the fixture, not SQL).
QString Script(qsizetype AChars)
{
    QString corpus;
    const QString root = QStringLiteral(VXQB_CORPUS_DIR);
    QStringList files;
    for (const QString &name : QDir(root + QStringLiteral("/tpch")).entryList({QStringLiteral("*.sql")}, QDir::Files,
                                                                               QDir::Name))
        files << root + QStringLiteral("/tpch/") + name;
    files << root + QStringLiteral("/tpc-ds-fixture.sql");
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
            if (!line.startsWith(QLatin1Char('#')))
                corpus += line + QLatin1Char('\n');
    }
    if (corpus.isEmpty())
        qFatal("No corpus under %s", qPrintable(root));
    QString text;
    text.reserve(AChars + corpus.size());
    while (text.size() < AChars)
        text += corpus;
    return text;
}

const QString &Script10MB()
{
    static const QString text = Script(10 << 20);
    return text;
}

struct TEditor
{
    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
    std::unique_ptr<TvxTextEditor> Editor;

    explicit TEditor(bool AWordWrap = false)
    {
        auto colorizer = std::make_unique<TvxSqlTextColorizer>();
        TvxSqlTextColorizer *raw = colorizer.get();
        raw->SetSyntaxProvider(Provider.get());
        Editor = std::make_unique<TvxTextEditor>(nullptr, std::move(colorizer), [raw](IvxTextDocumentEditor *AEditor) {
            return std::unique_ptr<TvxTextDocument>(std::make_unique<TvxSqlTextDocument>(AEditor, raw));
        });
        Editor->Options()->SetFont(vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
        Editor->Options()->FoldingProperties()->SetVisible(true);
        Editor->Options()->SetWordWrap(AWordWrap);
        Editor->resize(900, 700);
        Editor->show();
        QApplication::processEvents();
    }
    ~TEditor() { Editor.reset(); }
};

// Lets the background parses land (what the user waits for after opening).
void Settle(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class TMaxTimer
{
public:
    void Start() { fTimer.start(); }
    void Stop() { fMax = std::max(fMax, fTimer.nsecsElapsed() / 1e6); }
    void Report(benchmark::State &AState) const { AState.counters["max_ms"] = fMax; }

private:
    QElapsedTimer fTimer;
    double fMax = 0;
};

void BM_Open10MB(benchmark::State &AState)
{
    const QString &text = Script10MB();
    TEditor editor;
    TMaxTimer max;
    int lines = 0;
    for (auto _ : AState) {
        max.Start();
        editor.Editor->SetText(text);
        editor.Editor->viewport()->repaint();
        max.Stop();
        AState.PauseTiming();
        lines = editor.Editor->Document()->LineCount();
        editor.Editor->SetText(QString());
        AState.ResumeTiming();
    }
    max.Report(AState);
    AState.counters["MB"] = double(text.size()) / (1 << 20);
    AState.counters["lines"] = lines;
}
BENCHMARK(BM_Open10MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_KeystrokeWithRepaint(benchmark::State &AState)
{
    TEditor editor;
    editor.Editor->SetText(Script10MB());
    Settle(1500);
    editor.Editor->setFocus();
    // The caret in the middle of the script.
    const TvxTextLine *line = editor.Editor->Document()->Lines(editor.Editor->Document()->LineCount() / 2);
    editor.Editor->SetSelection(line->Offset(), line->Offset());
    TMaxTimer max;
    int typed = 0;
    for (auto _ : AState) {
        max.Start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        QApplication::sendEvent(editor.Editor.get(), &press);
        editor.Editor->viewport()->repaint();
        QApplication::processEvents();
        max.Stop();
        if (++typed % 40 == 0) {
            AState.PauseTiming();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QApplication::sendEvent(editor.Editor.get(), &enter);
            AState.ResumeTiming();
        }
    }
    max.Report(AState);
}
BENCHMARK(BM_KeystrokeWithRepaint)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ScrollPage(benchmark::State &AState)
{
    TEditor editor;
    editor.Editor->SetText(Script10MB());
    Settle(1500);
    QScrollBar *bar = editor.Editor->verticalScrollBar();
    TMaxTimer max;
    int value = 0;
    for (auto _ : AState) {
        max.Start();
        value += bar->pageStep();
        if (value > bar->maximum())
            value = 0;
        bar->setValue(value);
        editor.Editor->viewport()->repaint();
        max.Stop();
    }
    max.Report(AState);
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_ResizeWithWordWrap(benchmark::State &AState)
{
    TEditor editor(true);
    editor.Editor->SetText(Script10MB());
    editor.Editor->FlushPendingWrap();
    Settle(1500);
    TMaxTimer max;
    bool wide = false;
    for (auto _ : AState) {
        max.Start();
        wide = !wide;
        editor.Editor->resize(wide ? 1000 : 700, 700);
        // The rewrap waits for the size to settle; here it runs at once.
        editor.Editor->FlushPendingWrap();
        editor.Editor->viewport()->repaint();
        max.Stop();
    }
    max.Report(AState);
    AState.counters["visual_lines"] = editor.Editor->VisualLineCount();
}
BENCHMARK(BM_ResizeWithWordWrap)->Unit(benchmark::kMillisecond)->Iterations(4);

// A resize while the size is still changing: no rewrap, only a repaint.
void BM_ResizeWithWordWrapWhileDragging(benchmark::State &AState)
{
    TEditor editor(true);
    editor.Editor->SetText(Script10MB());
    editor.Editor->FlushPendingWrap();
    Settle(1500);
    TMaxTimer max;
    int width = 700;
    for (auto _ : AState) {
        max.Start();
        width = width >= 1000 ? 700 : width + 10;
        editor.Editor->resize(width, 700);
        editor.Editor->viewport()->repaint();
        max.Stop();
    }
    max.Report(AState);
}
BENCHMARK(BM_ResizeWithWordWrapWhileDragging)->Unit(benchmark::kMillisecond)->Iterations(100);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StartupSyntaxCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
