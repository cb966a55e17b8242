// Replace all on a 10 MB script with 100,000 matches, and the find-all scan
// that marks them.
//
// The script is made at run time from the public SQL corpus: its lines are
// taken in turn, and once 100,000 commas are in, only lines without a comma
// are added, until the script holds 10 MB. The search string is the comma.
//
// Replace all collects the matches from the end and makes one edit of the
// range covering them, so its cost is one scan plus one rebuild of the
// covered text, not one edit of a 10 MB text per match.

#include "editor/vxTextEditorModel.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int cMatches = 100000;
constexpr qsizetype cScriptChars = 10 << 20;

QStringList CorpusLines()
{
    const QString root = QStringLiteral(VXQB_CORPUS_DIR);
    QStringList files{root + QStringLiteral("/tpc-ds-fixture.sql"), root + QStringLiteral("/identity-fixture.sql")};
    for (const QString &name : QDir(root + QStringLiteral("/tpch")).entryList({QStringLiteral("*.sql")}, QDir::Files))
        files << root + QStringLiteral("/tpch/") + name;
    QStringList lines;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            std::exit(1);
        }
        lines << QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    }
    return lines;
}

const QString &Script()
{
    static const QString script = [] {
        const QStringList lines = CorpusLines();
        QString text;
        text.reserve(cScriptChars + 4096);
        int commas = 0;
        for (qsizetype i = 0; text.size() < cScriptChars; ++i) {
            const QString &line = lines[i % lines.size()];
            const int count = int(line.count(QLatin1Char(',')));
            if (commas + count > cMatches)
                continue;
            commas += count;
            text += line;
            text += QLatin1String("\r\n");
        }
        if (commas != cMatches) {
            std::fprintf(stderr, "the corpus gave %d commas, not %d\n", commas, cMatches);
            std::exit(1);
        }
        return text;
    }();
    return script;
}

void BM_ReplaceAll100kMatches(benchmark::State &AState)
{
    const bool matchCase = AState.range(0) != 0;
    TvxTextEditorModel editor;
    editor.SetSearchYieldInterval(1 << 30);  // no application to hand events to
    // Timed by hand: the untimed part (a new 10 MB text) costs more than
    // pausing the timers can hide.
    for (auto _ : AState) {
        editor.SetText(Script());
        const auto start = std::chrono::steady_clock::now();
        editor.ReplaceAll(false, QStringLiteral(" , "), QStringLiteral(","), matchCase, false);
        AState.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    AState.counters["chars"] = double(Script().size());
    AState.counters["growth"] = double(editor.Document()->TextLength() - Script().size());
}
BENCHMARK(BM_ReplaceAll100kMatches)->Arg(1)->Arg(0)->UseManualTime()->Unit(benchmark::kMillisecond);

// For comparison: laying the same script out from scratch, which an edit
// covering nearly all of it has to do too.
void BM_SetTextOfTheScript(benchmark::State &AState)
{
    TvxTextEditorModel editor;
    for (auto _ : AState) {
        editor.SetText(Script());
        AState.PauseTiming();
        editor.SetText(QString());
        AState.ResumeTiming();
    }
}
BENCHMARK(BM_SetTextOfTheScript)->Unit(benchmark::kMillisecond);

void BM_FindAll100kMatches(benchmark::State &AState)
{
    TvxTextEditorModel editor;
    editor.SetSearchYieldInterval(1 << 30);
    editor.SetText(Script());
    int found = 0;
    for (auto _ : AState)
        found = editor.FindAll(QStringLiteral(","), true, false);
    AState.counters["matches"] = found;
}
BENCHMARK(BM_FindAll100kMatches)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
