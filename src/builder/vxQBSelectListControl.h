#pragma once
// The columns grid under the design pane of a union member's page, and its
// in-place cell editor.
//
// The grid shows one row per row of the member's select list (row 0 is the
// header, column 0 the row indicator, column 1 the row toolbar when the
// options ask for one) and holds no query state of its own: every cell is
// read from its select-list row and every edit goes back through that row's
// operations; the model then rebuilds the SQL and refreshes the grid.
//
// The grid is a scroll area painted by itself, not an item view: its cell
// coordinates are the ones its events report (fixed columns and the header
// row counted), only the rows in view are painted, and each row's texts are
// read from the model once per refresh and kept until the next one.
//
//     grid->SetCell(grid->FirstConditionColumnNum(), 1); // first criteria cell of row 1
//     grid->ShowEditor();
//     grid->InplaceEditor()->setText("> 5");
//     grid->InplaceEditor()->CommitEdit();               // WHERE ... > 5

#include <QAbstractScrollArea>
#include <QHash>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVector>

#include "model/vxSelectList.h"
#include "model/vxQBOptionEnums.h"
#include "platform/Graphics.h"

class QListWidget;
class QMenu;
class QMimeData;
class TvxDatasource;
class TvxMetadataField;
class TvxQueryBuilder;
class TvxQueryBuilderSelectListControl;

// The kinds of the grid's columns, in this order; slcConditions stands for
// the whole run of criteria columns.
enum TvxQueryBuilderSelectListControlColumn {
    slcSelect,
    slcExpression,
    slcAggregate,
    slcAlias,
    slcSortType,
    slcSortOrder,
    slcGrouping,
    slcGroupingType,
    slcConditionsType,
    slcConditions
};
using TvxQueryBuilderSelectListControlColumnArray = QList<TvxQueryBuilderSelectListControlColumn>;

// --- the in-place editor ----------------------------------------------------------------

