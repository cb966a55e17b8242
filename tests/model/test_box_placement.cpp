// Automatic placement of boxes on the design pane, over plain rectangles.

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSet>

#include <algorithm>

#include "model/vxBoxPlacement.h"
#include "model/vxBoxPlacer.h"
#include "model/vxDatasource.h"
#include "model_fixture.h"

namespace {
const TvxDesignPaneLayoutOptions kDefaults;

TvxBoxRect Box(int ALeft, int ATop, int AWidth, int AHeight) { return TvxBoxRect{ALeft, ATop, AWidth, AHeight}; }

// A new box sits at (0, 0) with its size until it is placed.
QPoint Place(int APaneWidth, int AWidth, int AHeight, const QList<TvxBoxRect> &AOthers,
             const TvxDesignPaneLayoutOptions &AOptions = kDefaults)
{
    return FindBoxPlace(APaneWidth, Box(0, 0, AWidth, AHeight), AOthers, AOptions);
}
} // namespace

TEST(BoxPlacement, FirstBoxGoesToTheMargins)
{
    EXPECT_EQ(Place(800, 150, 100, {}), QPoint(20, 10));
    TvxDesignPaneLayoutOptions options;
    options.LayoutHorzMargin = 5;
    options.LayoutVertMargin = 7;
    EXPECT_EQ(Place(800, 150, 100, {}, options), QPoint(5, 7));
}

TEST(BoxPlacement, NextBoxGoesRightOfTheFirstOneIntervalAway)
{
    EXPECT_EQ(Place(800, 150, 100, {Box(20, 10, 150, 100)}), QPoint(230, 10));
    // A third box goes right of the second.
    EXPECT_EQ(Place(800, 150, 100, {Box(20, 10, 150, 100), Box(230, 10, 150, 100)}), QPoint(440, 10));
}

