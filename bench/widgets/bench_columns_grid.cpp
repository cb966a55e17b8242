// The columns grid of a query with 5,000 select rows, on Qt's offscreen
// platform: a paint after a refresh (every row text read anew), scrolling a
// page, and editing one criteria cell through the editor with the SQL
// rebuilt; beside it, the same edit on the query model alone, without any
// widget, which is the model's own part of the edit.
//
// Each iteration is main-thread work: the event or call, the model's change
// and a synchronous repaint of the grid. The counter max_ms is the longest
// iteration.

#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <algorithm>
#include <memory>

namespace {

constexpr int kRows = 5000;

// SELECT t.a + 0 AS x0, t.b + 1 AS x1, ... FROM t
QString LargeSelect()
{
    QStringList items;
    items.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        items << QStringLiteral("t.%1 + %2 AS x%2").arg(i % 2 ? QStringLiteral("b") : QStringLiteral("a")).arg(i);
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + QStringLiteral(" FROM t");
}

void AddCatalog(TvxQueryBuilderCore *ACore)
{
    TvxMetadataTable *table = ACore->MetadataContainer()->AddTable("t");
    table->Fields()->AddField("a")->SetFieldType(vxplatform::ftInteger);
    table->Fields()->AddField("b")->SetFieldType(vxplatform::ftInteger);
}

struct TGrid
{
    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
    std::unique_ptr<TvxQueryBuilder> Builder = std::make_unique<TvxQueryBuilder>();
    TvxQueryBuilderSelectListControl *Grid = nullptr;

    TGrid()
    {
        Builder->Core()->SetSyntaxProvider(Provider.get());
        AddCatalog(Builder->Core());
        Builder->Core()->SetSQL(LargeSelect());
        Builder->resize(1200, 800);
        Builder->Core()->SetDefColumnsPaneHeight(500);
        Builder->show();
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
        Grid = qobject_cast<TvxQueryBuilderSelectListControl *>(
            Builder->Core()->Query()->FirstSelect()->SelectList()->SelectListControl());
        if (!Grid || Grid->RowCount() != kRows + 2)
            qFatal("the grid did not show the %d rows", kRows);
    }
    ~TGrid()
    {
        Builder.reset();
        Provider.reset();
    }
};

// Made on first use, freed before the application goes.
std::unique_ptr<TGrid> gShared;

TGrid &Shared()
{
    if (!gShared)
        gShared = std::make_unique<TGrid>();
    return *gShared;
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

// A refresh from the model (the column layout) and the paint that follows,
// every row in view reading its texts anew.
void BM_RefreshAndFirstPaint(benchmark::State &AState)
{
    TGrid &g = Shared();
    TvxSelectList *list = g.Builder->Core()->Query()->FirstSelect()->SelectList();
    TMaxTimer max;
    for (auto _ : AState) {
        max.Start();
        g.Grid->RefreshFromOwner(list);
        g.Grid->viewport()->repaint();
        max.Stop();
    }
    max.Report(AState);
    AState.counters["rows_read"] = g.Grid->RowTextReads();
}
BENCHMARK(BM_RefreshAndFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(50);

// One page down with the scroll bar and its repaint (the texts of rows seen
// before are kept).
void BM_ScrollPage(benchmark::State &AState)
{
    TGrid &g = Shared();
    QScrollBar *bar = g.Grid->verticalScrollBar();
    bar->setValue(0);
    TMaxTimer max;
    for (auto _ : AState) {
        max.Start();
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum())
            next = 0;
        bar->setValue(next);
        g.Grid->viewport()->repaint();
        max.Stop();
    }
    max.Report(AState);
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond)->Iterations(200);

// Typing a criterion into a cell of row 2,500 and committing it with Enter:
// the model's change and SQL rebuild, the grid's refresh and repaint.
void BM_EditCellWithSqlRebuilt(benchmark::State &AState)
{
    TGrid &g = Shared();
    const int row = kRows / 2;
    g.Grid->setFocus();
    g.Grid->SetCell(g.Grid->FirstConditionColumnNum(), row);
    g.Grid->ShowEditor();
    TvxQueryBuilderSelectListInplaceEdit *editor = g.Grid->InplaceEditor();
    TMaxTimer max;
    int n = 0;
    for (auto _ : AState) {
        editor->setText(QStringLiteral("> %1").arg(++n));
        max.Start();
        editor->CommitEdit();
        g.Builder->Core()->SQL();
        g.Grid->viewport()->repaint();
        max.Stop();
    }
    if (!g.Builder->Core()->SQL().contains(QStringLiteral("> %1").arg(n)))
        qFatal("the edit did not reach the SQL");
    max.Report(AState);
}
BENCHMARK(BM_EditCellWithSqlRebuilt)->Unit(benchmark::kMillisecond)->Iterations(50);

// The same edit on the query model alone (no widgets): the model's own part.
void BM_EditCellModelOnly(benchmark::State &AState)
{
    TvxUniversalSyntaxProvider provider;
    TvxQueryBuilderCore core;
    core.SetSyntaxProvider(&provider);
    AddCatalog(&core);
    core.SetSQL(LargeSelect());
    TvxSelectItem *item = core.Query()->FirstSelect()->SelectList()->Items(kRows / 2 - 1);
    TMaxTimer max;
    int n = 0;
    for (auto _ : AState) {
        const QString text = QStringLiteral("> %1").arg(++n);
        max.Start();
        item->SetConditionString(0, text);
        core.SQL();
        max.Stop();
    }
    max.Report(AState);
}
BENCHMARK(BM_EditCellModelOnly)->Unit(benchmark::kMillisecond)->Iterations(50);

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
    gShared.reset();
    return 0;
}
