// The builder's base controls on real widgets: check list, tree, pages, grid,
// design area and the drawing routines.
#include "builder/vxQBControls.h"

#include "common/vxScreenshots.h"
#include "widgets/vxQBGraphics.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

namespace {

// A shown check list of 40 rows, 5 rows high, counting clicks on marks and double clicks.
struct CheckListFixture : ::testing::Test
{
    TvxCheckListBox list;
    // GoogleTest builds a new fixture for each test, so both counters start at zero and no marks
    // or scroll position carry over from one test to the next.
    int clickChecks = 0;
    int doubleClicks = 0;

    void SetUp() override
    {
        // Each row's object is its index plus one, so row 0 carries a non-null pointer and row 7
        // carries 8. The values are only compared, not dereferenced.
        for (int i = 0; i < 40; ++i)
            list.AddObject(QStringLiteral("Field %1").arg(i), reinterpret_cast<void *>(quintptr(i + 1)));
        // The height is measured in rows rather than fixed pixels because ItemHeight() depends on
        // the font and screen resolution. With 40 rows behind a five-row window there is room for
        // the wheel test to scroll.
        list.resize(200, 5 * list.ItemHeight());
        list.OnClickCheck = [this](QObject *) { ++clickChecks; };
        list.OnDblClick = [this](QObject *) { ++doubleClicks; };
        list.show();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no clicks are sent to a
        // window that did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }

    // Measured from the row's left edge, in viewport coordinates as the mouse calls expect. This
    // holds for left-to-right layout only, and the row has to be scrolled into view for the click
    // to reach it.
    QPoint OnCheck(int ARow) const { return list.ItemRect(ARow).topLeft() + QPoint(list.CheckWidth() / 2, 3); }
    QPoint OnText(int ARow) const { return list.ItemRect(ARow).topLeft() + QPoint(list.CheckWidth() + 40, 3); }

    // Sends a wheel event; returns whether the list took it.
    bool Wheel(int ADelta, Qt::KeyboardModifiers AModifiers = Qt::NoModifier)
    {
        const QPointF pos(20, 10);
        QWheelEvent event(pos, list.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, ADelta), Qt::NoButton,
                          AModifiers, Qt::NoScrollPhase, false);
        // Events are created accepted. Without clearing the flag first, a wheel event that no
        // handler touched could be reported as taken.
        event.ignore();
        QApplication::sendEvent(list.viewport(), &event);
        return event.isAccepted();
    }

    // What the window system sends for a double click: press, release, double click, release.
    void DoubleClick(const QPoint &APos)
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, APos);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, APos);
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, APos);
    }

    // The wheel test reads this value as a row number, so a move of three rows changes it by 3.
    int Top() const { return list.verticalScrollBar()->value(); }
};

} // namespace

TEST_F(CheckListFixture, RowsCarryTheirObjectsAndTheHeightFollowsTheFont)
{
    EXPECT_EQ(list.Count(), 40);
    EXPECT_EQ(list.Objects(7), reinterpret_cast<void *>(quintptr(8)));
    EXPECT_EQ(list.ItemRect(1).height(), list.ItemHeight());
    EXPECT_EQ(list.CalcOptimalHeight(), 40 * list.ItemHeight());

    QFont font = list.font();
    font.setPixelSize(20);
    list.setFont(font);
    // The expected height is the font's 20 pixels plus a padding of 5 pixels scaled from 96 dpi: 5
    // + 20 = 25 at 96 dpi, 10 + 20 = 30 at 192 dpi. Setting the font in pixels keeps its share
    // independent of the resolution.
    EXPECT_EQ(list.ItemHeight(), MulDiv(ScreenPixelsPerInch(), 5, 96) + 20);
    EXPECT_EQ(list.ItemRect(1).height(), list.ItemHeight());

    // Rows 0 to 3 now show a selected, a checked, a grayed and a disabled row, so one screenshot
    // covers these looks. The colour count then guards against a blank or nearly blank picture.
    list.SetState(1, cbChecked);
    list.SetState(2, cbGrayed);
    list.SetItemEnabled(3, false);
    list.SetItemIndex(0);
    vxSaveScreenshot(&list, QStringLiteral("check_list"));
    EXPECT_GT(vxDistinctColors(list.grab().toImage()), 8);
}

