// The text editor control beside QScintilla (a general-purpose open editor
// component) on the same SQL script (10 MB unless told), on Qt's offscreen
// platform. Built only where libqscintilla2-qt6-dev is installed.
//
//   qsci_compare --editor=vxqb|qscintilla [--repeat=N] [--no-replace] [--plain]
//                [--replace-limit=S] [--mb=N]
//
//   --mb=N        a script of N MiB of characters (default 10)
//
//   --no-replace  skips the replace-all and its undo (QScintilla's replace
//                 loop with its SQL lexer on does not finish in minutes)
//   --replace-limit=S  stops a replace-all still running after S seconds:
//                 replace_ms then reads "did-not-finish", and the line
//                 replaced_in_limit tells how many matches were replaced
//   --plain       no colouring: QScintilla without its lexer, the text
//                 editor without its colorizer
//
// One editor per process, so that the memory figure is that editor's alone;
// run the two one after the other, alternating, for a ratio. Each figure is
// the best of N runs, in milliseconds, one line each:
//   open_ms        set the text and paint the first screen
//   rss_mb         resident memory after opening, less that before it
//                  (taken once the background colouring and region parse
//                  of the text editor have landed, 1.5 s at least)
//   heap_mb        the same for the C library's heap blocks in use (live
//                  allocations, without what the heap keeps free; glibc)
//   stall_ms       the longest time the event loop was held, from the
//                  first paint until the background work landed (a 1 ms
//                  timer's longest wait less its interval; the worst run)
//   stall_runs_ms  the same for each run, in order (a later run starts on
//                  the heap the earlier editors left behind)
//   keystroke_ms   a letter typed mid-script and the repaint (mean of 100)
//   scroll_ms      a page down and the repaint (mean of 100)
//   ctrl_end_ms    Ctrl+End and the repaint
//   replace_ms     every "select", in any case, replaced by "SELECT" as
//                  a whole word (one undo step)
//   undo_ms        that replacement undone
//   matches        how many were replaced

#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "editor/vxSqlTextColorizer.h"
#include "editor/vxSqlTextDocument.h"
#include "editor/widgets/vxTextEditor.h"

// QScintilla's headers use Qt's keywords, which this build switches off.
#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>

namespace {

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

// Bytes of heap blocks in use, in MiB (0 without glibc).
double HeapMB()
{
#if defined(__GLIBC__)
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd) / (1 << 20);
#else
    return 0;
#endif
}

