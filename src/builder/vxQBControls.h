#pragma once
// The controls every visual part of the query builder is built from: thin
// subclasses of Qt's widgets that fix the look and the small behaviours they
// share, the standard colours, and a few drawing routines. None of them knows
// the query model.

#include "platform/Graphics.h"
#include "widgets/vxAlignLayout.h"

#include <QColor>
#include <QFrame>
#include <QListWidget>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

#include <functional>

class QPainter;
class QRubberBand;

// --- standard colours ---------------------------------------------------------------

// The colours of the builder's controls (system colours, resolved through the
// palette by vxColor; clNone means no colour of its own).
class TvxStandardColors
{
public:
    TvxStandardColors() = delete;
    static vxplatform::TColor ContentColor() { return vxplatform::clWindow; }
    static vxplatform::TColor ContentEvenColor() { return vxplatform::clInfoBk; }
    static vxplatform::TColor ContentTextColor() { return vxplatform::clWindowText; }
    static vxplatform::TColor InactiveTextColor() { return vxplatform::clGrayText; }
    static vxplatform::TColor SelectionColor() { return vxplatform::clNone; }
    static vxplatform::TColor EditorBackgroundColor() { return vxplatform::clWindow; }
    static vxplatform::TColor EditorTextColor() { return vxplatform::clWindowText; }
    static vxplatform::TColor HeaderTextColor() { return vxplatform::clWindowText; }
    static vxplatform::TColor GridLinesColor() { return vxplatform::clNone; }
    static vxplatform::TColor ContainerColor() { return vxplatform::clBtnFace; }
};

// --- events -------------------------------------------------------------------------

// The same alias as the localizer's.
using TvxNotifyEvent = std::function<void(QObject *ASender)>;
using TvxMouseEvent = std::function<void(QObject *ASender, Qt::MouseButton AButton,
                                         Qt::KeyboardModifiers AShift, int X, int Y)>;

// --- drawing routines -------------------------------------------------------------

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// The size of one check-box glyph of the current style (measured once).
QSize GetCheckBoxSize();
// A check box of the state, centred in ARect and clipped to it; the painter's
// state is restored afterwards.
void DrawCheckBox(QPainter *ACanvas, const QRect &ARect, TCheckBoxState AState, bool AEnabled);
// The outline DrawCheckBox gives a check box: the text colour toned towards
// the base, readable on a light and on a dark palette (a style's own
// outline, a shade of the window colour, can hardly be seen on a dark one).
QColor CheckBoxOutlineColor(const QPalette &APalette);
// The extent of a text in the painter's font.
QSize TextExtentW(QPainter *ACanvas, const QString &AText);
// Draws a text with its top left at (X, Y), clipped to ARect. With the
// painter's layout direction right to left, the text is read right to left and
// X is moved right by its width plus 1.
void TextRectW(QPainter *ACanvas, const QRect &ARect, int X, const QString &AText, int Y);
// Clears ARect to the painter's background, only when the painter's background mode is opaque.
void ClearTextRect(QPainter *ACanvas, const QRect &ARect);

// --- panels and splitters -------------------------------------------------------------

// A plain panel that paints its whole background; children are docked with
// TvxAlignLayout.
class TvxPanelBase : public QFrame
{
    Q_OBJECT
public:
    explicit TvxPanelBase(QWidget *AParent = nullptr);
};

enum TResizeStyle { rsPattern, rsUpdate };

// A bar between a docked control and the rest of its parent; dragging it
// resizes the control. It can close the control (size 0) and open it again at
// the size it had.
class TvxSplitterBase : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool ResizeUpdate READ ResizeUpdate WRITE SetResizeUpdate)
    Q_PROPERTY(int MinSize READ MinSize WRITE SetMinSize)
    Q_PROPERTY(bool AutoSnap READ AutoSnap WRITE SetAutoSnap)

