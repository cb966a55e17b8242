/*
 * Shows the items of one select list as a spreadsheet-like grid, one row per item under a header
 * row, and edits them through a single line editor laid over the current cell. The model holds the
 * data: painting reads it through a per-row text cache, and edits go from the editor's WriteToCell
 * to the grid's SetEditTextW, which calls the item's setters. RebuildColumns turns the options and
 * the list into column numbers, widths, scroll ranges and a valid current cell, so column numbers
 * must not be kept across it. Two counters shared by these paths, fWriting and fMovingRows, stop a
 * rebuild from overwriting typed text or disturbing the selection while the grid itself is
 * changing the model. Geometry is computed left to right and mirrored at the edges for
 * right-to-left layouts.
 */
#include "builder/vxQBSelectListControl.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQBControls.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxExpressionBuilderParams.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "widgets/vxPopupPlacement.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

using namespace vxplatform;

namespace {

QString ConditionsTypeWhereText()
{
    return VXQB_MSG("vxQBConditionsTypeWhere", "For values");
}

// These two captions serve as cell text, as pick-list entries and as the text SetEditTextW
// compares with, so all three must take them from here; otherwise a choice from the list would not
// be recognised when it is written back.
QString ConditionsTypeHavingText()
{
    return VXQB_MSG("vxQBConditionsTypeHaving", "For groups");
}

} // namespace

// ===========================================================================
// The grid

