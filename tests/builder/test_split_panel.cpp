// Panels with switchable borders, splitters and the split panel of the
// sub-query pages, on real widgets.
#include "builder/vxQBBase.h"

#include "common/vxScreenshots.h"
#include "platform/Exception.h"
#include "widgets/vxQBGraphics.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <cmath>
#include <limits>

namespace {

QLabel *DockLabel(TvxPanel *APanel, const QString &AText)
{
    auto *label = new QLabel(AText, APanel);
    label->setAlignment(Qt::AlignCenter);
    APanel->AlignLayout()->SetAlign(label, alClient);
    return label;
}

// A shown split panel of 400 x 300 with a caption in each half.
struct SplitPanelFixture : ::testing::Test
{
    TvxSplitPanel panel;

    void SetUp() override
    {
        DockLabel(panel.TopPanel(), QStringLiteral("Design pane"));
        DockLabel(panel.BottomPanel(), QStringLiteral("Columns grid"));
        panel.resize(400, 300);
        panel.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    }

    int BottomHeight() const { return panel.BottomPanel()->height(); }

    // Drags the splitter vertically by ADy pixels with the left button.
    void DragSplitter(int ADy)
    {
        QWidget *splitter = panel.Splitter();
        const QPoint start(splitter->width() / 2, 1);
        QTest::mousePress(splitter, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseMove(splitter, start + QPoint(0, ADy / 2));
        QTest::mouseMove(splitter, start + QPoint(0, ADy));
        QTest::mouseRelease(splitter, Qt::LeftButton, Qt::NoModifier, start + QPoint(0, ADy));
    }
};

} // namespace

TEST_F(SplitPanelFixture, OpensTheBottomPanelAtTheRatioWithTheSplitterAboveIt)
{
    EXPECT_DOUBLE_EQ(panel.Ratio(), 0.3);
    EXPECT_TRUE(panel.ShowBottomPanel());
    EXPECT_EQ(BottomHeight(), 90);  // Trunc(300 * 0.3)
    // Borders of the split panel are on: its children sit inside them.
    const QRect client = panel.ClientRect();
    EXPECT_EQ(panel.BottomPanel()->geometry().bottom(), client.bottom());
    EXPECT_EQ(panel.Splitter()->geometry().bottom() + 1, panel.BottomPanel()->y());
    EXPECT_EQ(panel.TopPanel()->geometry().bottom() + 1, panel.Splitter()->y());
    EXPECT_EQ(panel.TopPanel()->y(), client.top());
    EXPECT_EQ(panel.Splitter()->Control(), panel.BottomPanel());
    EXPECT_EQ(panel.Splitter()->Align(), alBottom);
    vxSaveScreenshot(&panel, QStringLiteral("split_panel_open"));
    EXPECT_GT(vxDistinctColors(panel.grab().toImage()), 8);
}

TEST_F(SplitPanelFixture, TenPixelsOrLessClosesTheBottomPanelUntilThePanelGrowsAgain)
{
    panel.resize(400, 10);
    EXPECT_EQ(BottomHeight(), 0);
    EXPECT_TRUE(panel.ShowBottomPanel());  // closed by the height only
    panel.resize(400, 11);
    EXPECT_EQ(BottomHeight(), 1);  // Trunc(3.3) = 3, lowered to 11 - 10
    panel.resize(400, 200);
    EXPECT_EQ(BottomHeight(), 60);
}

TEST_F(SplitPanelFixture, RatioIsClampedAndApplied)
{
    struct Case { double Value, Stored; int Height; };
    const Case cases[] = {
        {0.5, 0.5, 150},
        {std::numeric_limits<double>::quiet_NaN(), 0.3, 90},
        {-1.0, 0.0, 0},
        {2.0, 1.0, 290},  // at most the height minus 10
        {0.0, 0.0, 0},
    };
    for (const Case &c : cases) {
        panel.SetRatio(c.Value);
        EXPECT_DOUBLE_EQ(panel.Ratio(), c.Stored) << c.Value;
        EXPECT_EQ(BottomHeight(), c.Height) << c.Value;
    }
}

TEST_F(SplitPanelFixture, DraggingTheSplitterStoresTheRatio)
{
    DragSplitter(-60);  // up: the bottom panel grows
    EXPECT_EQ(BottomHeight(), 150);
    EXPECT_DOUBLE_EQ(panel.Ratio(), 0.5);
    EXPECT_TRUE(panel.ShowBottomPanel());
    // A resize keeps the stored share.
    panel.resize(400, 200);
    EXPECT_EQ(BottomHeight(), 100);
}

TEST_F(SplitPanelFixture, DraggingToTheBottomClosesAndAPressKeepsItClosed)
{
    DragSplitter(200);
    EXPECT_EQ(BottomHeight(), 0);
    EXPECT_DOUBLE_EQ(panel.Ratio(), 0.0);
    EXPECT_FALSE(panel.ShowBottomPanel());
    vxSaveScreenshot(&panel, QStringLiteral("split_panel_closed"));

    // A later press on the splitter applies the stored state: still closed.
    QWidget *splitter = panel.Splitter();
    QTest::mouseClick(splitter, Qt::LeftButton, Qt::NoModifier, QPoint(splitter->width() / 2, 1));
    EXPECT_EQ(BottomHeight(), 0);
    EXPECT_FALSE(panel.ShowBottomPanel());

    // Showing the bottom panel again opens it at the stored ratio (0 keeps it closed),
    // so a ratio is set first.
    panel.SetRatio(0.25);
    EXPECT_EQ(BottomHeight(), 0);
    panel.SetShowBottomPanel(true);
    EXPECT_EQ(BottomHeight(), 75);
}

TEST_F(SplitPanelFixture, HidingTheBottomPanelRemembersItsHeight)
{
    panel.SetShowBottomPanel(false);
    EXPECT_EQ(BottomHeight(), 0);
    EXPECT_EQ(panel.Splitter()->Distance(), 90);
    panel.resize(400, 400);  // stays closed while hidden
    EXPECT_EQ(BottomHeight(), 0);
    panel.SetShowBottomPanel(true);
    EXPECT_EQ(BottomHeight(), 120);
}

TEST(Panel, SwitchedOffBordersAreCoveredByTheChildren)
{
    TvxPanel panel;
    panel.SetBorderWidth(2);
    auto *label = DockLabel(&panel, QStringLiteral("Structure"));
    panel.resize(200, 100);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const int b = ScaleByDPI(2);
    EXPECT_EQ(label->geometry(), QRect(b, b, 200 - 2 * b, 100 - 2 * b));

    panel.SetTopBorder(false);
    panel.SetRightBorder(false);
    EXPECT_EQ(label->geometry(), QRect(b, 0, 200 - b, 100 - b));
    panel.SetLeftBorder(false);
    panel.SetBottomBorder(false);
    EXPECT_EQ(label->geometry(), QRect(0, 0, 200, 100));
    EXPECT_FALSE(panel.TopBorder());
}

namespace {

// A parent 400 x 200 with a structure side docked left, a metadata side docked
// right, a splitter beside each and a client area.
struct SidesFixture : ::testing::Test
{
    TvxPanel host;
    TvxPanel *left = nullptr;
    TvxPanel *right = nullptr;
    TvxPanel *client = nullptr;
    TvxSplitter *leftSplitter = nullptr;
    TvxSplitter *rightSplitter = nullptr;

