// The metadata tree over a catalog of 100,000 objects in 50 schemas (one of
// 10,000 objects, the others of about 1,837), on Qt's offscreen platform:
// a whole rebuild of the tree (sorting, grouping, captions, nodes, the
// expansion of every node and the first paint), the same with every node
// collapsed, the same right after the catalog reported a change (when the
// objects are sorted anew), and the expansion of the schema of 10,000
// objects with the paint that follows.
//
// Each iteration is main-thread work, painted. The counter max_ms is the
// longest iteration.

#include "builder/vxQBTreeViews.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxBaseSyntaxProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/vxStartup.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include <algorithm>
#include <memory>

namespace {

constexpr int kObjects = 100000;
constexpr int kSchemas = 50;
constexpr int kBigSchema = 10000;

struct TTree
{
    std::unique_ptr<TvxBaseSyntaxProvider> Provider = std::make_unique<TvxUniversalSyntaxProvider>();
    std::unique_ptr<TvxQueryBuilder> Builder = std::make_unique<TvxQueryBuilder>();
    TvxTreeViewMetadata *Tree = nullptr;

    TTree()
    {
        TvxQueryBuilderCore *core = Builder->Core();
        core->SetSyntaxProvider(Provider.get());
        TvxMetadataContainer *catalog = core->MetadataContainer();
        {
            TvxUpdateScope update(catalog);
            catalog->SetCapacity(kObjects);
            // Schema s00 holds the first 10,000 objects; the rest spread over
            // the other 49. Every tenth object is a view. Names are added in
            // an order unlike the sorted one.
            for (int i = 0; i < kObjects; ++i) {
                const int schema = i < kBigSchema ? 0 : 1 + (i % (kSchemas - 1));
                const QString name = QStringLiteral("s%1.obj_%2").arg(schema, 2, 10, QLatin1Char('0')).arg((i * 7919) % kObjects);
                if (i % 10 == 9)
                    catalog->AddView(name);
                else
                    catalog->AddTable(name);
            }
        }
        Builder->resize(1200, 800);
        Builder->show();
        Settle();
        Tree = Builder->MetadataTree();
        if (!Tree || Tree->topLevelItemCount() != kSchemas)
            qFatal("the tree has %d root nodes", Tree ? Tree->topLevelItemCount() : -1);
        if (Tree->topLevelItem(0)->childCount() != kBigSchema)
            qFatal("the first schema has %d nodes", Tree->topLevelItem(0)->childCount());
    }
    ~TTree()
    {
        Builder.reset();
        Provider.reset();
    }
    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
            QApplication::processEvents();
    }
};

std::unique_ptr<TTree> gShared;

TTree &Shared()
{
    if (!gShared)
        gShared = std::make_unique<TTree>();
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

void Rebuild(benchmark::State &AState, int AExpandLevel)
{
    TTree &t = Shared();
    t.Builder->Core()->TreeOptionsMetadata()->SetDefaultExpandLevel(AExpandLevel);
    TTree::Settle();
    TMaxTimer max;
    for (auto _ : AState) {
        max.Start();
        t.Tree->ReloadNodes(true);
        const QPixmap picture = t.Tree->viewport()->grab();
        max.Stop();
        benchmark::DoNotOptimize(picture);
    }
    max.Report(AState);
    if (t.Tree->topLevelItemCount() != kSchemas)
        qFatal("the tree has %d root nodes", t.Tree->topLevelItemCount());
}

// Every node expanded (DefaultExpandLevel -1, the default).
void BM_BuildTreeExpanded(benchmark::State &AState)
{
    Rebuild(AState, -1);
}
BENCHMARK(BM_BuildTreeExpanded)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every node collapsed (DefaultExpandLevel 0).
void BM_BuildTreeCollapsed(benchmark::State &AState)
{
    Rebuild(AState, 0);
}
BENCHMARK(BM_BuildTreeCollapsed)->Unit(benchmark::kMillisecond)->Iterations(10);

// Every node expanded, right after the catalog reported a change: the
// objects are sorted again (a rebuild for other options reuses the order).
void BM_BuildTreeAfterCatalogChange(benchmark::State &AState)
{
    TTree &t = Shared();
    t.Builder->Core()->TreeOptionsMetadata()->SetDefaultExpandLevel(-1);
    TTree::Settle();
    TvxMetadataContainer *catalog = t.Builder->Core()->MetadataContainer();
    TMaxTimer max;
    for (auto _ : AState) {
        AState.PauseTiming();
        catalog->NotifyUpdated();
        TTree::Settle();
        AState.ResumeTiming();
        max.Start();
        t.Tree->ReloadNodes(true);
        const QPixmap picture = t.Tree->viewport()->grab();
        max.Stop();
        benchmark::DoNotOptimize(picture);
    }
    max.Report(AState);
}
BENCHMARK(BM_BuildTreeAfterCatalogChange)->Unit(benchmark::kMillisecond)->Iterations(10);

// The schema of 10,000 objects expanded (from collapsed) and painted.
void BM_ExpandSchemaOf10000(benchmark::State &AState)
{
    TTree &t = Shared();
    t.Builder->Core()->TreeOptionsMetadata()->SetDefaultExpandLevel(0);
    TTree::Settle();
    QTreeWidgetItem *big = t.Tree->topLevelItem(0);
    TMaxTimer max;
    for (auto _ : AState) {
        AState.PauseTiming();
        big->setExpanded(false);
        TTree::Settle();
        AState.ResumeTiming();
        max.Start();
        big->setExpanded(true);
        const QPixmap picture = t.Tree->viewport()->grab();
        max.Stop();
        benchmark::DoNotOptimize(picture);
    }
    max.Report(AState);
}
BENCHMARK(BM_ExpandSchemaOf10000)->Unit(benchmark::kMillisecond)->Iterations(20);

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