TvxQueryBuilderSelectListControl::TvxQueryBuilderSelectListControl(TvxSelectList *AOwner,
                                                                   TvxQueryBuilder *AQueryBuilder, QWidget *AParent)
    : QAbstractScrollArea(AParent), fSelectList(AOwner), fQueryBuilder(AQueryBuilder)
{
    // The values set here describe a minimal grid of one indicator column and one item row, so
    // that geometry calls work before the first RebuildColumns, which replaces the widths, counts
    // and column order with those of the model and the options.
    setObjectName(QStringLiteral("ColumnsGrid"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive without a pressed button, because mouseMoveEvent changes the cursor over a
    // header border.
    viewport()->setMouseTracking(true);
    // Qt does not clear the viewport before painting with this attribute, so paintEvent has to
    // fill the whole dirty area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAcceptDrops(true);
    // The full left-to-right order of the column kinds. RebuildColumns copies it and removes the
    // kinds that do not apply; slcConditions stands once here but expands to several criteria
    // columns.
    slcDefColumnsOrder = {slcSelect,   slcExpression, slcAlias,        slcSortType,       slcSortOrder,
                          slcAggregate, slcGrouping,  slcGroupingType, slcConditionsType, slcConditions};
    fDefConditionColumnsCount = 4;
    fDefaultRowHeight = QFontMetrics(font()).height() + 7;
    fToolbarButtonSize = fDefaultRowHeight - 1;
    fColWidths = {int(QFontMetrics(font()).height() * 0.73), 64, 64};
    fFixedCols = 1;
    fRowCount = 2;
    horizontalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setSingleStep(1);
    // The editor is a child of the grid and not of the viewport, which is why PlaceEditor shifts
    // the cell rectangle by the viewport's position.
    fInplaceEdit = new TvxQueryBuilderSelectListInplaceEdit(this);
    fInplaceEdit->hide();
}

TvxQueryBuilderSelectListControl::~TvxQueryBuilderSelectListControl() = default;

bool TvxQueryBuilderSelectListControl::IsAlive() const
{
    // A grid whose select list went waits for the builder to free it.
    return !property("vxDestroying").toBool() && TvxQueryBuilderControlOwner::IsAlive(fSelectList);
}

// --- the control interfaces ------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner)
{
    VX_ASSERT(qobject_cast<TvxSelectList *>(AOwner) != nullptr);
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    if (!core->ColumnsPaneVisible())
        return;
    // The cached row texts are dropped first, so that painting after the rebuild reads the items
    // again.
    InvalidateTexts();
    setFont(vxQFont(core->GridFont()));
    QPalette pal = palette();
    if (core->GridFont().Color() != clWindowText)
        pal.setColor(QPalette::Text, vxColor(core->GridFont().Color()));
    setPalette(pal);
    // Measured after setFont, since font() now returns the new font. With a font 16 high and
    // ScaleByDPI(7) giving 7, rows are 23 high and toolbar buttons 22.
    fDefaultRowHeight = ScaleByDPI(7) + QFontMetrics(font()).height();
    fToolbarButtonSize = fDefaultRowHeight - 1;
    fColor = core->GridColor() == clWindow ? TvxStandardColors::ContentColor() : core->GridColor();
    fAlternateRowColor = core->GridAlternateRowColor() == clWindow ? TvxStandardColors::ContentEvenColor()
                                                                   : core->GridAlternateRowColor();
    fAcceptTabs = core->SelectListOptions()->AcceptTabs();
    RebuildColumns();
}

QList<int> TvxQueryBuilderSelectListControl::GetGeneralColumnsWidth()
{
    // A kind not shown now reports the width it will get when shown again.
    const TvxSelectListOptions *o = fQueryBuilder->Core()->SelectListOptions();
    // The kinds stand in the same order in this list, in the defaults below and in
    // SetGeneralColumnsWidth. The result carries widths by position alone, so a change of order
    // has to be made in all of them together.
    const int nums[] = {fSelectColumnNum,   fExpressionColumnNum, fAggregateColumnNum,
                        fAliasColumnNum,    fSortTypeColumnNum,   fSortOrderColumnNum,
                        fGroupingColumnNum, fGroupingTypeColumnNum, fConditionsTypeColumnNum};
    const int defaults[] = {o->SelectColumnWidth(),   o->ExpressionColumnWidth(), o->AggregateColumnWidth(),
                            o->AliasColumnWidth(),    o->SortTypeColumnWidth(),   o->SortOrderColumnWidth(),
                            o->GroupingColumnWidth(), o->GroupingTypeColumnWidth(), o->ConditionsTypeColumnWidth()};
    QList<int> widths;
    for (int i = 0; i < GeneralColumnsCount; ++i)
        widths << (nums[i] >= 0 ? fColWidths.value(nums[i]) : defaults[i]);
    return widths;
}

void TvxQueryBuilderSelectListControl::SetGeneralColumnsWidth(const QList<int> &AWidths)
{
    // The list must hold one width per general column kind, in the order GetGeneralColumnsWidth
    // returns them, even for kinds that are hidden now.
    VX_ASSERT(AWidths.size() == GeneralColumnsCount);
    // A width for a kind not shown now is never written anywhere.
    const int nums[] = {fSelectColumnNum,   fExpressionColumnNum, fAggregateColumnNum,
                        fAliasColumnNum,    fSortTypeColumnNum,   fSortOrderColumnNum,
                        fGroupingColumnNum, fGroupingTypeColumnNum, fConditionsTypeColumnNum};
    for (int i = 0; i < GeneralColumnsCount; ++i)
        if (nums[i] >= 0)
            fColWidths[nums[i]] = AWidths[i];
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

// Returns one width per criteria column shown now, so the length of the list varies with the
// fullest row; the setter below copes with a list of another length.
QList<int> TvxQueryBuilderSelectListControl::GetConditionsColumnsWidth()
{
    QList<int> widths;
    for (int i = 0; i < fConditionColumnsCount; ++i)
        widths << fColWidths.value(fFirstConditionColumnNum + i);
    return widths;
}

void TvxQueryBuilderSelectListControl::SetConditionsColumnsWidth(const QList<int> &AWidths)
{
    if (fFirstConditionColumnNum < 0)
        return;
    // Widths beyond the last criteria column are ignored, and columns beyond the end of the list
    // keep the width they have.
    for (int i = 0; i < AWidths.size() && fFirstConditionColumnNum + i <= fLastConditionColumnNum; ++i)
        fColWidths[fFirstConditionColumnNum + i] = AWidths[i];
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

void TvxQueryBuilderSelectListControl::FocusForEditing()
{
    if (isVisible() && isEnabled())
        setFocus();
    ShowEditor();
}

void TvxQueryBuilderSelectListControl::SetCurrentItemIndex(int AValue)
{
    // Item indexes start at 0 while rows start below the header. An index outside the list ends up
    // on the nearest row, because SetCell clamps it after saving the open editor.
    SetCell(fCol, AValue + FixedRows());
}

void TvxQueryBuilderSelectListControl::SetCurrentColumnIndex(int AValue)
{
    SetCell(AValue + FixedCols(), fRow);
}

// --- the column layout ---------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::RebuildColumns()
{
    if (!IsAlive())
        return;
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    TvxSelectListOptions *options = core->SelectListOptions();
    // The current cell is remembered as numbers; the column is shifted below when the count of
    // fixed columns changes, and both are clamped at the end.
    int col = fCol;
    const int row = fRow;

    // 1. The widths: the options', overwritten by the columns shown now.
    QHash<int, int> widths{
        {slcSelect, options->SelectColumnWidth()},
        {slcExpression, options->ExpressionColumnWidth()},
        {slcAggregate, options->AggregateColumnWidth()},
        {slcAlias, options->AliasColumnWidth()},
        {slcSortType, options->SortTypeColumnWidth()},
        {slcSortOrder, options->SortOrderColumnWidth()},
        {slcGrouping, options->GroupingColumnWidth()},
        {slcGroupingType, options->GroupingTypeColumnWidth()},
        {slcConditionsType, options->ConditionsTypeColumnWidth()},
    };
    QList<int> conditionWidths;
    QSet<int> shownBefore;
    QHash<int, QString> captionsBefore;
    {
        // Walks the layout as it was before this call, with the old fFixedCols and
        // slcColumnsOrder, to save widths the user has set. Criteria widths are collected by
        // position, the other widths by kind, so that a kind keeps its width when its column
        // number changes.
        int at = fFixedCols;
        for (TvxQueryBuilderSelectListControlColumn kind : slcColumnsOrder) {
            if (kind == slcConditions) {
                for (int i = 0; i < fConditionColumnsCount && at < fColWidths.size(); ++i)
                    conditionWidths << fColWidths[at++];
            } else if (at < fColWidths.size()) {
                captionsBefore[kind] = fHeaderTexts.value(at);
                widths[kind] = fColWidths[at++];
                shownBefore.insert(kind);
            }
        }
    }

    // 2. Rows.
    fRowCount = fSelectList->Count() + 1;

    // 3. Criteria columns: at least 4, and one past the fullest row.
    fConditionColumnsCount = fDefConditionColumnsCount;
    for (int i = 0; i < fSelectList->Count(); ++i) {
        // The spare column gives the fullest row room for one more criterion. A row with 3
        // criteria leaves the count at 4, a row with 4 raises it to 5, and one with 6 raises it to
        // 7.
        const int n = fSelectList->Items(i)->ConditionsCount();
        if (n >= fConditionColumnsCount)
            fConditionColumnsCount = n + 1;
    }

    // 4. The kinds shown.
    slcColumnsOrder = slcDefColumnsOrder;
    // Three layouts come out of the ten kinds: seven with the MS style, where one grouping-type
    // column replaces the aggregate, grouping and criteria-type columns; nine when the query
    // groups or aggregates; and eight otherwise, because the criteria type has no meaning without
    // groups.
    if (options->UseMSStyleGrouping()) {
        slcColumnsOrder.removeAll(slcAggregate);
        slcColumnsOrder.removeAll(slcGrouping);
        slcColumnsOrder.removeAll(slcConditionsType);
    } else if (fSelectList->IsQueryWithGrouping() || fSelectList->IsQueryWithAggregates()) {
        slcColumnsOrder.removeAll(slcGroupingType);
    } else {
        slcColumnsOrder.removeAll(slcGroupingType);
        slcColumnsOrder.removeAll(slcConditionsType);
    }

    // 5. Fixed columns.
    fSelectColumnNum = fExpressionColumnNum = fAggregateColumnNum = fAliasColumnNum = -1;
    fSortTypeColumnNum = fSortOrderColumnNum = fGroupingColumnNum = fGroupingTypeColumnNum = -1;
    fConditionsTypeColumnNum = fFirstConditionColumnNum = fLastConditionColumnNum = -1;
    const int fixedCols = (options->ShowToolbarColumn() || options->ToolbarDeleteAlwaysVisible()) ? 2 : 1;
    // Keeps the current cell on the same column when the toolbar column comes or goes. With one
    // fixed column and the cell in column 3, adding the toolbar column moves it to 4.
    if (fixedCols != fFixedCols)
        col += fixedCols - fFixedCols;
    fFixedCols = fixedCols;
    fShowToolbarColumn = options->ShowToolbarColumn();

    // 6. Column numbers.
    int at = fFixedCols;
    for (TvxQueryBuilderSelectListControlColumn kind : slcColumnsOrder) {
        switch (kind) {
        case slcSelect: fSelectColumnNum = at; break;
        case slcExpression: fExpressionColumnNum = at; break;
        case slcAggregate: fAggregateColumnNum = at; break;
        case slcAlias: fAliasColumnNum = at; break;
        case slcSortType: fSortTypeColumnNum = at; break;
        case slcSortOrder: fSortOrderColumnNum = at; break;
        case slcGrouping: fGroupingColumnNum = at; break;
        case slcGroupingType: fGroupingTypeColumnNum = at; break;
        case slcConditionsType: fConditionsTypeColumnNum = at; break;
        // The single criteria entry takes a run of columns. Starting at 9 with 4 criteria the run
        // is 9 to 12; the addition here stops at 12 and the common increment after the switch
        // steps on to 13.
        case slcConditions:
            fFirstConditionColumnNum = at;
            fLastConditionColumnNum = fConditionColumnsCount > 0 ? at + fConditionColumnsCount - 1 : -1;
            at += fConditionColumnsCount - 1;
            break;
        }
        ++at;
    }
    // The criteria entry is already counted once in the order, hence the minus one: 1 fixed
    // column, 8 kinds and 4 criteria columns give 1 + 8 + 4 - 1 = 12 columns.
    const int colCount = fFixedCols + int(slcColumnsOrder.size()) + fConditionColumnsCount - 1;

    // 7. Widths: the options' for a column shown for the first time, else
    // the width the column had. A column shown for the first time, or whose
    // caption or font changed (another language, a larger font), is widened
    // to show its caption whole; a column the user narrowed stays so until
    // then. A caption wider than its column is shown shortened, whole in its
    // tool-tip (ShownHeaderText).
    const int indicatorWidth = fColWidths.value(0, int(QFontMetrics(font()).height() * 0.73));
    const QString fontKey = font().key();
    // The key stands for the font as a whole, so a change of family, size or weight makes the
    // captions be measured again.
    const bool fontChanged = fontKey != fCaptionsFontKey;
    fCaptionsFontKey = fontKey;
    fColWidths.resize(colCount);
    fColWidths[0] = indicatorWidth;
    at = fFixedCols;
    for (TvxQueryBuilderSelectListControlColumn kind : slcColumnsOrder) {
        if (kind == slcConditions) {
            for (int i = 0; i < fConditionColumnsCount; ++i, ++at) {
                // Criteria columns have no identity beyond their position. Those past the saved
                // widths are new and take the option's width, widened to the caption where that is
                // longer.
                const bool fresh = i >= conditionWidths.size();
                fColWidths[at] = fresh ? options->ConditionsColumnWidth() : conditionWidths[i];
                if (fresh || fontChanged)
                    fColWidths[at] = qMax(fColWidths[at], CaptionWidth(at));
            }
        } else {
            fColWidths[at] = widths.value(kind);
            if (!shownBefore.contains(kind) || fontChanged || captionsBefore.value(kind) != HeaderText(at))
                fColWidths[at] = qMax(fColWidths[at], CaptionWidth(at));
            ++at;
        }
    }
    // 9. The toolbar column.
    if (fFixedCols == 2)
        fColWidths[1] = options->ShowToolbarColumn() ? fToolbarButtonSize * 4 + 2 : fToolbarButtonSize + 2;

    // 8. Repaint; keep the current cell where it still lies inside the grid.
    fHeaderTexts.clear();
    // These captions serve two readers: CellText takes the header row from them, and the next
    // rebuild compares them with HeaderText to find the captions that have changed.
    for (int c = 0; c < colCount; ++c)
        fHeaderTexts << HeaderText(c);
    // The lower bounds keep the cell out of the header and the fixed columns, the upper bounds
    // inside a grid that may have shrunk. The trailing empty row is the last one allowed.
    fCol = qBound(fFixedCols, col, colCount - 1);
    fRow = qBound(1, row, fRowCount - 1);
    fTopRow = qBound(1, fTopRow, fRowCount - 1);
    fLeftCol = qBound(fFixedCols, fLeftCol, colCount - 1);
    // The selection keeps the rows that are still there; the current row's
    // item is selected alone when it is not among them.
    PruneSelection();
    // During a row move the mover restores the selection itself, so the current item must not be
    // forced into it here. The trailing empty row is left out because it is not selectable.
    if (fMovingRows == 0)
        if (TvxSelectItem *current = ItemAtRow(fRow); current && fRow < fRowCount - 1 && !IsItemSelected(current))
            SelectOnly(current);
    UpdateScrollBars();
    viewport()->update();

    // 10. The editor follows the current cell and reloads its contents
    // (unless a cell edit of its own is being written).
    if (EditorMode()) {
        // A model change can make the open cell uneditable, for instance when its row becomes the
        // empty one; the editor then has to go instead of showing text that belongs nowhere.
        if (!IsCellEditable(fCol, fRow)) {
            HideEditor();
        } else {
            PlaceEditor();
            // While WriteToCell runs, the setter can lead back to this method. Reloading then
            // would replace the typed text before it is known whether the model accepts it.
            if (fWriting == 0)
                fInplaceEdit->UpdateContents();
        }
    }
}

namespace {

// The room a header cell leaves its caption: its margins, and in the
// grouping column the check box before it.
int HeaderCaptionMargins(bool AWithCheckBox, const QSize &ACheckBox)
{
    return 2 + 3 + (AWithCheckBox ? ACheckBox.width() + 6 - 2 : 0);
}

} // namespace

// Returns the caption as it fits the column, ending in an ellipsis when it is too long. The
// tool-tip code compares the result with HeaderText to tell whether something was cut, so both
// must come from the same measurement.
QString TvxQueryBuilderSelectListControl::ShownHeaderText(int ACol) const
{
    const QString caption = HeaderText(ACol);
    if (ACol < fFixedCols || ACol >= fColWidths.size())
        return caption;
    const QFontMetrics metrics(font());
    const int room = fColWidths[ACol] - HeaderCaptionMargins(ACol == fGroupingColumnNum, GetCheckBoxSize());
    return metrics.elidedText(caption, Qt::ElideRight, qMax(0, room));
}

// The width at which ShownHeaderText just leaves the caption whole: the text, the margins it
// subtracts again, and one spare pixel. Fixed columns have no caption and report 0, so they are
// not widened.
int TvxQueryBuilderSelectListControl::CaptionWidth(int ACol) const
{
    if (ACol < fFixedCols)
        return 0;
    const QFontMetrics metrics(font());
    return metrics.horizontalAdvance(HeaderText(ACol)) + 1 +
           HeaderCaptionMargins(ACol == fGroupingColumnNum, GetCheckBoxSize());
}

// --- geometry ----------------------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::SetColWidths(int ACol, int AWidth)
{
    if (ACol < 0 || ACol >= fColWidths.size())
        return;
    fColWidths[ACol] = qMax(0, AWidth);
    UpdateScrollBars();
    PlaceEditor();
    viewport()->update();
}

// Counts whole item rows below the header and reports at least 1, which keeps page moves and
// scrolling going in a very low viewport. With a row step of 20 and a height of 215, (215 - 20) /
// 20 gives 9.
int TvxQueryBuilderSelectListControl::VisibleRowCount() const
{
    const int step = fDefaultRowHeight + GridLineWidth();
    return qMax(1, (viewport()->height() - step) / step);
}

// The left edge of a column in left-to-right coordinates. Fixed columns do not scroll, so the
// scrolled ones start after them with fLeftCol; a column scrolled out on the left yields -1, which
// callers have to check.
int TvxQueryBuilderSelectListControl::ColumnLeft(int ACol) const
{
    int x = 0;
    if (ACol < fFixedCols) {
        for (int i = 0; i < ACol; ++i)
            x += fColWidths[i] + GridLineWidth();
        return x;
    }
    for (int i = 0; i < fFixedCols; ++i)
        x += fColWidths[i] + GridLineWidth();
    if (ACol < fLeftCol)
        return -1;
    for (int i = fLeftCol; i < ACol; ++i)
        x += fColWidths[i] + GridLineWidth();
    return x;
}

// An empty rectangle means that the cell does not exist or starts outside the view; callers use
// that as their visibility test. The header stays at the top, and the first scrolled row comes one
// step below it.
QRect TvxQueryBuilderSelectListControl::LogicalCellRect(int ACol, int ARow) const
{
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= fRowCount)
        return QRect();
    const int x = ColumnLeft(ACol);
    if (x < 0 || x >= viewport()->width())
        return QRect();
    int y = 0;
    if (ARow > 0) {
        if (ARow < fTopRow)
            return QRect();
        // With a step of 20 and fTopRow at 4, row 4 starts at 20 and row 6 at 60.
        y = (fDefaultRowHeight + GridLineWidth()) * (1 + ARow - fTopRow);
        if (y >= viewport()->height())
            return QRect();
    }
    return QRect(x, y, fColWidths[ACol], fDefaultRowHeight);
}

// Mirrors a mouse position into the left-to-right coordinates in which cells are computed. In a
// right-to-left viewport 300 wide, x = 0 becomes 299; applying it twice gives the point back, so a
// point must be converted exactly once.
QPoint TvxQueryBuilderSelectListControl::LogicalPoint(const QPoint &APoint) const
{
    return isRightToLeft() ? QPoint(viewport()->width() - 1 - APoint.x(), APoint.y()) : APoint;
}

// The counterpart of LogicalPoint for rectangles. Empty ones are passed through unchanged, so that
// isEmpty keeps its meaning as "not in view".
QRect TvxQueryBuilderSelectListControl::VisualRect(const QRect &ARect) const
{
    return ARect.isEmpty() ? ARect : QStyle::visualRect(layoutDirection(), viewport()->rect(), ARect);
}

QRect TvxQueryBuilderSelectListControl::CellRect(int ACol, int ARow) const
{
    return VisualRect(LogicalCellRect(ACol, ARow));
}

bool TvxQueryBuilderSelectListControl::MouseToCell(const QPoint &APoint, int &ACol, int &ARow) const
{
    return LogicalMouseToCell(LogicalPoint(APoint), ACol, ARow);
}

// Expects a point that has already been through LogicalPoint; MouseToCell is the variant for raw
// viewport points. On failure both results are -1, so callers need not tell apart a point below
// the last row from one right of the last column.
bool TvxQueryBuilderSelectListControl::LogicalMouseToCell(const QPoint &APoint, int &ACol, int &ARow) const
{
    ACol = ARow = -1;
    const int step = fDefaultRowHeight + GridLineWidth();
    if (APoint.y() < 0 || APoint.x() < 0)
        return false;
    // Band 0 is the header, which does not scroll. With a step of 20 and fTopRow at 4, y = 45
    // falls in band 2 and gives row 4 + 2 - 1 = 5.
    const int band = APoint.y() / step;
    ARow = band == 0 ? 0 : fTopRow + band - 1;
    if (ARow >= fRowCount) {
        ARow = -1;
        return false;
    }
    for (int c = 0; c < ColCount(); ++c) {
        if (c >= fFixedCols && c < fLeftCol)
            continue;
        const int x = ColumnLeft(c);
        // The grid line after a column counts as part of it, so there is no gap between two
        // columns that would hit nothing.
        if (APoint.x() >= x && APoint.x() < x + fColWidths[c] + GridLineWidth()) {
            ACol = c;
            return true;
        }
    }
    ARow = -1;
    return false;
}

// Derives both scroll ranges from the current sizes and pulls fTopRow and fLeftCol back into them.
// Signals are blocked while this happens, because the bars would otherwise call scrollContentsBy
// with half-updated values.
void TvxQueryBuilderSelectListControl::UpdateScrollBars()
{
    const int visibleRows = VisibleRowCount();
    const int scrollRows = fRowCount - 1;
    QScrollBar *v = verticalScrollBar();
    v->blockSignals(true);
    v->setRange(0, qMax(0, scrollRows - visibleRows));
    v->setPageStep(visibleRows);
    // The bar counts from 0 and rows from 1, hence the offset. With 20 item rows and 8 in view the
    // bar runs from 0 to 12 and the top row from 1 to 13.
    fTopRow = qBound(1, fTopRow, qMax(1, 1 + v->maximum()));
    v->setValue(fTopRow - 1);
    v->blockSignals(false);

    int fixedWidth = 0;
    for (int i = 0; i < fFixedCols && i < fColWidths.size(); ++i)
        fixedWidth += fColWidths[i] + GridLineWidth();
    const int room = viewport()->width() - fixedWidth;
    int firstFitting = ColCount() - 1;
    int used = 0;
    // Adds columns from the right until the room is used up, to find the furthest scroll position
    // that still shows the last column whole. With 200 pixels free, 8 columns of 65 including
    // their line and 1 fixed column, columns 7, 6 and 5 fit, so the bar runs from 0 to 4. If even
    // the last column is too wide, the view can scroll up to that column.
    for (int c = ColCount() - 1; c >= fFixedCols; --c) {
        used += fColWidths[c] + GridLineWidth();
        if (used > room)
            break;
        firstFitting = c;
    }
    QScrollBar *h = horizontalScrollBar();
    h->blockSignals(true);
    h->setRange(0, qMax(0, firstFitting - fFixedCols));
    h->setPageStep(qMax(1, (ColCount() - fFixedCols) / 3));
    fLeftCol = qBound(fFixedCols, fLeftCol, fFixedCols + h->maximum());
    h->setValue(fLeftCol - fFixedCols);
    h->blockSignals(false);
}

void TvxQueryBuilderSelectListControl::SetTopRow(int AValue)
{
    // Relies on the scroll bar's maximum, so UpdateScrollBars must have run since the last change
    // in the number of rows or the height.
    const int top = qBound(1, AValue, qMax(1, 1 + verticalScrollBar()->maximum()));
    if (top == fTopRow)
        return;
    fTopRow = top;
    verticalScrollBar()->blockSignals(true);
    verticalScrollBar()->setValue(fTopRow - 1);
    verticalScrollBar()->blockSignals(false);
    PlaceEditor();
    viewport()->update();
}

// Ignores the pixel offsets Qt passes and reads the bars themselves, whose units are rows and
// columns. Since the existing pixels are not shifted, the viewport is repainted as a whole.
void TvxQueryBuilderSelectListControl::scrollContentsBy(int, int)
{
    fTopRow = 1 + verticalScrollBar()->value();
    fLeftCol = fFixedCols + horizontalScrollBar()->value();
    PlaceEditor();
    viewport()->update();
}

void TvxQueryBuilderSelectListControl::resizeEvent(QResizeEvent *AEvent)
{
    QAbstractScrollArea::resizeEvent(AEvent);
    UpdateScrollBars();
    PlaceEditor();
}

// Brings the current cell into view by the shortest scroll. PlaceEditor needs a visible cell, so
// ShowEditor calls this before it places the editor.
void TvxQueryBuilderSelectListControl::ScrollToCurrent()
{
    if (fRow < fTopRow)
        SetTopRow(fRow);
    else if (fRow >= fTopRow + VisibleRowCount())
        SetTopRow(fRow - VisibleRowCount() + 1);
    if (fCol >= fFixedCols) {
        int left = fLeftCol;
        if (fCol < left)
            left = fCol;
        else {
            // Move right until the current column ends inside the viewport.
            while (left < fCol) {
                // Measures from the viewport's edge to the end of the current column if scrolling
                // started at this candidate, fixed columns included. The loop ends at fCol at the
                // latest, so a column wider than the viewport is shown from its left edge.
                int x = 0;
                for (int i = 0; i < fFixedCols; ++i)
                    x += fColWidths[i] + GridLineWidth();
                for (int i = left; i <= fCol; ++i)
                    x += fColWidths[i] + GridLineWidth();
                if (x <= viewport()->width())
                    break;
                ++left;
            }
        }
        left = qMin(left, fFixedCols + horizontalScrollBar()->maximum());
        if (left != fLeftCol) {
            fLeftCol = left;
            horizontalScrollBar()->blockSignals(true);
            horizontalScrollBar()->setValue(fLeftCol - fFixedCols);
            horizontalScrollBar()->blockSignals(false);
            viewport()->update();
        }
    }
}

// Translates a column number into its kind under the layout of the last rebuild. Fixed columns
// fall through to slcConditions as well, so callers test fFixedCols or ConditionIndex before
// relying on that value.
TvxQueryBuilderSelectListControlColumn TvxQueryBuilderSelectListControl::ColumnKind(int ACol) const
{
    if (ACol == fSelectColumnNum)
        return slcSelect;
    if (ACol == fExpressionColumnNum)
        return slcExpression;
    if (ACol == fAggregateColumnNum)
        return slcAggregate;
    if (ACol == fAliasColumnNum)
        return slcAlias;
    if (ACol == fSortTypeColumnNum)
        return slcSortType;
    if (ACol == fSortOrderColumnNum)
        return slcSortOrder;
    if (ACol == fGroupingColumnNum)
        return slcGrouping;
    if (ACol == fGroupingTypeColumnNum)
        return slcGroupingType;
    if (ACol == fConditionsTypeColumnNum)
        return slcConditionsType;
    return slcConditions; // criteria, and the fixed columns (callers check those)
}

// The zero-based number of the criterion shown in a column, or -1 for the other columns. If the
// criteria start at column 9, column 11 gives 2.
int TvxQueryBuilderSelectListControl::ConditionIndex(int ACol) const
{
    if (fFirstConditionColumnNum < 0 || ACol < fFirstConditionColumnNum || ACol > fLastConditionColumnNum)
        return -1;
    return ACol - fFirstConditionColumnNum;
}

// Null for the header and for rows past the list. The last row is backed by an item too, the empty
// one, so a non-null result does not mean that the row has content; IsEmpty or a comparison with
// fRowCount - 1 tells.
TvxSelectItem *TvxQueryBuilderSelectListControl::ItemAtRow(int ARow) const
{
    if (ARow <= 0 || ARow > fSelectList->Count())
        return nullptr;
    return fSelectList->Items(ARow - 1);
}

int TvxQueryBuilderSelectListControl::RowOfItem(TvxSelectItem *AItem) const
{
    const int index = fSelectList->IndexOf(AItem);
    return index >= 0 ? index + 1 : -1;
}

// --- cells ---------------------------------------------------------------------------------------------

QString TvxQueryBuilderSelectListControl::HeaderText(int ACol) const
{
    if (ACol < fFixedCols)
        return QString();
    const int condition = ConditionIndex(ACol);
    if (condition == 0)
        return VXQB_MSG("vxQBGCCriteria", "Criteria");
    if (condition > 0)
        return VXQB_MSG("vxQBGCOr", "Or...");
    switch (ColumnKind(ACol)) {
    case slcSelect: return VXQB_MSG("vxQBGCSelect", "Output");
    case slcExpression: return VXQB_MSG("vxQBGCExpression", "Expression");
    case slcAlias: return VXQB_MSG("vxQBGCAlias", "Alias");
    case slcSortType: return VXQB_MSG("vxQBGCSortType", "Sort Type");
    case slcSortOrder: return VXQB_MSG("vxQBGCSortOrder", "Sort Order");
    case slcGrouping: return VXQB_MSG("vxQBGCGrouping", "Grouping");
    case slcGroupingType: return VXQB_MSG("vxQBGCGroupBy", "Group By");
    case slcAggregate: return VXQB_MSG("vxQBGCAggregate", "Aggregate");
    case slcConditionsType: return VXQB_MSG("vxQBGCCriteriaType", "Criteria for");
    case slcConditions: break;
    }
    return QString();
}

// Reads the text straight from the model, past the cache. Editing uses this path, since the old
// value and the editor's contents have to be current; painting goes through CellText.
QString TvxQueryBuilderSelectListControl::ReadCellText(int ACol, int ARow) const
{
    if (ARow == 0)
        return HeaderText(ACol);
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item || ACol < fFixedCols)
        return QString();
    const int condition = ConditionIndex(ACol);
    if (condition >= 0)
        return item->GetConditionString(condition);
    switch (ColumnKind(ACol)) {
    // The check-box columns have no text of their own; DrawCell paints their state directly.
    case slcSelect:
    case slcGrouping: return QString();
    case slcExpression: return item->ExpressionString();
    case slcAggregate: return item->AggregateString();
    case slcAlias: return item->AliasString();
    case slcSortType: return item->SortTypeString();
    case slcSortOrder: return item->SortOrderString();
    case slcGroupingType: return item->GroupingTypeString();
    case slcConditionsType:
        if (!item->IsSupportConditions())
            return QString();
        switch (item->ConditionsType()) {
        case ctWhere: return ConditionsTypeWhereText();
        case ctHaving: return ConditionsTypeHavingText();
        case ctNone: return QString();
        }
        return QString();
    case slcConditions: break;
    }
    return QString();
}

void TvxQueryBuilderSelectListControl::InvalidateTexts()
{
    fRowTextsValid.fill(false);
}

// Fills the cache a whole row at a time. A row is read again when it was invalidated or when its
// length no longer matches the column count. The row must lie inside the grid, because the index
// is not checked here; CellText does that.
const QStringList &TvxQueryBuilderSelectListControl::RowTexts(int ARow)
{
    if (fRowTexts.size() < fRowCount) {
        fRowTexts.resize(fRowCount);
        fRowTextsValid.resize(fRowCount);
    }
    if (!fRowTextsValid[ARow] || fRowTexts[ARow].Texts.size() != ColCount()) {
        QStringList texts;
        texts.reserve(ColCount());
        for (int c = 0; c < ColCount(); ++c)
            texts << ReadCellText(c, ARow);
        fRowTexts[ARow].Texts = texts;
        fRowTextsValid[ARow] = true;
        ++fRowTextReads;
    }
    return fRowTexts[ARow].Texts;
}

// The text for painting. The header comes from the captions stored by the last rebuild, the rows
// from the cache, and positions outside the grid give an empty string.
QString TvxQueryBuilderSelectListControl::CellText(int ACol, int ARow)
{
    if (ARow == 0)
        return fHeaderTexts.value(ACol);
    if (ARow < 0 || ARow >= fRowCount || ACol < 0 || ACol >= ColCount())
        return QString();
    return RowTexts(ARow).value(ACol);
}

void TvxQueryBuilderSelectListControl::GetEditTextW(int ACol, int ARow, QString &AValue)
{
    AValue = ReadCellText(ACol, ARow);
}

// Decides where the editor may open; ShowEditor and RebuildColumns both ask it. The expression
// cell of the trailing empty item is editable while most of its other cells are refused, which is
// how a new row begins.
bool TvxQueryBuilderSelectListControl::IsCellEditable(int ACol, int ARow)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item || ACol < fFixedCols || ACol >= ColCount())
        return false;
    if (ConditionIndex(ACol) >= 0)
        return !item->IsEmpty() && item->IsSupportConditions();
    switch (ColumnKind(ACol)) {
    case slcSelect:
    case slcGrouping: return false;
    case slcExpression: return true;
    case slcAlias: return item->IsSupportsAlias();
    case slcSortType:
    case slcSortOrder: return item->IsCanSort();
    case slcGroupingType: return !item->IsEmpty();
    // An expression that already contains an aggregate of its own takes no second one here, but a
    // cell whose aggregate is set stays editable so that it can be changed or cleared.
    case slcAggregate: return !item->IsEmpty() && (item->Aggregate() || !item->IsAggregatedExpression());
    case slcConditionsType: return !item->IsEmpty() && item->IsSupportConditions();
    case slcConditions: break;
    }
    return false;
}

