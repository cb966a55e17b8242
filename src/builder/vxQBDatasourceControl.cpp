/*
 * Shows one datasource as a box on the design pane: a hand-painted frame with caption and close
 * button around a checkable field list, with filter, hidden-fields and linked-objects parts built
 * on first need. The model fills and refreshes the box, and user actions go back to the
 * datasource, its union member or the core. Bounds changes come back through Qt's move and resize
 * events to BoundsChanged, which realigns the links. A client size that differs from the last
 * tuned one counts as the user's own and is kept. Many methods test IsDestroying first, because
 * the datasource can go before its box.
 */
#include "builder/vxQBDatasourceControl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>

#include <functional>

#include "builder/vxQBBase.h"
#include "builder/vxQBBitmaps.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxLog.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxLink.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

using namespace vxplatform;

namespace {

// The box's own posted event: renew the natural-join links.
const QEvent::Type kUpdateNaturalLinksEvent = QEvent::Type(QEvent::User + 0x404);

// Reads a dynamic property, so it works on any QObject. A null pointer gives false, and so does an
// object on which the property was never set, because an invalid QVariant converts to false.
bool MarkedDestroying(const QObject *AControl)
{
    return AControl && AControl->property("vxDestroying").toBool();
}

// The button takes no focus, so a click on it leaves the keyboard focus in the fields list or the
// filter editor. The caller docks the button and connects its signal.
QToolButton *FlatButton(QWidget *AParent, const QString &AName)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

// The size is fixed whatever pixmap is set later; UpdateFilterImages relies on it to centre the
// image beside the editor and to place the clear image from the right edge.
QLabel *ImageLabel(QWidget *AParent, const QString &AName)
{
    auto *label = new QLabel(AParent);
    label->setObjectName(AName);
    label->setFixedSize(ScaleByDPI(16), ScaleByDPI(16));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// ---------------------------------------------------------------------------
// The frame

void TDataSourceControlStyleHook::PaintNC(QPainter &APainter)
{
    // A nested call while the frame is being painted returns at once. The flag is cleared at the
    // end of the method, so an early return added below would have to clear it too, or the frame
    // would not be painted again.
    if (fPaintNcFlag)
        return;
    fPaintNcFlag = true;
    const QPalette &pal = fBox->palette();
    const QRect all = fBox->rect();
    const int border = fBox->BorderWidth();
    // Always the active look: border in the face colour with a darker edge.
    APainter.fillRect(all, pal.color(QPalette::Button));
    APainter.setPen(pal.color(QPalette::Mid));
    APainter.drawRect(all.adjusted(0, 0, -1, -1));
    const QRect caption = fBox->CaptionRect();
    // The band: a tint of the highlight over the base colour, so that the
    // caption's text colour reads on it in a light and in a dark palette.
    const QColor highlight = pal.color(QPalette::Highlight);
    const QColor base = pal.color(QPalette::Base);
    // The weights add up to 1, so each channel stays within 0 to 1. A highlight channel of 0.0
    // over a base channel of 1.0 gives 0.70, and the same highlight over a dark base of 0.1 gives
    // 0.07.
    const QColor band = QColor::fromRgbF(0.30f * highlight.redF() + 0.70f * base.redF(),
                                         0.30f * highlight.greenF() + 0.70f * base.greenF(),
                                         0.30f * highlight.blueF() + 0.70f * base.blueF());
    APainter.fillRect(caption, band);
    // x is the running left edge of the caption's content: it moves past the icon when there is
    // one, so a datasource without an icon gets its text right at the left with no gap.
    int x = caption.left() + ScaleByDPI(2);
    const QPixmap icon = fBox->Icon();
    if (!icon.isNull()) {
        const QSize size = icon.deviceIndependentSize().toSize();
        APainter.drawPixmap(x, caption.top() + (caption.height() - size.height()) / 2, icon);
        x += size.width() + ScaleByDPI(3);
    }
    const QRect close = fBox->CloseButtonRect();
    APainter.setPen(pal.color(QPalette::Text));
    QFont font = fBox->font();
    font.setBold(true);
    APainter.setFont(font);
    // The text ends a little before the close button, and the same width is used to elide it, so a
    // long caption ends in "…" and does not run under the cross.
    const QRect text(x, caption.top(), close.left() - x - ScaleByDPI(2), caption.height());
    APainter.drawText(text, int(Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine),
                      APainter.fontMetrics().elidedText(fBox->GetCaption(), Qt::ElideRight, text.width()));
    // The close button: a cross.
    APainter.setRenderHint(QPainter::Antialiasing);
    APainter.setPen(QPen(pal.color(QPalette::Text), ScaleByDPI(1) * 1.4));
    // Insetting by 30% on each side leaves the middle 40% for the cross: a button of 15 pixels is
    // inset by 4.5 and gets a cross 6 pixels wide.
    const QRectF cross = QRectF(close).adjusted(close.width() * 0.3, close.height() * 0.3, -close.width() * 0.3,
                                                -close.height() * 0.3);
    APainter.drawLine(cross.topLeft(), cross.bottomRight());
    APainter.drawLine(cross.topRight(), cross.bottomLeft());
    APainter.setRenderHint(QPainter::Antialiasing, false);
    (void)border;
    // The selection border.
    if (fBox->IsSelected()) {
        const int w = ScaleByDPI(1);
        QPen pen(pal.color(QPalette::Highlight), w);
        pen.setJoinStyle(Qt::MiterJoin);
        APainter.setPen(pen);
        APainter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so half its width is added to keep the stroke on whole
        // pixels. With w = 1 the path is inset by 1.5 and the stroke covers the pixel from 1 to 2,
        // just inside the darker outer edge and still within the border.
        const qreal half = w / 2.0;
        APainter.drawRect(QRectF(all).adjusted(w + half, w + half, -w - half, -w - half));
    }
    fPaintNcFlag = false;
}

// ---------------------------------------------------------------------------
// The box

TvxQueryBuilderDataSourceControl::TvxQueryBuilderDataSourceControl(TvxDatasource *ADataSource,
                                                                   TvxQueryBuilder *AQueryBuilder,
                                                                   TvxQueryBuilderWorkArea *AWorkArea)
    : TvxDataSourceControlBase(AWorkArea->WorkArea()), fDataSource(ADataSource), fQueryBuilder(AQueryBuilder),
      fWorkArea(AWorkArea), fStyleHook(this)
{
    setObjectName(QStringLiteral("DataSourceControl"));
    // Qt does not erase the background of an opaque widget, so the painting has to cover the whole
    // box itself; PaintNC begins by filling the full rectangle for that reason.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, moves come only while a button is held. mouseMoveEvent needs the
    // button-free ones too, for the resize cursors and to finish a caption press that did not
    // become a drag.
    setMouseTracking(true);
    setAcceptDrops(true);
    hide();
    const int b = BorderWidth();
    // The frame is drawn inside the contents margins, so contentsRect is the client area the
    // layout fills. With a border of 3 and a caption of 17, the client area starts at (3, 20). The
    // margins must be set again whenever the caption height changes, as event does.
    setContentsMargins(b, b + CaptionHeight(), b, b);
    TvxAlignLayout *layout = TvxAlignLayout::Of(this);

    // The strip that shows or hides the filter panel (the panel is made
    // the first time it is shown or given a filter: most boxes never show
    // it, and a query of many tables would make a line editor and its
    // images for each).
    fCollapseFilterButton = FlatButton(this, QStringLiteral("CollapseFilterButton"));
    fCollapseFilterButton->setIcon(vxQBIcon(QStringLiteral("VXQBDATASOURCE_FILTER_COLLAPSE")));
    fCollapseFilterButton->setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(8)));
    fCollapseFilterButton->setFixedHeight(ScaleByDPI(10));
    fCollapseFilterButton->move(0, 30);
    layout->SetAlign(fCollapseFilterButton, TAlign::alTop);
    connect(fCollapseFilterButton, &QToolButton::clicked, this,
            [this] { vxGuardEvent([&] { SetFilterCollapsed(!fFilterCollapsed); }); });

    // The line counting the hidden fields is made when fields are first
    // hidden (MakeFieldsHiddenPanel).

    // The linked-objects button beside the box (a child of the work area)
    // is made when it is first shown (MakeLinkedObjectsToolbar): only the
    // box under the mouse or with the focus shows it.

    if (TvxFieldsListOptions *options = fQueryBuilder->Core()->FieldsListOptions())
        options->OnUpdated()->AddHandler(
            vxMethod<&TvxQueryBuilderDataSourceControl::FieldsListOptionsUpdated>(this));

