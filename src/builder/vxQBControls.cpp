/*
 * Implements the base widgets the query builder is made of: dockable splitters, a scrolled design
 * area, a tree, a check list, a tab control and an editable grid, with a few painting helpers. The
 * splitter holds no alignment of its own but reads it from the parent's TvxAlignLayout, and a drag
 * runs from press through moves to release on state recorded at the press. The check list and the
 * grid install delegates that call back into the widget, so each keeps its drawing rules in
 * itself. Many event handlers run their body in a lambda given to vxGuardEvent, where a return
 * leaves only the lambda.
 */
#include "builder/vxQBControls.h"

#include "platform/Exception.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QHelpEvent>
#include <QToolTip>
#include <QStyleOptionViewItem>
#include <QTreeWidgetItemIterator>
#include <QWheelEvent>

#include <cstdlib>

using namespace vxplatform;

// --- drawing routines -------------------------------------------------------------

QSize GetCheckBoxSize()
{
    // The style is asked once, on the first call, and the answer is kept for the life of the
    // program. Everything measured from it, such as the check list's CheckWidth, therefore stays
    // constant even if the style changes later.
    static const QSize size = [] {
        const QStyle *style = QApplication::style();
        return QSize(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));
    }();
    return size;
}

// Centres the style's check box in ARect: a 13-pixel glyph in a 20-pixel-wide rectangle starts at
// (20 - 13) / 2 = 3 from the left. In a rectangle smaller than the glyph the offset turns negative
// and the clip cuts the overhang.
void DrawCheckBox(QPainter *ACanvas, const QRect &ARect, TCheckBoxState AState, bool AEnabled)
{
    VX_ASSERT(ACanvas);
    const QSize size = GetCheckBoxSize();
    const QRect glyph(ARect.left() + (ARect.width() - size.width()) / 2,
                      ARect.top() + (ARect.height() - size.height()) / 2, size.width(), size.height());
    ACanvas->save();
    // An existing clip is narrowed, not replaced, so a partial repaint never paints outside its
    // region. The save and restore around the body give the caller its own clip, pen and brush
    // back.
    ACanvas->setClipRect(ARect, ACanvas->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    QStyleOptionButton option;
    option.rect = glyph;
    option.palette = QApplication::palette();
    option.state = AEnabled ? QStyle::State_Enabled : QStyle::State_None;
    switch (AState) {
    case cbChecked: option.state |= QStyle::State_On; break;
    case cbGrayed: option.state |= QStyle::State_NoChange; break;
    case cbUnchecked: option.state |= QStyle::State_Off; break;
    }
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, ACanvas, nullptr);
    // The style's outline is a shade of the window colour, which can hardly
    // be seen on a dark base (nor well on a white one): the box gets an
    // outline of the text colour toned towards the base, readable on both.
    ACanvas->setPen(QPen(CheckBoxOutlineColor(option.palette), 1));
    ACanvas->setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the path is moved half a pixel inwards. For a
    // 13-pixel glyph it runs from 0.5 to 12.5 and the stroke covers 0 to 13, which stays within
    // the glyph.
    ACanvas->drawRect(QRectF(glyph).adjusted(0.5, 0.5, -0.5, -0.5));
    ACanvas->restore();
}

// Mixes 60 % of the text colour with 40 % of the base, channel by channel. Black on white gives
// 0.4, a grey of 102; white on black gives 0.6, a grey of 153. The text colour comes from the
// active group whatever group the palette is set to.
QColor CheckBoxOutlineColor(const QPalette &APalette)
{
    const QColor base = APalette.color(QPalette::Base);
    const QColor text = APalette.color(QPalette::Active, QPalette::Text);
    return QColor::fromRgbF(0.6f * text.redF() + 0.4f * base.redF(), 0.6f * text.greenF() + 0.4f * base.greenF(),
                            0.6f * text.blueF() + 0.4f * base.blueF());
}

// The width is the advance of the text and the height is that of the font, so an empty text still
// has a height and a width of 0.
QSize TextExtentW(QPainter *ACanvas, const QString &AText)
{
    VX_ASSERT(ACanvas);
    const QFontMetrics metrics(ACanvas->font());
    return QSize(metrics.horizontalAdvance(AText), metrics.height());
}

