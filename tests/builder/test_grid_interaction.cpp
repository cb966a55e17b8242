// Working with the columns grid by hand: selecting rows, the Alt row
// commands, moving rows by their indicator, check boxes, best fit and the
// index rules of fields dropped from the design pane. Real widgets on Qt's
// offscreen platform over the universal dialect and a small catalog.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QScopeGuard>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>

#include <memory>

#include "builder/vxQBFieldsList.h"
#include "builder/vxQBSelectListControl.h"
#include "builder/vxQueryBuilder.h"
#include "common/vxScreenshots.h"
#include "core/vxQBLocalizer.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"

using namespace vxplatform;

namespace {

// Fixture in which each test gets its own syntax provider, builder and one-table catalog, loads a
// statement with Show and then drives the grid with mouse and key events. The outcome is mostly
// judged by reading the SQL back, so a row that lands in the wrong place shows up as a wrong
// column order. Row numbers count the header as 0, which makes a grid row one more than the item's
// index in the select list.
class GridInteraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shut down before starting up, so that a test does not depend on the localizer state an
        // earlier one left behind.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TvxUniversalSyntaxProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        // The core gets a bare pointer and the fixture keeps the ownership, so the provider has to
        // live longer than the builder.
        Builder->Core()->SetSyntaxProvider(Provider.get());
        // The tests compare SQL literally. Fixing the keyword case on both expression builders
        // keeps the expected strings independent of the default format.
        Builder->Core()->SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        Builder->Core()->SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
        // Errors are gathered instead of interrupting the test, which can then expect the list to
        // be empty and print its lines if it is not.
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
        TvxMetadataContainer *catalog = Builder->Core()->MetadataContainer();
        TvxMetadataTable *orders = catalog->AddTable("orders");
        for (const char *name : {"id", "customer", "total", "status", "placed", "note"})
            orders->Fields()->AddField(QString::fromLatin1(name))->SetFieldType(ftString);
    }
    void TearDown() override
    {
        // The builder goes first, since its core still points to the provider. The localizer is
        // shut down last, when no widget of the builder is left to ask it for a text.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
    }
    // Loads AQuery's text given as ASQL into a window of fixed size, so that the cell rectangles
    // used for clicks are on screen. The assertion at its end leaves only this helper when it
    // fails, because a fatal gtest failure returns from the function it stands in and the calling
    // test goes on.
    void Show(const QString &ASQL)
    {
        Builder->Core()->SetSQL(ASQL);
        Builder->resize(1000, 900);
        Builder->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Builder.get()));
        Settle();
        // Every row in view, so that no click scrolls the grid.
        ASSERT_GE(Grid()->VisibleRowCount(), Grid()->RowCount());
    }
    // Runs the event queue several times over, because handling one event may queue further work,
    // such as a layout followed by a repaint. Rectangles, selection and SQL are read after this.
    static void Settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    }
    // Runs of white space, line breaks included, become single spaces, so the expected statements
    // can be written on one line however the builder formats them.
    QString SQL() const { return Builder->Core()->SQL().simplified(); }
    TvxSelectList *List() const { return Builder->Core()->Query()->FirstSelect()->SelectList(); }
    // The control is reached through the select list of the first union member, not by searching
    // the window, so a query with several members still gives the grid of the first one. The cast
    // yields null for another kind of control, and the callers use the result unchecked.
    TvxQueryBuilderSelectListControl *Grid() const
    {
        return qobject_cast<TvxQueryBuilderSelectListControl *>(List()->SelectListControl());
    }
    // A press on a row's Alias cell.
    void ClickRow(int ARow, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        TvxQueryBuilderSelectListControl *grid = Grid();
        // The event goes to the viewport because that is the widget whose coordinates CellRect
        // uses. The Alias column is a good target, as a press there selects the row without
        // toggling a check box.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, AMods, grid->CellRect(grid->AliasColumnNum(), ARow).center());
        Settle();
    }
    // The selected rows as grid rows.
    QList<int> SelectedRows() const
    {
        // The rows come in the order CollectSelectedItems gives them. Lists compare element by
        // element, so the expectations below fix that order too: ascending rows, not the order of
        // the clicks.
        QList<int> rows;
        for (TvxSelectItem *item : Grid()->CollectSelectedItems())
            rows << Grid()->RowOfItem(item);
        return rows;
    }
    // Sends a key to whatever has the focus inside the grid (the editor when shown).
    void Key(Qt::Key AKey, Qt::KeyboardModifiers AMods = Qt::NoModifier)
    {
        // QTest delivers a key to exactly the widget it is given, so the target has to be chosen
        // here. While the in-place editor is shown the key must pass through it first, as a user's
        // key would; sent to the grid it would bypass the editor's own handling. The cast gives
        // both arms of the conditional one type.
        QWidget *target = Grid()->EditorMode() ? static_cast<QWidget *>(Grid()->InplaceEditor()) : Grid();
        QTest::keyClick(target, AKey, AMods);
        Settle();
    }

    // Declared before Builder, so that plain member destruction, which runs in reverse order,
    // would also destroy the builder before the provider it points to.
    std::unique_ptr<TvxUniversalSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