    // The fields and the collapse button.
    fFieldsList = new TvxQueryBuilderDatasourceFieldsList(this);
    // The list usually has the keyboard focus, so Delete arrives there; eventFilter passes it on
    // to the box's own keyPressEvent.
    fFieldsList->installEventFilter(this);
    layout->SetAlign(fFieldsList, TAlign::alClient);
    fCollapseExpandButton = FlatButton(this, QStringLiteral("CollapseExpandButton"));
    fCollapseExpandButton->setIcon(vxQBIcon(QStringLiteral("VXQBDATASOURCE_COLLAPSE")));
    fCollapseExpandButton->setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(12)));
    fCollapseExpandButton->setFixedHeight(ScaleByDPI(14));
    layout->SetAlign(fCollapseExpandButton, TAlign::alBottom);
    connect(fCollapseExpandButton, &QToolButton::clicked, this,
            [this] { vxGuardEvent([&] { SetCollapsed(!fCollapsed); }); });

    // The connection is kept so that the destructor can cut it first. Qt would drop it by itself
    // only in the QObject destructor, after the box's own part is already gone.
    fFocusConnection = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget *AOld, QWidget *ANew) { vxGuardEvent([&] { FocusChanged(AOld, ANew); }); });
    // The geometry the datasource holds, read while it has no box yet.
    fStoredGeometry = QRect(ADataSource->Left(), ADataSource->Top(), ADataSource->Width(), ADataSource->Height());
    setMinimumWidth(64);
    // This needs the fields list and both buttons, so it comes after they are made, and the resize
    // below needs the minimum height it sets.
    UpdateMinHeight();
    resize(WidthByMode(), minimumHeight());
    // The starting size is recorded as tuned. TuneSize and RefreshFromOwner compare the client
    // size with this pair to tell whether the user has resized the box since.
    fTunedWidth = contentsRect().width();
    fTunedHeight = contentsRect().height();
}

// The toolbar is a child of the work area, not of the box, because it lies outside the box's right
// edge. The box therefore has to move, hide and delete it itself. The test is on the button and
// not on the toolbar, so a toolbar that the work area has already destroyed is not made a second
// time.
void TvxQueryBuilderDataSourceControl::MakeLinkedObjectsToolbar()
{
    if (fLinkedObjectsButton)
        return;
    fLinkedObjectsToolbar = new TvxPanel(fWorkArea->WorkArea());
    fLinkedObjectsToolbar->setObjectName(QStringLiteral("LinkedObjectsToolbar"));
    fLinkedObjectsToolbar->SetBorderWidth(0);
    fLinkedObjectsToolbar->setAutoFillBackground(true);
    {
        QPalette pal = fLinkedObjectsToolbar->palette();
        pal.setColor(QPalette::Window, vxColor(clBtnFace));
        fLinkedObjectsToolbar->setPalette(pal);
    }
    fLinkedObjectsButton = FlatButton(fLinkedObjectsToolbar, QStringLiteral("LinkedObjectsButton"));
    fLinkedObjectsButton->setIcon(vxQBIcon(QStringLiteral("VXQBLINK")));
    fLinkedObjectsButton->setIconSize(QSize(ScaleByDPI(16), ScaleByDPI(16)));
    // Unscaled, side is 22: the button at (5, 2) ends at 27 and 24, and the toolbar of 30 by 27
    // leaves 3 pixels to its right and below it.
    const int side = ScaleByDPI(16) + 6;
    fLinkedObjectsButton->setGeometry(5, 2, side, side);
    fLinkedObjectsToolbar->resize(side + 8, side + 5);
    fLinkedObjectsToolbar->hide();
    // Gives the new button its tool-tip, so both pointers must already be set here.
    Localize();
    connect(fLinkedObjectsButton, &QToolButton::clicked, this,
            [this] { vxGuardEvent([&] { LinkedObjectsButtonClick(); }); });
}

// Called from SetFilter and SetFilterCollapsed, and does nothing once the panel exists. It leaves
// the panel hidden; SetFilterCollapsed is what shows it.
void TvxQueryBuilderDataSourceControl::MakeFilterPanel()
{
    if (fFilterPanel)
        return;
    fFilterPanel = new TvxPanel(this);
    fFilterPanel->setObjectName(QStringLiteral("FilterPanel"));
    fFilterPanel->SetBorderWidth(0);
    fFilterPanel->installEventFilter(this);
    fFilterEditor = new QLineEdit(fFilterPanel);
    fFilterEditor->setObjectName(QStringLiteral("FilterEditor"));
    fFilterEditor->installEventFilter(this);
    // SetFilter stores the new filter before it calls this method, so the editor starts with the
    // current text. The signal is connected further down, and setText would not emit textEdited in
    // any case.
    fFilterEditor->setText(fFilter);
    fFilterImage = ImageLabel(fFilterPanel, QStringLiteral("FilterImage"));
    fFilterImage->setPixmap(vxQBBitmap(QStringLiteral("VXQBDATASOURCE_FILTER")));
    fClearFilterImage = ImageLabel(fFilterPanel, QStringLiteral("ClearFilterImage"));
    fClearFilterImage->setCursor(Qt::PointingHandCursor);
    fClearFilterImage->installEventFilter(this);
    // Unscaled, the editor sits 2 pixels below the panel's top, which leaves 3 of the 5 extra
    // pixels beneath it.
    fFilterPanel->setFixedHeight(ScaleByDPI(5) + fFilterEditor->sizeHint().height());
    // Hidden before it is docked: the layout of a shown box would show it.
    fFilterPanel->hide();
    // Docked above the strip: widgets docked to one side at the same place
    // are stacked in the order they were docked, so the strip is docked
    // again after the panel.
    TvxAlignLayout *layout = TvxAlignLayout::Of(this);
    const TAlign strip = layout->Align(fCollapseFilterButton);
    layout->removeWidget(fCollapseFilterButton);
    layout->SetAlign(fFilterPanel, TAlign::alTop);
    layout->SetAlign(fCollapseFilterButton, strip);
    UpdateFilterImages();
    // textEdited is sent for the user's typing and not for setText, so the setText inside
    // SetFilter does not lead back here.
    connect(fFilterEditor, &QLineEdit::textEdited, this, [this](const QString &AText) {
        vxGuardEvent([&] {
            // SetFilter reloads the fields and may set the editor's text, which would put the
            // cursor at the end. Restoring the position lets the user go on typing in the middle
            // of the filter.
            const int start = fFilterEditor->cursorPosition();
            SetFilter(AText);
            fFilterEditor->setCursorPosition(start);
        });
    });
}

// The filters installed here let eventFilter do two things: turn a press on the link into showing
// the unused fields again, and lay the two labels out anew when the panel is resized. The label
// with the count gets its text later, in UpdateHiddenFieldsPanel.
void TvxQueryBuilderDataSourceControl::MakeFieldsHiddenPanel()
{
    if (fFieldsHiddenPanel)
        return;
    // The line counting the hidden fields, with its "Show" link.
    fFieldsHiddenPanel = new TvxPanel(this);
    fFieldsHiddenPanel->setObjectName(QStringLiteral("FieldsHiddenPanel"));
    fFieldsHiddenPanel->SetBorderWidth(0);
    fFieldsHiddenLabel = new QLabel(fFieldsHiddenPanel);
    fFieldsHiddenLabel->setObjectName(QStringLiteral("FieldsHiddenLabel"));
    fFieldsHiddenShowLabel = new QLabel(fFieldsHiddenPanel);
    fFieldsHiddenShowLabel->setObjectName(QStringLiteral("FieldsHiddenShowLabel"));
    {
        QFont link = fFieldsHiddenShowLabel->font();
        link.setUnderline(true);
        fFieldsHiddenShowLabel->setFont(link);
        QPalette pal = fFieldsHiddenShowLabel->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        fFieldsHiddenShowLabel->setPalette(pal);
    }
    fFieldsHiddenShowLabel->setText(VXQB_MSG("vxQBFieldsShow", "Show"));
    fFieldsHiddenShowLabel->setCursor(Qt::PointingHandCursor);
    fFieldsHiddenShowLabel->installEventFilter(this);
    fFieldsHiddenPanel->installEventFilter(this);
    // Hidden before it is docked, as the filter panel.
    fFieldsHiddenPanel->hide();
    TvxAlignLayout::Of(this)->SetAlign(fFieldsHiddenPanel, TAlign::alBottom);
}

// Touches just the parts that exist already; those made later take their texts in the current
// language when they are built. The count of hidden fields is not renewed here but the next time
// UpdateHiddenFieldsPanel shows it.
void TvxQueryBuilderDataSourceControl::Localize()
{
    if (fFieldsHiddenShowLabel)
        fFieldsHiddenShowLabel->setText(VXQB_MSG("vxQBFieldsShow", "Show"));
    if (fLinkedObjectsToolbar)
        fLinkedObjectsButton->setToolTip(VXQB_MSG("vxQBAddLinkedObject", "Add Linked object"));
}