// Draws one line of text clipped to ARect, with Y as the top of the line. The position is
// independent of ARect, which only limits what becomes visible.
void TextRectW(QPainter *ACanvas, const QRect &ARect, int X, const QString &AText, int Y)
{
    VX_ASSERT(ACanvas);
    const QFontMetrics metrics(ACanvas->font());
    const int width = metrics.horizontalAdvance(AText);
    ACanvas->save();
    ACanvas->setClipRect(ARect, ACanvas->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    if (ACanvas->layoutDirection() == Qt::RightToLeft) {
        // X names the right end of a text read right to left.
        X += width + 1;
        ACanvas->drawText(QRect(X - width, Y, width, metrics.height()),
                          int(Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine), AText);
    } else {
        // Drawing at a point places the baseline there, so the ascent is added to make Y the top
        // of the text, as it is in the right-to-left branch.
        ACanvas->drawText(QPoint(X, Y + metrics.ascent()), AText);
    }
    ACanvas->restore();
}

// Follows the painter's background mode: with a transparent background nothing is filled and
// whatever lies below the text stays.
void ClearTextRect(QPainter *ACanvas, const QRect &ARect)
{
    VX_ASSERT(ACanvas);
    if (ACanvas->backgroundMode() == Qt::OpaqueMode)
        ACanvas->fillRect(ARect, ACanvas->background());
}

// --- panels -----------------------------------------------------------------------------

TvxPanelBase::TvxPanelBase(QWidget *AParent) : QFrame(AParent)
{
    ScreenPixelsPerInch();  // hands the screen's resolution to ScaleByDPI
    setFrameShape(QFrame::NoFrame);
    // A child widget otherwise lets the parent's background show through; this makes the panel
    // fill itself with its own palette colour.
    setAutoFillBackground(true);
}

// --- splitters ----------------------------------------------------------------------------

TvxSplitterBase::TvxSplitterBase(QWidget *AParent) : QWidget(AParent)
{
    VX_ASSERT(AParent);
    // Docked left, the width of 3 is the thickness of the bar; Dock carries it over when the
    // splitter changes sides.
    resize(3, 100);
    TvxAlignLayout::Of(AParent)->SetAlign(this, alLeft);
    setCursor(Qt::SizeHorCursor);
}

// Asks the parent's layout each time, so the answer cannot differ from where the splitter really
// is docked. Without a parent, or with a layout of another kind, it is alNone.
TAlign TvxSplitterBase::Align() const
{
    const QWidget *parent = parentWidget();
    const auto *layout = parent ? dynamic_cast<const TvxAlignLayout *>(parent->layout()) : nullptr;
    return layout ? layout->Align(this) : alNone;
}

// Tells the axis of the drag, not the look of the bar: a splitter docked left or right stands
// upright and moves sideways. Every other alignment, alNone included, counts as vertical.
bool TvxSplitterBase::Horizontal() const
{
    const TAlign align = Align();
    return align == alLeft || align == alRight;
}

// Ties the splitter to AControl and docks it on that control's side. Of APosition only the
// coordinate along the drag axis is used.
void TvxSplitterBase::Dock(QWidget *AControl, TAlign AAlign, const QPoint &APosition)
{
    VX_ASSERT(AControl);
    fControl = AControl;
    // Must be read before SetAlign, because Horizontal() answers for the present alignment. A bar
    // 3 wide and 100 high going from left to bottom then keeps 3 as its height instead of taking
    // 100.
    const int thickness = Horizontal() ? width() : height();
    TvxAlignLayout *layout = TvxAlignLayout::Of(parentWidget());
    layout->SetAlign(this, AAlign);
    if (AAlign == alLeft || AAlign == alRight) {
        setGeometry(APosition.x(), y(), thickness, height());
        setCursor(Qt::SizeHorCursor);
    } else {
        setGeometry(x(), APosition.y(), width(), thickness);
        setCursor(Qt::SizeVerCursor);
    }
    // Runs last, so that the layout arranges the parent with both the new alignment and the new
    // position in force.
    layout->Realign();
}

void TvxSplitterBase::AlignLeftAfterControl(QWidget *AControl)
{
    VX_ASSERT(AControl);
    // The position is the first pixel past the control: one at x = 0 with a width of 200 puts the
    // splitter at 200.
    Dock(AControl, alLeft, QPoint(AControl->x() + AControl->width(), 0));
}

void TvxSplitterBase::AlignRightBeforeControl(QWidget *AControl)
{
    VX_ASSERT(AControl);
    // One pixel before the control's left edge, so a control at x = 300 gives 299 and the splitter
    // lies ahead of it.
    Dock(AControl, alRight, QPoint(AControl->x() - 1, 0));
}

void TvxSplitterBase::AlignBottomBeforeControl(QWidget *AControl)
{
    VX_ASSERT(AControl);
    Dock(AControl, alBottom, QPoint(0, AControl->y() - 1));
}

// Changes the thickness of the bar, across its length. It needs a parent, and a positive value:
// closing is done on the control, not on the bar.
void TvxSplitterBase::SetSplitterSize(int AValue)
{
    VX_ASSERT(AValue > 0);
    if (Horizontal())
        resize(AValue, height());
    else
        resize(width(), AValue);
    if (auto *layout = dynamic_cast<TvxAlignLayout *>(parentWidget()->layout()))
        layout->Realign();
}

// Needs fControl set; the callers check or assert it first.
int TvxSplitterBase::ControlSize() const
{
    return Horizontal() ? fControl->width() : fControl->height();
}

// Changes the control only along the drag axis and keeps its other dimension, then realigns so
// that the neighbours take up or give way to the difference.
void TvxSplitterBase::SetControlSize(int ASize)
{
    if (Horizontal())
        fControl->resize(ASize, fControl->height());
    else
        fControl->resize(fControl->width(), ASize);
    if (auto *layout = dynamic_cast<TvxAlignLayout *>(parentWidget()->layout()))
        layout->Realign();
}

// Gives a closed control back the size CloseSplitter recorded, or 30 if none is recorded. A
// control that has any size is left as it is, so opening twice is harmless.
void TvxSplitterBase::OpenSplitter()
{
    VX_ASSERT(fControl);
    switch (Align()) {
    case alLeft:
    case alRight:
    case alTop:
    case alBottom:
        if (ControlSize() == 0)
            SetControlSize(fDistance != 0 ? fDistance : 30);
        break;
    default:
        break;
    }
}

void TvxSplitterBase::CloseSplitter()
{
    VX_ASSERT(fControl);
    switch (Align()) {
    case alLeft:
    case alRight:
    case alTop:
    case alBottom:
        if (ControlSize() != 0) {
            // Recorded before the size is set to 0, and only for an open control, so a second call
            // does not overwrite it with 0. Closing at 180 makes the next OpenSplitter return to
            // 180.
            fDistance = ControlSize();
            SetControlSize(0);
        }
        break;
    default:
        break;
    }
}

void TvxSplitterBase::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(backgroundRole()));
}