TEST_F(CheckListFixture, AWheelNotchScrollsThreeRowsWhateverItsSize)
{
    EXPECT_EQ(Top(), 0);
    // Only the sign of the delta matters, not its size: -120, -1 and -960 each move three rows
    // down, giving 3, 6 and 9, and 480 moves three rows back up to 6.
    EXPECT_TRUE(Wheel(-120));
    EXPECT_EQ(Top(), 3);
    EXPECT_TRUE(Wheel(-1));
    EXPECT_EQ(Top(), 6);
    EXPECT_TRUE(Wheel(-960));
    EXPECT_EQ(Top(), 9);
    EXPECT_TRUE(Wheel(480));
    EXPECT_EQ(Top(), 6);
    // With a modifier held the list leaves the wheel to its parent.
    EXPECT_FALSE(Wheel(-120, Qt::ShiftModifier));
    EXPECT_FALSE(Wheel(-120, Qt::ControlModifier));
    EXPECT_EQ(Top(), 6);
}

TEST_F(CheckListFixture, OnlyAClickOnTheCheckBoxTogglesTheMark)
{
    // A click on the text moves the selection but must leave both the mark and the OnClickCheck
    // count alone.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnText(2));
    EXPECT_EQ(list.ItemIndex(), 2);
    EXPECT_EQ(list.State(2), cbUnchecked);
    EXPECT_EQ(clickChecks, 0);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnCheck(3));
    EXPECT_EQ(list.ItemIndex(), 3);
    EXPECT_EQ(list.State(3), cbChecked);
    EXPECT_EQ(clickChecks, 1);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnCheck(3));
    EXPECT_EQ(list.State(3), cbUnchecked);

    // A right click selects but never toggles; a disabled row's mark stays.
    QTest::mouseClick(list.viewport(), Qt::RightButton, Qt::NoModifier, OnCheck(1));
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.State(1), cbUnchecked);
    list.SetItemEnabled(4, false);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnCheck(4));
    EXPECT_EQ(list.State(4), cbUnchecked);
    // Both counted clicks are the left clicks on row 3. The right click on row 1 and the click on
    // disabled row 4 added nothing.
    EXPECT_EQ(clickChecks, 2);

    // Grayed marks when allowed: unchecked, grayed, checked, unchecked.
    list.SetAllowGrayed(true);
    // Row 0 has not been clicked yet, so it starts unchecked and the three clicks lead through the
    // whole cycle back to unchecked.
    const TCheckBoxState cycle[] = {cbGrayed, cbChecked, cbUnchecked};
    for (TCheckBoxState expected : cycle) {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnCheck(0));
        EXPECT_EQ(list.State(0), expected);
    }
}

TEST_F(CheckListFixture, AClickBelowTheRowsTogglesNothing)
{
    // With a single row left, most of the five-row viewport is empty, so a click three rows
    // further down still lands inside the viewport but on no row.
    list.clear();
    list.AddObject(QStringLiteral("Only"), nullptr);
    // This makes row 0 both current and checked. If a later click toggled the current row instead
    // of the row under the pointer, the mark would go back to unchecked.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnCheck(0));
    EXPECT_EQ(list.State(0), cbChecked);
    // In the check-box column, but below the current row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, OnCheck(0) + QPoint(0, 3 * list.ItemHeight()));
    EXPECT_EQ(list.State(0), cbChecked);
    EXPECT_EQ(clickChecks, 1);
}

TEST_F(CheckListFixture, ADoubleClickOnTheCheckBoxTogglesOnceAndIsSwallowed)
{
    // The list sees an ordinary click before the double click. Toggling on both would end
    // unchecked with a count of 2, so a checked mark and a count of 1 show that just one of them
    // toggled.
    DoubleClick(OnCheck(1));
    EXPECT_EQ(list.State(1), cbChecked);
    EXPECT_EQ(clickChecks, 1);
    EXPECT_EQ(doubleClicks, 0);

    DoubleClick(OnText(2));
    EXPECT_EQ(list.State(2), cbUnchecked);
    EXPECT_EQ(doubleClicks, 1);
}