TvxQueryBuilderDataSourceControl::~TvxQueryBuilderDataSourceControl()
{
    // Must come first: deleting the toolbar and the child widgets can move the focus, and
    // FocusChanged would then run on a half-destroyed box.
    disconnect(fFocusConnection);
    // The handler must be given as the same method and object as in the constructor, so that the
    // options stop calling this box once it is gone.
    if (TvxFieldsListOptions *options = fQueryBuilder->Core()->FieldsListOptions())
        options->OnUpdated()->RemoveHandler(
            vxMethod<&TvxQueryBuilderDataSourceControl::FieldsListOptionsUpdated>(this));
    // Qt does not delete the toolbar along with the box, because the work area is its parent. If
    // the work area has deleted it first, the pointer is null and the delete does nothing.
    delete fLinkedObjectsToolbar.data();
    // The list itself is deleted later as a child of the box; with the pointer cleared,
    // GetFocusedField returns null in the meantime.
    fFieldsList = nullptr;
}

// The order of the tests matters: the pointer is checked for null and then for being alive before
// anything is called on the datasource. Code that can run late, such as event handlers and posted
// events, should ask this before it uses fDataSource.
bool TvxQueryBuilderDataSourceControl::IsDestroying() const
{
    return MarkedDestroying(this) || !fDataSource || !TvxQueryBuilderControlOwner::IsAlive(fDataSource)
           || fDataSource->IsDestroying();
}

// This text is both the row's caption and what the filter is matched against, so with alternative
// names on, the user searches by the names he sees. A field that has no alternative name falls
// back to its plain name. LoadFields gives no row to a field whose text is empty.
QString TvxQueryBuilderDataSourceControl::FieldText(const TvxMetadataField *AField) const
{
    if (!AField)
        return QString();
    if (fQueryBuilder->Core()->UseAltNames() && !AField->AltName().isEmpty())
        return AField->AltName();
    return AField->NameStrNotQuoted();
}

// --- geometry ----------------------------------------------------------------------

int TvxQueryBuilderDataSourceControl::CaptionHeight() const
{
    // Measured in bold because PaintNC draws the caption in bold. Unscaled, a bold font 20 pixels
    // high gives max(17, 24) = 24, while a font 12 pixels high gives 17.
    QFont bold = font();
    bold.setBold(true);
    return std::max(ScaleByDPI(17), QFontMetrics(bold).height() + ScaleByDPI(4));
}

int TvxQueryBuilderDataSourceControl::BorderWidth() const
{
    return ScaleByDPI(3);
}

QRect TvxQueryBuilderDataSourceControl::CaptionRect() const
{
    const int b = BorderWidth();
    return QRect(b, b, width() - 2 * b, CaptionHeight());
}

// Serves both the painting and HitTest, so the cross and its clickable area agree. Unscaled, for a
// box 100 wide with a caption 17 high: the caption spans 3 to 96, side is 15, and the button
// covers 81 to 95, one pixel short of the caption's end.
QRect TvxQueryBuilderDataSourceControl::CloseButtonRect() const
{
    const QRect caption = CaptionRect();
    const int side = caption.height() - ScaleByDPI(2);
    return QRect(caption.right() - side, caption.top() + ScaleByDPI(1), side, side);
}

int TvxQueryBuilderDataSourceControl::NonClientHeight() const
{
    return height() - contentsRect().height();
}

// A result of 0 means no snapping, which SetBounds checks before it divides by the step.
int TvxQueryBuilderDataSourceControl::GridStep() const
{
    TvxQueryBuilderCore *core = fQueryBuilder ? fQueryBuilder->Core() : nullptr;
    if (!core)
        return 5;
    return core->SnapToGrid ? core->GridSize() : 0;
}

// The common way to place the box: it snaps to the grid and keeps the box inside the pane's
// origin. The right and bottom are not limited, so the pane can scroll. It does not apply the
// minimum size itself; callers that work out a size do that first.
void TvxQueryBuilderDataSourceControl::SetBounds(const QRect &ARect)
{
    int x = ARect.x();
    int y = ARect.y();
    int w = ARect.width();
    int h = ARect.height();
    if (!IsDestroying()) {
        const int g = GridStep();
        if (g > 0) {
            // Remainders truncated toward zero; a resize from the left or top
            // edge keeps the opposite edge where it was.
            const int dx = x % g;
            const int dy = y % g;
            x -= dx;
            y -= dy;
            // With a step of 5, dragging the left edge of a box from x = 10, width 90 to x = 13,
            // width 87 gives dx = 3, so x returns to 10 and the width to 90, and the right edge
            // stays at 100. An unchanged width means a plain move, and then the size must not
            // grow.
            if (w != width())
                w += dx;
            if (h != height())
                h += dy;
        }
        // Never left of or above the content origin.
        x = std::max(x, 0);
        y = std::max(y, 0);
    }
    // Qt answers with move and resize events, and these call BoundsChanged, so callers need not
    // realign the links themselves. For a hidden box Qt holds the events back until it is shown.
    setGeometry(x, y, w, h);
}

void TvxQueryBuilderDataSourceControl::moveEvent(QMoveEvent *AEvent)
{
    TvxDataSourceControlBase::moveEvent(AEvent);
    vxGuardEvent([&] { BoundsChanged(true); });
}

void TvxQueryBuilderDataSourceControl::resizeEvent(QResizeEvent *AEvent)
{
    TvxDataSourceControlBase::resizeEvent(AEvent);
    vxGuardEvent([&] { BoundsChanged(AEvent->oldSize() != AEvent->size()); });
}

// Runs after each move or resize event. The links are realigned in any case, but the layout is
// reported as changed only when AReally is set; a resize event that carries the same size as
// before passes false. The linked-objects toolbar is a sibling of the box and has to be moved
// along by hand.
void TvxQueryBuilderDataSourceControl::BoundsChanged(bool AReally)
{
    if (IsDestroying())
        return;
    if (fWorkArea)
        fWorkArea->RequestAlign();
    fDataSource->RealignLinks();
    if (TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery())
        member->UpdateLinks();
    if (AReally)
        fQueryBuilder->DoLayoutChanged();
    if (fLinkedObjectsToolbar)
        fLinkedObjectsToolbar->move(x() + width() - 3, y());
}

// --- height and width -----------------------------------------------------------

int TvxQueryBuilderDataSourceControl::OtherChildrenHeight() const
{
    // Adds up the docked parts other than the list. isHidden is asked and not isVisible, because
    // isVisible is false for every child while the box itself is hidden, and the height must be
    // right before the box is first shown. Parts not made yet are null and count as 0.
    int h = 0;
    for (QWidget *child : {static_cast<QWidget *>(fFilterPanel), static_cast<QWidget *>(fCollapseFilterButton),
                           static_cast<QWidget *>(fFieldsHiddenPanel),
                           static_cast<QWidget *>(fCollapseExpandButton)})
        if (child && !child->isHidden())
            h += child->height();
    return h;
}

// The minimum is the frame, the filter strip, the filter panel if open, and either the collapse
// button or, without it, one row of the list. Unscaled with a caption of 17: 14 + 10 + 23 = 47.
// Call this after showing or hiding one of these parts or changing the font; UpdateHeight gives a
// collapsed box exactly this height.
void TvxQueryBuilderDataSourceControl::UpdateMinHeight()
{
    const bool button = fCollapseExpandButton && !fCollapseExpandButton->isHidden();
    int h = button ? fCollapseExpandButton->height() : fFieldsList->ItemHeight();
    h += fCollapseFilterButton->height();
    if (fFilterPanel && !fFilterPanel->isHidden())
        h += fFilterPanel->height();
    h += contentsMargins().top() + contentsMargins().bottom();
    setMinimumHeight(h);
}

// Makes the box as high as its rows need, within the pane's height and the table height option. A
// collapsed box skips all that and takes the minimum height.
void TvxQueryBuilderDataSourceControl::UpdateHeight()
{
    if (IsDestroying())
        return;
    const int needed = fFieldsList->CalcOptimalHeight() + OtherChildrenHeight();
    if (fCollapsed) {
        resize(width(), minimumHeight());
        return;
    }
    // Half the largest int stands for no limit and leaves room for adding and subtracting the
    // margins without overflow.
    int maxTotal = std::numeric_limits<int>::max() / 2;
    TvxSubQuery *active = fQueryBuilder->Core()->ActiveSubQuery();
    TvxUnionSubQuery *activeMember = active ? active->ActiveUnionSubquery() : nullptr;
    TvxUnionSubQuery *own = fDataSource->ParentUnionSubQuery();
    // The pane of the active union member sets the limit; the datasource's own member is the
    // fallback when nothing is active. Without a page the pane does not limit the height.
    TvxUnionSubQuery *member = activeMember ? activeMember : own;
    if (member && member->UnionPage()) {
        QWidget *pane = fWorkArea;
        if (auto *page = member->IUnionPage())
            if (auto *area = qobject_cast<QWidget *>(page->GetWorkArea()))
                pane = area;
        auto *scroll = qobject_cast<QAbstractScrollArea *>(pane);
        const int client = scroll ? scroll->viewport()->height() : pane->height();
        // Leaves 20 pixels of the pane free, but a very low pane still allows 60.
        maxTotal = std::max(client - 20, 60);
    }
    const int option = fQueryBuilder->Core()->MaxTableHeight();
    if (option > 0 && option < maxTotal)
        maxTotal = option;
    const int nonClient = contentsMargins().top() + contentsMargins().bottom();
    // With 400 pixels needed, a pane of 300 and margins of 23, the total may be 280, so the client
    // area gets 257 and the list scrolls. The minimum height is applied last and wins over both
    // limits.
    const int clientHeight = std::min(needed, maxTotal - nonClient);
    SetBounds(QRect(x(), y(), width(), std::max(clientHeight + nonClient, minimumHeight())));
}