// Begins a drag. OnMouseDown is told of any button first; only then do the left button, a tied
// control and a docked alignment decide whether dragging starts.
void TvxSplitterBase::mousePressEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        const QPoint pos = AEvent->position().toPoint();
        if (OnMouseDown)
            OnMouseDown(this, AEvent->button(), AEvent->modifiers(), pos.x(), pos.y());
        if (AEvent->button() != Qt::LeftButton || !fControl)
            return;
        const TAlign align = Align();
        if (align != alLeft && align != alRight && align != alTop && align != alBottom)
            return;
        // The control may grow until what else is docked on the axis leaves MinSize for the rest.
        const QWidget *parent = parentWidget();
        const bool horizontal = Horizontal();
        // With 800 pixels of room, a minimum of 30, a control of 200 and a splitter of 3, the loop
        // leaves 800 - 30 - 200 - 3 = 567, the amount by which the control may still grow.
        int maxSize = (horizontal ? parent->contentsRect().width() : parent->contentsRect().height()) - fMinSize;
        const auto *layout = dynamic_cast<const TvxAlignLayout *>(parent->layout());
        for (int i = 0; layout && i < layout->count(); ++i) {
            const QWidget *w = layout->itemAt(i)->widget();
            if (!w || w->isHidden())
                continue;
            const TAlign a = layout->Align(w);
            if (horizontal && (a == alLeft || a == alRight))
                maxSize -= w->width();
            else if (!horizontal && (a == alTop || a == alBottom))
                maxSize -= w->height();
        }
        // Global coordinates are kept because the splitter itself moves during the drag; positions
        // relative to it would shift along with it.
        fDownPos = AEvent->globalPosition().toPoint();
        fDownSize = ControlSize();
        // The loop has already taken off the docked control's own width or height, so its size is
        // added back to turn the room for growth into a largest size: 567 + 200 = 767.
        fMaxSize = maxSize + fDownSize;
        fNewSize = fDownSize;
        fMovedWhileDown = false;
        fDragging = true;
    });
}

// Derives the size from the press position and the size at that moment, not from the previous
// move, so rounding and clamping do not build up over a drag.
int TvxSplitterBase::NewSizeAt(const QPoint &AGlobalPos) const
{
    const QPoint delta = AGlobalPos - fDownPos;
    int size = fDownSize;
    switch (Align()) {
    case alLeft: size += delta.x(); break;
    // A control docked right or bottom grows as the mouse moves towards the opposite side, hence
    // the minus: from 200, a move of 50 pixels to the left gives 200 - (-50) = 250.
    case alRight: size -= delta.x(); break;
    case alTop: size += delta.y(); break;
    case alBottom: size -= delta.y(); break;
    default: break;
    }
    // The minimum wins when the room is too small for both limits: with a maximum of 20 and a
    // minimum of 30 the result is 30.
    if (size < fMinSize)
        size = fMinSize;
    else if (size > fMaxSize)
        size = qMax(fMaxSize, fMinSize);
    // Dragged down to the minimum: the control snaps closed.
    if (fAutoSnap && size <= fMinSize)
        size = 0;
    return size;
}

// An unchanged size neither realigns nor calls OnMoved, so a handler hears only of real changes.
void TvxSplitterBase::ApplyNewSize(int ANewSize)
{
    if (!fControl || ANewSize == ControlSize())
        return;
    SetControlSize(ANewSize);
    if (OnMoved)
        OnMoved(this);
}