// Column n of this statement stands in grid row n: o.id in 1, o.customer in 2, o.total in 3,
// o.status in 4, o.placed in 5, o.note in 6. The trailing empty row is 7, so RowCount() is 8 with
// the header.
const char *const kSixColumns = "SELECT o.id, o.customer, o.total, o.status, o.placed, o.note FROM orders o";

// Answers the next message box with AButton and records its text.
void AnswerNextMessageBox(QMessageBox::StandardButton AButton, QString *AText)
{
    // Has to be called before the action that opens the box. A modal box blocks the code that
    // opened it, but its event loop still runs timers, and this one fires there. AText is written
    // at that moment, so the string must live until the box has been answered.
    QTimer::singleShot(0, [AButton, AText] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The timer may fire in an event pass that comes before the box. It then arms itself again
        // instead of giving up.
        if (!box) {
            AnswerNextMessageBox(AButton, AText);
            return;
        }
        *AText = box->text();
        // The box must offer AButton, as button() returns null for a standard button it does not
        // have. The click closes the box and lets the blocked code go on.
        box->button(AButton)->click();
    });
}

} // namespace

// --- selection --------------------------------------------------------------------------------------

TEST_F(GridInteraction, ShiftSelectsFromTheAnchorCtrlTogglesAndTheTrailingRowNeverJoins)
{
    Show(kSixColumns);
    TvxQueryBuilderSelectListControl *grid = Grid();
    // The plain click makes row 2 the anchor. Shift+click on row 5 then selects 2 to 5, and the
    // anchor stays at 2, which the later Shift+clicks measure from.
    ClickRow(2);
    EXPECT_EQ(SelectedRows(), QList<int>({2}));
    ClickRow(5, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), QList<int>({2, 3, 4, 5}));
    EXPECT_EQ(grid->SelectionBase(), 2);
    // Back above the anchor: the range turns round it.
    ClickRow(1, Qt::ShiftModifier);
    // The range is built anew from the anchor each time: rows 3 to 5 of the former block drop out
    // and only 1 and 2 remain.
    EXPECT_EQ(SelectedRows(), QList<int>({1, 2}));
    ClickRow(5, Qt::ShiftModifier);
    // Ctrl works on one row alone: it takes row 3 out of 2 to 5 and leaves a gap, and the same
    // click again fills the gap.
    ClickRow(3, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), QList<int>({2, 4, 5}));
    ClickRow(3, Qt::ControlModifier);
    EXPECT_EQ(SelectedRows(), QList<int>({2, 3, 4, 5}));
    // The trailing empty row: neither Ctrl, Shift nor a plain click adds it.
    const int trailing = grid->RowCount() - 1;
    ClickRow(trailing, Qt::ControlModifier);
    ClickRow(trailing, Qt::ShiftModifier);
    // Had Shift+click on row 7 extended the range, row 6 would have joined as well. The block is
    // still 2 to 5, so the click on the empty row did nothing to the selection.
    EXPECT_EQ(SelectedRows(), QList<int>({2, 3, 4, 5}));
    ClickRow(trailing);
    // The empty row can be the current row without being a selected one. Moving rows and deleting
    // them work on the selection, so these two states have to stay apart.
    EXPECT_EQ(grid->Row(), trailing);
    EXPECT_FALSE(grid->CollectSelectedItems().contains(grid->ItemAtRow(trailing)));
    // A plain click inside the block keeps only its own row.
    ClickRow(2, Qt::ShiftModifier);
    ClickRow(4);
    EXPECT_EQ(SelectedRows(), QList<int>({4}));
    // Shift+Down extends from the anchor with the keyboard too.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    // From the anchor at row 4 the first key takes in row 5 and the second row 6.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(SelectedRows(), QList<int>({4, 5, 6}));
    // Without Shift this steps from row 6 to the trailing row 7. On a real row the selection would
    // follow the current row, but the empty one cannot be selected, so 4 to 6 stay.
    Key(Qt::Key_Down);
    EXPECT_EQ(SelectedRows(), QList<int>({4, 5, 6})) << "the trailing row leaves the selection alone";
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- the Alt row commands ----------------------------------------------------------------------