// The option names the columns meant for a custom builder, but it counts only when the core
// reports that it has one; otherwise the ellipsis button would open nothing.
bool TvxQueryBuilderSelectListControl::IsAffected(QBOptionEnums::TvxAffectedColumnsItem AItem) const
{
    return fQueryBuilder->Core()->SelectListOptions()->UseCustomExpressionBuilder().testFlag(AItem) &&
           fQueryBuilder->Core()->HasCustomExpressionBuilder();
}

bool TvxQueryBuilderSelectListControl::GetDisplayCombobox(int ACol, int ARow)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    // A criterion on an item that is itself a logical expression can be chosen from a list of two
    // values, so such a cell gets the drop-down button in place of the ellipsis.
    if (ConditionIndex(ACol) >= 0)
        return item && item->IsLogicalExpression();
    if (ACol < fFixedCols)
        return false;
    switch (ColumnKind(ACol)) {
    case slcExpression: return fQueryBuilder->Core()->SelectListOptions()->DropdownInExpressionColumn();
    case slcAggregate:
    case slcSortType:
    case slcSortOrder:
    case slcGroupingType:
    case slcConditionsType: return true;
    default: return false;
    }
}

bool TvxQueryBuilderSelectListControl::GetDisplayElipsis(int ACol, int ARow)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item || ACol < fFixedCols)
        return false;
    if (ACol == fExpressionColumnNum) {
        if (IsAffected(vxColumnExpressions))
            return true;
        // Without a custom builder the ellipsis appears only when the expression contains
        // sub-queries, because the button then serves to open them.
        return item->Expression() && TvxQueryBuilderControlOwner::GetSubQueryProxiesCount(item->Expression()) > 0;
    }
    const int condition = ConditionIndex(ACol);
    if (condition >= 0) {
        if (item->IsLogicalExpression())
            return false;
        if (IsAffected(vxColumnConditions))
            return true;
        TSQLExpressionItem *cell = item->GetASTCondition(condition);
        return cell && TvxQueryBuilderControlOwner::GetSubQueryProxiesCount(cell) > 0;
    }
    return false;
}

// Fills the list behind the drop-down button. The same entries also drive AutoComplete as the user
// types, so a column can complete text even when GetDisplayCombobox shows no button for it.
void TvxQueryBuilderSelectListControl::GetPickListItems(int ACol, int ARow, QStringList &AItems)
{
    AItems.clear();
    TvxSelectItem *item = ItemAtRow(ARow);
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    if (ACol < fFixedCols)
        return;
    if (ConditionIndex(ACol) >= 0) {
        if (GetDisplayCombobox(ACol, ARow))
            AItems << QStringLiteral("= True") << QStringLiteral("= False");
        return;
    }
    switch (ColumnKind(ACol)) {
    case slcExpression: {
        TvxUnionSubQuery *member = fSelectList->UnionSubQuery();
        if (!member || !member->FromClause())
            return;
        TSQLBuilder *builder = core->SQLContext()->SQLBuilderExpression();
        const bool asterisk = core->IsAsteriskItemVisible();
        // Offers the fields of the data sources in this union member's FROM clause, prefixed with
        // the name each source has in the query. A source called o with a field id gives "o.*",
        // when asterisk items are shown, and "o.id".
        for (TvxDatasource *ds : member->FromClause()->GetDatasources()) {
            const QString name = ds->NameInQuery();
            if (asterisk)
                AItems << name + QStringLiteral(".*");
            TvxMetadataFieldsList *fields = ds->Fields();
            if (!fields)
                continue;
            for (int i = 0; i < fields->Count(); ++i) {
                TvxMetadataField *field = fields->Items(i);
                QString text;
                // The alternative name is used when the builder works with such names and the
                // field has one that is not empty; the plain name is the fallback.
                if (core->UseAltNames() && field->AltNameId() && !field->AltName().isEmpty())
                    text = field->AltNameId()->SimpleSQL(builder);
                else if (field->Name())
                    text = field->Name()->SimpleSQL(builder);
                AItems << name + QLatin1Char('.') + text.trimmed();
            }
        }
        return;
    }
    case slcSortType: {
        const QString asc = TvxSelectItem::GetSortTypeName(stAsc);
        const QString desc = TvxSelectItem::GetSortTypeName(stDesc);
        // The empty entry removes the sorting. The null-ordering variants are joined from the same
        // localised words, so their leading blank in " Nulls First" is part of the text.
        AItems << QString() << asc << desc;
        TvxBaseSyntaxProvider *provider = core->SyntaxProvider();
        if (provider && provider->IsSupportNullOrdering() &&
            core->SelectListOptions()->ShowNullOrderingInSortTypeColumn()) {
            const QString first = VXQB_MSG("vxQBSortNullsFirst", " Nulls First");
            const QString last = VXQB_MSG("vxQBSortNullsLast", " Nulls Last");
            AItems << asc + first << asc + last << desc + first << desc + last;
        }
        return;
    }
    case slcSortOrder: {
        int count = fSelectList->OrderByItemsCount();
        // An item without sorting could become one more ORDER BY entry, so its list reaches one
        // further: with 2 sorted items it offers 1 to 3, while an item that is already sorted is
        // offered 1 and 2.
        if (item && item->SortType() == stNone)
            ++count;
        for (int i = 1; i <= count; ++i)
            AItems << QString::number(i);
        return;
    }
    case slcGroupingType:
        if (item)
            item->GetGroupingTypeStringList(AItems);
        return;
    case slcAggregate:
        if (item)
            item->GetAggregateStringList(AItems);
        return;
    case slcConditionsType:
        AItems << ConditionsTypeWhereText() << ConditionsTypeHavingText();
        return;
    default: return;
    }
}

// Returns -1 when the options forbid typing in the current column and 0 when there is no limit.
// The editor keeps the -1 as fNotModifiable, which blocks typed changes but leaves the pick list
// and the ellipsis usable.
int TvxQueryBuilderSelectListControl::GetEditLimit() const
{
    const TvxAffectedColumns disabled = fQueryBuilder->Core()->SelectListOptions()->DisableDirectEditingIn();
    if (fCol == fExpressionColumnNum && disabled.testFlag(vxColumnExpressions))
        return -1;
    if (ConditionIndex(fCol) >= 0 && disabled.testFlag(vxColumnConditions))
        return -1;
    return 0;
}

// The path on which cell text reaches the model. The host may change or veto the value first, then
// the setter for the column runs, then the host is told. A setter may throw on text it cannot
// accept; WriteToCell catches that and keeps the cell open.
void TvxQueryBuilderSelectListControl::SetEditTextW(int ACol, int ARow, const QString &AValue)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item)
        return;
    const QString oldValue = ReadCellText(ACol, ARow);
    QString newValue = AValue;
    TvxQueryBuilder *builder = fQueryBuilder;
    TvxUnionSubQuery *member = fSelectList->UnionSubQuery();
    // The column number is resolved to a criterion or a kind before the host's handler and the
    // setters run, since those can lead to a rebuild that renumbers the columns.
    const int condition = ConditionIndex(ACol);
    const TvxQueryBuilderSelectListControlColumn kind = ColumnKind(ACol);
    // Groups the host's changes and the setter's into one model update. Being a scope object it
    // also closes on the early returns and when a setter throws.
    TvxModelUpdateScope update(fSelectList);
    bool allow = true;
    if (builder->OnGridCellChanging)
        builder->OnGridCellChanging(builder, member, fSelectList, item, this, ACol, ARow, oldValue, newValue, allow);
    // Compared after the handler has run, because it receives newValue by reference and may have
    // set it back to the old text. An unchanged value then causes no setter call and no changed
    // notification.
    if (!allow || newValue == oldValue)
        return;
    if (condition >= 0) {
        item->SetConditionString(condition, newValue);
    } else {
        switch (kind) {
        case slcExpression: item->SetExpressionStringUI(newValue); break;
        case slcAggregate: item->SetAggregateStringUI(newValue); break;
        case slcAlias: item->SetAliasStringUI(newValue); break;
        case slcSortType: item->SetSortTypeString(newValue); break;
        case slcSortOrder: item->SetSortOrderString(newValue); break;
        case slcGroupingType: item->SetGroupingTypeString(newValue); break;
        // Accepts the SQL word HAVING as well as the localised caption, in either case. Other text
        // that is not empty selects WHERE, and empty text leaves the criteria type as it is.
        case slcConditionsType: {
            const QString text = newValue.trimmed().toUpper();
            if (text.isEmpty())
                break;
            if (text.compare(QStringLiteral("HAVING"), Qt::CaseInsensitive) == 0 ||
                text.compare(ConditionsTypeHavingText(), Qt::CaseInsensitive) == 0)
                item->SetConditionsTypeUI(ctHaving);
            else
                item->SetConditionsTypeUI(ctWhere);
            break;
        }
        default: return; // the check-box and fixed columns take no text
        }
    }
    if (builder->OnGridCellChanged)
        builder->OnGridCellChanged(builder, member, fSelectList, item, this, ACol, ARow, oldValue, newValue);
}

// --- the editor ---------------------------------------------------------------------------------

bool TvxQueryBuilderSelectListControl::EditorMode() const
{
    return fEditorShown;
}

// Opens the editor on the current cell, or closes it where the cell takes no text. Calling it with
// the editor already open reloads the cell's text, so anything unsaved has to be written first, as
// SetCell does.
void TvxQueryBuilderSelectListControl::ShowEditor()
{
    if (!IsCellEditable(fCol, fRow)) {
        HideEditor();
        return;
    }
    ScrollToCurrent();
    // Set before PlaceEditor, which does nothing while the editor counts as hidden.
    fEditorShown = true;
    fInplaceEdit->SetInvalid(false);
    fInplaceEdit->UpdateContents();
    PlaceEditor();
    fInplaceEdit->show();
    // The editor takes the grid's focus (it keeps it when it has it).
    if (hasFocus())
        fInplaceEdit->setFocus();
    // With the whole text selected, the next typed character replaces the cell's contents.
    fInplaceEdit->selectAll();
}

// Closes the editor without writing its text; callers that want to keep it call WriteToCell
// beforehand.
void TvxQueryBuilderSelectListControl::HideEditor()
{
    if (!fEditorShown)
        return;
    // Cleared before the widget is hidden, because hiding takes the focus away and focusOutEvent
    // would otherwise commit the text. The focus is read before hide() for a similar reason:
    // afterwards it is already gone.
    fEditorShown = false;
    fInplaceEdit->CloseUp(false);
    const bool hadFocus = fInplaceEdit->hasFocus();
    fInplaceEdit->hide();
    if (hadFocus)
        setFocus();
}

// Keeps the editor over its cell after scrolling, resizing or a change of width. It has to be
// called after each change that moves cells.
void TvxQueryBuilderSelectListControl::PlaceEditor()
{
    if (!fEditorShown)
        return;
    const QRect r = CellRect(fCol, fRow);
    if (r.isEmpty()) {
        // An editor whose cell is scrolled out is moved far away rather than hidden, so it keeps
        // the focus and the text typed so far.
        fInplaceEdit->move(-10000, -10000);
        return;
    }
    fInplaceEdit->setGeometry(r.translated(viewport()->pos()));
}

// The one place where the current cell changes through navigation. It saves the open editor first
// and returns false when that text is refused, in which case the cell does not move and the caller
// must not carry on as though it had.
bool TvxQueryBuilderSelectListControl::SetCell(int ACol, int ARow)
{
    // A press or key on the cell that is already current still has to scroll it into view and
    // apply its modifiers to the row selection.
    if (ACol == fCol && ARow == fRow) {
        ScrollToCurrent();
        if (fCellByUser)
            SelectRow(fRow, fCellMods);
        return true;
    }
    // The editor's text goes to the cell it was typed in first (a text typed
    // into the trailing row makes the row the move may go to).
    if (fEditorShown && !fInplaceEdit->WriteToCell())
        return false;
    // Clamped after the write and not before it, since writing can add a row. Typing into the last
    // row and pressing Down may only then have a row to go to.
    ACol = qBound(fFixedCols, ACol, ColCount() - 1);
    ARow = qBound(1, ARow, fRowCount - 1);
    const bool editing = fEditorShown;
    fCol = ACol;
    fRow = ARow;
    // A move made by the program carries no modifiers, so it cannot extend or toggle the selection
    // by accident.
    SelectRow(fRow, fCellByUser ? fCellMods : Qt::KeyboardModifiers(Qt::NoModifier));
    ScrollToCurrent();
    viewport()->update();
    // Editing goes on in the new cell if it was under way, and begins there if the grid has the
    // focus; ShowEditor turns this into a close on cells that take no text.
    if (editing || hasFocus())
        ShowEditor();
    return true;
}

// Wraps SetCell for moves by key or mouse and hands the modifiers over through fCellByUser and
// fCellMods. The guard resets both on a refused move and on an exception too, so that a later
// programmatic move does not inherit them.
bool TvxQueryBuilderSelectListControl::MoveToCell(int ACol, int ARow, Qt::KeyboardModifiers AMods)
{
    fCellByUser = true;
    fCellMods = AMods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const auto reset = qScopeGuard([this] {
        fCellByUser = false;
        fCellMods = Qt::NoModifier;
    });
    return SetCell(ACol, ARow);
}