// Shows a line where the bar would land while the control keeps its size. The rubber band is made
// on first use, belongs to the parent widget and is hidden, not deleted, on release.
void TvxSplitterBase::ShowPattern(int ANewSize)
{
    QWidget *parent = parentWidget();
    if (!fPattern)
        fPattern = new QRubberBand(QRubberBand::Line, parent);
    // Where the splitter would stand with the control at the new size.
    QRect bar = geometry();
    // The bar has not moved since the press, so the difference from the starting size is also its
    // shift: from 200 to 260 moves a left-docked bar 60 to the right, a right-docked one 60 to the
    // left.
    const int delta = ANewSize - fDownSize;
    switch (Align()) {
    case alLeft: bar.translate(delta, 0); break;
    case alRight: bar.translate(-delta, 0); break;
    case alTop: bar.translate(0, delta); break;
    case alBottom: bar.translate(0, -delta); break;
    default: break;
    }
    fPattern->setGeometry(bar);
    fPattern->show();
}

void TvxSplitterBase::mouseMoveEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        if (!fDragging || !fControl)
            return;
        fMovedWhileDown = true;
        fNewSize = NewSizeAt(AEvent->globalPosition().toPoint());
        // With rsUpdate the control follows the mouse at once; otherwise only the line moves and
        // the release applies the size.
        if (fResizeStyle == rsUpdate)
            ApplyNewSize(fNewSize);
        else
            ShowPattern(fNewSize);
    });
}

void TvxSplitterBase::mouseReleaseEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        if (!fDragging || AEvent->button() != Qt::LeftButton)
            return;
        // Cleared before the size is applied, because ApplyNewSize can run the OnMoved handler,
        // which should find the drag ended.
        fDragging = false;
        if (fPattern)
            fPattern->hide();
        // A press without a move changes nothing.
        if (fMovedWhileDown)
            ApplyNewSize(NewSizeAt(AEvent->globalPosition().toPoint()));
    });
}

// --- design area ----------------------------------------------------------------------------

namespace {

// The scrolled widget of a design area: its painting starts with the area's background.
class TvxDesignAreaCanvas : public QWidget
{
public:
    // Created without a parent; setWidget hands it to the scroll area, which owns it from then on.
    // The back pointer to the area is not owned.
    explicit TvxDesignAreaCanvas(TvxDesignAreaBase *AOwner) : QWidget(nullptr), fOwner(AOwner) {}

protected:
    void paintEvent(QPaintEvent *AEvent) override
    {
        vxGuardEvent([&] {
            QPainter painter(this);
            fOwner->PaintBackground(painter, AEvent->rect());
        });
    }

private:
    TvxDesignAreaBase *fOwner;
};

} // namespace

TvxDesignAreaBase::TvxDesignAreaBase(QWidget *AParent) : QScrollArea(AParent)
{
    setFrameShape(QFrame::NoFrame);
    // Lets the canvas grow with the viewport, so that the painted background covers the whole
    // visible area.
    setWidgetResizable(true);
    setWidget(new TvxDesignAreaCanvas(this));
}

bool TvxDesignAreaBase::focusNextPrevChild(bool ANext)
{
    // QScrollArea would scroll the newly focused child into view.
    const bool moved = QWidget::focusNextPrevChild(ANext);
    // Takes over the scrolling that was bypassed, and only if the focus really moved, since
    // otherwise the view should stay where it is.
    if (moved)
        AutoScrollInView(QApplication::focusWidget());
    return moved;
}

// --- tree view ---------------------------------------------------------------------------------

TvxTreeViewBase::TvxTreeViewBase(QWidget *AParent) : QTreeWidget(AParent)
{
    // There is a single column, which is why all node helpers below read and write column 0.
    setColumnCount(1);
    setHeaderHidden(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The selection stays as visible without the focus.
    QPalette p = palette();
    p.setColor(QPalette::Inactive, QPalette::Highlight, p.color(QPalette::Active, QPalette::Highlight));
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, p.color(QPalette::Active, QPalette::HighlightedText));
    setPalette(p);
}

// Calls may be nested: only the outermost BeginUpdate stops the painting and only its matching
// EndUpdate resumes it.
void TvxTreeViewBase::BeginUpdate()
{
    if (fUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TvxTreeViewBase::EndUpdate()
{
    // A surplus call is ignored, so the count cannot fall below zero and spoil the next pair.
    if (fUpdateCount > 0 && --fUpdateCount == 0)
        setUpdatesEnabled(true);
}

// Lists the nodes in tree order, each parent before its children, including those in collapsed
// branches. The iterator takes only a non-const tree, hence the cast; nothing is changed, and the
// nodes still belong to the tree.
QList<QTreeWidgetItem *> TvxTreeViewBase::GetAllItems() const
{
    QList<QTreeWidgetItem *> items;
    for (QTreeWidgetItemIterator it(const_cast<TvxTreeViewBase *>(this)); *it; ++it)
        items.append(*it);
    return items;
}

QString TvxTreeViewBase::GetNodeText(const QTreeWidgetItem *ANode)
{
    VX_ASSERT(ANode);
    return ANode->text(0);
}

void TvxTreeViewBase::SetNodeText(QTreeWidgetItem *ANode, const QString &AText)
{
    VX_ASSERT(ANode);
    ANode->setText(0, AText);
}

// Appends a node under AParent, or at the top level when that is null. The object is stored as a
// bare address in Qt::UserRole: the tree does not own or delete it, and no other use may be made
// of that role in column 0.
QTreeWidgetItem *TvxTreeViewBase::AddChildObject(QTreeWidgetItem *AParent, void *AObject)
{
    auto *node = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(this);
    node->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(AObject)));
    return node;
}