public:
    explicit TvxSplitterBase(QWidget *AParent);

    // Remembers the control and docks the splitter just after (right of) it.
    void AlignLeftAfterControl(QWidget *AControl);
    // Remembers the control and docks the splitter just before (left of) it.
    void AlignRightBeforeControl(QWidget *AControl);
    // Remembers the control and docks the splitter just above it.
    void AlignBottomBeforeControl(QWidget *AControl);
    // The splitter's width when docked left or right, else its height.
    void SetSplitterSize(int AValue);

    // Gives a closed control (size 0) the size remembered on close, or 30.
    void OpenSplitter();
    // Remembers the control's size and makes it 0.
    void CloseSplitter();

    TAlign Align() const;
    QWidget *Control() const { return fControl; }
    int Distance() const { return fDistance; }

    TResizeStyle ResizeStyle() const { return fResizeStyle; }
    void SetResizeStyle(TResizeStyle AValue) { fResizeStyle = AValue; }
    bool ResizeUpdate() const { return fResizeStyle == rsUpdate; }
    void SetResizeUpdate(bool AValue) { fResizeStyle = AValue ? rsUpdate : rsPattern; }
    // A control dragged below this size snaps closed (AutoSnap) or stops there.
    int MinSize() const { return fMinSize; }
    void SetMinSize(int AValue) { fMinSize = qMax(AValue, 1); }
    bool AutoSnap() const { return fAutoSnap; }
    void SetAutoSnap(bool AValue) { fAutoSnap = AValue; }

    // After a drag changed the control's size.
    TvxNotifyEvent OnMoved;
    // A mouse press on the splitter, before the drag starts.
    TvxMouseEvent OnMouseDown;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseMoveEvent(QMouseEvent *AEvent) override;
    void mouseReleaseEvent(QMouseEvent *AEvent) override;

private:
    void Dock(QWidget *AControl, TAlign AAlign, const QPoint &APosition);
    bool Horizontal() const;  // docked left or right: the size is a width
    int ControlSize() const;
    void SetControlSize(int ASize);
    int NewSizeAt(const QPoint &AGlobalPos) const;
    void ApplyNewSize(int ANewSize);
    void ShowPattern(int ANewSize);

    QPointer<QWidget> fControl;
    int fDistance = 0;
    TResizeStyle fResizeStyle = rsPattern;
    int fMinSize = 30;
    bool fAutoSnap = true;
    // The drag in progress.
    bool fDragging = false;
    QPoint fDownPos;
    int fDownSize = 0;
    int fMaxSize = 0;
    int fNewSize = 0;
    bool fMovedWhileDown = false;
    QRubberBand *fPattern = nullptr;
};

class TvxSplitter : public TvxSplitterBase
{
    Q_OBJECT
public:
    using TvxSplitterBase::TvxSplitterBase;
};

// --- the design pane's work area ------------------------------------------------------

// A scrolling area whose children never scroll it on focus; the work area of
// the design pane derives from it and paints its background in PaintBackground.
class TvxDesignAreaBase : public QScrollArea
{
    Q_OBJECT
public:
    explicit TvxDesignAreaBase(QWidget *AParent = nullptr);

    // The widget the children are placed on (the scrolled area).
    QWidget *WorkArea() const { return widget(); }

    // Focusing or showing a child never scrolls the pane.
    virtual void AutoScrollInView(QWidget *AControl) {}
    // Paints the background of the work area (called from its painting).
    virtual void PaintBackground(QPainter &APainter, const QRect &ARect) {}

protected:
    bool focusNextPrevChild(bool ANext) override;
};

// --- trees, lists, pages, grids -------------------------------------------------------

// The base of the metadata and query-structure trees: read only, selection
// shown without focus, a right click selects.
class TvxTreeViewBase : public QTreeWidget
{
    Q_OBJECT
public:
    explicit TvxTreeViewBase(QWidget *AParent = nullptr);

    void BeginUpdate();
    void EndUpdate();
    void Clear() { clear(); }
    QTreeWidgetItem *GetFirstNode() const { return topLevelItemCount() > 0 ? topLevelItem(0) : nullptr; }
    // Every node, parents before their children, in display order.
    QList<QTreeWidgetItem *> GetAllItems() const;
    static QString GetNodeText(const QTreeWidgetItem *ANode);
    static void SetNodeText(QTreeWidgetItem *ANode, const QString &AText);
    // A child (a top-level node for no parent) with an empty text carrying AObject.
    QTreeWidgetItem *AddChildObject(QTreeWidgetItem *AParent, void *AObject);
    static void *NodeObject(const QTreeWidgetItem *ANode);
    // Whether the point (viewport coordinates) lies on a node's icon or text.
    bool IsHitOnTreeNode(int X, int Y) const;
    // Whether the node's text is shown shortened ("…") at the tree's width.
    bool IsNodeTextElided(QTreeWidgetItem *ANode) const;