TEST_F(CheckListFixture, RightToLeftPutsTheCheckBoxOnTheRight)
{
    list.setLayoutDirection(Qt::RightToLeft);
    const QRect row = list.ItemRect(1);
    // Two pixels from the left edge would be in the check-box column in left-to-right layout. Here
    // it has to count as text.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(row.left() + 2, row.top() + 3));
    EXPECT_EQ(list.State(1), cbUnchecked);
    // OnCheck() measures from the left edge and cannot be used here, so the point is taken half a
    // check-box width in from the right edge.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(row.left() + row.width() - list.CheckWidth() / 2, row.top() + 3));
    EXPECT_EQ(list.State(1), cbChecked);
}

TEST(TreeViewBase, NodesObjectsAndHitTests)
{
    TvxTreeViewBase tree;
    EXPECT_TRUE(tree.ReadOnly());
    EXPECT_EQ(tree.GetFirstNode(), nullptr);
    // These variables only lend their addresses as node objects; their values are not read.
    int a = 1, b = 2;
    // Two levels are opened so that the first EndUpdate() must leave painting off and only the
    // second turns it back on.
    tree.BeginUpdate();
    tree.BeginUpdate();
    QTreeWidgetItem *root = tree.AddChildObject(nullptr, &a);
    QTreeWidgetItem *child = tree.AddChildObject(root, &b);
    QTreeWidgetItem *second = tree.AddChildObject(nullptr, nullptr);
    tree.EndUpdate();
    EXPECT_FALSE(tree.updatesEnabled());  // nested
    tree.EndUpdate();
    EXPECT_TRUE(tree.updatesEnabled());
    // AddChildObject() takes a parent and an object but no text, so a new node stays empty until
    // SetNodeText() is called.
    EXPECT_EQ(TvxTreeViewBase::GetNodeText(child), QString());
    TvxTreeViewBase::SetNodeText(root, QStringLiteral("Tables"));
    TvxTreeViewBase::SetNodeText(child, QStringLiteral("Orders"));
    TvxTreeViewBase::SetNodeText(second, QStringLiteral("Views"));
    EXPECT_EQ(TvxTreeViewBase::NodeObject(child), &b);
    EXPECT_EQ(tree.GetFirstNode(), root);
    // The order is depth first: a node's children come before its next sibling, which puts child
    // between root and second.
    EXPECT_EQ(tree.GetAllItems(), (QList<QTreeWidgetItem *>{root, child, second}));

    // The child needs an expanded parent to have a visible rectangle; the hit tests and the right
    // click below take their points from it.
    root->setExpanded(true);
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    const QRect cell = tree.visualItemRect(child);
    EXPECT_TRUE(tree.IsHitOnTreeNode(cell.left() + 3, cell.center().y()));
    EXPECT_FALSE(tree.IsHitOnTreeNode(cell.left() + 250, cell.center().y()));  // right of the text
    EXPECT_FALSE(tree.IsHitOnTreeNode(10, 190));                               // below the nodes

    // A right click selects the node under it.
    QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, QPoint(cell.left() + 3, cell.center().y()));
    EXPECT_EQ(tree.currentItem(), child);
    vxSaveScreenshot(&tree, QStringLiteral("tree_view"));

    tree.Clear();
    EXPECT_TRUE(tree.GetAllItems().isEmpty());
}

TEST(PageControlBase, FindsTheTabUnderAPointAndKeepsItsColour)
{
    TvxPageControlBase pages;
    pages.addTab(new QLabel(QStringLiteral("Main query")), QStringLiteral("Q"));
    pages.addTab(new QLabel(QStringLiteral("Union")), QStringLiteral("Union 1"));
    pages.resize(300, 150);
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    EXPECT_EQ(pages.GetBorderWidth(), 4);
    const QTabBar *bar = pages.tabBar();
    for (int i = 0; i < 2; ++i) {
        // tabRect() is relative to the tab bar while IndexOfTabAt() takes points relative to the
        // page control, so the centre is mapped first.
        const QPoint centre = bar->mapTo(&pages, bar->tabRect(i).center());
        EXPECT_EQ(pages.IndexOfTabAt(centre.x(), centre.y()), i);
    }
    // This point is in the lower right of the 300 by 150 control, on the page itself, where -1
    // stands for no tab.
    EXPECT_EQ(pages.IndexOfTabAt(290, 140), -1);
    pages.SetTabColor(QColor(Qt::yellow));
    EXPECT_EQ(pages.TabColor(), QColor(Qt::yellow));
    vxSaveScreenshot(&pages, QStringLiteral("page_control"));
}