// Returns the width of the whole box. The two autosize modes measure the client area, so the side
// margins are added; the fixed width is taken as the full width and only scaled.
int TvxQueryBuilderDataSourceControl::WidthByMode() const
{
    const int nonClient = contentsMargins().left() + contentsMargins().right();
    switch (fQueryBuilder->Core()->DatasourceOptions()->TableWidthMode()) {
    case twmAutosizeByContent:
        return fFieldsList->CalcOptimalWidth(true) + nonClient;
    case twmAutosizeByFieldName:
        return fFieldsList->CalcOptimalWidth(false) + nonClient;
    case twmFixed:
    default:
        return ScaleByDPI(fQueryBuilder->Core()->DatasourceOptions()->DefaultTableWidth());
    }
}

// Fits the box to its content as long as the user has not sized it. If the last tuned client area
// was 200 by 120 and the user dragged the box to 260 wide, the sizes differ and nothing happens.
// The new size is recorded at the end, so the next call is free to tune again.
void TvxQueryBuilderDataSourceControl::TuneSize()
{
    if (IsDestroying())
        return;
    const QSize client = contentsRect().size();
    if (client != QSize(fTunedWidth, fTunedHeight))
        return; // the user resized the box
    UpdateHeight();
    SetBounds(QRect(x(), y(), std::max(WidthByMode(), minimumWidth()), height()));
    fTunedWidth = contentsRect().width();
    fTunedHeight = contentsRect().height();
}

// --- state with the model -------------------------------------------------------------

void TvxQueryBuilderDataSourceControl::SaveState(TvxQueryBuilderControlOwner *AOwner)
{
    auto *ds = qobject_cast<TvxDatasource *>(AOwner);
    VX_ASSERT(ds != nullptr);
    // The datasource reads the box's geometry while the box is its control;
    // it is stored there by reading it now.
    ds->Left();
    ds->Top();
    ds->Width();
    ds->Height();
}

// Fills and places a box for its datasource. Fields, caption and look come before the geometry,
// because the tuned size depends on the rows and the font. The geometry used is the copy taken in
// the constructor, since the datasource reads its position from the box once it has one.
void TvxQueryBuilderDataSourceControl::RestoreState(TvxQueryBuilderControlOwner *AOwner)
{
    auto *ds = qobject_cast<TvxDatasource *>(AOwner);
    VX_ASSERT(ds != nullptr);
    if (ds->FromSource())
        LoadFields(ds->SQLContext(), ds->Fields());
    ds->UpdateCaption();
    ApplyFieldsListLook();
    const QRect stored = fStoredGeometry;
    // Declares the present size to be the tuned one, so that the test in TuneSize passes and the
    // box is sized even if something resized it in the meantime.
    const auto tune = [this] {
        fTunedWidth = contentsRect().width();
        fTunedHeight = contentsRect().height();
        TuneSize();
    };
    // Stored as left, top, width, height: (40, 60, 0, 0) is placed there and tuned; (40, 60, 200,
    // 0) keeps the width and works out the height; (40, 60, 200, 150) is taken whole. All four at
    // 0 mean a datasource that was never placed.
    if (stored.left() != 0 || stored.top() != 0 || stored.width() != 0 || stored.height() != 0) {
        SetBounds(QRect(stored.left(), stored.top(), width(), height()));
        if (stored.width() == 0) {
            tune();
        } else if (stored.height() != 0) {
            // The tuned size is not renewed here, so a stored size that differs from it counts as
            // the user's own and later tuning leaves it alone.
            SetBounds(QRect(x(), y(), stored.width(), stored.height()));
        } else {
            SetBounds(QRect(x(), y(), stored.width(), height()));
            UpdateHeight();
        }
    } else {
        // A new datasource: tuned, and placed where the member finds room.
        tune();
        // Asked after tuning, so that the box already has its real size when the member looks for
        // room.
        if (TvxUnionSubQuery *member = ds->ParentUnionSubQuery()) {
            const QPoint pos = member->FindPos(ds);
            SetBounds(QRect(pos, size()));
        }
    }
    // LoadFields adds the rows without setting any marks, so the checks are brought up to date
    // after it.
    ds->UpdateChecks();
    UpdateLinkedObjectsButton();
}

// --- the model's refresh ----------------------------------------------------------------

void TvxQueryBuilderDataSourceControl::ApplyFieldsListLook()
{
    // A table colour left at the plain window colours stands for no special choice, and the
    // standard editor colours are used; any other colour is taken as it is.
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    QPalette pal = fFieldsList->palette();
    const TColor color = core->TableColor() == clWindow ? TvxStandardColors::EditorBackgroundColor()
                                                        : core->TableColor();
    pal.setColor(QPalette::Base, vxColor(color));
    QFont font = fQueryBuilder->TableFont();
    const TColor text = core->TableFont().Color() == clWindowText ? TvxStandardColors::EditorTextColor()
                                                                   : core->TableFont().Color();
    pal.setColor(QPalette::Text, vxColor(text));
    fFieldsList->setPalette(pal);
    // Setting the font only when it differs spares the list a font change event and the work that
    // follows from it.
    if (fFieldsList->font() != font)
        fFieldsList->setFont(font);
}

void TvxQueryBuilderDataSourceControl::RefreshFromOwner(TvxQueryBuilderControlOwner *)
{
    if (IsDestroying())
        return;
    ApplyFieldsListLook();
    // The width by the width rule, unless the user sized the box himself.
    if (contentsRect().size() == QSize(fTunedWidth, fTunedHeight))
        SetBounds(QRect(x(), y(), std::max(WidthByMode(), minimumWidth()), height()));
    fDataSource->UpdateIcon();
    fDataSource->UpdateCaption();
    const TvxFieldsListOptions *options = fQueryBuilder->Core()->FieldsListOptions();
    fCollapseExpandButton->setVisible(options->ShowCollapseExpandButton());
    const TAlign where = options->CollapseExpandButtonLocation();
    // Any location other than the top is treated as the bottom, so the button cannot end up docked
    // at a side.
    TvxAlignLayout::Of(this)->SetAlign(fCollapseExpandButton,
                                       where == TAlign::alTop ? TAlign::alTop : TAlign::alBottom);
    // Comes after the button was shown or hidden, because the minimum height counts either the
    // button or one row.
    UpdateMinHeight();
    update();
}

// --- fields ----------------------------------------------------------------------------

void TvxQueryBuilderDataSourceControl::LoadFields(TvxBaseSQLContext *, TvxMetadataFieldsList *AFields)
{
    if (IsDestroying())
        return;
    // Painting is switched off while the rows are rebuilt, so a long list does not flicker. It has
    // to be switched on again below before the method ends.
    fFieldsList->setUpdatesEnabled(false);
    const int current = fFieldsList->ItemIndex();
    fFieldsList->clear();
    // The asterisk row carries no field object; code that walks the rows must expect a row without
    // a field, as GetFieldRect does.
    if (fQueryBuilder->Core()->IsAsteriskItemVisible())
        fFieldsList->AddObject(QStringLiteral("*"), nullptr);
    const QString filter = fFilter.toLower();
    const QList<TvxMetadataField *> &checked = fDataSource->CheckedFields();
    int hidden = 0;
    if (AFields) {
        for (int i = 0; i < AFields->Count(); ++i) {
            TvxMetadataField *field = AFields->Items(i);
            const QString text = FieldText(field);
            if (text.isEmpty())
                continue;
            // A filter takes precedence over hiding unused fields. With 10 fields of which 3 are
            // checked and hiding on, 7 are counted as hidden; once the user types a filter, all 10
            // are searched, the count is 0 and the line about hidden fields goes away.
            if (!filter.isEmpty()) {
                if (!text.toLower().contains(filter))
                    continue;
            } else if (fHideUnusedFields && !checked.contains(field)) {
                ++hidden;
                continue;
            }
            fFieldsList->AddObject(text, field);
        }
    }
    // The current row is kept by its position, not by its field. After filtering, the same
    // position may hold another field, and if the list became too short no row is restored.
    if (current >= 0 && current < fFieldsList->Count())
        fFieldsList->SetItemIndex(current);
    fFieldsList->setUpdatesEnabled(true);
    SetFieldsHiddenCount(hidden);
    TvxAlignLayout::Of(this)->Realign();
}