// Null both for a null node and for a node that had no object stored.
void *TvxTreeViewBase::NodeObject(const QTreeWidgetItem *ANode)
{
    return ANode ? reinterpret_cast<void *>(ANode->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
}

// Narrows a hit on the row to its icon and text. With a margin of 3, a text of 60 and an icon of
// 16 the width is 60 + 6 + 16 + 3 = 85, so a cell starting at 20 is hit from 20 to 104.
bool TvxTreeViewBase::IsHitOnTreeNode(int X, int Y) const
{
    const QPoint point(X, Y);
    const QTreeWidgetItem *node = itemAt(point);
    if (!node)
        return false;
    const QRect cell = visualItemRect(node);
    // The icon and the text with the item view's margins on both sides.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    int width = fontMetrics().horizontalAdvance(node->text(0)) + 2 * margin;
    if (!node->icon(0).isNull())
        width += (iconSize().isValid() ? iconSize().width() : style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this)) +
                 margin;
    // QRect::right() is the last pixel inside the cell, so it is included here and the far end
    // excluded, which again makes exactly width pixels.
    if (isRightToLeft())
        return X > cell.right() - width && X <= cell.right();
    return X >= cell.left() && X < cell.left() + width;
}

// Compares the width the text needs with the room the style leaves for it, for the tooltip in
// viewportEvent.
bool TvxTreeViewBase::IsNodeTextElided(QTreeWidgetItem *ANode) const
{
    if (!ANode || ANode->text(0).isEmpty())
        return false;
    const QModelIndex index = indexFromItem(ANode, 0);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    // A node that is not laid out, such as one in a collapsed branch, has no rectangle and nothing
    // to be cut off.
    if (option.rect.isEmpty())
        return false;
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = ANode->text(0);
    if (!ANode->icon(0).isNull()) {
        // The style reserves room for the icon only when this feature is set; without it the text
        // would seem to have more space than it gets.
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = ANode->icon(0);
        const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
        option.decorationSize = iconSize().isValid() ? iconSize() : QSize(side, side);
    }
    // The text's room as the item is drawn, cut by the viewport's edge.
    const QRect textRect =
        style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this).intersected(viewport()->rect());
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // A text of 100 with margins of 3 needs 106 pixels: it counts as cut in a room of 105, but not
    // in one of 106.
    return option.fontMetrics.horizontalAdvance(ANode->text(0)) + 2 * margin > textRect.width();
}

bool TvxTreeViewBase::viewportEvent(QEvent *AEvent)
{
    if (AEvent->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(AEvent);
        QTreeWidgetItem *node = itemAt(help->pos());
        // A tooltip set on the node itself takes precedence and is left to the base class; the
        // full text is offered only where it is cut off.
        if (node && node->toolTip(0).isEmpty() && IsNodeTextElided(node)) {
            QToolTip::showText(help->globalPos(), node->text(0), viewport(), visualItemRect(node));
            return true;
        }
    }
    return QTreeWidget::viewportEvent(AEvent);
}

void TvxTreeViewBase::mousePressEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        // The node becomes current before the base class handles the press, so whatever follows
        // the right click already refers to it.
        if (fRightClickSelect && AEvent->button() == Qt::RightButton) {
            if (QTreeWidgetItem *node = itemAt(AEvent->position().toPoint()))
                setCurrentItem(node);
        }
        QTreeWidget::mousePressEvent(AEvent);
    });
}

// --- check list ----------------------------------------------------------------------------------

namespace {

constexpr int ObjectRole = Qt::UserRole;
// Kept apart from Qt's own enabled flag: a row disabled here can still be selected, but is drawn
// greyed and its box does not react to clicks.
constexpr int EnabledRole = Qt::UserRole + 1;

// Hands the painting of each row to the list's OwnerDrawItem, at the list's row height.
class TvxCheckListDelegate : public QStyledItemDelegate
{
public:
    explicit TvxCheckListDelegate(TvxCheckListBox *AList) : QStyledItemDelegate(AList), fList(AList) {}

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        vxGuardEvent([&] {
            // Keeps the pen that OwnerDrawItem sets from reaching the next row, as the view paints
            // its rows with one painter.
            APainter->save();
            fList->OwnerDrawItem(*APainter, AIndex.row(), AOption.rect, AOption.state);
            APainter->restore();
        });
    }

    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &) const override
    {
        return QSize(AOption.rect.width(), fList->ItemHeight());
    }

