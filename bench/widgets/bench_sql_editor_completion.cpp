// The SQL editor's code completion on a 10 MB script (the corpus queries,
// repeated) bound to a builder whose catalog holds 100,000 objects, on Qt's
// offscreen platform with background work on worker threads as in the
// application.
//
// One iteration is a keystroke that opens the pop-up: a letter after a blank
// is typed, and the event loop runs until the pop-up shows (after the
// completion delay, the reload, the catalog search and the loading of the
// rows). BM_KeystrokeAfterTheCatalogChanged adds an object to the catalog
// before each keystroke: the catalog snapshot is then taken again, in slices
// on the main thread, while the key waits for it (the keys start once the
// snapshot taken on binding is complete). Every event the application
// delivers on the main thread is timed on its own: max_event_ms is the
// longest of them over all iterations, the time the main thread was blocked
// at a stretch (goal: at most 16 ms); shown_ms is the mean time from the key
// to the pop-up. The machine may be loaded: max_cpu_ms is the most
// main-thread CPU time one event took (max_event_cpu_ms that of the longest
// event by the clock), the work the event really did on the main thread (in
// a virtual machine it also counts the time the host gave another guest). max_landing_ms and
// max_landing_cpu_ms are the same for the events that hand a background
// result back (colour spans, regions, the completion's steps).
//
// VXQB_BENCH_EVENT_LOG=<file> writes every event of 8 ms or more (monotonic
// start and end in ns, thread CPU ms, event type, receiver class and name),
// to be matched with `perf record -k CLOCK_MONOTONIC` samples.

#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

qint64 Nanoseconds(clockid_t AClock)
{
    timespec time{};
    clock_gettime(AClock, &time);
    return qint64(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// Times each event the main thread delivers (outermost deliveries only).
class TTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *AReceiver, QEvent *AEvent) override
    {
        if (fDepth > 0 || !Measuring)
            return QApplication::notify(AReceiver, AEvent);
        ++fDepth;
        const qint64 start = Nanoseconds(CLOCK_MONOTONIC);
        const qint64 cpuStart = Nanoseconds(CLOCK_THREAD_CPUTIME_ID);
        const int type = int(AEvent->type());
        const QByteArray receiver = AReceiver->metaObject()->className();
        const QString name = AReceiver->objectName();
        bool result;
        try {
            result = QApplication::notify(AReceiver, AEvent);
        } catch (...) {
            --fDepth;
            throw;
        }
        --fDepth;
        const qint64 end = Nanoseconds(CLOCK_MONOTONIC);
        const double ms = (end - start) / 1e6;
        const double cpuMs = (Nanoseconds(CLOCK_THREAD_CPUTIME_ID) - cpuStart) / 1e6;
        if (ms > MaxMs) {
            MaxMs = ms;
            MaxEvent = type;
            MaxEventCpuMs = cpuMs;
        }
        MaxCpuMs = std::max(MaxCpuMs, cpuMs);
        if (type == QEvent::MetaCall && AReceiver == this) {
            MaxLandingMs = std::max(MaxLandingMs, ms);
            MaxLandingCpuMs = std::max(MaxLandingCpuMs, cpuMs);
        }
        if (fLog && ms >= 8)
            std::fprintf(fLog, "%lld %lld %.3f %.3f %d %s %s\n", (long long)start, (long long)end, ms, cpuMs, type,
                         receiver.constData(), qPrintable(name));
        return result;
    }

    void OpenLog()
    {
        const QByteArray path = qgetenv("VXQB_BENCH_EVENT_LOG");
        if (!path.isEmpty())
            fLog = std::fopen(path.constData(), "w");
    }
    ~TTimingApplication() override
    {
        if (fLog)
            std::fclose(fLog);
    }

    bool Measuring = false;
    double MaxMs = 0;
    int MaxEvent = 0;
    double MaxEventCpuMs = 0;
    double MaxCpuMs = 0;
    // Background results land as calls queued to the application object.
    double MaxLandingMs = 0;
    double MaxLandingCpuMs = 0;

private:
    int fDepth = 0;
    std::FILE *fLog = nullptr;
};

TTimingApplication *App()
{
    return static_cast<TTimingApplication *>(QCoreApplication::instance());
}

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