TEST(BoxPlacement, FullRowSendsTheBoxBelowAtTheLeftMargin)
{
    // A 300 wide box leaves no room for a second one on a 500 wide pane: it
    // goes below, one vertical interval under the first box.
    struct Case
    {
        int PaneWidth;
        QPoint Expected;
    } cases[] = {
        {500, QPoint(20, 130)},
        {200, QPoint(20, 130)}, // narrower than 300 counts as 500
        {299, QPoint(20, 130)},
        {0, QPoint(380, 10)},   // unknown width counts as 800
        {800, QPoint(380, 10)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Place(c.PaneWidth, 300, 100, {Box(20, 10, 300, 100)}), c.Expected) << c.PaneWidth;
}

TEST(BoxPlacement, TopMostPlaceWinsOverLeftMost)
{
    // Room on the first row right of a short box beats a place further left
    // lower down.
    const QList<TvxBoxRect> others{Box(20, 10, 150, 300), Box(230, 10, 150, 60)};
    EXPECT_EQ(Place(800, 150, 100, others), QPoint(440, 10));
    // A box too wide for the first row's gap drops below the short box.
    EXPECT_EQ(Place(550, 150, 100, others), QPoint(230, 90));
}

TEST(BoxPlacement, NoFreePlaceFallsBackToTheMargins)
{
    // The new box is wider than the pane.
    EXPECT_EQ(Place(800, 900, 100, {}), QPoint(20, 10));
}

TEST(BoxPlacement, OverlappingAndNegativeBoxesStillBlockTheirArea)
{
    const QList<TvxBoxRect> others{Box(-50, 10, 120, 100), Box(0, 0, 100, 100), Box(60, 50, 100, 100)};
    const QPoint p = Place(800, 100, 50, others);
    EXPECT_EQ(p, QPoint(220, 10));
}

TEST(BoxPlacement, PlacedBoxNeverOverlapsAnother)
{
    // Boxes placed one after another, with random sizes, never overlap and
    // stay inside the pane.
    QRandomGenerator random(27);
    for (int round = 0; round < 20; ++round) {
        QList<TvxBoxRect> boxes;
        const int paneWidth = 300 + random.bounded(900);
        for (int i = 0; i < 15; ++i) {
            const int w = 40 + random.bounded(200);
            const int h = 30 + random.bounded(150);
            const QPoint p = Place(paneWidth, w, h, boxes);
            const TvxBoxRect placed = Box(p.x(), p.y(), w, h);
            const bool fallback = p == QPoint(20, 10) && !boxes.isEmpty();
            if (!fallback) {
                EXPECT_LE(placed.Left + placed.Width, paneWidth) << round << " " << i;
                for (const TvxBoxRect &b : boxes) {
                    const bool apart = placed.Left >= b.Left + b.Width || b.Left >= placed.Left + placed.Width ||
                                       placed.Top >= b.Top + b.Height || b.Top >= placed.Top + placed.Height;
                    EXPECT_TRUE(apart) << round << " " << i;
                }
            }
            boxes << placed;
        }
    }
}

TEST(BoxPlacement, SearchAgreesWithTheFullGrid)
{
    // Random scenes, dense with the cases that make grids odd: duplicate
    // edges, boxes of no size, overlapping boxes, boxes left of or above 0,
    // the new box's own place among the lines, spacing of zero or below, and
    // boxes too wide for the pane.
    QRandomGenerator random(46);
    for (int round = 0; round < 3000; ++round) {
        const int paneWidth = random.bounded(3) == 0 ? random.bounded(400) : 300 + random.bounded(900);
        TvxDesignPaneLayoutOptions options;
        if (round % 5 == 0) {
            options.LayoutHorzInterval = random.bounded(-80, 80);
            options.LayoutVertInterval = random.bounded(-40, 40);
            options.LayoutHorzMargin = random.bounded(-10, 30);
            options.LayoutVertMargin = random.bounded(-10, 30);
        }
        auto coordinate = [&](int AStep) { return random.bounded(-2, 14) * AStep; };
        auto size = [&](int AStep) { return random.bounded(4) == 0 ? 0 : random.bounded(1, 8) * AStep; };
        const TvxBoxRect box{random.bounded(4) == 0 ? coordinate(50) : 0, random.bounded(4) == 0 ? coordinate(30) : 0,
                             random.bounded(6) == 0 ? 0 : random.bounded(1, 12) * 40 + random.bounded(3),
                             random.bounded(6) == 0 ? 0 : random.bounded(1, 8) * 30};
        QList<TvxBoxRect> others;
        const int count = random.bounded(12);
        for (int i = 0; i < count; ++i)
            others << TvxBoxRect{coordinate(50) + random.bounded(2), coordinate(30), size(40), size(30)};
        EXPECT_EQ(FindBoxPlace(paneWidth, box, others, options), FindBoxPlaceOnGrid(paneWidth, box, others, options))
            << "round " << round;
    }
}

TEST(BoxPlacement, ManyBoxesPlacedOneAfterAnother)
{
    // Two hundred boxes of four sizes placed in turn on a 1000 wide pane, as
    // a loaded query places its boxes: the positions are the grid search's.
    const int widths[] = {150, 120, 200, 90};
    const int heights[] = {100, 160, 80, 130};
    QList<TvxBoxRect> boxes;
    qint64 sumX = 0;
    qint64 sumY = 0;
    for (int i = 0; i < 200; ++i) {
        const TvxBoxRect box{0, 0, widths[i % 4], heights[(i / 4) % 4]};
        const QPoint p = FindBoxPlace(1000, box, boxes, kDefaults);
        if (i % 10 == 0)
            ASSERT_EQ(p, FindBoxPlaceOnGrid(1000, box, boxes, kDefaults)) << i;
        boxes << TvxBoxRect{p.x(), p.y(), box.Width, box.Height};
        sumX += p.x();
        sumY += p.y();
    }
    EXPECT_EQ(QPoint(boxes[1].Left, boxes[1].Top), QPoint(230, 10));
    EXPECT_EQ(QPoint(boxes[4].Left, boxes[4].Top), QPoint(820, 10));
    EXPECT_EQ(QPoint(boxes[5].Left, boxes[5].Top), QPoint(20, 130));
    EXPECT_EQ(sumX, 86520);
    EXPECT_EQ(sumY, 550700);
    EXPECT_EQ(QPoint(boxes.last().Left, boxes.last().Top), QPoint(20, 5430));
}

// --- placing boxes one after another

// Places AOrder's boxes in turn with a placer and with the plain search over
// the other boxes, comparing every place; AResize gives a box another size
// as it lands (a box that tunes itself). AOptions picks the options of each
// placement, APaneWidth the pane's width.
template <class TOptions, class TPane, class TResize, class TSearch>
void ComparePlacements(QList<TvxBoxRect> ABoxes, const QList<int> &AOrder, TOptions AOptions, TPane APaneWidth,
                       TResize AResize, TSearch ASearch, const QString &AScene)
{
    TvxBoxPlacer placer(APaneWidth(-1), ABoxes);
    for (int step = 0; step < AOrder.size(); ++step) {
        const int index = AOrder.at(step);
        const TvxDesignPaneLayoutOptions options = AOptions(step);
        const int paneWidth = APaneWidth(step);
        placer.SetPaneWidth(paneWidth);
        QList<TvxBoxRect> others = ABoxes;
        others.removeAt(index);
        const QPoint expected = ASearch(paneWidth, ABoxes.at(index), others, options);
        const QPoint found = placer.Find(index, options);
        ASSERT_EQ(found, expected) << AScene.toStdString() << ", step " << step << ", box " << index;
        TvxBoxRect &box = ABoxes[index];
        box.Left = found.x();
        box.Top = found.y();
        AResize(box);
        placer.SetBox(index, box);
    }
}

TEST(BoxPlacement, PlacerAgreesWithTheFullGridBoxAfterBox)
{
    // Small random scenes of the odd cases (boxes of no size, overlapping
    // boxes, boxes left of or above 0, spacing of zero or below, a box
    // placed twice, a box that changes its size as it lands, a pane whose
    // width changes), each box placed where the full grid puts it.
    QRandomGenerator random(52);
    for (int scene = 0; scene < 400; ++scene) {
        auto coordinate = [&](int AStep) { return random.bounded(-2, 14) * AStep + random.bounded(2); };
        auto size = [&](int AStep) { return random.bounded(5) == 0 ? 0 : random.bounded(1, 8) * AStep; };
        QList<TvxBoxRect> boxes;
        const int count = random.bounded(1, 30);
        for (int i = 0; i < count; ++i) {
            const bool placed = random.bounded(3) == 0;
            boxes << TvxBoxRect{placed ? coordinate(50) : 0, placed ? coordinate(30) : 0, size(40), size(30)};
        }
        QList<int> order;
        for (int i = 0; i < count + random.bounded(5); ++i)
            order << (i < count ? i : random.bounded(count));
        if (scene % 2)
            std::shuffle(order.begin(), order.end(), random);
        const bool oddOptions = scene % 5 == 0;
        QList<TvxDesignPaneLayoutOptions> options;
        QList<int> panes;
        for (int step = 0; step < order.size(); ++step) {
            TvxDesignPaneLayoutOptions o;
            if (oddOptions && random.bounded(2)) {
                o.LayoutHorzInterval = random.bounded(-80, 80);
                o.LayoutVertInterval = random.bounded(-40, 40);
                o.LayoutHorzMargin = random.bounded(-10, 30);
            }
            options << o;
            panes << (scene % 7 == 0 ? random.bounded(3) * 300 : (scene % 3 == 0 ? 0 : 900));
        }
        const bool resize = scene % 4 == 0;
        ComparePlacements(
            boxes, order, [&](int AStep) { return options.at(AStep); },
            [&](int AStep) { return panes.at(std::max(AStep, 0)); },
            [&](TvxBoxRect &ABox) {
                if (resize && random.bounded(3) == 0)
                    ABox.Height = size(30);
            },
            FindBoxPlaceOnGrid, QStringLiteral("scene %1").arg(scene));
        if (HasFatalFailure())
            return;
    }
}

TEST(BoxPlacement, PlacerAgreesWithTheSearchOnALargeLoad)
{
    // A load of many boxes of mixed sizes: most unplaced at (0, 0), some
    // where a saved layout put them, some of no size, a few very tall ones;
    // placed in the load's order, each where the one-off search puts it.
    QRandomGenerator random(4652);
    QList<TvxBoxRect> boxes;
    const int count = 700;
    for (int i = 0; i < count; ++i) {
        TvxBoxRect box{0, 0, 80 + random.bounded(8) * 20, 60 + random.bounded(10) * 15};
        if (i % 9 == 4) {
            box.Left = random.bounded(1200);
            box.Top = random.bounded(9000);
        }
        if (i % 23 == 7)
            box.Width = box.Height = 0;
        if (i % 151 == 50)
            box.Height = 60000;
        boxes << box;
    }
    QList<int> order;
    for (int i = 0; i < count; ++i)
        if (i % 9 != 4)
            order << i;
    ComparePlacements(
        boxes, order, [](int) { return TvxDesignPaneLayoutOptions(); }, [](int) { return 1100; },
        [](TvxBoxRect &) {}, FindBoxPlace, QStringLiteral("load"));
}

// --- over the data sources of a union member

TEST_F(TvxModelTest, FindPosPlacesANewBoxBesideTheOthers)
{
    Builder->SetSQL("SELECT * FROM a, b, c");
    TvxUnionSubQuery *member = Root()->FirstSelect();
    const QList<TvxDatasource *> sources = member->FromClause()->GetDatasources();
    ASSERT_EQ(sources.size(), 3);
    auto place = [](TvxDatasource *ADatasource, int ALeft, int ATop, int AWidth, int AHeight) {
        ADatasource->SetLeft(ALeft);
        ADatasource->SetTop(ATop);
        ADatasource->SetWidth(AWidth);
        ADatasource->SetHeight(AHeight);
    };
    place(sources[0], 20, 10, 150, 100);
    place(sources[1], 230, 10, 150, 100);
    place(sources[2], 0, 0, 150, 100);
    // Without a page the pane counts as 800 wide.
    EXPECT_EQ(member->FindPos(sources[2]), QPoint(440, 10));
    Builder->DesignPaneOptions()->SetLayoutHorzInterval(10);
    EXPECT_EQ(member->FindPos(sources[2]), QPoint(390, 10));
}

TEST_F(TvxModelTest, PlaceBoxesPlacesEachBoxWhereFindPosWouldInTurn)
{
    // Boxes of several sizes, one of them already placed and left out: the
    // batch placement (what a load uses) must give every box the place a
    // FindPos after each earlier box was moved gives it.
    Builder->SetSQL("SELECT * FROM a, b, c, d, e, f, g");
    TvxUnionSubQuery *member = Root()->FirstSelect();
    const QList<TvxDatasource *> sources = member->FromClause()->GetDatasources();
    ASSERT_EQ(sources.size(), 7);
    const int widths[] = {150, 300, 120, 200, 90, 260, 400};
    const int heights[] = {100, 60, 160, 80, 130, 90, 50};
    auto reset = [&] {
        for (int i = 0; i < sources.size(); ++i) {
            sources[i]->SetLeft(i == 3 ? 250 : 0);
            sources[i]->SetTop(i == 3 ? 40 : 0);
            sources[i]->SetWidth(widths[i]);
            sources[i]->SetHeight(heights[i]);
        }
    };
    QList<TvxDatasource *> toPlace = sources;
    toPlace.removeAt(3);
    std::swap(toPlace[0], toPlace[4]); // not in the FROM order

    reset();
    QList<QPoint> expected;
    for (TvxDatasource *ds : toPlace) {
        const QPoint p = member->FindPos(ds);
        ds->SetLeft(p.x());
        ds->SetTop(p.y());
        expected << p;
    }
    reset();
    member->PlaceBoxes(toPlace);
    for (int i = 0; i < toPlace.size(); ++i)
        EXPECT_EQ(QPoint(toPlace[i]->Left(), toPlace[i]->Top()), expected[i]) << i;
    EXPECT_EQ(QPoint(sources[3]->Left(), sources[3]->Top()), QPoint(250, 40));
    // The places differ from box to box (the test shows the earlier boxes
    // are seen where they went).
    EXPECT_EQ(QSet<QPoint>(expected.begin(), expected.end()).size(), expected.size());
}