namespace {

// A grid whose column 0 edits through a pick list, column 1 with an ellipsis button.
class TPickGrid : public TvxDrawGridBase
{
public:
    // The edited text lives here, one string per column, and not in grid items. The hooks below
    // read and write it and ignore the row, which is enough for a grid of one row.
    QStringList Texts{QStringLiteral("Orders.Id"), QStringLiteral("Sum(Total)")};
    int EllipsisClicks = 0;

    TPickGrid()
    {
        setRowCount(1);
        setColumnCount(2);
    }
    void GetEditTextW(int ACol, int, QString &AValue) override { AValue = Texts[ACol]; }
    void SetEditTextW(int ACol, int, const QString &AValue) override { Texts[ACol] = AValue; }
    void GetPickListItems(int ACol, int, QStringList &AItems) override
    {
        AItems = {QStringLiteral("Ascending"), QStringLiteral("Descending")};
    }
    TEditStyle GetEditStyle(int ACol, int) override { return ACol == 0 ? esPickList : esEllipsis; }
    void EditButtonClick(int, int) override { ++EllipsisClicks; }
};

} // namespace

TEST(DrawGridBase, EditsThroughThePickListAndTheWideTextHooks)
{
    TPickGrid grid;
    grid.resize(300, 120);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    vxSaveScreenshot(&grid, QStringLiteral("draw_grid"));

    grid.setCurrentCell(0, 0);
    grid.editItem(nullptr);  // no items: edit through the model index
    grid.edit(grid.model()->index(0, 0));
    auto *combo = grid.findChild<QComboBox *>();
    // Fatal, because the pointer is dereferenced right after. The same goes for the line edit
    // further down.
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    // The cell's text is not among the two pick list entries, so the editor must show it as free
    // text instead of falling back to an entry.
    EXPECT_EQ(combo->currentText(), QStringLiteral("Orders.Id"));
    combo->setEditText(QStringLiteral("Descending"));
    QTest::keyClick(combo, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits through a queued call
    EXPECT_EQ(grid.Texts[0], QStringLiteral("Descending"));

    grid.edit(grid.model()->index(0, 1));
    QLineEdit *edit = nullptr;
    // An editable combo box contains a line edit of its own, and the closed editor may still be
    // waiting for deletion. Line edits whose parent is a combo box are skipped so that the one
    // found belongs to column 1.
    for (QLineEdit *candidate : grid.findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(candidate->parentWidget()))
            edit = candidate;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), QStringLiteral("Sum(Total)"));
    // The ellipsis button is the line edit's single action. The check is fatal because first()
    // must not be called on an empty list.
    ASSERT_EQ(edit->actions().size(), 1);
    edit->actions().first()->trigger();
    EXPECT_EQ(grid.EllipsisClicks, 1);
}

namespace {

// Counts calls of the background hook, so the test can tell that painting goes through the
// override.
class TCountingArea : public TvxDesignAreaBase
{
public:
    int Paints = 0;
    void PaintBackground(QPainter &APainter, const QRect &ARect) override
    {
        ++Paints;
        APainter.fillRect(ARect, Qt::white);
    }
};

} // namespace