// --- row selection -------------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::SelectRow(int ARow, Qt::KeyboardModifiers AMods)
{
    if (fMovingRows > 0 || !IsAlive())
        return;
    // The trailing empty row never changes the selection.
    if (ARow <= 0 || ARow >= fRowCount - 1)
        return;
    if (AMods & Qt::ShiftModifier) {
        QList<TvxSelectItem *> range;
        // The anchor stays where it is, so repeated Shift moves turn around it. With the anchor at
        // row 3, going to row 5 selects 3 to 5, and going on to row 2 selects 2 to 3.
        const int from = qMin(fSelectionBase, ARow), to = qMax(fSelectionBase, ARow);
        for (int r = from; r <= to; ++r)
            if (TvxSelectItem *item = ItemAtRow(r); item && r < fRowCount - 1)
                range << item;
        SetSelection(range);
        return;
    }
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item)
        return;
    if (AMods & Qt::ControlModifier) {
        if (IsItemSelected(item))
            RemoveFromSelection(item);
        else
            AddToSelection(item);
        fSelectionBase = ARow;
        return;
    }
    if (!IsItemSelected(item))
        SelectOnly(item);
}

void TvxQueryBuilderSelectListControl::InvalidateSelectedRows()
{
    viewport()->update();
}

// Has to run after the model changed and before the selection is used, since the list holds plain
// pointers. The trailing empty item is removed as well, because it must not take part in row
// commands.
void TvxQueryBuilderSelectListControl::PruneSelection()
{
    // Rows the model freed leave the selection (only their addresses are compared).
    for (int i = int(fSelectedItems.size()) - 1; i >= 0; --i)
        if (fSelectList->IndexOf(fSelectedItems[i]) < 0 || fSelectList->IndexOf(fSelectedItems[i]) >= fSelectList->Count() - 1)
            fSelectedItems.removeAt(i);
}

// Also moves the anchor for later Shift selections to this row. A null item empties the selection
// and puts the anchor on row 1.
void TvxQueryBuilderSelectListControl::SelectOnly(TvxSelectItem *AItem)
{
    if (fSelectedItems.size() == 1 && fSelectedItems.first() == AItem)
        return;
    InvalidateSelectedRows();
    fSelectedItems.clear();
    if (AItem)
        fSelectedItems << AItem;
    fSelectionBase = AItem ? RowOfItem(AItem) : 1;
    InvalidateSelectedRows();
}

void TvxQueryBuilderSelectListControl::AddToSelection(TvxSelectItem *AItem)
{
    if (!AItem || fSelectedItems.contains(AItem))
        return;
    fSelectedItems << AItem;
    InvalidateSelectedRows();
}

void TvxQueryBuilderSelectListControl::RemoveFromSelection(TvxSelectItem *AItem)
{
    if (fSelectedItems.removeAll(AItem) > 0)
        InvalidateSelectedRows();
}

// Replaces the selection, dropping nulls and duplicates. The anchor is left alone, which SelectRow
// depends on when it extends a range with Shift.
void TvxQueryBuilderSelectListControl::SetSelection(const QList<TvxSelectItem *> &AList)
{
    InvalidateSelectedRows();
    fSelectedItems.clear();
    for (TvxSelectItem *item : AList)
        if (item && !fSelectedItems.contains(item))
            fSelectedItems << item;
    InvalidateSelectedRows();
}

bool TvxQueryBuilderSelectListControl::IsItemSelected(TvxSelectItem *AItem) const
{
    return AItem && fSelectedItems.contains(AItem);
}

bool TvxQueryBuilderSelectListControl::IsCurrentItem(TvxSelectItem *AItem) const
{
    return AItem && ItemAtRow(fRow) == AItem;
}

int TvxQueryBuilderSelectListControl::SelectedCount() const
{
    return int(fSelectedItems.size());
}

// Returns the selected items in list order, whatever order they were clicked in, and leaves out
// the trailing empty row. The row commands depend on that order: after selecting row 4 and then
// row 2, the result is the items of rows 2 and 4.
QList<TvxSelectItem *> TvxQueryBuilderSelectListControl::CollectSelectedItems() const
{
    QList<TvxSelectItem *> items;
    for (int i = 0; i < fSelectList->Count() - 1; ++i)
        if (fSelectedItems.contains(fSelectList->Items(i)))
            items << fSelectList->Items(i);
    return items;
}

// --- row commands --------------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::MoveSelectedUp()
{
    const QList<TvxSelectItem *> items = CollectSelectedItems();
    if (items.isEmpty() || !items.first()->CanAcceptMoveUpEvent())
        return;
    TvxSelectItem *current = ItemAtRow(fRow);
    {
        ++fMovingRows;
        const auto done = qScopeGuard([this] { --fMovingRows; });
        // Declared after the guard and therefore closed before it, so a rebuild set off by closing
        // the update still sees fMovingRows raised and leaves the selection alone.
        TvxModelUpdateScope update(fSelectList);
        // Goes from top to bottom so that each row moves into the place just left by the one
        // above: for rows 2 and 3, the first goes to 1 and then the second to 2. The other way
        // round the two would only swap places.
        for (TvxSelectItem *item : items)
            if (item->CanAcceptMoveUpEvent())
                item->MoveUp();
    }
    // The current row stays on its item.
    if (current && RowOfItem(current) > 0) {
        // Raised again because SetCell calls SelectRow, which would otherwise change the selection
        // for the row it lands on.
        ++fMovingRows;
        const auto done = qScopeGuard([this] { --fMovingRows; });
        SetCell(fCol, RowOfItem(current));
    }
    SetSelection(items);
}

void TvxQueryBuilderSelectListControl::MoveSelectedDown()
{
    const QList<TvxSelectItem *> items = CollectSelectedItems();
    // The mirror image of MoveSelectedUp: here the lowest selected row decides whether the block
    // moves, and the loop runs from the bottom up so that each row finds the place below it free.
    if (items.isEmpty() || !items.last()->CanAcceptMoveDownEvent())
        return;
    TvxSelectItem *current = ItemAtRow(fRow);
    {
        ++fMovingRows;
        const auto done = qScopeGuard([this] { --fMovingRows; });
        TvxModelUpdateScope update(fSelectList);
        for (int i = int(items.size()) - 1; i >= 0; --i)
            if (items[i]->CanAcceptMoveDownEvent())
                items[i]->MoveDown();
    }
    if (current && RowOfItem(current) > 0) {
        ++fMovingRows;
        const auto done = qScopeGuard([this] { --fMovingRows; });
        SetCell(fCol, RowOfItem(current));
    }
    SetSelection(items);
}

void TvxQueryBuilderSelectListControl::DeleteSelectedItems()
{
    const QList<TvxSelectItem *> items = CollectSelectedItems();
    if (items.isEmpty())
        return;
    // A single row is deleted without asking; a confirmation is shown for two or more.
    if (items.size() > 1) {
        QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(),
                        VXQB_MSG("vxQBDeleteSelectedItems", "Delete selected items?"),
                        QMessageBox::Yes | QMessageBox::Cancel, this);
        box.setDefaultButton(QMessageBox::Yes);
        if (box.exec() != QMessageBox::Yes)
            return;
        // The message box runs its own event loop, in which the select list can be destroyed, so
        // the grid is checked again before the items are touched.
        if (!IsAlive())
            return;
    }
    TvxModelUpdateScope update(fSelectList);
    // Deleting one item may take others with it. IndexOf compares addresses alone and comes first,
    // so an item that is no longer in the list is not dereferenced.
    for (TvxSelectItem *item : items)
        if (fSelectList->IndexOf(item) >= 0 && item->CanAcceptRemoveEvent())
            item->DestroyObject();
}

// Drops the dragged row at a target row. If the dragged row was not part of the selection it
// becomes the selection, and otherwise the whole selected block moves along and arrives in list
// order, even when its rows were apart before.
void TvxQueryBuilderSelectListControl::RowMoved(int AFromRow, int AToRow)
{
    const int count = fSelectList->Count();
    // The trailing empty row stays last.
    AToRow = qBound(1, AToRow, count - 1);
    if (AFromRow < 1 || AFromRow > count - 1 || AFromRow == AToRow)
        return;
    TvxSelectItem *dragged = ItemAtRow(AFromRow);
    if (!IsItemSelected(dragged))
        SelectOnly(dragged);
    const QList<TvxSelectItem *> selected = CollectSelectedItems();
    // Unselected rows above the target, the selected block, the rest.
    const int above = AToRow < AFromRow ? AToRow - 1 : AToRow;
    QList<TvxSelectItem *> order;
    for (int i = 0; i < above && i < count; ++i)
        if (!selected.contains(fSelectList->Items(i)))
            order << fSelectList->Items(i);
    order << selected;
    for (int i = 0; i < count; ++i)
        if (!order.contains(fSelectList->Items(i)))
            order << fSelectList->Items(i);
    VX_ASSERT(order.size() == count);
    TvxSelectItem *current = ItemAtRow(fRow);
    {
        ++fMovingRows;
        const auto done = qScopeGuard([this] { --fMovingRows; });
        TvxModelUpdateScope update(fSelectList);
        // At step i the first i places are already final, so the item wanted next sits at i or
        // later and moving it to i does not disturb them. Its index is looked up anew each time
        // because the earlier moves have shifted it.
        for (int i = 0; i < order.size(); ++i)
            fSelectList->Move(fSelectList->IndexOf(order[i]), i);
    }
    {
        ++fMovingRows;
        const auto done = qScopeGuard([this] { --fMovingRows; });
        if (current && RowOfItem(current) > 0)
            SetCell(fCol, RowOfItem(current));
    }
    SetSelection(selected);
}

// Answers the check box in the Grouping header. If the query groups already, grouping and
// aggregates are removed and the criteria go back to WHERE; otherwise the items that can be
// grouped are switched on.
void TvxQueryBuilderSelectListControl::ToggleGroupingOfAll()
{
    // A list holding just the trailing empty item has nothing to group. DrawCell greys the
    // header's box and mousePressEvent ignores it under the same condition.
    if (fSelectList->Count() <= 1)
        return;
    TvxModelUpdateScope update(fSelectList);
    if (fSelectList->IsQueryWithGrouping()) {
        for (int i = 0; i < fSelectList->Count(); ++i) {
            TvxSelectItem *item = fSelectList->Items(i);
            item->SetGrouping(false);
            item->SetAggregateString(QString());
            item->SetConditionsType(ctWhere);
        }
        return;
    }
    for (int i = 0; i < fSelectList->Count(); ++i) {
        TvxSelectItem *item = fSelectList->Items(i);
        // First choice are the items that are output or sorted and have no aggregate, since a
        // grouped query needs those in its GROUP BY.
        if (item->IsCanGrouping() && (item->Select() || item->SortType() != stNone) && !item->Aggregate())
            item->SetGrouping(true);
    }
    // If that pass grouped nothing, the items that are neither output nor sorted are tried too, so
    // that the click still has an effect when one of them can be grouped.
    if (!fSelectList->IsQueryWithGrouping())
        for (int i = 0; i < fSelectList->Count(); ++i) {
            TvxSelectItem *item = fSelectList->Items(i);
            if (item->IsCanGrouping() && !item->Aggregate())
                item->SetGrouping(true);
        }
}

QRect TvxQueryBuilderSelectListControl::CheckBoxRect(int ACol, int ARow) const
{
    return VisualRect(LogicalCheckBoxRect(ACol, ARow));
}

// Centres the box in its cell and cuts it to the cell, so in a narrow column a press counts only
// on the part of the box that is inside. The rectangle is in left-to-right coordinates and must be
// compared with a LogicalPoint.
QRect TvxQueryBuilderSelectListControl::LogicalCheckBoxRect(int ACol, int ARow) const
{
    const QRect cell = LogicalCellRect(ACol, ARow);
    if (cell.isEmpty())
        return QRect();
    QRect box(QPoint(0, 0), GetCheckBoxSize());
    box.moveCenter(cell.center());
    return box.intersected(cell);
}

// Measures the header and all rows, including those out of view, and returns 0 when no text was
// found, which the caller takes as "leave the width alone".
int TvxQueryBuilderSelectListControl::BestFitColumnWidth(int ACol)
{
    if (ACol < 0 || ACol >= ColCount())
        return 0;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int r = 0; r < fRowCount; ++r) {
        QString text;
        GetEditTextW(ACol, r, text);
        widest = qMax(widest, metrics.horizontalAdvance(text));
    }
    if (widest == 0)
        return 0;
    // Columns whose editor may show buttons get room for them, three letters w instead of one.
    // With a widest text of 100 and a w of 10, the result is 130 there and 110 in a plain column.
    const int w = metrics.horizontalAdvance(QLatin1Char('w'));
    if (ACol == fExpressionColumnNum || ConditionIndex(ACol) >= 0 || ACol == fAggregateColumnNum ||
        ACol == fSortTypeColumnNum)
        return widest + 3 * w;
    if (ACol == fGroupingColumnNum)
        return widest + w + GetCheckBoxSize().width();
    return widest + w;
}

// --- fields dropped from the design pane ------------------------------------------------------

bool TvxQueryBuilderSelectListControl::AcceptsFieldOf(TvxDatasource *ADatasource) const
{
    return ADatasource && IsAlive() && TvxQueryBuilderControlOwner::IsAlive(ADatasource) &&
           ADatasource->ParentUnionSubQuery() == fSelectList->UnionSubQuery();
}

// Turns a drop position into the index for the new item: on a row it goes before that row's item,
// and on the header or outside the rows it goes before the trailing empty item. With 5 items, a
// drop on row 3 gives 2 and one below the rows gives 4.
int TvxQueryBuilderSelectListControl::FieldDropIndex(const QPoint &APos) const
{
    const int count = fSelectList->Count();
    int col = -1, row = -1;
    const bool inside = MouseToCell(APos, col, row);
    if (count == 0 || (inside && row == 1))
        return 0;
    if (!inside || row <= 0)
        return qMax(0, count - 1);
    return row - 1;
}

TvxSelectItem *TvxQueryBuilderSelectListControl::InsertDroppedField(TvxDatasource *ADatasource,
                                                                   TvxMetadataField *AField, int AIndex)
{
    if (!AcceptsFieldOf(ADatasource))
        return nullptr;
    TvxModelUpdateScope update(fSelectList);
    // The index is limited once more so that the new item cannot land behind the trailing empty
    // one, whatever index the caller passes.
    TvxSelectItem *item = fSelectList->InsertField(qBound(0, AIndex, qMax(0, fSelectList->Count() - 1)), ADatasource,
                                                   AField ? AField->Name() : nullptr);
    item->SetSelect(true);
    return item;
}


// --- look --------------------------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::SetAlternateRowColor(TColor AValue)
{
    if (fAlternateRowColor == AValue)
        return;
    fAlternateRowColor = AValue;
    viewport()->update();
    fInplaceEdit->update();
}

QRect TvxQueryBuilderSelectListControl::ToolbarButtonRect(int ARow, int APos) const
{
    return VisualRect(LogicalToolbarButtonRect(ARow, APos));
}

// Positions 0 to 3 are up, down, insert and delete. In the narrow column, where the full toolbar
// is off, delete takes the first place and the others have no rectangle, so they are neither drawn
// nor hit.
QRect TvxQueryBuilderSelectListControl::LogicalToolbarButtonRect(int ARow, int APos) const
{
    if (fFixedCols < 2)
        return QRect();
    const QRect cell = LogicalCellRect(1, ARow);
    if (cell.isEmpty())
        return QRect();
    const int position = fShowToolbarColumn ? APos : (APos == 3 ? 0 : -1);
    if (position < 0)
        return QRect();
    const int s = fToolbarButtonSize;
    // With buttons of 20 the full toolbar has delete at 61 pixels from the cell's left edge, and
    // the narrow column has it at 1.
    return QRect(cell.left() + position * s + 1, cell.top() + 1, s, s - 1);
}

// Changes the option alone. The grid's own fFixedCols and fShowToolbarColumn follow in
// RebuildColumns, which reads the option.
void TvxQueryBuilderSelectListControl::ToggleToolbarColumn()
{
    TvxSelectListOptions *options = fQueryBuilder->Core()->SelectListOptions();
    options->SetShowToolbarColumn(!options->ShowToolbarColumn());
}

QPixmap TvxQueryBuilderSelectListControl::ToolbarGlyph(int APos, bool AEnabled) const
{
    static const char *const names[] = {"Up", "Down", "Insert", "Delete"};
    const TvxSelectListOptions *options = fQueryBuilder->Core()->SelectListOptions();
    const QVariant images[] = {options->ToolbarImageUp(), options->ToolbarImageDown(), options->ToolbarImageInsert(),
                               options->ToolbarImageDelete()};
    // A picture from the options wins, as pixmap or as image; a missing or null one falls back to
    // the built-in resource of that name.
    QPixmap strip;
    const QVariant &image = images[APos];
    if (image.canConvert<QPixmap>() && !image.value<QPixmap>().isNull())
        strip = image.value<QPixmap>();
    else if (image.canConvert<QImage>() && !image.value<QImage>().isNull())
        strip = QPixmap::fromImage(image.value<QImage>());
    else
        strip = vxQBBitmap(TvxSelectListOptions::ToolbarImageResource(QLatin1String(names[APos])));
    // Two glyphs side by side: enabled, then disabled.
    const int half = strip.width() / 2;
    QPixmap glyph = strip.copy(AEnabled ? 0 : half, 0, half, strip.height());
    // Keeps the strip's pixel ratio on the cut-out half, since DrawToolbarCell works out the size
    // to draw from it.
    glyph.setDevicePixelRatio(strip.devicePixelRatio());
    return glyph;
}