private:
    TvxCheckListBox *fList;
};

} // namespace

TvxCheckListBox::TvxCheckListBox(QWidget *AParent) : QListWidget(AParent)
{
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // Lets the view measure one row for all, which holds because the delegate returns the same
    // height for each row.
    setUniformItemSizes(true);
    // The view's own delegate is replaced, and goes: a list is made for
    // every box of a query.
    QAbstractItemDelegate *own = itemDelegate();
    setItemDelegate(new TvxCheckListDelegate(this));
    // Deleted only after its replacement is installed, and only if this list owns it, so the view
    // never refers to a deleted delegate.
    if (own && own->parent() == this)
        delete own;
    UpdateItemHeight();
}

void TvxCheckListBox::UpdateItemHeight()
{
    // QFontInfo gives the pixel size of the font in use, where QFont answers -1 for one set in
    // points. At 96 dots per inch a 12-pixel font gives 5 + 12 = 17, at 192 a 24-pixel font gives
    // 10 + 24 = 34.
    fItemHeight = MulDiv(ScreenPixelsPerInch(), 5, 96) + std::abs(QFontInfo(font()).pixelSize());
    // The view holds on to the old row positions until it is laid out again.
    doItemsLayout();
}

void TvxCheckListBox::changeEvent(QEvent *AEvent)
{
    QListWidget::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        UpdateItemHeight();
}

// The height that shows all rows without scrolling: five rows of 17 need 85. No frame is added, as
// the constructor turned it off.
int TvxCheckListBox::CalcOptimalHeight() const
{
    return count() * fItemHeight;
}

// Appends an unchecked, enabled row and returns its index. The object is kept as an address only
// and is not owned by the list.
int TvxCheckListBox::AddObject(const QString &AName, void *AObject)
{
    auto *row = new QListWidgetItem(AName, this);
    // Qt::ItemIsUserCheckable is left out, so Qt does not toggle the mark itself and user changes
    // go through ToggleClickCheck.
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    row->setData(Qt::CheckStateRole, Qt::Unchecked);
    row->setData(ObjectRole, QVariant::fromValue(quintptr(AObject)));
    row->setData(EnabledRole, true);
    return count() - 1;
}

void *TvxCheckListBox::Objects(int AIndex) const
{
    const QListWidgetItem *row = item(AIndex);
    VX_ASSERT(row);
    return reinterpret_cast<void *>(row->data(ObjectRole).value<quintptr>());
}

// The glyph and 2 pixels of space, 15 for a glyph of 13. Drawing and hit testing both use it, so
// the clickable strip matches the one drawn.
int TvxCheckListBox::CheckWidth() const
{
    return GetCheckBoxSize().width() + 2;
}

TCheckBoxState TvxCheckListBox::State(int AIndex) const
{
    const QListWidgetItem *row = item(AIndex);
    VX_ASSERT(row);
    switch (row->checkState()) {
    case Qt::Checked: return cbChecked;
    case Qt::PartiallyChecked: return cbGrayed;
    default: return cbUnchecked;
    }
}