// Sets the mark of each row both ways, so a field missing from AFields loses its mark. Checked
// fields that have no row because of the filter are passed over here and stay checked in the
// datasource.
void TvxQueryBuilderDataSourceControl::SetCheckedFields(const QList<TvxMetadataField *> &AFields)
{
    if (IsDestroying())
        return;
    for (int i = 0; i < fFieldsList->Count(); ++i)
        fFieldsList->SetChecked(i, AFields.contains(fFieldsList->Field(i)));
}

// The order counts: loading replaces the rows, so the marks are set again after it, and the height
// is tuned last because it depends on the number of rows.
void TvxQueryBuilderDataSourceControl::ReloadFields()
{
    LoadFields(fDataSource->SQLContext(), fDataSource->Fields());
    SetCheckedFields(fDataSource->CheckedFields());
    TuneSize();
}

TvxMetadataField *TvxQueryBuilderDataSourceControl::GetFocusedField()
{
    return fFieldsList ? fFieldsList->GetFocusedField() : nullptr;
}

void TvxQueryBuilderDataSourceControl::SetFocus()
{
    FocusDatasourceControl(this);
}

void TvxQueryBuilderDataSourceControl::SetCaption(const QString &ACaption)
{
    if (fCaption == ACaption)
        return;
    fCaption = ACaption;
    setWindowTitle(ACaption);
    update(CaptionRect());
}

// The result is relative to the top left of the client area, so the caption band lies at a
// negative y. The band is also the answer for an empty name, for a name that matches no row, which
// includes fields filtered out or hidden, and while the box is being destroyed.
QRect TvxQueryBuilderDataSourceControl::GetFieldRect(const QString &AFieldName)
{
    const QRect band(0, -CaptionHeight(), contentsRect().width(), CaptionHeight());
    if (AFieldName.isEmpty() || IsDestroying())
        return band;
    TvxBaseSQLContext *context = fDataSource->SQLContext();
    // The parsed name belongs to this method and is freed on every return. Without a context it is
    // null, and then only the alternative names can match.
    std::unique_ptr<TSQLQualifiedName> name(context ? context->ParseQualifiedName(AFieldName) : nullptr);
    for (int i = 0; i < fFieldsList->Count(); ++i) {
        TvxMetadataField *field = fFieldsList->Field(i);
        if (!field)
            continue;
        // A column reference may carry its source's prefix ("c.id"): its
        // own name is the innermost part.
        bool match = name && context->IsQualifiedNamesEqual(field->Name(), name.get());
        // For "c.id" the parts are counted from the innermost, so item 0 is "id". It is compared
        // this way only when the field's own name has a single part; the prefix is not checked.
        if (!match && name && name->Count() > 1 && field->Name() && field->Name()->Count() == 1)
            match = context->CompareTokens(field->Name()->Items(0), name->Items(0)) == 0;
        if (!match && !field->AltName().isEmpty())
            match = field->AltName().compare(AFieldName, Qt::CaseInsensitive) == 0;
        if (!match)
            continue;
        QRect r = fFieldsList->ItemRect(i);
        const QRect client = fFieldsList->viewport()->rect();
        // A scrolled-away row: a flat rectangle on the list's top or bottom edge.
        if (r.bottom() < client.top())
            r = QRect(r.left(), client.top(), r.width(), 0);
        else if (r.top() > client.bottom())
            r = QRect(r.left(), client.bottom() + 1, r.width(), 0);
        else
            r = r.intersected(client);
        // Turns the list's viewport coordinates into client ones. If the viewport starts at (3,
        // 30) in the box and the client area at (3, 20), rows are shifted by (0, 10).
        const QPoint origin = fFieldsList->viewport()->mapTo(this, QPoint(0, 0)) - contentsRect().topLeft();
        return r.translated(origin);
    }
    return band;
}

void TvxQueryBuilderDataSourceControl::SetIconIndex(int AIndex)
{
    fIconIndex = AIndex;
    update(CaptionRect());
}

QPixmap TvxQueryBuilderDataSourceControl::Icon() const
{
    QString name;
    // Tested before the type, so a source that refers to a common table expression gets its own
    // icon whatever its type says. A type without a picture leaves the name empty, and the null
    // pixmap makes PaintNC draw no icon.
    if (auto *object = qobject_cast<TvxDataSourceObject *>(fDataSource); object && object->SubQueryCTE())
        name = QStringLiteral("VXQBDATASOURCE_CTE");
    else {
        switch (fDataSource->DatasourceType()) {
        case dtTable: name = QStringLiteral("VXQBTREETABLE"); break;
        case dtView: name = QStringLiteral("VXQBTREEVIEW"); break;
        case dtStoredProc:
        case dtFunction: name = QStringLiteral("VXQBTREEPROCEDURE"); break;
        case dtSubQuery: name = QStringLiteral("VXQBDATASOURCE_QUERY"); break;
        default: break;
        }
    }
    return name.isEmpty() ? QPixmap() : vxQBBitmap(name);
}

// Puts the work off until control returns to the event loop. Qt owns the posted event and discards
// it if the box is deleted before delivery.
void TvxQueryBuilderDataSourceControl::PostUpdateNaturalLinks()
{
    QCoreApplication::postEvent(this, new QEvent(kUpdateNaturalLinksEvent));
}

bool TvxQueryBuilderDataSourceControl::event(QEvent *AEvent)
{
    if (AEvent->type() == kUpdateNaturalLinksEvent) {
        vxGuardEvent([&] {
            // Asked on delivery, because the datasource may have gone since the event was posted.
            if (!IsDestroying())
                fDataSource->UpdateNaturalLinks();
        });
        return true;
    }
    const bool result = TvxDataSourceControlBase::event(AEvent);
    switch (AEvent->type()) {
    case QEvent::ApplicationPaletteChange:
        // The system colours of the fields list follow the new palette.
        vxGuardEvent([&] {
            if (!IsDestroying())
                ApplyFieldsListLook();
        });
        update();
        break;
    case QEvent::StyleChange:
    case QEvent::FontChange:
        // A new look: the caption band and the minimum height follow; a box
        // at its minimum height stays there.
        vxGuardEvent([&] {
            // Must be read before the margins change. A box at a minimum of 47 whose caption grows
            // from 17 to 24 goes to 54. When the caption shrinks, Qt lowers the minimum but leaves
            // the height, and this flag is what lets the box follow.
            const bool atMinimum = height() == minimumHeight();
            const int b = BorderWidth();
            setContentsMargins(b, b + CaptionHeight(), b, b);
            UpdateMinHeight();
            if (atMinimum)
                resize(width(), minimumHeight());
        });
        break;
    case QEvent::Hide:
        // The toolbar is not a child of the box, so hiding the box does not hide it.
        if (fLinkedObjectsToolbar)
            fLinkedObjectsToolbar->hide();
        break;
    default:
        break;
    }
    return result;
}

void TvxQueryBuilderDataSourceControl::UpdateFrame()
{
    // The caption and borders only; the children keep their pixels.
    update(QRegion(rect()).subtracted(QRegion(contentsRect())));
}

// --- collapsing, filter, hidden fields ---------------------------------------------------

void TvxQueryBuilderDataSourceControl::SetCollapsed(bool AValue)
{
    if (fCollapsed == AValue)
        return;
    fCollapsed = AValue;
    fFieldsList->setVisible(!fCollapsed);
    // Comes before the height is worked out, because OtherChildrenHeight counts the hidden-fields
    // line only while it is shown.
    UpdateHiddenFieldsPanel();
    if (fCollapsed) {
        UpdateHeight();
    } else {
        // The tuned size is the one before collapsing: tune again.
        fTunedWidth = contentsRect().width();
        fTunedHeight = contentsRect().height();
        TuneSize();
    }
    fCollapseExpandButton->setIcon(
        vxQBIcon(fCollapsed ? QStringLiteral("VXQBDATASOURCE_EXPAND") : QStringLiteral("VXQBDATASOURCE_COLLAPSE")));
}

// Needs the filter panel to exist. Unscaled, in a panel 200 wide the editor runs from 20 to 180,
// the filter image stands at 2 and the clear image at 182. The editor keeps a width of at least 10
// in a very narrow panel.
void TvxQueryBuilderDataSourceControl::UpdateFilterImages()
{
    fClearFilterImage->setPixmap(vxQBBitmap(fFilter.isEmpty() ? QStringLiteral("VXQBDATASOURCE_FILTER_CLEAR_GRAY")
                                                              : QStringLiteral("VXQBDATASOURCE_FILTER_CLEAR")));
    // Placed in the panel: image at 2, the edit from 20 to 20 before the end.
    const int w = fFilterPanel->width();
    const int editTop = ScaleByDPI(2);
    const int editHeight = fFilterEditor->sizeHint().height();
    fFilterEditor->setGeometry(ScaleByDPI(20), editTop, std::max(w - ScaleByDPI(40), 10), editHeight);
    const int imageTop = editTop + (editHeight - fFilterImage->height()) / 2;
    fFilterImage->move(ScaleByDPI(2), imageTop);
    fClearFilterImage->move(w - ScaleByDPI(2) - fClearFilterImage->width(), imageTop);
}