// --- painting ---------------------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::paintEvent(QPaintEvent *AEvent)
{
    vxGuardEvent([&] {
        QPainter painter(viewport());
        const QRect dirty = AEvent->rect();
        // The viewport is marked as opaque, so the area is filled here even when the select list
        // is gone and nothing else gets drawn.
        painter.fillRect(dirty, palette().color(QPalette::Window));
        if (!IsAlive())
            return;
        // Only the rows and columns in view.
        QList<int> rows{0};
        // One more than the count of whole rows, for the row that is cut off at the bottom edge.
        const int visible = VisibleRowCount() + 1;
        for (int r = fTopRow; r < fRowCount && r < fTopRow + visible; ++r)
            rows << r;
        for (int row : rows) {
            for (int col = 0; col < ColCount(); ++col) {
                if (col >= fFixedCols && col < fLeftCol)
                    continue;
                const QRect r = CellRect(col, row);
                if (r.isEmpty())
                    continue;
                // The test rectangle is a little larger than the cell, so that a cell touching the
                // dirty area is painted again as well.
                if (!r.adjusted(-1, 0, 1, 1).intersects(dirty))
                    continue;
                painter.save();
                DrawCell(painter, col, row, r);
                painter.restore();
            }
        }
        DrawGridLines(painter);
        // Where a row dragged by its indicator lands.
        if (fRowDragFrom > 0 && fRowDragTo > 0 && fRowDragTo != fRowDragFrom) {
            const QRect target = LogicalCellRect(0, fRowDragTo);
            if (!target.isEmpty()) {
                // The bar shows on which side the row will land: above the target when dragging up
                // and below it when dragging down, as RowMoved places it.
                const int y = fRowDragTo < fRowDragFrom ? target.top() : target.bottom() + 1;
                painter.fillRect(QRect(0, y - 1, viewport()->width(), 3), vxColor(clWindowText));
            }
        }
    });
}

void TvxQueryBuilderSelectListControl::DrawGridLines(QPainter &APainter)
{
    const TColor option = fQueryBuilder->Core()->SelectListOptions()->GridLinesColor();
    // The colour set in the options comes first, then the one of the current style, then a
    // slightly darkened palette colour.
    QColor lines = option != clNone ? vxColor(option)
                   : TvxStandardColors::GridLinesColor() != clNone ? vxColor(TvxStandardColors::GridLinesColor())
                                                                   : palette().color(QPalette::Midlight).darker(110);
    const QColor fixedLines = palette().color(QPalette::Mid);
    const int step = fDefaultRowHeight + GridLineWidth();
    const int visible = VisibleRowCount() + 1;
    const int lastRow = qMin(fRowCount - 1, fTopRow + visible);
    // Ends the vertical lines under the last row drawn. With a step of 20, fTopRow at 1 and 3 as
    // the last row, that is 20 * 4 = 80: the header and three rows.
    const int bottom = qMin(viewport()->height(), step * (2 + lastRow - fTopRow));
    // Measured left to right; a right-to-left layout shows them mirrored.
    const auto mx = [this](int AX) { return isRightToLeft() ? viewport()->width() - 1 - AX : AX; };
    int right = 0;
    // Vertical lines, after each column.
    for (int c = 0; c < ColCount(); ++c) {
        if (c >= fFixedCols && c < fLeftCol)
            continue;
        const int x = ColumnLeft(c) + fColWidths[c];
        if (x > viewport()->width())
            break;
        APainter.setPen(c < fFixedCols ? fixedLines : lines);
        APainter.drawLine(mx(x), 0, mx(x), bottom - 1);
        right = x;
    }
    // Horizontal lines, under each row.
    int fixedWidth = 0;
    for (int i = 0; i < fFixedCols; ++i)
        fixedWidth += fColWidths[i] + GridLineWidth();
    // The line at the end of each step; the first one closes the header and uses the stronger
    // colour across the whole width.
    for (int y = step - 1; y < bottom; y += step) {
        APainter.setPen(fixedLines);
        APainter.drawLine(mx(0), y, mx(qMin(fixedWidth, right) - 1), y);
        APainter.setPen(y == step - 1 ? fixedLines : lines);
        APainter.drawLine(mx(fixedWidth), y, mx(right), y);
    }
}

// One mark per row, by rank: a triangle for the current row even if it is also selected, a dot for
// the other selected rows, and the ellipsis glyph for the rest.
void TvxQueryBuilderSelectListControl::DrawIndicatorCell(QPainter &APainter, int ARow, const QRect &ARect)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    const int L = ARect.left(), T = ARect.top();
    const QColor ink = vxColor(clWindowText);
    APainter.setPen(QPen(ink, 1));
    APainter.setBrush(ink);
    if (ARow == fRow) {
        int h = ARect.height() / 3;
        // Made even so that the tip of the triangle lies exactly halfway. A cell 21 high gives 7,
        // rounded down to 6, with a width of 3.
        if (h % 2)
            --h;
        const int w = h / 2;
        const int a = ARect.width() / 2 - w / 2 - 1;
        const int b = ARect.height() / 2 - h / 2;
        QPoint points[] = {{L + a, T + b}, {L + a + w, T + b + h / 2}, {L + a, T + b + h}};
        if (isRightToLeft())  // points at the row, from the right
            for (QPoint &point : points)
                point.setX(ARect.left() + ARect.right() - point.x());
        APainter.setRenderHint(QPainter::Antialiasing, false);
        APainter.drawPolygon(points, 3);
    } else if (item && IsItemSelected(item)) {
        const int d = ARect.width() / 2;
        APainter.setRenderHint(QPainter::Antialiasing, true);
        APainter.drawEllipse(QStyle::visualRect(layoutDirection(), ARect,
                                                QRect(L + d - d / 2, T + ARect.height() / 2 - d / 2, d, d)));
    } else if (item) {
        DrawEllipsisGlyph(ARect, &APainter);
    }
}

void TvxQueryBuilderSelectListControl::DrawToolbarCell(QPainter &APainter, int ARow, const QRect &)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item)
        return;
    for (int pos = 0; pos < 4; ++pos) {
        const QRect button = ToolbarButtonRect(ARow, pos);
        if (button.isEmpty())
            continue;
        // The state is asked from the item at each paint, with the same questions that
        // ToolbarButtonClick asks before it acts.
        bool enabled = false;
        switch (pos) {
        case 0: enabled = item->CanAcceptMoveUpEvent(); break;
        case 1: enabled = item->CanAcceptMoveDownEvent(); break;
        case 2: enabled = item->CanAcceptInsertEvent(); break;
        case 3: enabled = item->CanAcceptRemoveEvent(); break;
        }
        const QPixmap glyph = ToolbarGlyph(pos, enabled);
        const QSizeF size = glyph.deviceIndependentSize();
        QRectF target(QPointF(0, 0), size);
        // Glyphs that are too large shrink to the button and keep their proportions; smaller ones
        // are drawn at their own size and not blown up.
        if (size.width() > button.width() || size.height() > button.height())
            target.setSize(size.scaled(button.size(), Qt::KeepAspectRatio));
        target.moveCenter(QRectF(button).center());
        APainter.drawPixmap(target, glyph, QRectF(glyph.rect()));
    }
}

// The x at which a text has to start. With a cell from 0 to 99, an indent of 2 and a text 40 wide,
// a right-to-left layout gives 100 - 2 - 40 - 1 = 57.
int TvxQueryBuilderSelectListControl::TextStart(QPainter &APainter, const QRect &ACell, int AIndent,
                                                const QString &AText) const
{
    if (!isRightToLeft())
        return ACell.left() + AIndent;
    // Right-aligned: TextRectW draws a right-to-left text one pixel right of X.
    return ACell.right() + 1 - AIndent - QFontMetrics(APainter.font()).horizontalAdvance(AText) - 1;
}

// Paints one cell: the header first, then the two fixed columns, then background, check boxes and
// text of the data cells. The rectangle is already mirrored, and paintEvent saves and restores the
// painter around each call.
void TvxQueryBuilderSelectListControl::DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect)
{
    const QPalette &pal = palette();
    const QColor fixedColor = pal.color(QPalette::Button);
    APainter.setFont(font());
    if (ARow == 0) {
        APainter.fillRect(ARect, fixedColor);
        QColor textColor = pal.color(QPalette::Text);
        // The header takes the grid's text colour; when that is just the style's default for
        // contents, the style's header colour is used instead, so a colour chosen for the grid
        // font shows in the header too.
        if (textColor == vxColor(TvxStandardColors::ContentTextColor()))
            textColor = vxColor(TvxStandardColors::HeaderTextColor());
        APainter.setPen(textColor);
        if (ACol == 0 && fFixedCols == 2) {
            // The top-left button flips the full toolbar.
            const QString name = TvxSelectListOptions::ToolbarImageResource(
                fShowToolbarColumn ? QStringLiteral("Collapse") : QStringLiteral("Expand"));
            const QRect box(0, 0, ARect.width() / 2, ARect.height() * 78 / 100);
            QRect glyph = box;
            glyph.moveCenter(ARect.center());
            vxQBIcon(name).paint(&APainter, glyph);
            return;
        }
        const QString caption = ShownHeaderText(ACol);
        if (ACol == fGroupingColumnNum) {
            const QSize box = GetCheckBoxSize();
            DrawCheckBox(&APainter,
                         QStyle::visualRect(layoutDirection(), ARect,
                                            QRect(ARect.left(), ARect.top(), box.width() + 4, ARect.height())),
                         fSelectList->IsQueryWithGrouping() ? cbChecked : cbUnchecked, fSelectList->Count() > 1);
            APainter.setPen(textColor);
            TextRectW(&APainter, ARect, TextStart(APainter, ARect, box.width() + 6, caption), caption, ARect.top() + 2);
            return;
        }
        TextRectW(&APainter, ARect, TextStart(APainter, ARect, 2, caption), caption, ARect.top() + 2);
        return;
    }
    if (ACol == 0) {
        APainter.fillRect(ARect, fixedColor);
        DrawIndicatorCell(APainter, ARow, ARect);
        return;
    }
    if (ACol == 1 && fFixedCols == 2) {
        APainter.fillRect(ARect, fixedColor);
        DrawToolbarCell(APainter, ARow, ARect);
        return;
    }
    // Background: the current cell when one row is selected; every other
    // cell of the selected rows when several are.
    const bool current = ACol == fCol && ARow == fRow;
    const int selected = SelectedCount();
    const bool rowSelected = selected > 1 && IsItemSelected(ItemAtRow(ARow));
    QColor back = vxColor(fColor);
    QColor text = pal.color(QPalette::Text);
    // The editor normally holds the focus in place of the grid, so its focus counts too; otherwise
    // the current cell would look inactive during editing.
    const bool focused = hasFocus() || (fInplaceEdit && fInplaceEdit->hasFocus());
    // With several rows selected the current cell is left out of the highlight and keeps the plain
    // background, which makes it stand out from the tinted rows.
    if (current && selected <= 1) {
        back = pal.color(focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        text = pal.color(QPalette::HighlightedText);
    } else if (rowSelected && !current) {
        // The row-selected state: the highlight over the cell colour.
        const QColor highlight = pal.color(focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight);
        const QColor base = vxColor(fColor);
        // One part highlight to two parts cell colour. Where the highlight has red 0 and the cell
        // 255, the result is 510 / 3 = 170, light enough for the normal text colour to be kept.
        back = QColor((highlight.red() + base.red() * 2) / 3, (highlight.green() + base.green() * 2) / 3,
                      (highlight.blue() + base.blue() * 2) / 3);
    } else if (fAlternateRowColor != clNone && ARow % 2 == 0) {
        back = vxColor(fAlternateRowColor);
    }
    APainter.fillRect(ARect, back);
    TvxSelectItem *item = ItemAtRow(ARow);
    if (ACol == fSelectColumnNum) {
        if (!item)
            return;
        // An item that cannot be output still shows a box, greyed and unchecked, while the
        // grouping column below leaves the cell blank when grouping is not possible.
        if (!item->IsCanSelect())
            DrawCheckBox(&APainter, ARect, cbUnchecked, false);
        else
            DrawCheckBox(&APainter, ARect, item->Select() ? cbChecked : cbUnchecked, true);
        return;
    }
    if (ACol == fGroupingColumnNum) {
        if (item && item->IsCanGrouping())
            DrawCheckBox(&APainter, ARect, item->Grouping() ? cbChecked : cbUnchecked, true);
        return;
    }
    APainter.setPen(text);
    const QString cellText = CellText(ACol, ARow);
    // Expressions, aliases and criteria are SQL and read left to right in a
    // right-to-left layout too (a lone ">" would be mirrored into "<");
    // texts of the language, the sort order's say, keep their direction.
    APainter.save();
    if (isRightToLeft() && !cellText.isRightToLeft())
        APainter.setLayoutDirection(Qt::LeftToRight);
    TextRectW(&APainter, ARect, TextStart(APainter, ARect, 2, cellText), cellText, ARect.top() + 2);
    APainter.restore();
}

// --- mouse and keys -------------------------------------------------------------------------------

void TvxQueryBuilderSelectListControl::ReportError()
{
    fQueryBuilder->HandleException(std::current_exception());
}

// Flips the Output or Grouping box of a cell and lets the host change or veto it first. False
// means a veto; cells that have nothing to flip return true without doing anything.
bool TvxQueryBuilderSelectListControl::ToggleCheckCell(int ACol, int ARow)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item)
        return true;
    const bool output = ACol == fSelectColumnNum;
    if (!(output && item->IsCanSelect()) && !(ACol == fGroupingColumnNum && item->IsCanGrouping()))
        return true;
    // The host sees the state as "1" or "0", like cell text. It may rewrite the new value, and
    // anything but "1" is then taken as unchecked.
    const QString oldValue = (output ? item->Select() : item->Grouping()) ? QStringLiteral("1") : QStringLiteral("0");
    QString newValue = oldValue == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    TvxQueryBuilder *builder = fQueryBuilder;
    TvxUnionSubQuery *member = fSelectList->UnionSubQuery();
    bool allow = true;
    if (builder->OnGridCellChanging)
        builder->OnGridCellChanging(builder, member, fSelectList, item, this, fCol, fRow, oldValue, newValue, allow);
    if (!allow)
        return false;
    if (output)
        item->SetSelectUI(newValue == QLatin1String("1"));
    else
        item->SetGroupingUI(newValue == QLatin1String("1"));
    if (builder->OnGridCellChanged)
        builder->OnGridCellChanged(builder, member, fSelectList, item, this, fCol, fRow, oldValue, newValue);
    return true;
}

// Acts on the clicked row alone, not on the selection, unlike the Alt key commands. The item is
// asked again whether it allows the action, because a greyed button has a rectangle and can be
// pressed too.
void TvxQueryBuilderSelectListControl::ToolbarButtonClick(int ARow, int APos)
{
    TvxSelectItem *item = ItemAtRow(ARow);
    if (!item)
        return;
    switch (APos) {
    case 0:
        if (item->CanAcceptMoveUpEvent())
            item->MoveUp();
        break;
    case 1:
        if (item->CanAcceptMoveDownEvent())
            item->MoveDown();
        break;
    case 2:
        if (item->CanAcceptInsertEvent())
            item->InsertEmptyItem();
        break;
    case 3:
        if (item->CanAcceptRemoveEvent())
            item->DestroyObject();
        break;
    }
}

void TvxQueryBuilderSelectListControl::FireColumnWidthsChanged()
{
    if (fQueryBuilder->OnSelectListColumnWidthsChanged)
        fQueryBuilder->OnSelectListColumnWidthsChanged(this);
}

bool TvxQueryBuilderSelectListControl::PressAllowed() const
{
    return IsAlive();
}