// Sets the mark without calling OnClickCheck, which is reserved for clicks, so a handler may call
// this without being called again.
void TvxCheckListBox::SetState(int AIndex, TCheckBoxState AValue)
{
    QListWidgetItem *row = item(AIndex);
    VX_ASSERT(row);
    row->setCheckState(AValue == cbChecked ? Qt::Checked : AValue == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

bool TvxCheckListBox::ItemEnabled(int AIndex) const
{
    const QListWidgetItem *row = item(AIndex);
    VX_ASSERT(row);
    return row->data(EnabledRole).toBool();
}

void TvxCheckListBox::SetItemEnabled(int AIndex, bool AValue)
{
    QListWidgetItem *row = item(AIndex);
    VX_ASSERT(row);
    row->setData(EnabledRole, AValue);
}

// Unlike the other index methods, this accepts an index without a row and returns an empty
// rectangle.
QRect TvxCheckListBox::ItemRect(int AIndex) const
{
    const QListWidgetItem *row = item(AIndex);
    return row ? visualItemRect(row) : QRect();
}

void TvxCheckListBox::OwnerDrawItem(QPainter &APainter, int AIndex, const QRect &ARect, QStyle::State AState)
{
    const bool selected = AState & QStyle::State_Selected;
    const bool enabled = ItemEnabled(AIndex);
    const QPalette &pal = palette();
    APainter.fillRect(ARect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    QRect check(ARect.left(), ARect.top(), CheckWidth(), ARect.height());
    // With a CheckWidth of 15 the text begins 17 pixels from the left; read right to left, the box
    // moves to the right edge and the text ends 17 pixels before it.
    QRect text = ARect.adjusted(CheckWidth() + 2, 0, 0, 0);
    if (isRightToLeft()) {
        check.moveRight(ARect.right());
        text = ARect.adjusted(0, 0, -(CheckWidth() + 2), 0);
    }
    DrawCheckBox(&APainter, check, State(AIndex), enabled);
    // Disabled outranks selected: such a row keeps its grey text even on the highlight colour.
    APainter.setPen(!enabled  ? vxColor(TvxStandardColors::InactiveTextColor())
                    : selected ? pal.color(QPalette::HighlightedText)
                               : pal.color(QPalette::Text));
    APainter.drawText(text, int(Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine), item(AIndex)->text());
}

// With fAllowGrayed the marks go unchecked, grayed, checked and back to unchecked; without it
// grayed is skipped, though a row set to it in code still goes to checked. The handler runs after
// the change and so reads the new state.
void TvxCheckListBox::ToggleClickCheck(int AIndex)
{
    switch (State(AIndex)) {
    case cbUnchecked: SetState(AIndex, fAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(AIndex, cbUnchecked); break;
    case cbGrayed: SetState(AIndex, cbChecked); break;
    }
    ClickCheck();
}

void TvxCheckListBox::ClickCheck()
{
    if (OnClickCheck)
        OnClickCheck(this);
}

void TvxCheckListBox::mousePressEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        // The list selects the row under the click; the press is moved to the
        // middle of the row so that the list itself never toggles a mark.
        const QPointF pos = AEvent->position();
        const QPointF moved(viewport()->width() / 2, pos.y());
        QMouseEvent shifted(AEvent->type(), moved, viewport()->mapToGlobal(moved), AEvent->button(),
                            AEvent->buttons(), AEvent->modifiers());
        QListWidget::mousePressEvent(&shifted);
        if (AEvent->button() != Qt::LeftButton)
            return;
        // Read after the base class has handled the press, because that is what selects the
        // clicked row. From here on the original position counts, not the shifted one.
        const int index = ItemIndex();
        if (index == -1 || !ItemEnabled(index))
            return;
        const QRect rect = ItemRect(index);
        // Only a click on the current row's own check box toggles it.
        if (pos.y() < rect.top() || pos.y() > rect.bottom())
            return;
        const int x = int(pos.x());
        const int check = CheckWidth();
        bool onCheck;
        if (isRightToLeft()) {
            // In a row 200 wide with a strip of 15 the strip starts at 185, and offsets 1 to 14
            // toggle.
            const int offset = x - (rect.left() + rect.width() - check);
            onCheck = 0 < offset && offset < check;
        } else {
            onCheck = x - rect.left() < check;
        }
        if (onCheck)
            ToggleClickCheck(index);
    });
}

void TvxCheckListBox::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        if (AEvent->button() == Qt::LeftButton) {
            const int x = int(AEvent->position().x());
            // The second press of a double click arrives here and not in mousePressEvent.
            // Swallowing it over the boxes means that a double click toggles a mark once and does
            // not call OnDblClick.
            const bool beyondCheck = isRightToLeft() ? x < viewport()->width() - CheckWidth() : x > CheckWidth();
            if (!beyondCheck) {
                AEvent->accept();  // a double click on the check boxes is swallowed
                return;
            }
            QListWidget::mouseDoubleClickEvent(AEvent);
            if (OnDblClick)
                OnDblClick(this);
            return;
        }
        QListWidget::mouseDoubleClickEvent(AEvent);
    });
}

void TvxCheckListBox::wheelEvent(QWheelEvent *AEvent)
{
    // A notch scrolls three rows whatever its size; with a modifier key or a
    // mouse button held the wheel is left to the parent.
    const int delta = AEvent->angleDelta().y();
    // A purely horizontal turn has a vertical delta of 0 and is passed on as well.
    if (AEvent->modifiers() != Qt::NoModifier || AEvent->buttons() != Qt::NoButton || delta == 0) {
        AEvent->ignore();
        return;
    }
    const auto action = delta < 0 ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub;
    // The list scrolls per item, so one single step is one row. A negative delta, the wheel turned
    // towards the user, moves down.
    for (int i = 0; i < 3; ++i)
        verticalScrollBar()->triggerAction(action);
    AEvent->accept();
}

// --- page control ----------------------------------------------------------------------------------

TvxPageControlBase::TvxPageControlBase(QWidget *AParent) : QTabWidget(AParent) {}

// An invalid colour returns the tabs to the control's own colours. These are read from the page
// control, because the tab bar's palette may still hold the previous tab colour.
void TvxPageControlBase::SetTabColor(const QColor &AValue)
{
    if (AValue == fTabColor)
        return;
    fTabColor = AValue;
    QPalette p = tabBar()->palette();
    const QPalette base = palette();
    p.setColor(QPalette::Window, fTabColor.isValid() ? fTabColor : base.color(QPalette::Window));
    p.setColor(QPalette::Button, fTabColor.isValid() ? fTabColor : base.color(QPalette::Button));
    tabBar()->setPalette(p);
    tabBar()->update();
    update();
}