double RssMB()
{
    QFile file(QStringLiteral("/proc/self/statm"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toDouble() * 4096.0 / (1 << 20) : 0;
}

void Settle(int AMilliseconds, const std::function<bool()> &ABusy = {})
{
    QElapsedTimer timer;
    timer.start();
    // A large script's background work may take longer: waited for, a
    // minute at most.
    while (timer.elapsed() < AMilliseconds || (ABusy && ABusy() && timer.elapsed() < 60000))
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The longest time the event loop went without turning, as a 1 ms timer
// sees it while it runs.
class TStallMeter
{
public:
    TStallMeter()
    {
        fTimer.setTimerType(Qt::PreciseTimer);
        fTimer.setInterval(1);
        QObject::connect(&fTimer, &QTimer::timeout, [this] {
            const qint64 now = fClock.nsecsElapsed();
            fLongest = std::max(fLongest, now - fLast - 1000000);
            fLast = now;
        });
        fClock.start();
        fLast = 0;
        fTimer.start();
    }
    double LongestMs() const { return fLongest / 1e6; }

private:
    QTimer fTimer;
    QElapsedTimer fClock;
    qint64 fLast = 0;
    qint64 fLongest = 0;
};

double Ms(const std::function<void()> &AWork)
{
    QElapsedTimer timer;
    timer.start();
    AWork();
    return timer.nsecsElapsed() / 1e6;
}

void SendKey(QWidget *AWidget, int AKey, Qt::KeyboardModifiers AModifiers, const QString &AText = QString())
{
    QKeyEvent press(QEvent::KeyPress, AKey, AModifiers, AText);
    QApplication::sendEvent(AWidget, &press);
    QKeyEvent release(QEvent::KeyRelease, AKey, AModifiers, AText);
    QApplication::sendEvent(AWidget, &release);
}

// What each editor is asked to do.
struct TSubject
{
    virtual ~TSubject() = default;
    virtual QWidget *Widget() = 0;
    virtual QWidget *Viewport() = 0;
    virtual void SetText(const QString &AText) = 0;
    virtual void CaretToMiddle() = 0;
    virtual QScrollBar *VerticalBar() = 0;
    virtual int ReplaceAll(const QString &AFrom, const QString &ATo) = 0;
    virtual void Undo() = 0;
    // Background work of the editor still under way.
    virtual bool Busy() { return false; }
    // A replace-all stops after this many seconds (0: never) and says so.
    double ReplaceLimit = 0;
    bool ReplaceFinished = true;
};

struct TVxSubject : TSubject
{
    TvxUniversalSyntaxProvider Provider;
    std::unique_ptr<TvxTextEditor> Editor;

    explicit TVxSubject(bool APlain)
    {
        if (APlain) {
            Editor = std::make_unique<TvxTextEditor>();
            Editor->Options()->SetFont(vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
            Editor->Options()->FoldingProperties()->SetVisible(true);
            return;
        }
        auto colorizer = std::make_unique<TvxSqlTextColorizer>();
        TvxSqlTextColorizer *raw = colorizer.get();
        raw->SetSyntaxProvider(&Provider);
        Editor = std::make_unique<TvxTextEditor>(nullptr, std::move(colorizer), [raw](IvxTextDocumentEditor *AEditor) {
            return std::unique_ptr<TvxTextDocument>(std::make_unique<TvxSqlTextDocument>(AEditor, raw));
        });
        Editor->Options()->SetFont(vxplatform::TFont(QStringLiteral("DejaVu Sans Mono"), 10));
        Editor->Options()->FoldingProperties()->SetVisible(true);
    }
    QWidget *Widget() override { return Editor.get(); }
    QWidget *Viewport() override { return Editor->viewport(); }
    void SetText(const QString &AText) override { Editor->SetText(AText); }
    void CaretToMiddle() override
    {
        const TvxTextLine *line = Editor->Document()->Lines(Editor->Document()->LineCount() / 2);
        Editor->SetSelection(line->Offset(), line->Offset());
    }
    QScrollBar *VerticalBar() override { return Editor->verticalScrollBar(); }
    int ReplaceAll(const QString &AFrom, const QString &ATo) override
    {
        const int before = int(Editor->Text().count(AFrom, Qt::CaseInsensitive));
        Editor->ReplaceAll(false, ATo, AFrom, false, true);
        return before;  // occurrences in any case (whole words or not)
    }
    void Undo() override { Editor->Document()->Undo(); }
    bool Busy() override
    {
        auto *colorizer = dynamic_cast<TvxTextColorizer *>(Editor->Document()->Colorizer());
        auto *document = dynamic_cast<TvxSqlTextDocument *>(Editor->Document());
        return (colorizer && colorizer->IsParsePending()) || (document && document->IsRegionParsePending());
    }
};

struct TQsciSubject : TSubject
{
    std::unique_ptr<QsciScintilla> Editor;
    QsciLexerSQL Lexer;

    explicit TQsciSubject(bool APlain)
    {
        Editor = std::make_unique<QsciScintilla>();
        QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
        if (APlain) {
            Editor->setFont(font);
        } else {
            Lexer.setDefaultFont(font);
            Lexer.setFoldCompact(false);
            Editor->setLexer(&Lexer);
        }
        Editor->setFolding(QsciScintilla::BoxedTreeFoldStyle);
        Editor->setMarginLineNumbers(0, true);
        Editor->setMarginWidth(0, QStringLiteral("0000000"));
    }
    QWidget *Widget() override { return Editor.get(); }
    QWidget *Viewport() override { return Editor->viewport(); }
    void SetText(const QString &AText) override { Editor->setText(AText); }
    void CaretToMiddle() override { Editor->setCursorPosition(Editor->lines() / 2, 0); }
    QScrollBar *VerticalBar() override { return Editor->verticalScrollBar(); }
    int ReplaceAll(const QString &AFrom, const QString &ATo) override
    {
        // The component's own fast path: search and replace in a target
        // range, one undo action.
        const QByteArray from = AFrom.toUtf8();
        const QByteArray to = ATo.toUtf8();
        int count = 0;
        Editor->beginUndoAction();
        Editor->SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS,
                              QsciScintillaBase::SCFIND_WHOLEWORD);
        long start = 0;
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            if (ReplaceLimit > 0 && timer.elapsed() > ReplaceLimit * 1000) {
                ReplaceFinished = false;
                break;
            }
            const long end = Editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
            Editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETSTART, start);
            Editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETEND, end);
            const long found =
                Editor->SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, from.size(), from.constData());
            if (found < 0)
                break;
            const long length =
                Editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, to.size(), to.constData());
            start = found + length;
            ++count;
        }
        Editor->endUndoAction();
        return count;
    }
    void Undo() override { Editor->undo(); }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    StartupSyntaxCore();
    QString which;
    int repeat = 3;
    bool replaceAll = true;
    bool plain = false;
    double replaceLimit = 0;
    bool replaceFinished = true;
    int megabytes = 10;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--editor=")))
            which = arg.mid(9);
        else if (arg.startsWith(QLatin1String("--repeat=")))
            repeat = std::max(arg.mid(9).toInt(), 1);
        else if (arg == QLatin1String("--no-replace"))
            replaceAll = false;
        else if (arg == QLatin1String("--plain"))
            plain = true;
        else if (arg.startsWith(QLatin1String("--replace-limit=")))
            replaceLimit = std::max(arg.mid(16).toDouble(), 0.0);
        else if (arg.startsWith(QLatin1String("--mb=")))
            megabytes = std::max(arg.mid(5).toInt(), 1);
    }
    if (which != QLatin1String("vxqb") && which != QLatin1String("qscintilla")) {
        std::fprintf(stderr, "usage: qsci_compare --editor=vxqb|qscintilla [--repeat=N] [--no-replace] [--plain] "
                             "[--replace-limit=S] [--mb=N]\n");
        return 2;
    }
    // The editor is given its own copy: a text shared with the program's
    // would not count in the memory figure.
    const QString script = Script(qsizetype(megabytes) << 20);
    constexpr double cNone = std::numeric_limits<double>::max();
    double stall = 0;
    QString stallRuns;
    double heap = 0;
    double open = cNone, rss = cNone, key = cNone, scroll = cNone, end = cNone, replace = cNone, undo = cNone;
    int matches = 0;
    for (int run = 0; run < repeat; ++run) {
        std::unique_ptr<TSubject> subject;
        if (which == QLatin1String("vxqb"))
            subject = std::make_unique<TVxSubject>(plain);
        else
            subject = std::make_unique<TQsciSubject>(plain);
        subject->ReplaceLimit = replaceLimit;
        QWidget *widget = subject->Widget();
        widget->resize(900, 700);
        widget->show();
        widget->setFocus();
        Settle(200);
        const double rssBefore = RssMB();
        const double heapBefore = HeapMB();
        open = std::min(open, Ms([&] {
                            subject->SetText(QString(script.constData(), script.size()));
                            subject->Viewport()->repaint();
                        }));
        {
            TStallMeter meter;
            Settle(1500, [&] { return subject->Busy(); });
            stall = std::max(stall, meter.LongestMs());
            stallRuns += QStringLiteral(" %1").arg(meter.LongestMs(), 0, 'f', 1);
        }
        // Memory from the first run only: later runs start on a heap the
        // earlier ones left behind.
        if (run == 0) {
            rss = RssMB() - rssBefore;
            heap = HeapMB() - heapBefore;
        }

        subject->CaretToMiddle();
        double typed = 0;
        for (int i = 0; i < 100; ++i)
            typed += Ms([&] {
                SendKey(widget, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
                subject->Viewport()->repaint();
                QApplication::processEvents();
            });
        key = std::min(key, typed / 100);

        QScrollBar *bar = subject->VerticalBar();
        double scrolled = 0;
        for (int i = 0; i < 100; ++i)
            scrolled += Ms([&] {
                bar->setValue(std::min(bar->value() + bar->pageStep(), bar->maximum()));
                subject->Viewport()->repaint();
            });
        scroll = std::min(scroll, scrolled / 100);

        end = std::min(end, Ms([&] {
                           SendKey(widget, Qt::Key_End, Qt::ControlModifier);
                           subject->Viewport()->repaint();
                       }));
        Settle(300);

        if (!replaceAll)
            continue;
        replace = std::min(replace, Ms([&] {
                               matches = subject->ReplaceAll(QStringLiteral("select"), QStringLiteral("SELECT"));
                               subject->Viewport()->repaint();
                           }));
        replaceFinished = replaceFinished && subject->ReplaceFinished;
        undo = std::min(undo, Ms([&] {
                            subject->Undo();
                            subject->Viewport()->repaint();
                        }));
        Settle(300);
    }
    std::printf("editor %s\n", qPrintable(which));
    std::printf("open_ms %.1f\n", open);
    std::printf("rss_mb %.1f\n", rss);
    std::printf("heap_mb %.1f\n", heap);
    std::printf("keystroke_ms %.3f\n", key);
    std::printf("scroll_ms %.3f\n", scroll);
    std::printf("ctrl_end_ms %.3f\n", end);
    std::printf("stall_ms %.1f\n", stall);
    std::printf("stall_runs_ms%s\n", qPrintable(stallRuns));
    if (replaceAll) {
        if (replaceFinished) {
            std::printf("replace_ms %.1f\n", replace);
        } else {
            std::printf("replace_ms did-not-finish\n");
            std::printf("replaced_in_limit %d\n", matches);
        }
        std::printf("undo_ms %.1f\n", undo);
        std::printf("matches %d\n", matches);
    }
    return 0;
}