    bool ReadOnly() const { return editTriggers() == QAbstractItemView::NoEditTriggers; }
    bool RightClickSelect() const { return fRightClickSelect; }

protected:
    void mousePressEvent(QMouseEvent *AEvent) override;
    // A node whose text is elided shows it whole as its tool-tip.
    bool viewportEvent(QEvent *AEvent) override;

private:
    int fUpdateCount = 0;
    bool fRightClickSelect = true;
};

// The base of the fields list of a data-source box: a list with a check box on
// every row, drawn by OwnerDrawItem. A click toggles a mark only on the check
// box; a wheel notch scrolls three rows.
class TvxCheckListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TvxCheckListBox(QWidget *AParent = nullptr);

    // Rows times the row height.
    int CalcOptimalHeight() const;
    // Appends a row of that text carrying AObject; returns its index.
    int AddObject(const QString &AName, void *AObject);
    void *Objects(int AIndex) const;

    int Count() const { return count(); }
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int AValue) { setCurrentRow(AValue); }
    int ItemHeight() const { return fItemHeight; }
    // The width of the check-box column.
    int CheckWidth() const;

    TCheckBoxState State(int AIndex) const;
    void SetState(int AIndex, TCheckBoxState AValue);
    bool Checked(int AIndex) const { return State(AIndex) == cbChecked; }
    void SetChecked(int AIndex, bool AValue) { SetState(AIndex, AValue ? cbChecked : cbUnchecked); }
    bool ItemEnabled(int AIndex) const;
    void SetItemEnabled(int AIndex, bool AValue);
    bool AllowGrayed() const { return fAllowGrayed; }
    void SetAllowGrayed(bool AValue) { fAllowGrayed = AValue; }
    QRect ItemRect(int AIndex) const;

    // Draws one row; the base draws the selection, the check box and the text.
    virtual void OwnerDrawItem(QPainter &APainter, int AIndex, const QRect &ARect, QStyle::State AState);

    // A mark was toggled by the user.
    TvxNotifyEvent OnClickCheck;
    // A double click outside the check-box column.
    TvxNotifyEvent OnDblClick;

protected:
    // Toggles the mark of a row as a click does: unchecked to checked (or grayed
    // when allowed), checked to unchecked, grayed to checked.
    void ToggleClickCheck(int AIndex);
    virtual void ClickCheck();

    void changeEvent(QEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void mouseDoubleClickEvent(QMouseEvent *AEvent) override;
    void wheelEvent(QWheelEvent *AEvent) override;

private:
    void UpdateItemHeight();

    int fItemHeight = 16;
    bool fAllowGrayed = false;
};

// The base of the builder's sub-query page control.
class TvxPageControlBase : public QTabWidget
{
    Q_OBJECT
public:
    explicit TvxPageControlBase(QWidget *AParent = nullptr);

    QColor TabColor() const { return fTabColor; }
    void SetTabColor(const QColor &AValue);
    int GetBorderWidth() const { return 4; }
    // The index of the page whose tab contains the point (in this widget's
    // coordinates), or -1.
    int IndexOfTabAt(int X, int Y) const;

private:
    QColor fTabColor;
};

enum TEditStyle { esSimple, esEllipsis, esPickList };

// The base of the columns grid: an owner-drawn grid whose in-place editor has
// a pick list (drop-down) or an ellipsis button, as the cell asks.
class TvxDrawGridBase : public QTableWidget
{
    Q_OBJECT
public:
    explicit TvxDrawGridBase(QWidget *AParent = nullptr);

    // The text the in-place editor starts with (base: empty).
    virtual void GetEditTextW(int ACol, int ARow, QString &AValue) {}
    // The text the in-place editor ends with (base: nothing).
    virtual void SetEditTextW(int ACol, int ARow, const QString &AValue) {}
    // Fills the editor's pick list (base: clears it).
    virtual void GetPickListItems(int ACol, int ARow, QStringList &AItems) { AItems.clear(); }
    // The kind of in-place editor of a cell (base: a plain edit).
    virtual TEditStyle GetEditStyle(int ACol, int ARow) { return esSimple; }
    // The ellipsis button of a cell's editor was pressed.
    virtual void EditButtonClick(int ACol, int ARow) {}
    // Draws a cell (base: the cell's edit text).
    virtual void DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect, QStyle::State AState);
};

// The base of the data-source box window.
class TvxDataSourceControlBase : public QFrame
{
    Q_OBJECT
public:
    explicit TvxDataSourceControlBase(QWidget *AParent = nullptr);
};