// X and Y are relative to the page control and are mapped to the tab bar first; the result is -1
// where there is no tab.
int TvxPageControlBase::IndexOfTabAt(int X, int Y) const
{
    const QTabBar *bar = tabBar();
    return bar->tabAt(bar->mapFrom(this, QPoint(X, Y)));
}

// --- draw grid ---------------------------------------------------------------------------------------

namespace {

QIcon EllipsisIcon()
{
    const int size = ScaleByDPI(16, ScreenPixelsPerInch());
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so it is cleared before the glyph is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawEllipsisGlyph(QRect(QPoint(0, 0), pixmap.size()), &painter);
    return QIcon(pixmap);
}

// Paints cells through the grid's DrawCell; edits them in a plain edit, an edit
// with an ellipsis button, or an editable drop-down list, as the grid says.
class TvxDrawGridDelegate : public QStyledItemDelegate
{
public:
    explicit TvxDrawGridDelegate(TvxDrawGridBase *AGrid) : QStyledItemDelegate(AGrid), fGrid(AGrid) {}

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        vxGuardEvent([&] {
            APainter->save();
            fGrid->DrawCell(*APainter, AIndex.column(), AIndex.row(), AOption.rect, AOption.state);
            APainter->restore();
        });
    }

    QWidget *createEditor(QWidget *AParent, const QStyleOptionViewItem &, const QModelIndex &AIndex) const override
    {
        const int col = AIndex.column();
        const int row = AIndex.row();
        switch (fGrid->GetEditStyle(col, row)) {
        case esPickList: {
            auto *combo = new QComboBox(AParent);
            combo->setEditable(true);
            // Text typed by the user goes into the cell only and is not added to the drop-down
            // list.
            combo->setInsertPolicy(QComboBox::NoInsert);
            return combo;
        }
        case esEllipsis: {
            auto *edit = new QLineEdit(AParent);
            QAction *button = edit->addAction(EllipsisIcon(), QLineEdit::TrailingPosition);
            TvxDrawGridBase *grid = fGrid;
            // The cell is captured by value when the editor opens, so the button stays tied to it.
            // With the edit as context the connection ends when the editor is destroyed.
            QObject::connect(button, &QAction::triggered, edit,
                             [grid, col, row] { vxGuardEvent([&] { grid->EditButtonClick(col, row); }); });
            return edit;
        }
        case esSimple:
            break;
        }
        // Plain cells leave the switch and end up here.
        return new QLineEdit(AParent);
    }

    void setEditorData(QWidget *AEditor, const QModelIndex &AIndex) const override
    {
        vxGuardEvent([&] {
            QString text;
            fGrid->GetEditTextW(AIndex.column(), AIndex.row(), text);
            if (auto *combo = qobject_cast<QComboBox *>(AEditor)) {
                QStringList items;
                fGrid->GetPickListItems(AIndex.column(), AIndex.row(), items);
                combo->clear();
                combo->addItems(items);
                // Set after the items, because filling an empty combo box selects its first entry
                // and would replace the text. The cell's text need not be in the list.
                combo->setEditText(text);
            } else if (auto *edit = qobject_cast<QLineEdit *>(AEditor)) {
                edit->setText(text);
            }
        });
    }

    void setModelData(QWidget *AEditor, QAbstractItemModel *, const QModelIndex &AIndex) const override
    {
        vxGuardEvent([&] {
            QString text;
            if (auto *combo = qobject_cast<QComboBox *>(AEditor))
                text = combo->currentText();
            else if (auto *edit = qobject_cast<QLineEdit *>(AEditor))
                text = edit->text();
            // The text goes to the grid's SetEditTextW and not into the model, so no change signal
            // from the model repaints the cell; the update below does it.
            fGrid->SetEditTextW(AIndex.column(), AIndex.row(), text);
            fGrid->viewport()->update();
        });
    }

private:
    TvxDrawGridBase *fGrid;
};

} // namespace

TvxDrawGridBase::TvxDrawGridBase(QWidget *AParent) : QTableWidget(AParent)
{
    setItemDelegate(new TvxDrawGridDelegate(this));
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
}

// Draws the text from GetEditTextW, the same source the editor is filled from, so a cell shows
// what editing it will start with. The text is inset by 2 pixels on both sides.
void TvxDrawGridBase::DrawCell(QPainter &APainter, int ACol, int ARow, const QRect &ARect, QStyle::State AState)
{
    const bool selected = AState & QStyle::State_Selected;
    const QPalette &pal = palette();
    APainter.fillRect(ARect, selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Base));
    QString text;
    GetEditTextW(ACol, ARow, text);
    APainter.setPen(selected ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    APainter.drawText(ARect.adjusted(2, 0, -2, 0), int(Qt::AlignVCenter | Qt::AlignLeading | Qt::TextSingleLine),
                      text);
}

// --- data-source box --------------------------------------------------------------------------------

TvxDataSourceControlBase::TvxDataSourceControlBase(QWidget *AParent) : QFrame(AParent) {}