TEST_F(GridInteraction, AltUpAndDownMoveTheSelectedRowsTogether)
{
    Show(kSixColumns);
    ClickRow(3);
    ClickRow(5, Qt::ControlModifier);
    // Each selected row changes places with the row above it: o.total passes o.customer and
    // o.placed passes o.status. The rows move as a group but are not pushed together, so the gap
    // between them stays.
    Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total, o.customer, o.placed, o.status, o.note FROM orders o");
    EXPECT_EQ(SelectedRows(), QList<int>({2, 4}));
    EXPECT_EQ(Grid()->Row(), 4) << "the current row stays on its item";
    Key(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(SQL(), "SELECT o.total, o.id, o.placed, o.customer, o.status, o.note FROM orders o");
    EXPECT_EQ(SelectedRows(), QList<int>({1, 3}));
    // The block's first row is the list's first: nothing moves.
    Key(Qt::Key_Up, Qt::AltModifier);
    // o.total has reached row 1, so o.placed in row 3 stays as well although it has room above it.
    // Moving it alone would close the gap and change the shape of the block.
    EXPECT_EQ(SQL(), "SELECT o.total, o.id, o.placed, o.customer, o.status, o.note FROM orders o");
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total, o.customer, o.placed, o.status, o.note FROM orders o");
    EXPECT_EQ(SelectedRows(), QList<int>({2, 4}));
    Key(Qt::Key_Down, Qt::AltModifier);
    // Two moves up and two moves down cancel out, and the statement is again the one the test
    // started with.
    EXPECT_EQ(SQL(), "SELECT o.id, o.customer, o.total, o.status, o.placed, o.note FROM orders o");
    EXPECT_EQ(SelectedRows(), QList<int>({3, 5}));
    // The last real row never passes the trailing empty row.
    ClickRow(6);
    // o.note in row 6 has only the empty row 7 below it. Passing that row would put an empty item
    // in the middle of the list and take away its place at the end.
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(SQL(), "SELECT o.id, o.customer, o.total, o.status, o.placed, o.note FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The same key has two meanings, and the column whose editor is open decides between them: in the
// Expression column it drops the editor's list, in the Alias column it moves the row. The editor
// has to be open in both halves, since Key then sends to it and not to the grid.
TEST_F(GridInteraction, AltDownInTheExpressionEditorOpensItsListButMovesRowsElsewhere)
{
    Show("SELECT o.id, o.customer, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    grid->setFocus();
    ASSERT_TRUE(grid->SetCell(grid->ExpressionColumnNum(), 1));
    grid->ShowEditor();
    ASSERT_TRUE(grid->EditorMode());
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(grid->InplaceEditor()->ListVisible());
    // The list is closed before the next step so that it does not stay open over it. The statement
    // checked next shows that neither opening nor closing it changed the expression.
    grid->InplaceEditor()->CloseUp(false);
    EXPECT_EQ(SQL(), "SELECT o.id, o.customer, o.total FROM orders o");
    ASSERT_TRUE(grid->SetCell(grid->AliasColumnNum(), 1));
    grid->ShowEditor();
    // The current row is 1, so o.id goes below o.customer, and the current row follows its item to
    // row 2.
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(SQL(), "SELECT o.customer, o.id, o.total FROM orders o");
    EXPECT_EQ(grid->Row(), 2);
    // Alt+Insert puts an empty row before the current one.
    Key(Qt::Key_Insert, Qt::AltModifier);
    // Three columns, the trailing empty row and the new one make five. The current row was grid
    // row 2, which is index 1 in the list, and the new empty item takes that index while o.id
    // moves on to 2. Empty items add nothing to the SQL.
    EXPECT_EQ(List()->Count(), 5);
    EXPECT_TRUE(List()->Items(1)->IsEmpty());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// Covers both sides of the limit: one row, then three. No answer is prepared for the first
// deletion, so a question there would keep the test waiting.
TEST_F(GridInteraction, AltDeleteAsksOnlyForTwoOrMoreRows)
{
    Show(kSixColumns);
    ClickRow(2);
    Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total, o.status, o.placed, o.note FROM orders o") << "one row goes without a question";

    // After the first deletion the rows are o.id, o.total, o.status, o.placed and o.note. Rows 2
    // to 4 are therefore o.total, o.status and o.placed, which leaves o.id and o.note once the
    // question is answered with Yes.
    ClickRow(2);
    ClickRow(4, Qt::ShiftModifier);
    QString asked;
    AnswerNextMessageBox(QMessageBox::Cancel, &asked);
    Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(asked, "Delete selected items?");
    EXPECT_EQ(SQL(), "SELECT o.id, o.total, o.status, o.placed, o.note FROM orders o");
    // The rows are not selected again, so this also checks that Cancel keeps the selection.
    // Clearing the text proves that the second question was really asked and that the check does
    // not see the first one's text.
    asked.clear();
    AnswerNextMessageBox(QMessageBox::Yes, &asked);
    Key(Qt::Key_Delete, Qt::AltModifier);
    EXPECT_EQ(asked, "Delete selected items?");
    EXPECT_EQ(SQL(), "SELECT o.id, o.note FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- dragging rows by their indicator -----------------------------------------------------------

TEST_F(GridInteraction, DraggingTheIndicatorMovesTheSelectedBlock)
{
    Show(kSixColumns);
    TvxQueryBuilderSelectListControl *grid = Grid();
    ClickRow(1);
    ClickRow(3, Qt::ControlModifier);
    // Down: the block lands after row 5.
    const QPoint from = grid->CellRect(0, 3).center();
    // Column 0 is the indicator. A press on a data cell would start a new selection instead of
    // taking hold of the block.
    const QPoint to = grid->CellRect(0, 5).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
    EXPECT_EQ(SelectedRows(), QList<int>({1, 3})) << "a press on the indicator keeps the block";
    // Built by hand so that it surely reports the left button as held. In a move event the button
    // that caused it is NoButton, and the pressed ones are listed separately, which is how a drag
    // differs from plain hovering.
    QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    Settle();
    // The block is o.id and o.total, rows 1 and 3. It lands after o.placed, the item in row 5, and
    // its two rows come to stand side by side in their old order. As two rows have left the space
    // above, the block ends up in rows 4 and 5.
    EXPECT_EQ(SQL(), "SELECT o.customer, o.status, o.placed, o.id, o.total, o.note FROM orders o");
    EXPECT_EQ(SelectedRows(), QList<int>({4, 5}));
    // Up: onto row 2 the block goes before it.
    grid->RowMoved(5, 2);
    // RowMoved names a single row, here 5, but since that row is selected the whole block goes
    // with it. Row 2 held o.status, so o.id and o.total now stand before it.
    EXPECT_EQ(SQL(), "SELECT o.customer, o.id, o.total, o.status, o.placed, o.note FROM orders o");
    EXPECT_EQ(SelectedRows(), QList<int>({2, 3}));
    // Onto the trailing row: the block ends just before it.
    grid->RowMoved(2, grid->RowCount() - 1);
    // Row 7 is the empty one, so the block stops at rows 5 and 6 and the empty row remains the
    // last.
    EXPECT_EQ(SQL(), "SELECT o.customer, o.status, o.placed, o.note, o.id, o.total FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- check boxes --------------------------------------------------------------------------------

TEST_F(GridInteraction, OnlyAPressInsideTheCheckBoxTogglesAndAVetoKeepsTheRow)
{
    Show("SELECT o.id, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    QStringList changes;
    // Notes each change the grid reports as old value, ">" and new value: "1>0" is a flag going
    // off and "0>1" one coming on. Refused changes must leave no entry.
    Builder->OnGridCellChanged = [&](TvxQueryBuilder *, TvxUnionSubQuery *, TvxSelectList *, TvxSelectItem *,
                                     TvxQueryBuilderSelectListControl *, int, int, const QString &AOld,
                                     const QString &ANew) { changes << AOld + ">" + ANew; };
    const QRect cell = grid->CellRect(grid->SelectColumnNum(), 2);
    const QRect box = grid->CheckBoxRect(grid->SelectColumnNum(), 2);
    ASSERT_TRUE(cell.contains(box));
    // The first click below goes one pixel inside the cell's left edge. It tests the space beside
    // the box only if the box begins further to the right than that.
    ASSERT_GT(box.left(), cell.left() + 2);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 1, cell.center().y()));
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o") << "beside the box only the current cell moves";
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Col(), grid->SelectColumnNum());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.topLeft());
    // Only the output flag goes off. The row of o.total stays in the grid, which is why Space can
    // bring the column back later.
    EXPECT_EQ(SQL(), "SELECT o.id FROM orders o") << "the box's edge counts as inside";
    EXPECT_EQ(changes, QStringList({"1>0"}));
    // A Shift press never toggles.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, box.center());
    EXPECT_EQ(SQL(), "SELECT o.id FROM orders o");
    // Space toggles; a veto swallows it.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o");
    // AAllow is passed by reference, and setting it to false refuses the new value before it is
    // written. From here on both ways of toggling, key and mouse, have to respect it.
    Builder->OnGridCellChanging = [](TvxQueryBuilder *, TvxUnionSubQuery *, TvxSelectList *, TvxSelectItem *,
                                      TvxQueryBuilderSelectListControl *, int, int, const QString &, QString &,
                                      bool &AAllow) { AAllow = false; };
    QTest::keyClick(grid, Qt::Key_Space);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o");
    // Still two entries: the refused key and the refused click did not reach OnGridCellChanged.
    EXPECT_EQ(changes, QStringList({"1>0", "0>1"}));
    // Space in the Alias column writes no flag.
    Builder->OnGridCellChanging = nullptr;
    // The veto has been removed by now, so an unchanged statement below is due to the column and
    // not to the handler.
    grid->SetCell(grid->AliasColumnNum(), 1);
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_EQ(SQL(), "SELECT o.id, o.total FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The two clicks are not exact opposites. The first adds grouping to the columns without an
// aggregate, while the second takes away the GROUP BY and the aggregates with it, so Sum(o.total)
// comes back as plain o.total.
TEST_F(GridInteraction, TheGroupingHeaderBoxGroupsAndUngroupsTheWholeQuery)
{
    Show("SELECT o.customer, Sum(o.total), o.status FROM orders o WHERE o.id > 1 ORDER BY o.placed");
    TvxQueryBuilderSelectListControl *grid = Grid();
    const QRect header = grid->CellRect(grid->GroupingColumnNum(), 0);
    ASSERT_FALSE(header.isEmpty());
    // The box stands near the left edge of the header cell, hence the click a few pixels in from
    // there and not at the centre.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(header.left() + 6, header.center().y()));
    // o.customer and o.status are grouped as plain output columns, and o.placed because the query
    // sorts by it, although it is not in the output. Sum(o.total) is an aggregate and o.id only a
    // condition, so neither becomes a key.
    EXPECT_EQ(SQL(), "SELECT o.customer, Sum(o.total), o.status FROM orders o WHERE o.id > 1 "
                     "GROUP BY o.customer, o.status, o.placed ORDER BY o.placed");
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(header.left() + 6, header.center().y()));
    EXPECT_EQ(SQL(), "SELECT o.customer, o.total, o.status FROM orders o WHERE o.id > 1 ORDER BY o.placed");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- best fit ----------------------------------------------------------------------------------

TEST_F(GridInteraction, DoubleClickingAColumnBorderFitsItsLongestText)
{
    Show("SELECT o.id, o.customer || ' ordered on ' || o.placed AS long_description FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    // Expected widths are measured with the grid's own font and not given in pixels, so the test
    // holds whatever font the platform supplies.
    const QFontMetrics metrics(grid->font());
    const int w = metrics.horizontalAdvance(QLatin1Char('w'));
    const int expression = grid->ExpressionColumnNum();
    const int longest = metrics.horizontalAdvance("o.customer || ' ordered on ' || o.placed");
    // The Expression column gets room for three letters w beside its longest text, the other
    // columns checked here for one. In the sort order column no cell has text, so the header is
    // the widest entry.
    EXPECT_EQ(grid->BestFitColumnWidth(expression), longest + 3 * w);
    EXPECT_EQ(grid->BestFitColumnWidth(grid->AliasColumnNum()), metrics.horizontalAdvance("long_description") + w);
    EXPECT_EQ(grid->BestFitColumnWidth(grid->SortOrderColumnNum()),
              metrics.horizontalAdvance(grid->HeaderText(grid->SortOrderColumnNum())) + w)
        << "the header's text counts";
    // Inside a header cell nothing changes.
    const int before = grid->ColWidths(expression);
    QRect r = grid->CellRect(expression, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(grid->ColWidths(expression), before);
    // On its right border the column is fitted.
    int fired = 0;
    Builder->OnSelectListColumnWidthsChanged = [&](QObject *) { ++fired; };
    // One pixel inside the right edge is close enough to count as the border, while the centre
    // tried before was not.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 1, r.center().y()));
    EXPECT_EQ(grid->ColWidths(expression), longest + 3 * w);
    // The handler was set just before this double click, so the single call belongs to it: one fit
    // gives one notification.
    EXPECT_EQ(fired, 1);
    // The left border of the next column fits the column before it.
    grid->SetColWidths(expression, 40);
    // The width was cut to 40 so that a fit can be seen at all. That moved the next column, so its
    // rectangle has to be read again after the change.
    r = grid->CellRect(expression + 1, 0);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, QPoint(r.left(), r.center().y()));
    EXPECT_EQ(grid->ColWidths(expression), longest + 3 * w);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- fields dropped from the design pane ----------------------------------------------------------

TEST_F(GridInteraction, ADroppedFieldGoesWhereTheIndexRulesSay)
{
    Show("SELECT o.id, o.customer, o.total FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    TvxUnionSubQuery *member = Builder->Core()->Query()->FirstSelect();
    TvxDatasource *orders = member->FromClause()->GetDatasources().first();
    ASSERT_TRUE(grid->AcceptsFieldOf(orders));
    TvxMetadataField *status = nullptr;
    for (int i = 0; i < orders->Fields()->Count(); ++i)
        if (orders->Fields()->Items(i)->NameStr() == "status")
            status = orders->Fields()->Items(i);
    // A null field stands for the whole data source further down and inserts "*". Without this
    // stop a field that was not found would turn the test into a different one.
    ASSERT_NE(status, nullptr);
    const int count = List()->Count(); // 3 rows and the trailing one
    // Index is a position in the select list, one less than the grid row, so row 3 gives 2. Places
    // that name no real row, such as the header or the space below, give count - 1, here 3. That
    // is the trailing item's index, and inserting there puts the field before the empty row.
    struct TCase
    {
        const char *Where;
        QPoint Pos;
        int Index;
    } cases[] = {
        {"the header", grid->CellRect(grid->AliasColumnNum(), 0).center(), count - 1},
        {"row 1", grid->CellRect(grid->AliasColumnNum(), 1).center(), 0},
        {"row 3", grid->CellRect(grid->AliasColumnNum(), 3).center(), 2},
        {"below the rows", QPoint(10, grid->viewport()->height() - 2), count - 1},
        {"the trailing row", grid->CellRect(grid->AliasColumnNum(), count).center(), count - 1},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(grid->FieldDropIndex(c.Pos), c.Index) << c.Where;

    TvxSelectItem *row = grid->InsertDroppedField(orders, status, grid->FieldDropIndex(cases[0].Pos));
    ASSERT_NE(row, nullptr);
    // A dropped field goes straight into the output, unlike dropped text, which arrives without
    // the output flag.
    EXPECT_TRUE(row->Select());
    EXPECT_EQ(SQL(), "SELECT o.id, o.customer, o.total, o.status FROM orders o") << "before the trailing row";
    // Without a field the drop means all columns, and index 0 puts o.* before o.id.
    grid->InsertDroppedField(orders, nullptr, grid->FieldDropIndex(grid->CellRect(grid->AliasColumnNum(), 1).center()));
    EXPECT_EQ(SQL(), "SELECT o.*, o.id, o.customer, o.total, o.status FROM orders o");
    // A data source of another union member is refused.
    TvxUnionSubQuery *second = Builder->Core()->Query()->Add();
    // Same table name, but the data source belongs to the second union member. The grid must
    // therefore decide by ownership and not by name, as a column of one member cannot refer to a
    // source of another.
    TvxDatasource *other = second->AddObject("orders");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(grid->AcceptsFieldOf(other));
    // Inserting refuses the source too and returns null, so a caller that did not ask
    // AcceptsFieldOf first still cannot mix the members.
    EXPECT_EQ(grid->InsertDroppedField(other, status, 0), nullptr);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// Sends the drag events straight to the viewport, since a real drag would run its own event loop
// and need a moving pointer. The three events come in the order Qt gives them: enter, move, drop.
TEST_F(GridInteraction, AFieldDraggedFromABoxIsDroppedAtTheRowUnderTheMouse)
{
    Show("SELECT o.id, o.customer FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    TvxDatasource *orders = Builder->Core()->Query()->FirstSelect()->FromClause()->GetDatasources().first();
    TvxMetadataField *status = nullptr;
    for (int i = 0; i < orders->Fields()->Count(); ++i)
        if (orders->Fields()->Items(i)->NameStr() == "status")
            status = orders->Fields()->Items(i);
    ASSERT_NE(status, nullptr);
    // Drags the data over the grid's row ARow and drops it there when
    // accepted; answers whether the grid accepted it.
    auto dragTo = [&](const QByteArray &AData, int ARow) {
        // The events only point to this data and do not own it, so it has to outlive all three of
        // them, which the lambda's scope ensures.
        QMimeData data;
        data.setData(TvxQueryBuilderDatasourceFieldsList::FieldMimeType(), AData);
        const QPoint at = grid->CellRect(grid->AliasColumnNum(), ARow).center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        // Stops as Qt would: where the last move was refused, no drop follows.
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &drop);
        Settle();
        return drop.isAccepted();
    };
    // Onto row 2: the field takes that row's place.
    EXPECT_TRUE(dragTo(TvxQueryBuilderDatasourceFieldsList::FieldMimeData(Builder.get(), orders, status), 2));
    EXPECT_EQ(SQL(), "SELECT o.id, o.status, o.customer FROM orders o");
    // The "*" row of the box onto row 1.
    EXPECT_TRUE(dragTo(TvxQueryBuilderDatasourceFieldsList::FieldMimeData(Builder.get(), orders, nullptr), 1));
    EXPECT_EQ(SQL(), "SELECT o.*, o.id, o.status, o.customer FROM orders o");
    // A drag of another builder's field is refused and changes nothing.
    TvxQueryBuilder other;
    // Data source and field are the same as before and only the builder differs, so the refusal
    // must come from the builder the data names.
    EXPECT_FALSE(dragTo(TvxQueryBuilderDatasourceFieldsList::FieldMimeData(&other, orders, status), 1));
    EXPECT_EQ(SQL(), "SELECT o.*, o.id, o.status, o.customer FROM orders o");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// --- the row menu and screenshots -------------------------------------------------------------------

TEST_F(GridInteraction, TheIndicatorsMenuIsTheRowsMenuAndSelectedRowsAreDrawn)
{
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(true);
    Show(kSixColumns);
    TvxQueryBuilderSelectListControl *grid = Grid();
    ClickRow(2);
    ClickRow(4, Qt::ShiftModifier);
    // The current cell is now the Alias cell of row 6, and rows 2, 3, 4 and 6 are selected. The
    // colour samples below avoid that one cell, as the current cell may be drawn differently.
    ClickRow(6, Qt::ControlModifier);
    Settle();
    vxSaveScreenshot(Builder.get(), QStringLiteral("grid_rows_selected"));
    // Selected rows other than the current cell carry the row-selected colour.
    const QImage image = grid->viewport()->grab().toImage();
    // The statement has no aliases, so the centre of an Alias cell shows background and not part
    // of a letter.
    const QColor plain = image.pixelColor(grid->CellRect(grid->AliasColumnNum(), 1).center());
    const QColor selected = image.pixelColor(grid->CellRect(grid->AliasColumnNum(), 3).center() + QPoint(0, 0));
    EXPECT_NE(plain, selected);
    EXPECT_EQ(selected, image.pixelColor(grid->CellRect(grid->ExpressionColumnNum(), 6).center()));
    // A right click on the indicator builds the row's menu.
    Builder->Core()->ClearPopupMenu();
    // The menu was emptied just before, so the captions found below can come only from this right
    // click.
    const QPoint indicator = grid->CellRect(0, 3).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, indicator, grid->viewport()->mapToGlobal(indicator));
    QApplication::sendEvent(grid->viewport(), &menu);
    Settle();
    QStringList captions;
    TvxMenuItem *items = Builder->Core()->PopupMenu()->Items();
    for (int i = 0; i < items->Count(); ++i)
        captions << items->Items(i)->Caption;
    EXPECT_TRUE(captions.contains("Move Up")) << captions.join(", ").toStdString();
    // A right click on a data cell shows none.
    Builder->Core()->ClearPopupMenu();
    const QPoint cell = grid->CellRect(grid->AliasColumnNum(), 3).center();
    QContextMenuEvent none(QContextMenuEvent::Mouse, cell, grid->viewport()->mapToGlobal(cell));
    QApplication::sendEvent(grid->viewport(), &none);
    EXPECT_EQ(Builder->Core()->PopupMenu()->Items()->Count(), 0);
    // The menu opened by the first right click is a top-level widget of its own. It is closed here
    // so that it does not stay open into the next test.
    for (QWidget *menuWidget : QApplication::topLevelWidgets())
        if (menuWidget->inherits("QMenu"))
            menuWidget->close();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// The box around the dark pixels (the window text's colour) inside ARect.
QRect InkBox(const QImage &AImage, const QRect &ARect)
{
    // Starts as a null rectangle. Uniting that with a pixel gives the pixel, so the first dark one
    // begins the box and each further one widens it. With no dark pixel the result stays empty.
    QRect box;
    // ARect must lie inside the image. It is read as image pixels, so widget coordinates fit only
    // while one of them is one pixel.
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
        for (int x = ARect.left(); x <= ARect.right(); ++x)
            if (qGray(AImage.pixel(x, y)) < 80)
                box |= QRect(x, y, 1, 1);
    return box;
}

// SQL in the cells reads left to right in a right-to-left layout: the
// criterion "> 10" is drawn with the same glyphs, right-aligned, not as "10 <".
TEST_F(GridInteraction, RightToLeftDrawsTheSqlOfTheCellsLeftToRight)
{
    Show(QStringLiteral("SELECT o.id FROM orders o WHERE o.total > 10"));
    TvxQueryBuilderSelectListControl *grid = Grid();
    // o.total is not in the output but still has a grid row for its criterion. The row is found by
    // its text, so the test does not assume where it stands.
    int row = -1;
    for (int r = 1; r < grid->RowCount() && row < 0; ++r)
        if (grid->CellText(grid->FirstConditionColumnNum(), r) == QStringLiteral("> 10"))
            row = r;
    ASSERT_GT(row, 0) << "the criterion's row";
    ClickRow(grid->RowCount() - 1);  // the current cell elsewhere
    // Makes the picture independent of alignment: the cell is cut by a pixel on each side to leave
    // out its lines, and then only the part covered by the text is kept. Left-aligned and
    // right-aligned text can so be compared pixel by pixel.
    const auto inkOf = [&] {
        const QRect cell = grid->CellRect(grid->FirstConditionColumnNum(), row).adjusted(1, 1, -1, -1);
        const QImage image = grid->viewport()->grab().toImage();
        const QRect box = InkBox(image, cell);
        return image.copy(box);
    };
    const QImage ltr = inkOf();
    ASSERT_FALSE(ltr.isNull());
    QApplication::setLayoutDirection(Qt::RightToLeft);
    // The layout direction belongs to the application and not to the fixture. The guard puts it
    // back however the test ends, otherwise later tests would run mirrored.
    const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
    grid->setLayoutDirection(Qt::RightToLeft);
    Settle();
    EXPECT_EQ(inkOf(), ltr) << "the same glyphs in the same order";
}

TEST_F(GridInteraction, RightToLeftMirrorsTheColumnsTheirLinesAndTheIndicatorAndClicksFindTheirCells)
{
    Builder->Core()->SelectListOptions()->SetShowToolbarColumn(true);
    Show(kSixColumns);
    TvxQueryBuilderSelectListControl *grid = Grid();
    ClickRow(2);
    const int width = grid->viewport()->width();
    // The line colours are sampled at this height in both directions, so the two pictures are
    // compared at the same row.
    const int y = grid->CellRect(0, 2).center().y();
    // Reflects a rectangle in the viewport. right() is the last pixel inside, hence the extra 1:
    // in a viewport 500 wide, a cell from 0 to 19 gets left 500 - 1 - 19 = 480 and, being 20 wide,
    // ends at 499.
    const auto mirrored = [width](const QRect &ARect) {
        return QRect(width - 1 - ARect.right(), ARect.top(), ARect.width(), ARect.height());
    };
    const QRect ltrIndicator = grid->CellRect(0, 2);
    const QRect ltrAlias = grid->CellRect(grid->AliasColumnNum(), 2);
    ASSERT_EQ(ltrIndicator.left(), 0);
    const QImage ltr = grid->viewport()->grab().toImage();
    const QRect ltrTriangle = InkBox(ltr, ltrIndicator);
    ASSERT_FALSE(ltrTriangle.isEmpty()) << "the current row's indicator is drawn";
    // The pixel just past a cell's right edge belongs to the line beside it. The line after the
    // indicator and the one between data cells are noted separately, as their colours may differ.
    const QColor fixedLine = ltr.pixelColor(ltrIndicator.right() + 1, y);
    const QColor line = ltr.pixelColor(ltrAlias.right() + 1, y);

    // (A right-to-left language reaches the grid through its page; see the
    // languages tests.)
    grid->setLayoutDirection(Qt::RightToLeft);
    Settle();
    ASSERT_TRUE(grid->isRightToLeft());
    const QRect indicator = grid->CellRect(0, 2);
    EXPECT_EQ(indicator, mirrored(ltrIndicator)) << "the first column stands at the right edge";
    EXPECT_EQ(indicator.right(), width - 1);
    const QRect alias = grid->CellRect(grid->AliasColumnNum(), 2);
    EXPECT_EQ(alias, mirrored(ltrAlias));
    auto *edit = grid->findChild<TvxQueryBuilderSelectListInplaceEdit *>();
    ASSERT_NE(edit, nullptr);
    // CellRect counts from the corner of the viewport and the editor's geometry from that of the
    // widget around it, so the viewport's offset is added before comparing.
    if (edit->isVisible())
        EXPECT_EQ(edit->geometry(), alias.translated(grid->viewport()->pos())) << "the cell's editor follows it";
    const QImage rtl = grid->viewport()->grab().toImage();
    vxSaveScreenshot(Builder.get(), QStringLiteral("languages/grid_right_to_left"));
    // The lines redrawn over the cells stand at the cells' new edges, the
    // indicator points at its row from the right.
    EXPECT_EQ(rtl.pixelColor(indicator.left() - 1, y), fixedLine);
    // left() - 1 is the mirror image of right() + 1: the line now stands on the other side of its
    // cell.
    EXPECT_EQ(rtl.pixelColor(alias.left() - 1, y), line);
    // (The triangle's rows may round one pixel differently when mirrored.)
    const QRect triangle = InkBox(rtl, indicator);
    EXPECT_EQ(triangle.left(), mirrored(ltrTriangle).left());
    EXPECT_EQ(triangle.right(), mirrored(ltrTriangle).right());
    EXPECT_NEAR(triangle.center().y(), ltrTriangle.center().y(), 1);
    // Gives the height of the dark pixels in one pixel column of the triangle. That is small at
    // the tip and large at the base, so comparing the two ends tells which way it points.
    const auto inkIn = [&rtl, &triangle](int AX) { return InkBox(rtl, QRect(AX, triangle.top(), 1, triangle.height())).height(); };
    EXPECT_LT(inkIn(triangle.left()), inkIn(triangle.right())) << "the tip points left, at the row";
    // The toolbar column's buttons start from the right.
    const QRect toolbar = grid->CellRect(1, 2);
    EXPECT_TRUE(toolbar.contains(grid->ToolbarButtonRect(2, 0)));
    // Button 0 is the first, so in this direction it has to be to the right of button 3.
    EXPECT_GT(grid->ToolbarButtonRect(2, 0).center().x(), grid->ToolbarButtonRect(2, 3).center().x());

    // Clicks find the cells where they are drawn.
    ClickRow(4);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(grid->Col(), grid->AliasColumnNum());
    const QRect box = grid->CheckBoxRect(grid->SelectColumnNum(), 3);
    EXPECT_TRUE(grid->CellRect(grid->SelectColumnNum(), 3).contains(box));
    // Row 3 is o.total, the column missing from the statement below. A click resolved with
    // unmirrored positions would have hit another cell.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(SQL(), "SELECT o.id, o.customer, o.status, o.placed, o.note FROM orders o")
        << "the click on the box took the row's output off";

    grid->setLayoutDirection(Qt::LeftToRight);
    Settle();
    EXPECT_FALSE(grid->isRightToLeft());
    EXPECT_EQ(grid->CellRect(0, 2), ltrIndicator);
    // The clicks above left another row current, so row 2 is chosen again to bring its triangle
    // back before it is compared with the first picture.
    ClickRow(2);
    EXPECT_EQ(InkBox(grid->viewport()->grab().toImage(), ltrIndicator), ltrTriangle);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(GridInteraction, TextFromAnotherProgramIsAddedOnlyWhenTheOptionTakesIt)
{
    Show("SELECT o.id FROM orders o");
    TvxQueryBuilderSelectListControl *grid = Grid();
    QMimeData data;
    data.setText("o.total * 2");
    const QPoint at = grid->CellRect(grid->ExpressionColumnNum(), 1).center();
    // Answers whether the grid accepted the entering drag, but sends the drop in either case. With
    // the option off, the unchanged statement then shows that the drop itself is refused as well.
    const auto drop = [&] {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &enter);
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &dropped);
        Settle();
        return enter.isAccepted();
    };
    EXPECT_FALSE(drop()) << "the no-drop cursor while the option is off";
    EXPECT_EQ(SQL(), "SELECT o.id FROM orders o");
    Builder->Core()->SelectListOptions()->SetOLEDragAndDrop(true);
    // Two items: o.id and the trailing empty row.
    EXPECT_EQ(List()->Count(), 2);
    EXPECT_TRUE(drop());
    // Into the trailing empty row, not yet marked for output.
    ASSERT_EQ(List()->Count(), 3);
    // The mouse was over row 1, yet the text went into item 1, the former trailing row, and a new
    // empty row was added after it. So text does not take the place under the mouse, as a field
    // does.
    EXPECT_EQ(List()->Items(1)->ExpressionString(), "o.total * 2");
    EXPECT_FALSE(List()->Items(1)->Select());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}