// Handles a press in this order: outside the cells, header, toolbar column, then the rows. On a
// row the cell is moved before a drag begins or a box is toggled, so a refused edit stops both.
void TvxQueryBuilderSelectListControl::mousePressEvent(QMouseEvent *AEvent)
{
    if (!PressAllowed())
        return;
    try {
        const QPoint p = LogicalPoint(AEvent->position().toPoint());
        const Qt::MouseButton button = AEvent->button();
        const Qt::KeyboardModifiers mods =
            AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        const bool plain = mods == Qt::NoModifier && (button == Qt::LeftButton || button == Qt::RightButton);
        int col = -1, row = -1;
        if (!LogicalMouseToCell(p, col, row)) {
            // A press on empty space reduces the selection to the current row, or clears it when
            // that is the trailing empty row.
            if (button == Qt::LeftButton || button == Qt::RightButton)
                SelectOnly(fRow < fRowCount - 1 ? ItemAtRow(fRow) : nullptr);
            return;
        }
        if (button != Qt::LeftButton && button != Qt::RightButton)
            return;
        if (row == 0) {
            if (button != Qt::LeftButton)
                return;
            // Column sizing at a header line.
            if (col > 0) {
                // The right border belongs to the column itself, the left one to the column before
                // it. If a column ends at x = 120, pressing at 118 or further right sizes it, and
                // the first two pixels of the next column do so as well.
                const QRect r = LogicalCellRect(col, 0);
                const QRect before = LogicalCellRect(col - 1, 0);
                if (p.x() >= r.right() - 2) {
                    fSizingCol = col;
                } else if (p.x() <= r.left() + 1 && !before.isEmpty()) {
                    fSizingCol = col - 1;
                }
                if (fSizingCol >= 0) {
                    // The width is computed from these start values on each move, not added up
                    // step by step, so it follows the mouse even after it was held at the minimum.
                    fSizingStart = p.x();
                    fSizingWidth = fColWidths[fSizingCol];
                    return;
                }
            }
            if (col == 0 && fFixedCols == 2) {
                ToggleToolbarColumn();
                return;
            }
            // The Grouping header's check box.
            if (col == fGroupingColumnNum && mods == Qt::NoModifier && fSelectList->Count() > 1) {
                const QRect r = LogicalCellRect(col, 0);
                // In left-to-right coordinates, matching the place where DrawCell paints the box
                // at the start of the header cell.
                if (p.x() >= r.left() + 2 && p.x() <= r.left() + GetCheckBoxSize().width() + 4)
                    ToggleGroupingOfAll();
            }
            return;
        }
        // A hit on a button ends the press here. A plain press beside the buttons goes on below
        // and makes the row current, as a press on the indicator does.
        if (col == 1 && fFixedCols == 2) {
            if (button == Qt::LeftButton)
                for (int pos = 0; pos < 4; ++pos)
                    if (LogicalToolbarButtonRect(row, pos).contains(p)) {
                        ToolbarButtonClick(row, pos);
                        return;
                    }
            if (!plain)
                return;
        }
        setFocus(Qt::MouseFocusReason);
        if (button == Qt::RightButton && !plain)
            return;
        // The fixed columns cannot hold the current cell, so a press there changes the row and
        // keeps the column.
        const int target = col < fFixedCols ? fCol : col;
        if (!MoveToCell(target, row, mods))
            return;
        // A plain press inside a block of selected rows keeps only its own
        // row, except on the indicator, where the block is dragged.
        TvxSelectItem *item = ItemAtRow(fRow);
        if (item && IsItemSelected(item) && plain && col != 0)
            SelectOnly(item);
        if (button != Qt::LeftButton || mods != Qt::NoModifier)
            return;
        // A press on the indicator prepares a row drag. The trailing empty row is excluded, and
        // since the target starts equal to the source, a simple click moves nothing on release.
        if (col == 0 && fRow < fRowCount - 1) {
            fRowDragFrom = fRow;
            fRowDragTo = fRow;
            return;
        }
        // The box itself has to be hit; a press elsewhere in the cell just makes it current.
        // ToggleCheckCell reports fCol and fRow to the host, which is why the move comes first.
        if ((col == fSelectColumnNum || col == fGroupingColumnNum) && LogicalCheckBoxRect(col, row).contains(p))
            ToggleCheckCell(col, row);
    } catch (...) {
        ReportError();
    }
}

void TvxQueryBuilderSelectListControl::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint p = LogicalPoint(AEvent->position().toPoint());
    if (fSizingCol >= 0) {
        // A column of 64 pixels gripped at x = 120 and dragged to 150 becomes 64 + 150 - 120 = 94,
        // and it cannot be dragged narrower than the scaled minimum.
        SetColWidths(fSizingCol, qMax(ScaleByDPI(8), fSizingWidth + p.x() - fSizingStart));
        return;
    }
    int col = -1, row = -1;
    const bool inCell = LogicalMouseToCell(p, col, row);
    if (fRowDragFrom > 0 && (AEvent->buttons() & Qt::LeftButton)) {
        if (inCell && row > 0 && row != fRowDragTo) {
            // The furthest target is the last row with content; fRowCount - 1 is the trailing
            // empty one.
            fRowDragTo = qMin(row, fRowCount - 2);
            viewport()->update();
        }
        viewport()->setCursor(Qt::DragMoveCursor);
        return;
    }
    const bool onLine = inCell && row == 0 && col > 0 &&
                        (p.x() >= LogicalCellRect(col, 0).right() - 2 || p.x() <= LogicalCellRect(col, 0).left() + 1);
    viewport()->setCursor(onLine ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void TvxQueryBuilderSelectListControl::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (fSizingCol >= 0) {
        fSizingCol = -1;
        // The host hears of the new widths once, at the end of the drag, and not at each move.
        vxGuardEvent([&] { FireColumnWidthsChanged(); });
        return;
    }
    if (fRowDragFrom > 0) {
        const int from = fRowDragFrom, to = fRowDragTo;
        // The drag state is cleared before RowMoved runs, so repaints during the move show no drop
        // marker and an error there cannot leave a drag pending.
        fRowDragFrom = fRowDragTo = -1;
        viewport()->setCursor(Qt::ArrowCursor);
        viewport()->update();
        if (to > 0 && to != from)
            vxGuardEvent([&] { RowMoved(from, to); });
        return;
    }
    // A click on a row shows its place in the query-structure tree.
    if (AEvent->button() == Qt::LeftButton && fRowCount >= 2 && IsAlive())
        vxGuardEvent([&] {
            if (TvxSelectItem *item = ItemAtRow(fRow))
                fQueryBuilder->Core()->UpdateStructureTreePosition(item);
        });
}

// On a header border it fits the column to its contents; on a data cell it opens the editor.
void TvxQueryBuilderSelectListControl::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    const QPoint p = LogicalPoint(AEvent->position().toPoint());
    int col = -1, row = -1;
    if (!LogicalMouseToCell(p, col, row))
        return;
    if (row == 0 && col > 0) {
        // Only a column border in the header fits a column: the one under the
        // mouse, or the one before it left of the cell's middle.
        const QRect r = LogicalCellRect(col, 0);
        const bool onLine = p.x() >= r.right() - 2 || (p.x() <= r.left() + 1 && !LogicalCellRect(col - 1, 0).isEmpty());
        if (!onLine)
            return;
        // Near the left border the column before is the one to fit, near the right border the
        // column itself. Fixed columns have widths of their own and are skipped.
        const int fit = p.x() < r.center().x() ? col - 1 : col;
        if (fit < fFixedCols)
            return;
        vxGuardEvent([&] {
            // Makes sure that the release following the double click does not count as the end of
            // a sizing drag.
            fSizingCol = -1;
            const int width = BestFitColumnWidth(fit);
            if (width > 0) {
                SetColWidths(fit, width);
                FireColumnWidthsChanged();
            }
        });
        return;
    }
    if (row > 0 && col >= fFixedCols)
        vxGuardEvent([&] { ShowEditor(); });
}

// The row menu belongs to the fixed columns; on the data cells nothing is shown here, and the
// editor has a menu of its own. The item fills the builder's shared menu and reports whether there
// is something to show.
void TvxQueryBuilderSelectListControl::ShowRowMenu(const QPoint &AViewportPos, const QPoint &AGlobalPos)
{
    int col = -1, row = -1;
    if (!MouseToCell(AViewportPos, col, row) || row <= 0 || col >= fFixedCols)
        return;
    TvxSelectItem *item = ItemAtRow(row);
    if (item && item->GetPopupMenu(this))
        fQueryBuilder->ShowPopupMenu(AGlobalPos);
}

void TvxQueryBuilderSelectListControl::contextMenuEvent(QContextMenuEvent *AEvent)
{
    // The position arrives relative to the whole scroll area and has to be mapped to the viewport,
    // in whose coordinates the cells lie.
    const QPoint p = viewport()->mapFrom(this, AEvent->pos());
    vxGuardEvent([&] { ShowRowMenu(p, AEvent->globalPos()); });
    AEvent->accept();
}

// A field dragged from a box of this grid's union member becomes a row at
// the drop point; text dragged from another program becomes a new row when
// the options take such drops; anything else is refused here.
TvxDatasource *TvxQueryBuilderSelectListControl::DraggedFieldSource(const QMimeData *AData,
                                                                  TvxMetadataField **AField) const
{
    *AField = nullptr;
    // The field is filled in even when the data source turns out not to belong here, so callers
    // have to go by the returned data source and not by the field.
    if (!AData || !AData->hasFormat(TvxQueryBuilderDatasourceFieldsList::FieldMimeType()) || !IsAlive())
        return nullptr;
    TvxDatasource *datasource = nullptr;
    *AField = TvxQueryBuilderDatasourceFieldsList::FieldFromMimeData(fQueryBuilder, AData, &datasource);
    return datasource && AcceptsFieldOf(datasource) ? datasource : nullptr;
}

void TvxQueryBuilderSelectListControl::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // A drag without a source widget comes from another program. The finding is kept in fEffect
    // for the moves and the drop that follow, since they rely on it.
    fEffect = AEvent->source() == nullptr && AEvent->mimeData() && AEvent->mimeData()->hasText();
    dragMoveEvent(AEvent);
}

void TvxQueryBuilderSelectListControl::dragMoveEvent(QDragMoveEvent *AEvent)
{
    TvxMetadataField *field = nullptr;
    const bool fieldDrop = DraggedFieldSource(AEvent->mimeData(), &field) != nullptr;
    if (fieldDrop || (fEffect && IsAlive() && fQueryBuilder->Core()->SelectListOptions()->OLEDragAndDrop())) {
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
    } else {
        AEvent->ignore();
    }
}

void TvxQueryBuilderSelectListControl::dropEvent(QDropEvent *AEvent)
{
    TvxMetadataField *field = nullptr;
    // Fields dragged inside the builder are tried first. The host can refuse the field before it
    // is inserted and is told of the new item afterwards.
    if (TvxDatasource *datasource = DraggedFieldSource(AEvent->mimeData(), &field)) {
        fEffect = false;
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
        const QPoint pos = AEvent->position().toPoint(); // the viewport's own
        vxGuardEvent([&] {
            TvxQueryBuilderCore *core = fQueryBuilder->Core();
            if (!core->DoDatasourceFieldAdding(datasource, field))
                return;
            TvxSelectItem *item = InsertDroppedField(datasource, field, FieldDropIndex(pos));
            core->DoDatasourceFieldAdded(datasource, field, item);
        });
        return;
    }
    // Taken before fEffect is cleared, as the flag must not outlive the drop.
    const bool take = fEffect && IsAlive() && fQueryBuilder->Core()->SelectListOptions()->OLEDragAndDrop();
    fEffect = false;
    if (!take || !AEvent->mimeData()) {
        AEvent->ignore();
        return;
    }
    AEvent->setDropAction(Qt::CopyAction);
    AEvent->accept();
    const QString text = AEvent->mimeData()->text();
    vxGuardEvent([&] { fSelectList->AddExpression(text); });
}

// Receives the keys when the grid has the focus, and also those the in-place editor passes on.
// Exceptions from the model are reported here, so they do not travel into Qt's event handling.
void TvxQueryBuilderSelectListControl::keyPressEvent(QKeyEvent *AEvent)
{
    if (!IsAlive())
        return;
    try {
        // The keypad flag is removed so that the keys of the numeric block behave like their
        // counterparts in the comparisons below.
        const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
        // The row commands of the Alt key, on a row with an item.
        if (mods == Qt::AltModifier && ItemAtRow(fRow)) {
            switch (AEvent->key()) {
            case Qt::Key_Up: MoveSelectedUp(); return;
            case Qt::Key_Down: MoveSelectedDown(); return;
            case Qt::Key_Insert:
                if (TvxSelectItem *item = ItemAtRow(fRow); item->CanAcceptInsertEvent())
                    item->InsertEmptyItem();
                return;
            case Qt::Key_Delete: DeleteSelectedItems(); return;
            default: break;
            }
        }
        // Shift extends the selection from its anchor, Ctrl moves without
        // changing it.
        const Qt::KeyboardModifiers rowMods = mods & Qt::ShiftModifier;
        switch (AEvent->key()) {
        case Qt::Key_Up: MoveToCell(fCol, fRow - 1, rowMods); return;
        case Qt::Key_Down: MoveToCell(fCol, fRow + 1, rowMods); return;
        // Left and right stay in the row, so they go through SetCell without modifiers and leave a
        // selected block of rows untouched.
        case Qt::Key_Left: SetCell(fCol - 1, fRow); return;
        case Qt::Key_Right: SetCell(fCol + 1, fRow); return;
        case Qt::Key_PageUp: MoveToCell(fCol, fRow - VisibleRowCount(), rowMods); return;
        case Qt::Key_PageDown: MoveToCell(fCol, fRow + VisibleRowCount(), rowMods); return;
        case Qt::Key_Home:
            if (mods & Qt::ControlModifier)
                MoveToCell(fCol, 1, rowMods);
            else
                SetCell(fFixedCols, fRow);
            return;
        case Qt::Key_End:
            if (mods & Qt::ControlModifier)
                MoveToCell(fCol, fRowCount - 1, rowMods);
            else
                SetCell(ColCount() - 1, fRow);
            return;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            if (fAcceptTabs) {
                const bool back = AEvent->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
                // Tab runs through the cells row by row. From the last column of row 2 it goes to
                // the first data column of row 3, and Backtab goes the other way. At either end of
                // the grid the cell stays put and the key is still consumed.
                int col = fCol + (back ? -1 : 1), row = fRow;
                if (col >= ColCount()) {
                    col = fFixedCols;
                    ++row;
                } else if (col < fFixedCols) {
                    col = ColCount() - 1;
                    --row;
                }
                if (row >= 1 && row < fRowCount)
                    SetCell(col, row);
                return;
            }
            break;
        case Qt::Key_Space:
            if (mods == Qt::NoModifier && (fCol == fSelectColumnNum || fCol == fGroupingColumnNum)) {
                ToggleCheckCell(fCol, fRow);
                return;
            }
            break;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ShowEditor();
            return;
        default: break;
        }
        // Typing on a cell starts editing it with that key.
        const QString text = AEvent->text();
        if (!text.isEmpty() && text.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)) &&
            IsCellEditable(fCol, fRow)) {
            // ShowEditor selects the old text and the key is then sent on to the editor, so the
            // first typed character replaces the contents and is not lost.
            ShowEditor();
            if (fEditorShown) {
                fInplaceEdit->setFocus();
                QKeyEvent copy(QEvent::KeyPress, AEvent->key(), AEvent->modifiers(), text);
                QApplication::sendEvent(fInplaceEdit, &copy);
            }
            return;
        }
    } catch (...) {
        ReportError();
        return;
    }
    QAbstractScrollArea::keyPressEvent(AEvent);
}