    void SetUp() override
    {
        host.SetBorderWidth(0);
        host.resize(400, 200);
        left = new TvxPanel(&host);
        left->resize(150, 10);
        host.AlignLayout()->SetAlign(left, alLeft);
        right = new TvxPanel(&host);
        right->setGeometry(250, 0, 100, 10);
        host.AlignLayout()->SetAlign(right, alRight);
        client = new TvxPanel(&host);
        host.AlignLayout()->SetAlign(client, alClient);
        DockLabel(left, QStringLiteral("Left"));
        DockLabel(right, QStringLiteral("Right"));
        DockLabel(client, QStringLiteral("Pages"));
        leftSplitter = new TvxSplitter(&host);
        leftSplitter->AlignLeftAfterControl(left);
        rightSplitter = new TvxSplitter(&host);
        rightSplitter->AlignRightBeforeControl(right);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
};

} // namespace

TEST_F(SidesFixture, SplittersDockBesideTheirControls)
{
    EXPECT_EQ(left->geometry(), QRect(0, 0, 150, 200));
    EXPECT_EQ(leftSplitter->geometry(), QRect(150, 0, 3, 200));
    EXPECT_EQ(right->geometry(), QRect(300, 0, 100, 200));
    EXPECT_EQ(rightSplitter->geometry(), QRect(297, 0, 3, 200));
    EXPECT_EQ(client->geometry(), QRect(153, 0, 144, 200));
    vxSaveScreenshot(&host, QStringLiteral("splitters_sides"));

    leftSplitter->SetSplitterSize(5);
    EXPECT_EQ(leftSplitter->width(), 5);
    EXPECT_EQ(client->x(), 155);
}

TEST_F(SidesFixture, DraggingResizesTheControlLiveOrOnRelease)
{
    for (TResizeStyle style : {rsUpdate, rsPattern}) {
        left->resize(150, left->height());
        host.AlignLayout()->Realign();
        leftSplitter->SetResizeStyle(style);
        int moved = 0;
        leftSplitter->OnMoved = [&](QObject *) { ++moved; };
        // The mouse goes 20 pixels right on the screen; a live resize moves the splitter under it.
        const QPoint target = leftSplitter->mapToGlobal(QPoint(21, 50));
        QTest::mousePress(leftSplitter, Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
        QTest::mouseMove(leftSplitter, leftSplitter->mapFromGlobal(target));
        EXPECT_EQ(left->width(), style == rsUpdate ? 170 : 150);
        QTest::mouseRelease(leftSplitter, Qt::LeftButton, Qt::NoModifier, leftSplitter->mapFromGlobal(target));
        EXPECT_EQ(left->width(), 170) << style;
        EXPECT_EQ(moved, 1);
        EXPECT_EQ(leftSplitter->ResizeUpdate(), style == rsUpdate);
    }
    // Dragging the right splitter left widens the right side.
    QTest::mousePress(rightSplitter, Qt::LeftButton, Qt::NoModifier, QPoint(1, 50));
    QTest::mouseMove(rightSplitter, QPoint(-19, 50));
    QTest::mouseRelease(rightSplitter, Qt::LeftButton, Qt::NoModifier, QPoint(-19, 50));
    EXPECT_EQ(right->width(), 120);
}

TEST_F(SidesFixture, CloseRemembersTheWidthAndOpenRestoresIt)
{
    // Never closed, width 0: opening gives 30.
    left->resize(0, left->height());
    leftSplitter->OpenSplitter();
    EXPECT_EQ(left->width(), 30);

    left->resize(150, left->height());
    leftSplitter->CloseSplitter();
    EXPECT_EQ(left->width(), 0);
    EXPECT_EQ(leftSplitter->Distance(), 150);
    EXPECT_EQ(client->x(), 3);
    leftSplitter->CloseSplitter();  // already closed: the distance stays
    EXPECT_EQ(leftSplitter->Distance(), 150);
    leftSplitter->OpenSplitter();
    EXPECT_EQ(left->width(), 150);
    leftSplitter->OpenSplitter();  // already open: nothing
    EXPECT_EQ(left->width(), 150);
}

TEST(Splitter, MisuseIsAnAssertionFailure)
{
    TvxPanel host;
    TvxSplitter splitter(&host);
    EXPECT_THROW(splitter.OpenSplitter(), vxplatform::EAssertionFailed);
    EXPECT_THROW(splitter.CloseSplitter(), vxplatform::EAssertionFailed);
    EXPECT_THROW(splitter.SetSplitterSize(0), vxplatform::EAssertionFailed);
    EXPECT_THROW(splitter.AlignLeftAfterControl(nullptr), vxplatform::EAssertionFailed);
}