void RunEvents(int AMilliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < AMilliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

void SendKey(QWidget *AWidget, Qt::Key AKey, const QString &AText)
{
    QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QApplication::sendEvent(AWidget, &press);
}

enum TKeystrokes { ksCompletion, ksWithoutCompletion, ksAfterCatalogChange };

// ksWithoutCompletion: the same keystrokes with completion switched off, for
// comparison (the events then are the editor's own).
void RunKeystrokes(benchmark::State &AState, TKeystrokes AMode)
{
    const bool withCompletion = AMode != ksWithoutCompletion;
    TvxUniversalSyntaxProvider syntax;
    TvxFireDACMetadataProvider metadata;
    TvxQueryBuilderCore builder;
    builder.SetSyntaxProvider(&syntax);
    builder.SetMetadataProvider(&metadata);
    TvxMetadataContainer *catalog = builder.MetadataContainer();
    catalog->SetWorkOffline(true);
    {
        TvxUpdateScope scope(catalog);
        for (int i = 0; i < 100000; ++i)
            catalog->AddTable(QStringLiteral("s%1.t%2_%3").arg(i % 50).arg(i).arg(i % 7 == 0 ? "order" : "line"));
    }

    QWidget window;
    auto *editor = new TvxSqlTextEditor(&window);
    editor->resize(900, 700);
    window.resize(900, 700);
    window.show();
    editor->SetText(Script(10 << 20));
    editor->setFocus();
    window.activateWindow();
    RunEvents(1500);
    // The first edit of the script, before completion is bound: the
    // editor's own first-edit cost, reported apart.
    editor->SetSelection(editor->TextLength() + 1, editor->TextLength() + 1);
    QElapsedTimer first;
    first.start();
    SendKey(editor, Qt::Key_Return, QStringLiteral("\r"));
    const double firstEdit = first.nsecsElapsed() / 1e6;
    editor->SetQueryBuilder(&builder);
    if (!withCompletion)
        editor->SqlTextEditorOptions()->SetCodeCompletion(ccDisable);
    RunEvents(1500);
    // On a loaded machine the first catalog snapshot (each name's first
    // check against the dialect) may take longer: it is part of binding, not
    // of the keystrokes.
    QElapsedTimer bound;
    bound.start();
    while (!editor->IsCatalogSnapshotReady() && bound.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    // At the end of the script, on a line of its own.
    editor->SetSelection(editor->TextLength() + 1, editor->TextLength() + 1);
    SendKey(editor, Qt::Key_Return, QStringLiteral("\r"));
    RunEvents(1500);

    double shown = 0;
    int count = 0;
    int missed = 0;
    double maxMs = 0;
    int maxEvent = 0;
    double maxEventCpu = 0;
    double maxCpu = 0;
    std::vector<double> perKey;
    int added = 0;
    App()->MaxLandingMs = 0;
    App()->MaxLandingCpuMs = 0;
    for (auto _ : AState) {
        App()->MaxMs = 0;
        App()->MaxCpuMs = 0;
        App()->Measuring = true;
        QElapsedTimer timer;
        timer.start();
        if (AMode == ksAfterCatalogChange)
            catalog->AddTable(QStringLiteral("s1.t_added_%1_order").arg(++added));
        SendKey(editor, Qt::Key_T, QStringLiteral("t"));
        if (withCompletion)
            while (!editor->IsSuggestionWindowVisible() && timer.elapsed() < 5000)
                QApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            RunEvents(400);
        App()->Measuring = false;
        perKey.push_back(App()->MaxMs);
        if (App()->MaxMs > maxMs) {
            maxMs = App()->MaxMs;
            maxEvent = App()->MaxEvent;
            maxEventCpu = App()->MaxEventCpuMs;
        }
        maxCpu = std::max(maxCpu, App()->MaxCpuMs);
        if (!withCompletion) {
        } else if (editor->IsSuggestionWindowVisible()) {
            shown += timer.nsecsElapsed() / 1e6;
            ++count;
        } else {
            ++missed;
        }
        AState.PauseTiming();
        editor->SuggestionController()->CancelSuggestions();
        SendKey(editor, Qt::Key_Space, QStringLiteral(" "));
        RunEvents(50);
        AState.ResumeTiming();
    }
    std::sort(perKey.begin(), perKey.end());
    AState.counters["max_event_ms"] = maxMs;
    AState.counters["max_event_type"] = maxEvent;
    AState.counters["max_event_cpu_ms"] = maxEventCpu;
    AState.counters["max_cpu_ms"] = maxCpu;
    AState.counters["max_landing_ms"] = App()->MaxLandingMs;
    AState.counters["max_landing_cpu_ms"] = App()->MaxLandingCpuMs;
    AState.counters["median_key_max_ms"] = perKey.empty() ? 0 : perKey[perKey.size() / 2];
    AState.counters["shown_ms"] = count ? shown / count : 0;
    AState.counters["missed"] = missed;
    AState.counters["first_edit_ms"] = firstEdit;
    AState.counters["rows"] = editor->GetSuggestionsItemsCount();
}
void BM_KeystrokeOpensThePopup(benchmark::State &AState)
{
    RunKeystrokes(AState, ksCompletion);
}
BENCHMARK(BM_KeystrokeOpensThePopup)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_KeystrokeWithoutCompletion(benchmark::State &AState)
{
    RunKeystrokes(AState, ksWithoutCompletion);
}
BENCHMARK(BM_KeystrokeWithoutCompletion)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_KeystrokeAfterTheCatalogChanged(benchmark::State &AState)
{
    RunKeystrokes(AState, ksAfterCatalogChange);
}
BENCHMARK(BM_KeystrokeAfterTheCatalogChanged)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TTimingApplication app(argc, argv);
    app.OpenLog();
    StartupSyntaxCore();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