void TvxQueryBuilderSelectListControl::wheelEvent(QWheelEvent *AEvent)
{
    // While the pick list is open the wheel belongs to it; scrolling the grid would move the cell
    // away from under its list.
    if (fInplaceEdit->ListVisible()) {
        QApplication::sendEvent(fInplaceEdit, AEvent);
        return;
    }
    // 120 units are one notch of a usual wheel, and each notch moves three rows. A notch towards
    // the user gives -120, so the top row grows by 3. Smaller deltas give 0 steps and are left to
    // the base class.
    const int steps = AEvent->angleDelta().y() / 120;
    if (steps != 0) {
        SetTopRow(fTopRow - steps * 3);
        AEvent->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(AEvent);
}

void TvxQueryBuilderSelectListControl::focusInEvent(QFocusEvent *AEvent)
{
    QAbstractScrollArea::focusInEvent(AEvent);
    viewport()->update();
    // The editor is always shown on an editable current cell.
    if (AEvent->reason() != Qt::PopupFocusReason && IsAlive())
        vxGuardEvent([&] {
            if (IsCellEditable(fCol, fRow) && !fEditorShown)
                ShowEditor();
        });
}

// Returning false tells Qt that the focus did not move on, and the Tab key then arrives in
// keyPressEvent, which moves between the cells.
bool TvxQueryBuilderSelectListControl::focusNextPrevChild(bool ANext)
{
    if (fAcceptTabs)
        return false; // Tab moves between the cells
    return QAbstractScrollArea::focusNextPrevChild(ANext);
}

void TvxQueryBuilderSelectListControl::changeEvent(QEvent *AEvent)
{
    QAbstractScrollArea::changeEvent(AEvent);
    if (AEvent->type() == QEvent::LayoutDirectionChange) {
        // The columns run from the other side now: the editor follows its cell.
        PlaceEditor();
        viewport()->update();
    }
}

bool TvxQueryBuilderSelectListControl::viewportEvent(QEvent *AEvent)
{
    // Menu requests of the viewport are already in its own coordinates, so they go straight to
    // ShowRowMenu without the mapping that contextMenuEvent needs.
    if (AEvent->type() == QEvent::ContextMenu) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(AEvent);
        vxGuardEvent([&] { ShowRowMenu(menuEvent->pos(), menuEvent->globalPos()); });
        return true;
    }
    if (AEvent->type() == QEvent::Resize) {
        UpdateScrollBars();
        PlaceEditor();
    }
    if (AEvent->type() == QEvent::ToolTip) {
        // A shortened caption shows itself whole.
        auto *help = static_cast<QHelpEvent *>(AEvent);
        int col = -1;
        int row = -1;
        if (MouseToCell(help->pos(), col, row) && row == 0 && col >= fFixedCols) {
            const QString caption = HeaderText(col);
            if (ShownHeaderText(col) != caption) {
                QToolTip::showText(help->globalPos(), caption, viewport(), CellRect(col, 0));
                return true;
            }
        }
    }
    return QAbstractScrollArea::viewportEvent(AEvent);
}

// ===========================================================================
// The in-place editor

TvxQueryBuilderSelectListInplaceEdit::TvxQueryBuilderSelectListInplaceEdit(TvxQueryBuilderSelectListControl *AGrid)
    : QLineEdit(AGrid), fGrid(AGrid)
{
    setObjectName(QStringLiteral("ColumnsGridEditor"));
    setFrame(false);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    fPickListWidget = new QListWidget(this);
    // The list is a pop-up window that takes no focus when clicked. Its keys are watched through
    // the event filter, where Enter and Escape get their meaning.
    fPickListWidget->setWindowFlags(Qt::Popup);
    fPickListWidget->setFocusPolicy(Qt::NoFocus);
    fPickListWidget->setUniformItemSizes(true);
    fPickListWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    fPickListWidget->installEventFilter(this);
    fPickListWidget->viewport()->installEventFilter(this);
    connect(fPickListWidget, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *AItem) { PickListChosen(fPickListWidget->row(AItem)); });
    // textEdited is sent for changes by the user and not for setText, so the error frame goes with
    // the first correction but survives the program putting the rejected text back.
    connect(this, &QLineEdit::textEdited, this, [this] { SetInvalid(false); });
}

TvxQueryBuilderSelectListInplaceEdit::~TvxQueryBuilderSelectListInplaceEdit() = default;

void TvxQueryBuilderSelectListInplaceEdit::SetDisplayButton(bool AValue)
{
    if (fDisplayButton == AValue)
        return;
    fDisplayButton = AValue;
    UpdateTextMargins();
    update();
}

void TvxQueryBuilderSelectListInplaceEdit::SetDisplayCombobox(bool AValue)
{
    if (fDisplayCombobox == AValue)
        return;
    fDisplayCombobox = AValue;
    UpdateTextMargins();
    update();
}

void TvxQueryBuilderSelectListInplaceEdit::SetInvalid(bool AValue)
{
    if (fInvalid == AValue)
        return;
    fInvalid = AValue;
    update();
}

// As wide as a scroll bar, but no wider than the editor is high, with a lower limit of 8. For a
// scroll bar of 17, an editor 20 high has buttons of 17 and one 14 high has buttons of 14.
int TvxQueryBuilderSelectListInplaceEdit::ButtonWidth() const
{
    return qMin(style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this), qMax(8, height()));
}

// The ellipsis sits at the outer end of the line, and the drop-down button moves inwards when both
// are shown. In an editor 200 wide with buttons of 17 they start at 183 and 166; a right-to-left
// layout has them at 0 and 17.
QRect TvxQueryBuilderSelectListInplaceEdit::ButtonRect() const
{
    if (!fDisplayButton)
        return QRect();
    const int bw = ButtonWidth();
    return isRightToLeft() ? QRect(0, 0, bw, height()) : QRect(width() - bw, 0, bw, height());
}

QRect TvxQueryBuilderSelectListInplaceEdit::ComboButtonRect() const
{
    if (!fDisplayCombobox)
        return QRect();
    const int bw = ButtonWidth();
    if (!fDisplayButton)
        return isRightToLeft() ? QRect(0, 0, bw, height()) : QRect(width() - bw, 0, bw, height());
    return isRightToLeft() ? QRect(bw, 0, bw, height()) : QRect(width() - 2 * bw, 0, bw, height());
}

QRect TvxQueryBuilderSelectListInplaceEdit::ButtonsRect() const
{
    if (fDisplayButton && fDisplayCombobox)
        return ButtonRect().united(ComboButtonRect());
    if (fDisplayButton)
        return ButtonRect();
    return ComboButtonRect();
}

void TvxQueryBuilderSelectListInplaceEdit::UpdateTextMargins()
{
    const int buttons = int(fDisplayButton) + int(fDisplayCombobox);
    const int bw = ButtonWidth();
    // Keeps the text clear of the buttons: two buttons of 17 reserve 36 pixels, and without
    // buttons 2 remain. It depends on the height through ButtonWidth, so resizeEvent calls it
    // again.
    const int reserve = buttons == 0 ? 2 : buttons * bw + 2;
    if (isRightToLeft())
        setTextMargins(reserve, 2, 2, 0);
    else
        setTextMargins(2, 2, reserve, 0);
}

void TvxQueryBuilderSelectListInplaceEdit::resizeEvent(QResizeEvent *AEvent)
{
    QLineEdit::resizeEvent(AEvent);
    UpdateTextMargins();
}

void TvxQueryBuilderSelectListInplaceEdit::paintEvent(QPaintEvent *AEvent)
{
    {
        // This painter lives in a block of its own because QLineEdit::paintEvent opens another one
        // on the same widget, and Qt allows a single active painter per device.
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
    }
    QLineEdit::paintEvent(AEvent);
    QPainter painter(this);
    if (fDisplayCombobox) {
        const QRect r = ComboButtonRect();
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = r;
        button.state = QStyle::State_Raised;
        // The button is drawn disabled while there is nothing to choose, matching DropDown, which
        // then does not open.
        if (!fPickList.isEmpty())
            button.state |= QStyle::State_Enabled;
        if (fPressed)
            button.state |= QStyle::State_Sunken;
        else if (fMouseInControl)
            button.state |= QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
        QStyleOption arrow;
        arrow.initFrom(this);
        arrow.rect = r.adjusted(r.width() / 4, r.height() / 4, -r.width() / 4, -r.height() / 4);
        if (fPickList.isEmpty())
            arrow.state &= ~QStyle::State_Enabled;
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &arrow, &painter, this);
    }
    if (fDisplayButton) {
        const QRect r = ButtonRect();
        QStyleOptionButton button;
        button.initFrom(this);
        button.rect = r;
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (fPressed)
            button.state |= QStyle::State_Sunken;
        else if (fMouseInControl)
            button.state |= QStyle::State_MouseOver;
        style()->drawControl(QStyle::CE_PushButtonBevel, &button, &painter, this);
        // Three square dots, d = BW div 8, spaced 2d apart.
        const int bw = r.width();
        const int d = bw > 7 ? bw / 8 : 1;
        const int pressed = fPressed ? 1 : 0;
        const int cx = r.left() + r.width() / 2 - 1 + pressed;
        const int cy = r.top() + r.height() / 2 - 1 + pressed;
        const QColor ink = palette().color(QPalette::ButtonText);
        for (int i = -1; i <= 1; ++i)
            painter.fillRect(cx - d / 2 + i * 2 * d, cy - d / 2, d, d, ink);
    }
    // The frame around refused text is drawn last, so that it lies on top of the buttons.
    if (fInvalid) {
        painter.setPen(QPen(QColor(0xd0, 0x20, 0x20), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

// Loads text, buttons and pick list for the grid's current cell. Text that was not written is
// lost, so callers write it first or mean to discard it. The error frame is not touched here.
void TvxQueryBuilderSelectListInplaceEdit::UpdateContents()
{
    const int row = fGrid->Row(), col = fGrid->Col();
    QString text;
    fGrid->GetEditTextW(col, row, text);
    setText(text);
    fNotModifiable = fGrid->GetEditLimit() == -1;
    fFilter.clear();
    fDisplayCombobox = fGrid->GetDisplayCombobox(col, row);
    fDisplayButton = fGrid->GetDisplayElipsis(col, row);
    fGrid->GetPickListItems(col, row, fPickList);
    UpdateTextMargins();
    update();
}

// Hands the text to the current cell and tells whether the editor may be left. A refusal by
// exception is reported and returns false; a veto by the host throws nothing and returns true. It
// also returns true when the select list is gone, so that a dead grid blocks nothing.
bool TvxQueryBuilderSelectListInplaceEdit::WriteToCell()
{
    if (!fGrid->IsAlive())
        return true;
    const QString typed = text();
    // Held until the write is over, so that a rebuild caused by it does not reload the editor;
    // both ways out have to lower it again.
    ++fGrid->fWriting;
    try {
        fGrid->SetEditTextW(fGrid->Col(), fGrid->Row(), typed);
    } catch (...) {
        --fGrid->fWriting;
        // Nothing typed is lost: the text stays, framed, and the cell stays in edit.
        if (text() != typed)
            setText(typed);
        SetInvalid(true);
        fGrid->ReportError();
        return false;
    }
    --fGrid->fWriting;
    SetInvalid(false);
    return true;
}

void TvxQueryBuilderSelectListInplaceEdit::CommitEdit()
{
    if (!WriteToCell())
        return;
    // The write can cause a rebuild that closes the editor, when the cell is no longer editable;
    // there is then nothing to reload.
    if (!fGrid->EditorMode())
        return;
    UpdateContents();
    // After a commit the whole text is selected.
    selectAll();
}

// Escape restores the model's text and stays in the cell; the editor remains open.
void TvxQueryBuilderSelectListInplaceEdit::CancelEdit()
{
    SetInvalid(false);
    UpdateContents();
    selectAll();
}

// --- the pick list -----------------------------------------------------------------------------------

bool TvxQueryBuilderSelectListInplaceEdit::ListVisible() const
{
    return fPickListWidget->isVisible();
}

void TvxQueryBuilderSelectListInplaceEdit::DropDown()
{
    if (fPickList.isEmpty() || ListVisible())
        return;
    fPickListWidget->clear();
    fPickListWidget->addItems(fPickList);
    fPickListWidget->setFont(font());
    // The list shows at most DropDownRows entries. It is at least as wide as the cell and grows
    // with its longest entry, with room for a scroll bar when not all entries fit.
    const int rows = qMin(DropDownRows(), int(fPickList.size()));
    const int rowHeight = qMax(fPickListWidget->sizeHintForRow(0), QFontMetrics(font()).height() + 2);
    int width = this->width();
    for (const QString &item : fPickList)
        width = qMax(width, QFontMetrics(font()).horizontalAdvance(item) + 2 * 6 +
                                (rows < fPickList.size() ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0));
    fPickListWidget->resize(width, rows * rowHeight + 2 * fPickListWidget->frameWidth());
    // Lies below the cell, lined up with its left edge or, in a right-to-left layout, with its
    // right edge; vxPopupPosition has the last word on the place.
    const QPoint at = mapToGlobal(QPoint(isRightToLeft() ? this->width() - width : 0, height()));
    fPickListWidget->move(vxPopupPosition(fPickListWidget->size(), at, mapToGlobal(QPoint()).y()));
    // Starts on the entry equal to the current text, or on the first one when there is none, so
    // Enter right after opening picks that first entry.
    const int current = fPickList.indexOf(text());
    fPickListWidget->setCurrentRow(current >= 0 ? current : 0);
    fPickListWidget->show();
    fPickListWidget->doItemsLayout();
    update();
}

// Closes the list and, when accepting, writes the highlighted entry to the cell. The row is read
// before hiding, and without an open list nothing happens, even with AAccept set.
void TvxQueryBuilderSelectListInplaceEdit::CloseUp(bool AAccept)
{
    if (!ListVisible())
        return;
    const int row = fPickListWidget->currentRow();
    fPickListWidget->hide();
    update();
    if (AAccept && row >= 0)
        PickListChosen(row);
}

// Clicks arrive here directly and keys by way of CloseUp, so the list may or may not be hidden
// already. The chosen entry is committed at once, without waiting for Enter.
void TvxQueryBuilderSelectListInplaceEdit::PickListChosen(int ARow)
{
    if (ListVisible())
        fPickListWidget->hide();
    if (ARow < 0 || ARow >= fPickList.size())
        return;
    vxGuardEvent([&] {
        setText(fPickList.at(ARow));
        CommitEdit();
    });
}

bool TvxQueryBuilderSelectListInplaceEdit::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == fPickListWidget && AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: CloseUp(true); return true;
        case Qt::Key_Escape: CloseUp(false); return true;
        default: break;
        }
    }
    return QLineEdit::eventFilter(AWatched, AEvent);
}

// --- auto-completion -------------------------------------------------------------------------------

int TvxQueryBuilderSelectListInplaceEdit::FindPickListItem(const QString &AStart) const
{
    // A case-insensitive prefix in the user's locale.
    const QLocale locale;
    const QString start = locale.toLower(AStart);
    for (int i = 0; i < fPickList.size(); ++i) {
        const QString &item = fPickList.at(i);
        if (item.size() < AStart.size())
            continue;
        if (QString::localeAwareCompare(locale.toLower(item.left(int(AStart.size()))), start) == 0)
            return i;
    }
    return -1;
}

// Extends typed text to a matching pick-list entry and selects the added part, so that the next
// key replaces it. True means that the key has been dealt with; false leaves it to the normal line
// editing.
bool TvxQueryBuilderSelectListInplaceEdit::AutoComplete(const QString &AKey, int AQtKey)
{
    fFilter = text();
    if (AQtKey == Qt::Key_Backspace) {
        // Backspace deletes without completing again, since the entry would otherwise grow back at
        // once. With a selection just the selected part goes, otherwise the character before the
        // cursor.
        if (hasSelectedText()) {
            const int start = selectionStart();
            QString t = text();
            t.remove(start, selectedText().size());
            setText(t);
            setCursorPosition(start);
        } else if (!text().isEmpty() && cursorPosition() > 0) {
            const int at = cursorPosition() - 1;
            QString t = text();
            t.remove(at, 1);
            setText(t);
            setCursorPosition(at);
            fFilter = t;
        }
        SetInvalid(false);
        return true;
    }
    if (AQtKey == Qt::Key_Escape || AKey.isEmpty())
        return false;
    // A selection left by the previous completion is cut off before the key is added. With "Sum"
    // in the list, typing S shows "Sum" with "um" selected, and typing u then searches for "Su"
    // and leaves "m" selected.
    const QString s = hasSelectedText() ? fFilter.left(selectionStart()) + AKey : fFilter + AKey;
    const int found = FindPickListItem(s);
    if (found < 0)
        return false;
    const QString item = fPickList.at(found);
    setText(item);
    setSelection(int(s.size()), int(item.size() - s.size()));
    SetInvalid(false);
    return true;
}

// --- keys ---------------------------------------------------------------------------------------------

