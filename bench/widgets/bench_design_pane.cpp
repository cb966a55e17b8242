// The design pane of a query with 200 boxes and 300 links, on Qt's offscreen
// platform: the first paint of the pane, one mouse step of a box being moved
// by its caption (the snapped move, the links realigned, the scroll range
// requested and the repaint of the box's old and new places), and a rubber
// band swept over every box.
//
// Each iteration is main-thread work: the event and everything it posts,
// painted. The counter max_ms is the longest iteration.

#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>

#include <algorithm>
#include <memory>

namespace {

constexpr int kBoxes = 200;
constexpr int kLinks = 300;

// t0 JOIN t1 ON t1.f0 = t0.f0 [AND t1.f1 = t0.f1] JOIN t2 ...: 199 joins,
// the first 101 on two field pairs.
QString LargeFrom()
{
    QString sql = QStringLiteral("SELECT t0.f2 FROM t0");
    for (int i = 1; i < kBoxes; ++i) {
        sql += QStringLiteral(" JOIN t%1 ON t%1.f0 = t%2.f0").arg(i).arg(i - 1);
        if (i <= kLinks - (kBoxes - 1))
            sql += QStringLiteral(" AND t%1.f1 = t%2.f1").arg(i).arg(i - 1);
    }
    return sql;
}

struct TPane
{
    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
    std::unique_ptr<TvxQueryBuilder> Builder = std::make_unique<TvxQueryBuilder>();
    TvxQueryBuilderWorkArea *Pane = nullptr;
    TvxUnionSubQuery *Member = nullptr;

    TPane()
    {
        TvxQueryBuilderCore *core = Builder->Core();
        core->SetSyntaxProvider(Provider.get());
        for (int i = 0; i < kBoxes; ++i) {
            TvxMetadataTable *table = core->MetadataContainer()->AddTable(QStringLiteral("t%1").arg(i));
            for (int f = 0; f < 6; ++f)
                table->Fields()->AddField(QStringLiteral("f%1").arg(f));
        }
        Builder->resize(1600, 1000);
        Builder->show();
        Builder->activateWindow();
        Builder->setFocus();
        Settle();
        core->SetSQL(LargeFrom());
        Settle();
        Member = core->Query()->ActiveUnionSubquery();
        Pane = qobject_cast<TvxUnionSubQueryTabSheet *>(Member->UnionPage())->WorkArea();
        const QList<TvxDatasource *> sources = Member->FromClause()->GetDatasources();
        if (sources.size() != kBoxes || Member->FromClause()->GetLinksRecursive().size() != kLinks)
            qFatal("the query has %d boxes and %d links", int(sources.size()),
                   int(Member->FromClause()->GetLinksRecursive().size()));
        for (TvxDatasource *ds : sources)
            if (!dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl()))
                qFatal("a data source has no box");
    }
    ~TPane()
    {
        Builder.reset();
        Provider.reset();
    }
    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
    TvxQueryBuilderDataSourceControl *Box(int AIndex) const
    {
        return dynamic_cast<TvxQueryBuilderDataSourceControl *>(
            Member->FromClause()->GetDatasources().at(AIndex)->DSControl());
    }
};

std::unique_ptr<TPane> gShared;

TPane &Shared()
{
    if (!gShared)
        gShared = std::make_unique<TPane>();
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

void SendMouse(QWidget *AWidget, QEvent::Type AType, const QPoint &APoint, Qt::MouseButton AButton,
               Qt::MouseButtons AButtons)
{
    QMouseEvent event(AType, QPointF(APoint), AWidget->mapToGlobal(QPointF(APoint)), AButton, AButtons,
                      Qt::NoModifier);
    QApplication::sendEvent(AWidget, &event);
}

// The whole visible pane painted (into a picture): the background and every
// box in view with its caption and fields.
void BM_FirstPaint(benchmark::State &AState)
{
    TPane &p = Shared();
    TMaxTimer max;
    for (auto _ : AState) {
        max.Start();
        const QPixmap picture = p.Pane->viewport()->grab();
        max.Stop();
        benchmark::DoNotOptimize(picture);
    }
    max.Report(AState);
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(20);

// One mouse step of a box dragged by its caption, with what it posts and
// the repaint of the box's old and new places.
void BM_MoveBoxOneMouseStep(benchmark::State &AState)
{
    TPane &p = Shared();
    TvxQueryBuilderDataSourceControl *box = p.Box(kBoxes / 2);
    box->SetBounds(QRect(300, 200, box->width(), box->height()));
    TPane::Settle();
    const QPoint at = box->CaptionRect().center() - QPoint(10, 0);
    SendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    TMaxTimer max;
    int step = 0;
    for (auto _ : AState) {
        ++step;
        const QPoint to = at + QPoint((step % 40) * 3, (step % 40) * 2);
        max.Start();
        SendMouse(box, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
        max.Stop();
    }
    SendMouse(box, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    TPane::Settle();
    max.Report(AState);
}
BENCHMARK(BM_MoveBoxOneMouseStep)->Unit(benchmark::kMillisecond)->Iterations(200);

// A rubber band from an empty corner swept over every box and back: the
// selection recomputed, the frames of the boxes whose state changed and the
// band repainted.
void BM_RubberBandOverAll(benchmark::State &AState)
{
    TPane &p = Shared();
    QWidget *canvas = p.Pane->WorkArea();
    const QPoint start(canvas->width() - 2, canvas->height() - 2);
    SendMouse(canvas, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    TMaxTimer max;
    bool all = false;
    for (auto _ : AState) {
        all = !all;
        max.Start();
        SendMouse(canvas, QEvent::MouseMove, all ? QPoint(0, 0) : start - QPoint(1, 1), Qt::NoButton,
                  Qt::LeftButton);
        if (TvxSelectionControl *band = p.Pane->SelectionControl())
            band->UpdateSelection();
        QApplication::processEvents();
        max.Stop();
    }
    SendMouse(canvas, QEvent::MouseMove, QPoint(0, 0), Qt::NoButton, Qt::LeftButton);
    if (p.Member->DataSourcesSelection().size() != kBoxes)
        qFatal("the band selected %d boxes", int(p.Member->DataSourcesSelection().size()));
    SendMouse(canvas, QEvent::MouseButtonRelease, QPoint(0, 0), Qt::LeftButton, Qt::NoButton);
    max.Report(AState);
}
BENCHMARK(BM_RubberBandOverAll)->Unit(benchmark::kMillisecond)->Iterations(50);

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