// Setting an empty filter does not build the panel. The editor's text is written only if it
// differs, since the call may come from the user's own typing and setText would move the cursor.
void TvxQueryBuilderDataSourceControl::SetFilter(const QString &AValue)
{
    if (fFilter == AValue)
        return;
    fFilter = AValue;
    if (!AValue.isEmpty())
        MakeFilterPanel();
    if (fFilterPanel) {
        if (fFilterEditor->text() != AValue)
            fFilterEditor->setText(AValue);
        UpdateFilterImages();
    }
    ReloadFields();
}

void TvxQueryBuilderDataSourceControl::SetFilterCollapsed(bool AValue)
{
    if (fFilterCollapsed == AValue)
        return;
    fFilterCollapsed = AValue;
    if (!AValue)
        MakeFilterPanel();
    if (fFilterPanel)
        fFilterPanel->setVisible(!AValue);
    // The panel has just been shown or hidden, so the minimum height comes first, then the layout,
    // and only then the images, which are placed by the panel's final width.
    UpdateMinHeight();
    TvxAlignLayout::Of(this)->Realign();
    if (fFilterPanel)
        UpdateFilterImages();
    // Closing the panel also clears the filter, so the list is not left filtered with no sign of
    // why. The focus goes to the list first, away from the editor that was just hidden.
    if (AValue) {
        if (fFieldsList->isVisible())
            fFieldsList->setFocus();
        SetFilter(QString());
    } else if (fFilterEditor->isVisible()) {
        fFilterEditor->setFocus();
    }
}

void TvxQueryBuilderDataSourceControl::SetHideUnusedFields(bool AValue)
{
    if (fHideUnusedFields == AValue)
        return;
    fHideUnusedFields = AValue;
    ReloadFields();
}

void TvxQueryBuilderDataSourceControl::SetFieldsHiddenCount(int AValue)
{
    if (fFieldsHiddenCount == AValue)
        return;
    fFieldsHiddenCount = AValue;
    UpdateHiddenFieldsPanel();
}

// The line is shown while fields are hidden and the box is not collapsed. It is built, given its
// text and height, and placed before it is made visible, so the layout docks it where it belongs.
void TvxQueryBuilderDataSourceControl::UpdateHiddenFieldsPanel()
{
    const bool shown = fFieldsHiddenCount > 0 && !fCollapsed;
    if (shown) {
        MakeFieldsHiddenPanel();
        fFieldsHiddenText =
            QStringLiteral(" ")
            + VXQB_MSG("vxQBFieldsHidden", "Fields hidden: %s.").replace(QStringLiteral("%s"),
                                                                        QString::number(fFieldsHiddenCount))
            + QStringLiteral(" ");
        // The label may show a shortened text; the tool-tip keeps the whole of it.
        fFieldsHiddenLabel->setToolTip(fFieldsHiddenText.trimmed());
        fFieldsHiddenPanel->setFixedHeight(std::max(
            {ScaleByDPI(17), fFieldsHiddenLabel->sizeHint().height(), fFieldsHiddenShowLabel->sizeHint().height()}));
        // Just above the collapse button.
        fFieldsHiddenPanel->move(0, fCollapseExpandButton->y() - fFieldsHiddenPanel->height());
        LayoutHiddenFieldsPanel();
    }
    if (fFieldsHiddenPanel)
        fFieldsHiddenPanel->setVisible(shown);
    TvxAlignLayout::Of(this)->Realign();
}

void TvxQueryBuilderDataSourceControl::LayoutHiddenFieldsPanel()
{
    // The "Show" link keeps its whole text; the count gives way, shortened
    // when the box is narrow.
    const QSize link = fFieldsHiddenShowLabel->sizeHint();
    const int h = fFieldsHiddenPanel->height();
    // In a panel 150 wide with a link of 30, the count has room for 120: a text of 140 is
    // shortened to fit, and a text of 90 keeps its width, with the link right behind it at 90. The
    // shortening starts from fFieldsHiddenText, so the full text returns when the box is widened.
    const int room = std::max(0, fFieldsHiddenPanel->width() - link.width());
    const QString text = fFieldsHiddenLabel->fontMetrics().elidedText(fFieldsHiddenText, Qt::ElideRight, room);
    fFieldsHiddenLabel->setText(text);
    const int w = std::min(room, fFieldsHiddenLabel->sizeHint().width());
    fFieldsHiddenLabel->setGeometry(0, 0, w, h);
    fFieldsHiddenShowLabel->setGeometry(w, 0, link.width(), h);
}

void TvxQueryBuilderDataSourceControl::FieldsListOptionsUpdated(QObject *)
{
    vxGuardEvent([&] {
        if (IsDestroying())
            return;
        RefreshFromOwner(fDataSource);
        fDataSource->SortFieldsList();
        if (isVisible()) {
            update();
            fFieldsList->viewport()->update();
        }
    });
}

// --- linked objects --------------------------------------------------------------------

void TvxQueryBuilderDataSourceControl::UpdateLinkedObjectsButton()
{
    // Nothing to do while the box goes, or once the work area took the
    // button with it.
    if (IsDestroying() || (fLinkedObjectsButton && !fLinkedObjectsToolbar))
        return;
    // Hides the toolbars of the other boxes on the pane, so that one is seen at a time.
    for (auto *other : parentWidget()->findChildren<TvxQueryBuilderDataSourceControl *>(Qt::FindDirectChildrenOnly))
        if (other != this && other->fLinkedObjectsToolbar)
            other->fLinkedObjectsToolbar->hide();
    // A box without a metadata object has nothing to look up links for, and a hidden box must not
    // leave a button standing on the pane.
    const bool shown = fQueryBuilder->Core()->DatasourceOptions()->ShowLinkedObjectsButton()
                       && fDataSource->MetadataObject() && isVisible();
    if (shown)
        MakeLinkedObjectsToolbar();
    if (!fLinkedObjectsToolbar)
        return;
    fLinkedObjectsToolbar->move(x() + width() - 3, y());
    fLinkedObjectsToolbar->setVisible(shown);
    if (shown) {
        // The toolbar is raised first and the box after it, so the box covers the 3 pixels by
        // which they overlap and the toolbar seems to come out from behind it.
        fLinkedObjectsToolbar->raise();
        raise();
        QWidget *focus = QApplication::focusWidget();
        // Merely entering a box with the mouse thus moves the focus to its list, unless the focus
        // is already inside. The focus change runs FocusChanged, which finds the toolbar no longer
        // hidden and does not call back here.
        if (!(focus && isAncestorOf(focus)) && isEnabled())
            fFieldsList->setFocus();
    }
}

void TvxQueryBuilderDataSourceControl::LinkedObjectsButtonClick()
{
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    // The popup menu is shared by the whole core, so old entries are cleared before this
    // datasource fills it.
    core->ClearPopupMenu();
    fDataSource->FillLinkedObjectsPopupMenu(core->PopupMenu()->Items());
    core->FinishPopupMenu(fDataSource, this);
    core->PopupMenu()->Images = core->DatasourceMenuImages;
    const QPoint at = fLinkedObjectsToolbar->mapToGlobal(
        QPoint(fLinkedObjectsButton->x() - 2, fLinkedObjectsButton->geometry().bottom() + 1));
    fQueryBuilder->ShowPopupMenu(at);
}

void TvxQueryBuilderDataSourceControl::FocusChanged(QWidget *, QWidget *ANew)
{
    if (IsDestroying() || (fLinkedObjectsButton && !fLinkedObjectsToolbar))
        return;
    // Focus on the box or inside it shows the toolbar. Focus anywhere else, or nowhere, hides it;
    // the toolbar's own button is the exception.
    if (ANew && (ANew == this || isAncestorOf(ANew))) {
        if (!fLinkedObjectsToolbar || fLinkedObjectsToolbar->isHidden())
            UpdateLinkedObjectsButton();
        return;
    }
    if (fLinkedObjectsToolbar && ANew != fLinkedObjectsButton)
        fLinkedObjectsToolbar->hide();
}

void TvxQueryBuilderDataSourceControl::enterEvent(QEnterEvent *AEvent)
{
    TvxDataSourceControlBase::enterEvent(AEvent);
    vxGuardEvent([&] {
        if (!fLinkedObjectsToolbar || fLinkedObjectsToolbar->isHidden())
            UpdateLinkedObjectsButton();
    });
}

// --- selection -------------------------------------------------------------------------

bool TvxQueryBuilderDataSourceControl::IsSelected() const
{
    // PaintNC asks this on each paint, so a change of selection shows only after the frames are
    // repainted, which is why callers follow it with UpdateSelectionFrames.
    if (IsDestroying())
        return false;
    TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery();
    return member && member->IsDataSourceSelected(fDataSource);
}