TEST(DesignAreaBase, PaintsItsBackgroundAndNeverScrollsToAFocusedChild)
{
    TCountingArea area;
    // Keeps the work area at 1000 by 1000 inside a 200 by 200 view. If it were resized to fit,
    // there would be nothing to scroll and the checks at the end would prove nothing.
    area.setWidgetResizable(false);
    area.WorkArea()->resize(1000, 1000);
    auto *nearEdit = new QLineEdit(area.WorkArea());
    nearEdit->move(10, 10);
    auto *farEdit = new QLineEdit(area.WorkArea());
    farEdit->move(900, 900);
    area.resize(200, 200);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // Renders the widget at once, so the count does not depend on when the window system delivers
    // a paint event.
    area.grab();
    EXPECT_GT(area.Paints, 0);

    nearEdit->setFocus();
    // A plain scroll area brings a child reached by Tab into view. farEdit sits at 900, 900, far
    // outside the view, so that behaviour would move both scroll bars.
    QTest::keyClick(nearEdit, Qt::Key_Tab);
    // Without this check the zero scroll positions could simply mean that the focus had not moved.
    EXPECT_TRUE(farEdit->hasFocus());
    EXPECT_EQ(area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(area.verticalScrollBar()->value(), 0);
}

TEST(DrawingRoutines, CheckBoxAndTextStayInsideTheirRectangle)
{
    QImage image(60, 30, QImage::Format_RGB32);
    // Magenta marks untouched pixels. The image is split by column: the check box uses x below 30,
    // the text 30 to 49 and the cleared rectangles 50 to 59.
    image.fill(Qt::magenta);
    QPainter painter(&image);
    // A rectangle narrower than the glyph: nothing outside it is touched.
    const QRect narrow(10, 5, 6, 20);
    DrawCheckBox(&painter, narrow, cbChecked, true);
    // The rectangle covers x 30 to 39 and the text is too wide for it, so drawing without clipping
    // would spill into the columns from 40 on.
    TextRectW(&painter, QRect(30, 0, 10, 30), 30, QStringLiteral("WWWWWW"), 5);
    painter.setBackgroundMode(Qt::TransparentMode);
    ClearTextRect(&painter, QRect(50, 0, 10, 10));  // transparent: nothing
    painter.setBackground(Qt::green);
    painter.setBackgroundMode(Qt::OpaqueMode);
    // Same call as before but in opaque mode, so now the rectangle is filled with the painter's
    // background colour.
    ClearTextRect(&painter, QRect(50, 20, 10, 10));
    // The painter must be finished before the pixels are read and before a second painter is
    // opened on the same image.
    painter.end();

    bool inside = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool changed = image.pixel(x, y) != QColor(Qt::magenta).rgb();
            if (narrow.contains(x, y))
                inside = inside || changed;
            else
                EXPECT_FALSE(changed) << x << "," << y;
        }
    }
    // Guards against a check box that passes the outside test merely by drawing nothing; textDrawn
    // does the same for the text.
    EXPECT_TRUE(inside);
    bool textDrawn = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 30; x < 50; ++x) {
            const bool changed = image.pixel(x, y) != QColor(Qt::magenta).rgb();
            if (x >= 40) {
                EXPECT_FALSE(changed) << x << "," << y;
            }
            textDrawn = textDrawn || changed;
        }
    }
    EXPECT_TRUE(textDrawn);
    // One sample from each cleared rectangle: (55, 5) lies in the transparent one and keeps its
    // magenta, (55, 25) lies in the opaque one and is green.
    EXPECT_EQ(image.pixel(55, 5), QColor(Qt::magenta).rgb());
    EXPECT_EQ(image.pixel(55, 25), QColor(Qt::green).rgb());

    QPainter measure(&image);
    const QSize extent = TextExtentW(&measure, QStringLiteral("Orders"));
    // The width is expected to be the font's advance width, the distance to where following text
    // would start, not the bounds of the drawn pixels.
    EXPECT_EQ(extent.width(), QFontMetrics(measure.font()).horizontalAdvance(QStringLiteral("Orders")));
    EXPECT_FALSE(GetCheckBoxSize().isEmpty());
}

TEST(StandardColors, AreTheSystemColoursOfTheirRoles)
{
    using namespace vxplatform;
    EXPECT_EQ(TvxStandardColors::ContentColor(), clWindow);
    EXPECT_EQ(TvxStandardColors::ContentEvenColor(), clInfoBk);
    EXPECT_EQ(TvxStandardColors::SelectionColor(), clNone);
    EXPECT_EQ(TvxStandardColors::GridLinesColor(), clNone);
    EXPECT_EQ(TvxStandardColors::ContainerColor(), clBtnFace);
    // clNone stands for no colour and must convert to an invalid QColor, so callers can tell it
    // from a real one such as black.
    EXPECT_FALSE(vxColor(TvxStandardColors::SelectionColor()).isValid());
}