bool TvxQueryBuilderSelectListInplaceEdit::event(QEvent *AEvent)
{
    // Tab belongs to the grid (it moves between the cells).
    if (AEvent->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(AEvent);
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && fGrid->AcceptTabs() && !ListVisible()) {
            fGrid->keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(AEvent);
}

// The order of the tests decides: the open list comes first after the drop-down keys, then commit
// and cancel, then the keys that belong to the grid, and at the end the editing of the text
// itself.
void TvxQueryBuilderSelectListInplaceEdit::keyPressEvent(QKeyEvent *AEvent)
{
    try {
        const Qt::KeyboardModifiers mods = AEvent->modifiers() & ~Qt::KeypadModifier;
        const int key = AEvent->key();
        const bool listOpen = ListVisible();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // The drop-down keys of the Expression column.
        if (fGrid->Col() == fGrid->ExpressionColumnNum() && mods == Qt::AltModifier &&
            (key == Qt::Key_Up || key == Qt::Key_Down)) {
            if (listOpen)
                CloseUp(true);
            else
                DropDown();
            return;
        }
        if (listOpen) {
            if (enter) {
                CloseUp(true);
                return;
            }
            if (key == Qt::Key_Escape) {
                CloseUp(false);
                return;
            }
            // Other keys go to the list, so the arrows move its highlight while the editor keeps
            // the focus.
            QApplication::sendEvent(fPickListWidget, AEvent);
            return;
        }
        // Ctrl+Enter is the keyboard way to press the ellipsis and works only where that button is
        // shown.
        if (enter && mods == Qt::ControlModifier && fDisplayButton) {
            EditButtonClick();
            return;
        }
        if (enter && mods == Qt::NoModifier) {
            CommitEdit();
            return;
        }
        if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
            CancelEdit();
            return;
        }
        if (mods == Qt::AltModifier &&
            (key == Qt::Key_Insert || key == Qt::Key_Delete || key == Qt::Key_Up || key == Qt::Key_Down)) {
            fGrid->keyPressEvent(AEvent);
            return;
        }
        // Accepts a completion: the proposed ending stays in the text and the cursor goes behind
        // it. A plain line editor would merely drop the selection.
        if (key == Qt::Key_Right && mods == Qt::NoModifier && hasSelectedText() &&
            selectionStart() + selectedText().size() == text().size()) {
            deselect();
            setCursorPosition(int(text().size()));
            return;
        }
        // Rows and pages move the grid's current cell.
        if ((mods == Qt::NoModifier || mods == Qt::ShiftModifier) &&
            (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
            // The grid's SetCell writes this editor's text before it moves, so nothing has to be
            // committed here.
            fGrid->keyPressEvent(AEvent);
            return;
        }
        // Caught before the line editor sees it, so that the keyboard also uses Paste, which
        // removes line breaks.
        if (AEvent->matches(QKeySequence::Paste) || (key == Qt::Key_Insert && mods == Qt::ShiftModifier)) {
            if (!fNotModifiable)
                Paste();
            return;
        }
        if (fNotModifiable) {
            // Typing cannot change this cell; the pick list, the ellipsis and the menu can.
            if (AEvent->matches(QKeySequence::Cut) || key == Qt::Key_Backspace || key == Qt::Key_Delete)
                return;
            const QString t = AEvent->text();
            if (!t.isEmpty() && t.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
                return;
            // Cursor movement, selecting and copying still work in a cell that cannot be typed
            // into.
            QLineEdit::keyPressEvent(AEvent);
            return;
        }
        const QString t = AEvent->text();
        const bool printable = !t.isEmpty() && t.at(0).isPrint() && !(mods & (Qt::ControlModifier | Qt::AltModifier));
        // Completion runs in cells that have a pick list. When no entry matches, the key falls
        // through to ordinary editing, so text that is not in the list can be typed too.
        if (!fPickList.isEmpty() && (printable || (key == Qt::Key_Backspace && mods == Qt::NoModifier))) {
            if (AutoComplete(printable ? t : QString(), key))
                return;
        }
        if (printable || key == Qt::Key_Backspace || key == Qt::Key_Delete)
            SetInvalid(false);
        QLineEdit::keyPressEvent(AEvent);
    } catch (...) {
        fGrid->ReportError();
    }
}

void TvxQueryBuilderSelectListInplaceEdit::Paste()
{
    if (isReadOnly())
        return;
    QString pasted = QApplication::clipboard()->text();
    // A cell holds one line, so line breaks are taken out and the parts join up: "a", a line break
    // and "b" become "ab".
    pasted.remove(QLatin1Char('\r'));
    pasted.remove(QLatin1Char('\n'));
    insert(pasted);
    SetInvalid(false);
}

// --- mouse ---------------------------------------------------------------------------------------------

void TvxQueryBuilderSelectListInplaceEdit::TrackButton(const QPoint &APoint)
{
    const bool pressed = ButtonsRect().contains(APoint);
    if (pressed != fPressed) {
        fPressed = pressed;
        update(ButtonsRect());
    }
}

void TvxQueryBuilderSelectListInplaceEdit::StopTracking()
{
    // A point outside the editor lies in neither button, so this releases the pressed look through
    // the same path.
    TrackButton(QPoint(-1, -1));
    fTracking = false;
}

// The drop-down button acts on the press, the ellipsis on the release, so that the mouse can still
// be pulled away from the latter. A press on either button while the list is open just closes it.
void TvxQueryBuilderSelectListInplaceEdit::mousePressEvent(QMouseEvent *AEvent)
{
    const QPoint p = AEvent->position().toPoint();
    if (AEvent->button() == Qt::LeftButton && (fDisplayButton || fDisplayCombobox) && ButtonsRect().contains(p)) {
        if (ListVisible()) {
            CloseUp(false);
        } else if (ComboButtonRect().contains(p)) {
            DropDown();
        } else {
            fTracking = true;
            TrackButton(p);
        }
        return;
    }
    QLineEdit::mousePressEvent(AEvent);
}

void TvxQueryBuilderSelectListInplaceEdit::mouseMoveEvent(QMouseEvent *AEvent)
{
    const QPoint p = AEvent->position().toPoint();
    if (fTracking) {
        TrackButton(p);
        return;
    }
    setCursor((fDisplayButton || fDisplayCombobox) && ButtonsRect().contains(p) ? Qt::ArrowCursor : Qt::IBeamCursor);
    QLineEdit::mouseMoveEvent(AEvent);
}

void TvxQueryBuilderSelectListInplaceEdit::mouseReleaseEvent(QMouseEvent *AEvent)
{
    const bool wasTracking = fTracking;
    const QPoint p = AEvent->position().toPoint();
    if (wasTracking) {
        // The pressed look is ended before the click is carried out, because EditButtonClick may
        // open a dialog or a menu and not return for a while.
        StopTracking();
        if (AEvent->button() == Qt::LeftButton && fDisplayButton && ButtonRect().contains(p))
            vxGuardEvent([&] { EditButtonClick(); });
        return;
    }
    QLineEdit::mouseReleaseEvent(AEvent);
}

void TvxQueryBuilderSelectListInplaceEdit::enterEvent(QEnterEvent *AEvent)
{
    QLineEdit::enterEvent(AEvent);
    if (!fMouseInControl) {
        fMouseInControl = true;
        update();
    }
}

void TvxQueryBuilderSelectListInplaceEdit::leaveEvent(QEvent *AEvent)
{
    QLineEdit::leaveEvent(AEvent);
    if (fMouseInControl) {
        fMouseInControl = false;
        update();
    }
}

// Scrolls the open list by three entries per event, whatever the size of the turn; without a list
// the line editor handles it.
void TvxQueryBuilderSelectListInplaceEdit::wheelEvent(QWheelEvent *AEvent)
{
    if (!ListVisible()) {
        QLineEdit::wheelEvent(AEvent);
        return;
    }
    const int top = fPickListWidget->indexAt(QPoint(1, 1)).row();
    if (top < 0)
        return;
    // The list scrolls by items: the scroll bar's value is its top item, and
    // its range keeps the last item in view.
    const int count = fPickListWidget->count();
    const int next = qBound(0, AEvent->angleDelta().y() < 0 ? top + 3 : top - 3, count - 1);
    fPickListWidget->verticalScrollBar()->setValue(next);
    AEvent->accept();
}

// Leaving the editor for another widget commits its text. Moving to the grid does not, since the
// grid writes the text itself when the cell changes, and an editor already closed by HideEditor is
// passed over through EditorMode.
void TvxQueryBuilderSelectListInplaceEdit::focusOutEvent(QFocusEvent *AEvent)
{
    QLineEdit::focusOutEvent(AEvent);
    // A pop-up of our own (the pick list, a menu) takes the focus for a while.
    if (AEvent->reason() == Qt::PopupFocusReason || ListVisible())
        return;
    QWidget *to = QApplication::focusWidget();
    if (to == fGrid || !fGrid->EditorMode() || !fGrid->IsAlive())
        return;
    CommitEdit();
}

// --- ellipsis, expression builder, sub-queries ---------------------------------------------------------

bool TvxQueryBuilderSelectListInplaceEdit::CustomBuilderApplies() const
{
    const int col = fGrid->Col();
    if (col == fGrid->ExpressionColumnNum())
        return fGrid->IsAffected(vxColumnExpressions);
    if (fGrid->ConditionIndex(col) >= 0)
        return fGrid->IsAffected(vxColumnConditions);
    return false;
}

// Chooses between three actions. A cell without sub-queries opens the expression builder if one
// applies, a cell with exactly one and no builder goes straight to that sub-query, and the
// remaining cases show a menu of the choices.
void TvxQueryBuilderSelectListInplaceEdit::EditButtonClick()
{
    // The typed text has to be in the model first, because the sub-queries are collected from the
    // parsed expression and not from the text.
    if (!WriteToCell())
        return;
    const int col = fGrid->Col(), row = fGrid->Row();
    const bool expressionColumn = col == fGrid->ExpressionColumnNum();
    const int condition = fGrid->ConditionIndex(col);
    TvxSelectItem *item = fGrid->ItemAtRow(row);
    if ((!expressionColumn && condition < 0) || !item)
        return;
    TastNodeBase *node = expressionColumn ? static_cast<TastNodeBase *>(item->Expression())
                                          : static_cast<TastNodeBase *>(item->GetASTCondition(condition));
    QList<TvxSubSelectStatementProxy *> proxies;
    if (node)
        TvxQueryBuilderControlOwner::CollectSubQueryProxies(proxies, node);
    const bool custom = CustomBuilderApplies();
    if (proxies.isEmpty() && custom) {
        OpenExpressionBuilder();
        return;
    }
    if (proxies.size() == 1 && !custom) {
        fGrid->QueryBuilder()->Core()->SetActiveSubQuery(proxies.first()->SubQuery());
        return;
    }
    TvxQueryBuilderCore *core = fGrid->QueryBuilder()->Core();
    // The builder has a single shared menu that is refilled below, so one still open from an
    // earlier click is closed beforehand.
    if (fMenu)
        fMenu->close();
    core->ClearPopupMenu();
    if (custom) {
        core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBExpressionBuilder", "Build expression..."), nullptr, true, false,
                               true, [this](TvxMenuItem *) { OpenExpressionBuilder(); });
        core->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, nullptr);
    }
    item->AddSubQueryMenuItems(proxies);
    core->FinishPopupMenu(item, fGrid);
    const QRect r = ButtonRect();
    fMenu = vxShowBuilderPopupMenu(fGrid, core->PopupMenu(), mapToGlobal(r.bottomLeft()));
}

// Hands the cell's text to the host's own builder, or to the built-in editor when the host has
// none, and afterwards reloads the cell.
void TvxQueryBuilderSelectListInplaceEdit::OpenExpressionBuilder()
{
    TvxQueryBuilderCore *core = fGrid->QueryBuilder()->Core();
    TvxSelectItem *item = fGrid->ItemAtRow(fGrid->Row());
    if (!item || !core->HasCustomExpressionBuilder())
        return;
    if (!WriteToCell())
        return;
    const int col = fGrid->Col(), row = fGrid->Row();
    // Writing the text can replace or remove the item, so the pointer from before is not used any
    // further.
    item = fGrid->ItemAtRow(row);
    if (!item)
        return;
    QString expression;
    fGrid->GetEditTextW(col, row, expression);
    const QRect bounds(mapTo(fGrid->QueryBuilder(), QPoint(0, 0)), size());
    // An index of -1 stands for the expression itself, 0 and above for a criterion of the item.
    const int index = col == fGrid->ExpressionColumnNum() ? -1 : qMax(-1, fGrid->ConditionIndex(col));
    QStringList completion;
    fGrid->GetPickListItems(col, row, completion);
    auto params = std::make_shared<TvxExpressionBuilderParams>(core, item, index, bounds.left(), bounds.top(),
                                                               bounds.width(), bounds.height(), expression, completion);
    if (core->OnCustomExpressionBuilder) {
        core->OnCustomExpressionBuilder(core, params);
    } else if (IvxExpressionEditor *editor = core->ExpressionEditor()) {
        // The built-in editor: OK hands its text to the cell.
        QPointer<TvxQueryBuilderSelectListInplaceEdit> self(this);
        // The dialog can outlast this editor; once the guarded pointer is null no member may be
        // touched any more, so the method leaves at once.
        if (!editor->Show(core, params.get()) || !self)
            return;
        const QString edited = editor->Expression();
        const TvxCallStatus status = params->SetNewExpression(edited);
        if (!status) {
            // The rejected text is kept in the cell's editor, framed, and the
            // reason reported: nothing written in the dialog is lost.
            if (!fGrid->EditorMode())
                fGrid->ShowEditor();
            setText(edited);
            SetInvalid(true);
            try {
                // Thrown and caught on the spot because ReportError works on the exception being
                // handled, while the refusal arrived here as a status.
                throw EvxQueryBuilderError(status.Error);
            } catch (...) {
                fGrid->ReportError();
            }
            return;
        }
    }
    if (fGrid->EditorMode()) {
        fGrid->SetCell(fGrid->Col(), fGrid->Row());
        UpdateContents();
        selectAll();
    }
}

// Puts a sub-query skeleton in place of the selection or at the cursor and leaves it selected. It
// changes just the editor's text; the model follows with the next commit.
void TvxQueryBuilderSelectListInplaceEdit::InsertSubQuery()
{
    const QString t = text();
    const int s = hasSelectedText() ? selectionStart() : cursorPosition();
    const int n = hasSelectedText() ? int(selectedText().size()) : 0;
    QString inserted;
    // Existing brackets around the place are used as they are: with the cursor between the
    // brackets of "Exists ()" the result is "Exists (Select From)", without a second pair. The
    // size test keeps the access behind the selection inside the text.
    if (!t.isEmpty() && s > 0 && t.at(s - 1) == QLatin1Char('(') && t.size() >= s + n + 1 &&
        t.at(s + n) == QLatin1Char(')'))
        inserted = QStringLiteral("Select From");
    else if (fGrid->Col() > 6)
        inserted = QStringLiteral("In (Select From)");
    else
        inserted = QStringLiteral("(Select From)");
    QString result = t;
    result.replace(s, n, inserted);
    setText(result);
    setSelection(s, int(inserted.size()));
    SetInvalid(false);
}

// Fills the builder's shared menu for the current cell without showing it. The entries for
// expressions and sub-queries appear just in the Expression and criteria columns; the clipboard
// entries follow in the other columns as well.
void TvxQueryBuilderSelectListInplaceEdit::BuildPopupMenu()
{
    TvxQueryBuilderCore *core = fGrid->QueryBuilder()->Core();
    if (fMenu)
        fMenu->close();
    core->ClearPopupMenu();
    const int col = fGrid->Col();
    if (col == fGrid->ExpressionColumnNum() || fGrid->ConditionIndex(col) >= 0) {
        if (CustomBuilderApplies())
            core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBExpressionBuilder", "Build expression..."), nullptr, true,
                                   false, true, [this](TvxMenuItem *) { OpenExpressionBuilder(); });
        core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBInsertSubQuery", "Insert Sub-Query"), nullptr, true, false,
                               false, [this](TvxMenuItem *) { InsertSubQuery(); });
        core->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, nullptr);
    }
    const bool selected = hasSelectedText();
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCut", "Cut"), nullptr, selected && !fNotModifiable, false, false,
                           [this](TvxMenuItem *) { cut(); });
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCopy", "Copy"), nullptr, selected, false, false,
                           [this](TvxMenuItem *) { copy(); });
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBPaste", "Paste"), nullptr, clip && clip->hasText(), false, false,
                           [this](TvxMenuItem *) { Paste(); });
    core->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, nullptr);
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBSelectAll", "Select All"), nullptr, true, false, false,
                           [this](TvxMenuItem *) { selectAll(); });
    if (TvxSelectItem *item = fGrid->ItemAtRow(fGrid->Row()))
        core->FinishPopupMenu(item, fGrid);
}

void TvxQueryBuilderSelectListInplaceEdit::contextMenuEvent(QContextMenuEvent *AEvent)
{
    vxGuardEvent([&] {
        BuildPopupMenu();
        // Opened from the keyboard there is no useful mouse position, so the menu appears below
        // the editor.
        const QPoint at = AEvent->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().bottomLeft())
                                                                         : AEvent->globalPos();
        fMenu = vxShowBuilderPopupMenu(this, fGrid->QueryBuilder()->Core()->PopupMenu(), at);
    });
}