void TvxQueryBuilderDataSourceControl::SelectChainTo()
{
    // With links A-B-C-D, D selected and this box A, the walk reaches D with the chain A, B, C and
    // selects these three. If no selected box can be reached, this box alone is added to the
    // selection.
    TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery();
    if (!member)
        return;
    const QList<TvxLink *> links = member->FromClause()->GetLinksRecursive();
    const QList<TvxDatasource *> own = member->FromClause()->GetDatasources();
    QList<TvxDatasource *> toAdd{fDataSource};
    QList<TvxDatasource *> chain{fDataSource};
    // Links followed are remembered for the whole walk, so each is taken at most once, while the
    // chain holds just the boxes on the current path and stops the walk from going in circles.
    QSet<TvxLink *> followed;
    // Depth first from this box; a chain that reaches a selected box adds
    // its unselected boxes.
    std::function<void(TvxDatasource *)> walk = [&](TvxDatasource *AFrom) {
        for (TvxLink *link : links) {
            if (followed.contains(link))
                continue;
            TvxDatasource *next = link->LeftDatasource() == AFrom    ? link->RightDatasource()
                                  : link->RightDatasource() == AFrom ? link->LeftDatasource()
                                                                     : nullptr;
            if (!next || chain.contains(next) || !own.contains(next))
                continue;
            followed.insert(link);
            if (member->IsDataSourceSelected(next)) {
                for (TvxDatasource *ds : chain)
                    if (!toAdd.contains(ds))
                        toAdd << ds;
                // The chain ends at the selected box; what lies beyond it is not explored along
                // this path.
                continue;
            }
            chain << next;
            walk(next);
            // Steps back, so the next link is tried from the same box with the chain as it was.
            chain.removeLast();
        }
    };
    walk(fDataSource);
    // Selection changes only after the walk is over. Selecting during it would make newly added
    // boxes look like ends of a chain.
    for (TvxDatasource *ds : toAdd)
        if (!member->IsDataSourceSelected(ds))
            member->SelectDataSource(ds, true);
    fWorkArea->UpdateSelectionFrames();
}

bool TvxQueryBuilderDataSourceControl::PressAllowed() const
{
    return !IsDestroying() && (fQueryBuilder->hasFocus() || fQueryBuilder->ContainsActiveControl());
}

// --- mouse -----------------------------------------------------------------------------

TvxQueryBuilderDataSourceControl::THit TvxQueryBuilderDataSourceControl::HitTest(const QPoint &APos) const
{
    // Unscaled the grip is 4 pixels, one more than the border: in a box 200 wide, x from 0 to 3 is
    // the left edge and 196 to 199 the right. Corners are tested before edges, since a corner
    // point lies on two edges, and the close button before the caption that contains it.
    const int grip = BorderWidth() + ScaleByDPI(1);
    const bool left = APos.x() < grip;
    const bool right = APos.x() >= width() - grip;
    const bool top = APos.y() < grip;
    const bool bottom = APos.y() >= height() - grip;
    if (top && left)
        return htTopLeft;
    if (top && right)
        return htTopRight;
    if (bottom && left)
        return htBottomLeft;
    if (bottom && right)
        return htBottomRight;
    if (left)
        return htLeft;
    if (right)
        return htRight;
    if (top)
        return htTop;
    if (bottom)
        return htBottom;
    if (CloseButtonRect().contains(APos))
        return htClose;
    if (CaptionRect().contains(APos))
        return htCaption;
    return htClient;
}

void TvxQueryBuilderDataSourceControl::mousePressEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        const THit hit = HitTest(AEvent->position().toPoint());
        if (hit == htClient) {
            raise();
            TvxDataSourceControlBase::mousePressEvent(AEvent);
            return;
        }
        if (!PressAllowed())
            return;
        TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery();
        if (AEvent->button() == Qt::RightButton) {
            FocusDatasourceControl(this);
            return;
        }
        if (AEvent->button() != Qt::LeftButton || !member)
            return;
        const Qt::KeyboardModifiers mods = AEvent->modifiers();
        // The press just marks the button; mouseReleaseEvent closes the box if the mouse is still
        // over it. Moving away before letting go cancels the closing.
        if (hit == htClose) {
            fDragHit = htClose;
            return;
        }
        // Compared for equality, so Ctrl together with another modifier is treated as a plain
        // press.
        if (mods == Qt::ControlModifier) {
            member->SelectDataSource(fDataSource, !member->IsDataSourceSelected(fDataSource));
            fWorkArea->UpdateSelectionFrames();
            return;
        }
        if (mods == Qt::ShiftModifier) {
            SelectChainTo();
            return;
        }
        // An unselected box becomes the only selected one at once. A press on a selected box
        // leaves the group as it is, because the press may start a drag of the whole group. The
        // selection is copied first, since it changes while the loop runs.
        if (!member->IsDataSourceSelected(fDataSource)) {
            const QList<TvxDatasource *> old = member->DataSourcesSelection();
            for (TvxDatasource *ds : old)
                member->SelectDataSource(ds, false);
            member->SelectDataSource(fDataSource, true);
            fWorkArea->UpdateSelectionFrames();
        }
        // The place before the drag; EndMoveLoop derives from it how far the other selected boxes
        // have to follow.
        fOldLeft = x();
        fOldTop = y();
        fNCLButtonDown = true;
        fMovedInLoop = false;
        FocusDatasourceControl(this);
        // The move or size loop.
        fDragging = true;
        fDragHit = hit;
        fDragStartGlobal = AEvent->globalPosition().toPoint();
        fDragStartBounds = geometry();
    });
}

void TvxQueryBuilderDataSourceControl::mouseMoveEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        if (!fDragging) {
            // EndMoveLoop leaves this flag set when the box did not move, and the first move
            // without a button then reduces the selection to this box.
            if (fNCLButtonDown && AEvent->buttons() == Qt::NoButton) {
                // A caption press on a selected box that did not move: that
                // box alone stays selected.
                fNCLButtonDown = false;
                if (TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery()) {
                    const QList<TvxDatasource *> old = member->DataSourcesSelection();
                    for (TvxDatasource *ds : old)
                        member->SelectDataSource(ds, false);
                    member->SelectDataSource(fDataSource, true);
                    fWorkArea->UpdateSelectionFrames();
                }
            }
            switch (HitTest(AEvent->position().toPoint())) {
            case htLeft:
            case htRight: setCursor(Qt::SizeHorCursor); break;
            case htTop:
            case htBottom: setCursor(Qt::SizeVerCursor); break;
            case htTopLeft:
            case htBottomRight: setCursor(Qt::SizeFDiagCursor); break;
            case htTopRight:
            case htBottomLeft: setCursor(Qt::SizeBDiagCursor); break;
            default: unsetCursor(); break;
            }
            return;
        }
        // Taken in global coordinates, because the box moves under the mouse, and always from the
        // press. Since every step starts from the original bounds, the rounding to the grid does
        // not add up.
        const QPoint d = AEvent->globalPosition().toPoint() - fDragStartGlobal;
        QRect r = fDragStartBounds;
        switch (fDragHit) {
        case htCaption: r.translate(d); break;
        case htLeft: r.setLeft(r.left() + d.x()); break;
        case htRight: r.setRight(r.right() + d.x()); break;
        case htTop: r.setTop(r.top() + d.y()); break;
        case htBottom: r.setBottom(r.bottom() + d.y()); break;
        case htTopLeft: r.setTopLeft(r.topLeft() + d); break;
        case htTopRight: r.setTopRight(r.topRight() + d); break;
        case htBottomLeft: r.setBottomLeft(r.bottomLeft() + d); break;
        case htBottomRight: r.setBottomRight(r.bottomRight() + d); break;
        default: return;
        }
        // A resize past the minimum keeps the opposite edge in place.
        if (r.width() < minimumWidth()) {
            // QRect's right is left + width - 1, hence the + 1. With a right of 199 and a minimum
            // of 64 the left edge becomes 136, which is 64 pixels wide.
            if (fDragHit == htLeft || fDragHit == htTopLeft || fDragHit == htBottomLeft)
                r.setLeft(r.right() + 1 - minimumWidth());
            else
                r.setWidth(minimumWidth());
        }
        if (r.height() < minimumHeight()) {
            if (fDragHit == htTop || fDragHit == htTopLeft || fDragHit == htTopRight)
                r.setTop(r.bottom() + 1 - minimumHeight());
            else
                r.setHeight(minimumHeight());
        }
        if (r != geometry()) {
            fMovedInLoop = true;
            SetBounds(r);
        }
    });
}