// A one-line edit with up to two buttons of its own at its right end: a
// drop-down button that opens the cell's pick list and an ellipsis button
// that opens the cell's sub-queries or the host's expression builder. It
// completes typed text from the pick list and writes its text to the cell
// on Enter, on the ellipsis, on a pick-list choice and when the focus leaves
// for anything but the grid.
class TvxQueryBuilderSelectListInplaceEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TvxQueryBuilderSelectListInplaceEdit(TvxQueryBuilderSelectListControl *AGrid);
    ~TvxQueryBuilderSelectListInplaceEdit() override;

    TvxQueryBuilderSelectListControl *Grid() const { return fGrid; }
    bool DisplayButton() const { return fDisplayButton; }
    void SetDisplayButton(bool AValue);
    bool DisplayCombobox() const { return fDisplayCombobox; }
    void SetDisplayCombobox(bool AValue);
    // The items of the cell's pick list (filled by UpdateContents).
    const QStringList &PickListItems() const { return fPickList; }
    int DropDownRows() const { return 12; }
    // The button width of the editor (the style's scroll-bar width).
    int ButtonWidth() const;
    // The buttons' rectangles in the editor's coordinates (empty when not shown).
    QRect ButtonRect() const;
    QRect ComboButtonRect() const;
    QRect ButtonsRect() const;
    // The cell refuses typed text (DisableDirectEditingIn).
    bool ReadOnlyForTyping() const { return fNotModifiable; }

    // Writes the text to the cell, reloads it from the cell and selects it.
    // A text the model refuses stays in the editor (the error goes on).
    void CommitEdit();
    // Reloads the text from the cell and selects it.
    void CancelEdit();
    // Text, buttons and pick list of the grid's current cell.
    void UpdateContents();
    // The ellipsis button (or Ctrl+Enter).
    void EditButtonClick();
    void OpenExpressionBuilder();
    void InsertSubQuery();
    // The context menu of the editor, built in the builder's popup menu.
    void BuildPopupMenu();
    // Pastes the clipboard's text with its line breaks removed.
    void Paste();

    // The pick list.
    bool ListVisible() const;
    void DropDown();
    void CloseUp(bool AAccept);
    QListWidget *PickList() const { return fPickListWidget; }
    // A text the model refused is shown framed in red until it changes.
    bool Invalid() const { return fInvalid; }
    void SetInvalid(bool AValue);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void focusOutEvent(QFocusEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void enterEvent(QEnterEvent *AEvent) override;
    void leaveEvent(QEvent *AEvent) override;
    bool event(QEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    friend class TvxQueryBuilderSelectListControl;
    // True when the key was consumed.
    bool AutoComplete(const QString &AKey, int AQtKey);
    int FindPickListItem(const QString &AStart) const;
    void UpdateTextMargins();
    void TrackButton(const QPoint &APoint);
    void StopTracking();
    bool CustomBuilderApplies() const;
    // Writes the text to the cell: false when the model refused it (the
    // error has been reported, the text stays).
    bool WriteToCell();
    void PickListChosen(int ARow);

    TvxQueryBuilderSelectListControl *fGrid;
    bool fDisplayButton = false;
    bool fDisplayCombobox = false;
    bool fMouseInControl = false;
    QString fFilter;
    bool fTracking = false;
    bool fPressed = false;
    bool fNotModifiable = false;
    bool fInvalid = false;
    QStringList fPickList;
    QListWidget *fPickListWidget = nullptr; // owned (a popup child)
    QPointer<QMenu> fMenu;
};

// --- the grid ------------------------------------------------------------------------------

class TvxQueryBuilderSelectListControl : public QAbstractScrollArea, public IvxSelectListControl
{
    Q_OBJECT

public:
    // The owner is the select list; AParent the union page's lower pane.
    TvxQueryBuilderSelectListControl(TvxSelectList *AOwner, TvxQueryBuilder *AQueryBuilder,
                                     QWidget *AParent = nullptr);
    ~TvxQueryBuilderSelectListControl() override;

    TvxSelectList *SelectList() const { return fSelectList; }
    TvxQueryBuilder *QueryBuilder() const { return fQueryBuilder; }

    // IvxControl
    void RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner) override;
    // IvxSelectListControl
    int GetCurrentRow() override { return GetCurrentItemIndex(); }
    void SetCurrentRow(int AIndex) override { SetCurrentItemIndex(AIndex); }
    QList<int> GetGeneralColumnsWidth() override;
    void SetGeneralColumnsWidth(const QList<int> &AWidths) override;
    QList<int> GetConditionsColumnsWidth() override;
    void SetConditionsColumnsWidth(const QList<int> &AWidths) override;
    void FocusForEditing() override;
    int GetCurrentItemIndex() const { return fRow - FixedRows(); }
    void SetCurrentItemIndex(int AValue);
    int GetCurrentColumnIndex() const { return fCol - FixedCols(); }
    void SetCurrentColumnIndex(int AValue);
    // The column layout: kinds shown, criteria columns, fixed columns, widths.
    void RebuildColumns();

    // --- geometry (grid cell coordinates count the header row and the fixed columns)
    int RowCount() const { return fRowCount; }
    int ColCount() const { return int(fColWidths.size()); }
    int FixedRows() const { return 1; }
    int FixedCols() const { return fFixedCols; }
    int DefaultRowHeight() const { return fDefaultRowHeight; }
    int ColWidths(int ACol) const { return fColWidths.value(ACol); }
    void SetColWidths(int ACol, int AWidth);
    int GridLineWidth() const { return 1; }
    int Col() const { return fCol; }
    int Row() const { return fRow; }
    // Makes (ACol, ARow) the current cell (the editor's text goes to the old
    // cell first); false when the move was refused (a text the model refused
    // stays in the editor).
    bool SetCell(int ACol, int ARow);
    // The first scrollable row and column in view.
    int TopRow() const { return fTopRow; }
    int LeftCol() const { return fLeftCol; }
    void SetTopRow(int AValue);
    // Rows that fit wholly below the header.
    int VisibleRowCount() const;
    // A cell's rectangle in the viewport; empty when it is not in view. In a
    // right-to-left layout the columns run from the right edge.
    QRect CellRect(int ACol, int ARow) const;
    // The cell under a viewport point; false outside the cells.
    bool MouseToCell(const QPoint &APoint, int &ACol, int &ARow) const;
    TvxQueryBuilderSelectListControlColumn ColumnKind(int ACol) const;
    TvxSelectItem *ItemAtRow(int ARow) const;
    int RowOfItem(TvxSelectItem *AItem) const;

    // --- column numbers (-1: the kind is not shown)
    int SelectColumnNum() const { return fSelectColumnNum; }
    int ExpressionColumnNum() const { return fExpressionColumnNum; }
    int AggregateColumnNum() const { return fAggregateColumnNum; }
    int AliasColumnNum() const { return fAliasColumnNum; }
    int SortTypeColumnNum() const { return fSortTypeColumnNum; }
    int SortOrderColumnNum() const { return fSortOrderColumnNum; }
    int GroupingColumnNum() const { return fGroupingColumnNum; }
    int GroupingTypeColumnNum() const { return fGroupingTypeColumnNum; }
    int ConditionsTypeColumnNum() const { return fConditionsTypeColumnNum; }
    int FirstConditionColumnNum() const { return fFirstConditionColumnNum; }
    int LastConditionColumnNum() const { return fLastConditionColumnNum; }
    int ConditionColumnsCount() const { return fConditionColumnsCount; }
    const TvxQueryBuilderSelectListControlColumnArray &ColumnsOrder() const { return slcColumnsOrder; }

    // --- cells
    QString HeaderText(int ACol) const;
    // The caption as the header shows it: shortened with "…" when it is
    // wider than its column (its tool-tip shows it whole).
    QString ShownHeaderText(int ACol) const;
    // The width a column needs to show its caption whole.
    int CaptionWidth(int ACol) const;
    // The text a cell shows and edits (kept per row until the next refresh).
    void GetEditTextW(int ACol, int ARow, QString &AValue);
    QString CellText(int ACol, int ARow);
    // A cell edit: the change protocol (changing event, compare, the
    // column's operation, changed event) inside one update of the select list.
    void SetEditTextW(int ACol, int ARow, const QString &AValue);
    void GetPickListItems(int ACol, int ARow, QStringList &AItems);
    bool GetDisplayCombobox(int ACol, int ARow);
    bool GetDisplayElipsis(int ACol, int ARow);
    bool IsCellEditable(int ACol, int ARow);
    // The cell refuses typed text (DisableDirectEditingIn): the edit limit -1.
    int GetEditLimit() const;
    // The criteria index of a criteria column, else -1.
    int ConditionIndex(int ACol) const;

    // --- the editor
    TvxQueryBuilderSelectListInplaceEdit *InplaceEditor() const { return fInplaceEdit; }
    bool EditorMode() const;
    // Shows the editor on the current cell when the cell can be edited.
    void ShowEditor();
    void HideEditor();

    // --- look
    vxplatform::TColor AlternateRowColor() const { return fAlternateRowColor; }
    void SetAlternateRowColor(vxplatform::TColor AValue);
    vxplatform::TColor Color() const { return fColor; }
    bool AcceptTabs() const { return fAcceptTabs; }
    // The toolbar column's button side.
    int ToolbarButtonSize() const { return fToolbarButtonSize; }
    // The rectangle of toolbar button APos (0 Up, 1 Down, 2 Insert, 3 Delete;
    // without the full toolbar only 3 is shown, at the reading side's start)
    // of a row, in the viewport.
    QRect ToolbarButtonRect(int ARow, int APos) const;
    // Flips SelectListOptions.ShowToolbarColumn (the top-left button).
    void ToggleToolbarColumn();
    // The select list is still there and the grid is not being freed.
    bool IsAlive() const;
    // Counts the rows whose texts were read from the model (for the benchmark).
    int RowTextReads() const { return fRowTextReads; }

    // --- row selection (the trailing empty row never takes part)
    void SelectOnly(TvxSelectItem *AItem);
    void AddToSelection(TvxSelectItem *AItem);
    void RemoveFromSelection(TvxSelectItem *AItem);
    void SetSelection(const QList<TvxSelectItem *> &AList);
    bool IsItemSelected(TvxSelectItem *AItem) const;
    bool IsCurrentItem(TvxSelectItem *AItem) const;
    int SelectedCount() const;
    // The selected rows' items in select-list order.
    QList<TvxSelectItem *> CollectSelectedItems() const;
    // The grid row of the anchor of a Shift range.
    int SelectionBase() const { return fSelectionBase; }

    // --- row commands
    // Alt+Up / Alt+Down: the selected rows move one place together and stay
    // selected; nothing moves when the first (last) of them cannot.
    void MoveSelectedUp();
    void MoveSelectedDown();
    // Alt+Delete: one row goes at once; for more the user is asked first.
    void DeleteSelectedItems();
    // A row dragged by its indicator from grid row AFromRow to AToRow: the
    // selected rows land there as one block in their order.
    void RowMoved(int AFromRow, int AToRow);
    // The clicked header check box of the Grouping column: groups the output
    // and sorted rows, or removes all grouping.
    void ToggleGroupingOfAll();
    // The check box inside a Select or Grouping cell (edges included).
    QRect CheckBoxRect(int ACol, int ARow) const;
    // The width that shows the longest text of a column (0 when it is empty).
    int BestFitColumnWidth(int ACol);

    // --- fields dropped from the design pane
    // True when a field of ADatasource may be dropped here (the data source
    // belongs to this grid's union member).
    bool AcceptsFieldOf(TvxDatasource *ADatasource) const;
    // The select-list index a field dropped at the viewport point APos goes to:
    // 0 on the first row or into an empty list, just before the trailing
    // empty row on the header or outside the rows, else the row's own index.
    int FieldDropIndex(const QPoint &APos) const;
    // Inserts a row for AField of ADatasource (nil: all its fields) at AIndex
    // and marks it for output. The caller asks OnDatasourceFieldAdding first.
    TvxSelectItem *InsertDroppedField(TvxDatasource *ADatasource, TvxMetadataField *AField, int AIndex);
    // The data source of a field a drag carries when it may drop here (nil
    // otherwise); AField receives the field (nil: all its fields).
    TvxDatasource *DraggedFieldSource(const QMimeData *AData, TvxMetadataField **AField) const;

    // Draws one cell (the painter is saved and restored around it).
    void DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect);

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;
    void scrollContentsBy(int ADx, int ADy) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void contextMenuEvent(QContextMenuEvent *AEvent) override;
    void dragEnterEvent(QDragEnterEvent *AEvent) override;
    void dragMoveEvent(QDragMoveEvent *AEvent) override;
    void dropEvent(QDropEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;
    void focusInEvent(QFocusEvent *AEvent) override;
    bool focusNextPrevChild(bool ANext) override;
    void changeEvent(QEvent *AEvent) override;
    bool viewportEvent(QEvent *AEvent) override;

private:
    friend class TvxQueryBuilderSelectListInplaceEdit;
    struct TRowTexts
    {
        QStringList Texts; // by grid column
    };
    const QStringList &RowTexts(int ARow);
    QString ReadCellText(int ACol, int ARow) const;
    void InvalidateTexts();
    void UpdateScrollBars();
    void PlaceEditor();
    // The grid measures its columns left to right (LogicalCellRect,
    // LogicalMouseToCell, ColumnLeft); a right-to-left layout shows that
    // mirrored in the viewport. LogicalPoint mirrors a point either way,
    // VisualRect places a measured rectangle in the viewport.
    QPoint LogicalPoint(const QPoint &APoint) const;
    QRect VisualRect(const QRect &ARect) const;
    QRect LogicalCellRect(int ACol, int ARow) const;
    QRect LogicalCheckBoxRect(int ACol, int ARow) const;
    QRect LogicalToolbarButtonRect(int ARow, int APos) const;
    bool LogicalMouseToCell(const QPoint &APoint, int &ACol, int &ARow) const;
    // Where a cell's text starts: indented from the reading side.
    int TextStart(QPainter &APainter, const QRect &ACell, int AIndent, const QString &AText) const;
    int ColumnLeft(int ACol) const;
    void DrawToolbarCell(QPainter &APainter, int ARow, const QRect &ARect);
    void DrawIndicatorCell(QPainter &APainter, int ARow, const QRect &ARect);
    void DrawGridLines(QPainter &APainter);
    QPixmap ToolbarGlyph(int APos, bool AEnabled) const;
    void ToolbarButtonClick(int ARow, int APos);
    // Flips the output or grouping flag of a row through the change
    // protocol; false when the host vetoed it.
    bool ToggleCheckCell(int ACol, int ARow);
    // Applies the selection rules to a row about to become current.
    void SelectRow(int ARow, Qt::KeyboardModifiers AMods);
    // SetCell, then the selection rules with the given modifiers.
    bool MoveToCell(int ACol, int ARow, Qt::KeyboardModifiers AMods);
    void InvalidateSelectedRows();
    void PruneSelection();
    bool PressAllowed() const;
    void ShowRowMenu(const QPoint &AViewportPos, const QPoint &AGlobalPos);
    // Routes the error being handled to the builder's error event.
    void ReportError();
    bool IsAffected(QBOptionEnums::TvxAffectedColumnsItem AItem) const;
    void FireColumnWidthsChanged();
    // Keeps the current cell in view.
    void ScrollToCurrent();

    TvxSelectList *fSelectList;
    TvxQueryBuilder *fQueryBuilder;
    TvxQueryBuilderSelectListControlColumnArray slcDefColumnsOrder;
    int fDefConditionColumnsCount = 4;
    TvxQueryBuilderSelectListControlColumnArray slcColumnsOrder;
    int fConditionColumnsCount = 0;
    int fSelectColumnNum = -1, fExpressionColumnNum = -1, fAggregateColumnNum = -1, fAliasColumnNum = -1;
    int fSortTypeColumnNum = -1, fSortOrderColumnNum = -1, fGroupingColumnNum = -1, fGroupingTypeColumnNum = -1;
    int fConditionsTypeColumnNum = -1, fFirstConditionColumnNum = -1, fLastConditionColumnNum = -1;
    int fToolbarButtonSize = 16;
    vxplatform::TColor fAlternateRowColor = vxplatform::clNone;
    vxplatform::TColor fColor = vxplatform::clWindow;
    bool fAcceptTabs = true;
    bool fShowToolbarColumn = false;

    int fRowCount = 2;
    int fFixedCols = 1;
    QVector<int> fColWidths;
    // The font the columns' widths were last fitted to their captions in.
    QString fCaptionsFontKey;
    int fDefaultRowHeight = 18;
    int fCol = 1;
    int fRow = 1;
    int fTopRow = 1;
    int fLeftCol = 1;

    QStringList fHeaderTexts;
    QVector<TRowTexts> fRowTexts;
    QVector<bool> fRowTextsValid;
    int fRowTextReads = 0;

    TvxQueryBuilderSelectListInplaceEdit *fInplaceEdit = nullptr;
    bool fEditorShown = false;
    // A cell edit is being written: a refresh meanwhile leaves the editor's text alone.
    int fWriting = 0;
    // Column sizing by the header's lines.
    int fSizingCol = -1;
    int fSizingStart = 0;
    int fSizingWidth = 0;
    // Row selection: the items in the order they were added, and the anchor.
    QList<TvxSelectItem *> fSelectedItems;
    int fSelectionBase = 1;
    // Rows being moved by the grid itself: the current row follows without
    // touching the selection.
    int fMovingRows = 0;
    // A row dragged by its indicator (-1: none).
    int fRowDragFrom = -1;
    int fRowDragTo = -1;
    // The modifiers of the key or press that moves the current cell.
    Qt::KeyboardModifiers fCellMods = Qt::NoModifier;
    bool fCellByUser = false;
    // The drag under way carries text from another program.
    bool fEffect = false;
};