void TvxQueryBuilderDataSourceControl::mouseReleaseEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        // The mark is taken away whether or not the mouse is still on the button, and before
        // Release, which may start the box's destruction.
        if (fDragHit == htClose && !fDragging) {
            fDragHit = htClient;
            if (AEvent->button() == Qt::LeftButton && CloseButtonRect().contains(AEvent->position().toPoint()))
                Release();
            return;
        }
        if (fDragging && AEvent->button() == Qt::LeftButton) {
            EndMoveLoop();
            return;
        }
        TvxDataSourceControlBase::mouseReleaseEvent(AEvent);
    });
}

// Finishes a drag. If the box did not move, fNCLButtonDown stays set on purpose, so that
// mouseMoveEvent can reduce the selection to this box afterwards.
void TvxQueryBuilderDataSourceControl::EndMoveLoop()
{
    fDragging = false;
    fDragHit = htClient;
    if (!fNCLButtonDown)
        return;
    TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery();
    if (fMovedInLoop && member && member->IsDataSourceSelected(fDataSource)) {
        // The other selected boxes follow by the same offset.
        const int dx = x() - fOldLeft;
        const int dy = y() - fOldTop;
        if (dx != 0 || dy != 0) {
            // Each box moved below asks the work area to align through BoundsChanged; this holds
            // that back until the whole group is in place.
            fWorkArea->SetAlignDisabled(true);
            for (TvxDatasource *ds : member->DataSourcesSelection()) {
                if (ds == fDataSource)
                    continue;
                if (auto *box = dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl()))
                    box->SetBounds(QRect(box->x() + dx, box->y() + dy, box->width(), box->height()));
            }
            fWorkArea->SetAlignDisabled(false);
        }
        fNCLButtonDown = false;
    } else if (fMovedInLoop) {
        fNCLButtonDown = false;
    }
}

void TvxQueryBuilderDataSourceControl::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
    vxGuardEvent([&] {
        const THit hit = HitTest(AEvent->position().toPoint());
        // Outside the caption the base class handles the double click, and Qt's default passes it
        // to mousePressEvent. The second of two quick clicks on an edge or the close button thus
        // still counts as a press.
        if (hit != htCaption || AEvent->button() != Qt::LeftButton || !PressAllowed()) {
            TvxDataSourceControlBase::mouseDoubleClickEvent(AEvent);
            return;
        }
        if (AEvent->modifiers() == Qt::ControlModifier) {
            if (TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery()) {
                member->SelectDataSource(fDataSource, !member->IsDataSourceSelected(fDataSource));
                fWorkArea->UpdateSelectionFrames();
            }
            return;
        }
        // The first click of the pair may have left the press flag set. Clearing it keeps the next
        // mouse move after the dialog from changing the selection.
        fDragging = false;
        fNCLButtonDown = false;
        fDataSource->ShowPropertiesDialog();
    });
}

void TvxQueryBuilderDataSourceControl::contextMenuEvent(QContextMenuEvent *AEvent)
{
    vxGuardEvent([&] {
        if (IsDestroying())
            return;
        if (fDataSource->GetPopupMenu(this))
            fQueryBuilder->ShowPopupMenu(AEvent->globalPos());
        // Accepted even when there is no menu to show, so that the event does not go on to the
        // pane behind the box.
        AEvent->accept();
    });
}

// --- keys, closing -----------------------------------------------------------------------

void TvxQueryBuilderDataSourceControl::keyPressEvent(QKeyEvent *AEvent)
{
    vxGuardEvent([&] {
        if (AEvent->key() != Qt::Key_Delete) {
            TvxDataSourceControlBase::keyPressEvent(AEvent);
            return;
        }
        // Delete is taken in every case, but it does nothing with a modifier or while a mouse
        // button is held, so a box cannot be removed in the middle of a drag.
        AEvent->accept();
        if (AEvent->modifiers() != Qt::NoModifier || QApplication::mouseButtons() != Qt::NoButton)
            return;
        TvxUnionSubQuery *member = fDataSource->ParentUnionSubQuery();
        // On a selected box Delete removes the whole selection; on any other it removes this box
        // alone. The update is ended on an exception too, so BeginUpdate and EndUpdate stay
        // paired.
        if (member && member->IsDataSourceSelected(fDataSource)) {
            TvxQueryBuilderCore *core = fQueryBuilder->Core();
            core->BeginUpdate();
            try {
                member->DeleteSelectionDataSources();
            } catch (...) {
                core->EndUpdate();
                throw;
            }
            core->EndUpdate();
            core->PostDestroyQueuedControls();
        } else {
            Release();
        }
    });
}

// Removes the datasource from the query; the box follows when the queued controls are destroyed.
// Both the close button and Delete on an unselected box end here.
void TvxQueryBuilderDataSourceControl::Release()
{
    if (IsDestroying())
        return;
    // A local copy, so the code below does not depend on the box's own member while the deletion
    // runs.
    TvxDatasource *ds = fDataSource;
    ds->Log().DebugFmt(QStringLiteral("Removing: Datasource = \"%s\""), ds->NameInQuery());
    // The hook can refuse the deletion, and then nothing has been changed yet. It is asked before
    // BeginUpdate, so a refusal needs no EndUpdate.
    if (!ds->IsDestroying() && !ds->DoBeforeDelete())
        return;
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    core->BeginUpdate();
    try {
        ds->Delete();
    } catch (...) {
        core->EndUpdate();
        throw;
    }
    core->EndUpdate();
    core->PostDestroyQueuedControls();
}

// --- drops on the box go to the pane ---------------------------------------------------------

void TvxQueryBuilderDataSourceControl::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // Entering is handled like moving: the pane decides whether it takes the drag. The position is
    // converted to the work area's coordinates, because the event carries the box's own.
    vxGuardEvent([&] { fWorkArea->HandleDragMove(AEvent, mapTo(fWorkArea->WorkArea(), AEvent->position().toPoint())); });
}

void TvxQueryBuilderDataSourceControl::dragMoveEvent(QDragMoveEvent *AEvent)
{
    vxGuardEvent([&] { fWorkArea->HandleDragMove(AEvent, mapTo(fWorkArea->WorkArea(), AEvent->position().toPoint())); });
}

void TvxQueryBuilderDataSourceControl::dropEvent(QDropEvent *AEvent)
{
    vxGuardEvent([&] { fWorkArea->HandleDrop(AEvent, mapTo(fWorkArea->WorkArea(), AEvent->position().toPoint())); });
}

// --- painting ----------------------------------------------------------------------------

void TvxQueryBuilderDataSourceControl::paintEvent(QPaintEvent *)
{
    vxGuardEvent([&] {
        if (IsDestroying())
            return;
        QPainter painter(this);
        fStyleHook.PaintNC(painter);
    });
}

bool TvxQueryBuilderDataSourceControl::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    bool handled = false;
    vxGuardEvent([&] {
        if (AWatched == fFilterEditor && AEvent->type() == QEvent::KeyPress
            && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Escape) {
            // The first Escape clears the filter and the second closes the panel. A click on the
            // clear image works in the same two steps.
            if (!fFilter.isEmpty())
                SetFilter(QString());
            else
                SetFilterCollapsed(true);
            handled = true;
        } else if (AWatched == fClearFilterImage && AEvent->type() == QEvent::MouseButtonPress) {
            if (!fFilter.isEmpty())
                SetFilter(QString());
            else
                SetFilterCollapsed(true);
            handled = true;
        } else if (AWatched == fFilterPanel && AEvent->type() == QEvent::Resize) {
            // Resizes are not marked as handled, so the panel still gets the event after its parts
            // were placed.
            UpdateFilterImages();
        } else if (AWatched == fFieldsHiddenPanel && AEvent->type() == QEvent::Resize) {
            LayoutHiddenFieldsPanel();
        } else if (AWatched == fFieldsHiddenShowLabel && AEvent->type() == QEvent::MouseButtonPress) {
            SetHideUnusedFields(false);
            handled = true;
        } else if (AWatched == fFieldsList && AEvent->type() == QEvent::KeyPress
                   && static_cast<QKeyEvent *>(AEvent)->key() == Qt::Key_Delete) {
            // Called directly, with the event as the list received it, and then marked as handled
            // so the list does not act on the key as well.
            keyPressEvent(static_cast<QKeyEvent *>(AEvent));
            handled = true;
        }
    });
    return handled || TvxDataSourceControlBase::eventFilter(AWatched, AEvent);
}

// Raises the toolbar before the box, the same stacking as in UpdateLinkedObjectsButton. A null box
// is ignored. The list of a collapsed box is hidden and gets no focus, so the box is then just
// brought to the front.
void FocusDatasourceControl(TvxQueryBuilderDataSourceControl *ABox)
{
    if (!ABox)
        return;
    if (TvxPanel *toolbar = ABox->LinkedObjectsToolbar(); toolbar && toolbar->isVisible())
        toolbar->raise();
    ABox->raise();
    if (ABox->FieldsList()->isVisible() && ABox->FieldsList()->isEnabled())
        ABox->FieldsList()->setFocus();
}
