/*
 * Runs the design canvas on which the datasource boxes and link lines of one union sub-query lie.
 * Events of the canvas and the viewport arrive in eventFilter, which hands them to the mouse, key,
 * drag and painting methods; a press on a link line goes to that line before the canvas sees it. A
 * left press starts a rubber band, moves reselect the boxes it touches, and a release removes it.
 * Changes of the scroll range are gathered into one posted event that ends in AlignControls. Text
 * drops depend on a flag set by the preceding drag move.
 */
#include "builder/vxQBWorkArea.h"
#include "metadata/vxMetadataObjects.h"
#include "builder/vxQBLinkControl.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBFieldsList.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxQBHelper.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxDatasource.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

namespace {

// Posted by RequestAlign to the canvas and caught in eventFilter; the number must differ from
// other custom events sent to that widget.
const QEvent::Type kAlignEvent = QEvent::Type(QEvent::User + 0x405);

// The builder's address in hex, which tells the live builders of one process apart. It has no
// meaning once that builder is gone.
QString BuilderId(const TvxQueryBuilder *ABuilder)
{
    return QString::number(reinterpret_cast<quintptr>(ABuilder), 16);
}

} // namespace

// ---------------------------------------------------------------------------
// The rubber band

TvxSelectionControl::TvxSelectionControl(QWidget *AOwner, unsigned AUpdateInterval, const QColor &AColor)
    : QWidget(AOwner), fColor(AColor)
{
    setObjectName(QStringLiteral("SelectionControl"));
    // The band lies under the moving pointer, so it must let mouse events through to the canvas.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
    fSelectionUpdateTimer.setSingleShot(true);
    fSelectionUpdateTimer.setInterval(int(AUpdateInterval));
    // The timer only moves the band widget; the selection itself is worked out at once in
    // CanvasMouseMove.
    connect(&fSelectionUpdateTimer, &QTimer::timeout, this, [this] { vxGuardEvent([&] { UpdateSelection(); }); });
}

void TvxSelectionControl::SetEndPlace(const QPoint &AValue)
{
    if (fEndPlace == AValue)
        return;
    fEndPlace = AValue;
    // start() on a running timer begins the interval anew, so a quick series of moves leads to one
    // geometry change after the last of them.
    fSelectionUpdateTimer.start();
}

void TvxSelectionControl::SetColor(const QColor &AValue)
{
    fColor = AValue;
    update();
}

void TvxSelectionControl::UpdateSelection()
{
    // Also drops a pending timeout when this is called directly, so the same update does not run
    // twice.
    fSelectionUpdateTimer.stop();
    setGeometry(RectFromPoints(fStartPlace, fEndPlace));
    show();
    // Boxes and lines are siblings on the canvas; the band has to lie above them to tint them.
    raise();
}

void TvxSelectionControl::paintEvent(QPaintEvent *)
{
    vxGuardEvent([&] {
        QPainter painter(this);
        // What lies under the band, tinted with its colour (source AND brush).
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.fillRect(rect(), fColor);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QPen pen(palette().color(QPalette::WindowText), 1, Qt::DotLine);
        painter.setPen(pen);
        // A one pixel pen draws the right and bottom edges just outside the given rectangle, so it
        // is made one smaller to stay inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    });
}

// ---------------------------------------------------------------------------
// The work area

TvxQueryBuilderWorkArea::TvxQueryBuilderWorkArea(TvxUnionSubQuery *AUnionSubQuery, TvxQueryBuilder *AQueryBuilder,
                                                 QWidget *AParent)
    : TvxDesignAreaBase(AParent), fUnionSubQuery(AUnionSubQuery), fQueryBuilder(AQueryBuilder)
{
    setObjectName(QStringLiteral("WorkArea"));
    setFrameShape(QFrame::NoFrame);
    setMinimumWidth(150);
    viewport()->setAutoFillBackground(false);
    // Two filters on one object: the viewport's is used for painting the ground, the canvas's for
    // input, drops and the align event.
    viewport()->installEventFilter(this);
    WorkArea()->setObjectName(QStringLiteral("WorkAreaCanvas"));
    WorkArea()->setFocusPolicy(Qt::ClickFocus);
    WorkArea()->setAcceptDrops(true);
    // Tells Qt that the canvas paints all its pixels, so Qt does not erase them beforehand.
    WorkArea()->setAttribute(Qt::WA_OpaquePaintEvent);
    WorkArea()->installEventFilter(this);
    horizontalScrollBar()->setTracking(true);
    verticalScrollBar()->setTracking(true);
}

TvxQueryBuilderWorkArea::~TvxQueryBuilderWorkArea()
{
    StopCapture();
}

QString TvxQueryBuilderWorkArea::MetadataObjectMimeType()
{
    return QStringLiteral("application/x-vxqb-metadata-object");
}

// The short form has two lines, the builder id and the full name. HandleDrop then looks the object
// up by its full name alone.
QByteArray TvxQueryBuilderWorkArea::MetadataObjectMimeData(const TvxQueryBuilder *ABuilder, const QString &AFullName)
{
    return (BuilderId(ABuilder) + QLatin1Char('\n') + AFullName).toUtf8();
}

// The long form has five lines: id, full name, then the unquoted name, schema and database.
// HandleDrop reads them by position, so the order must not change. AObject must not be null.
QByteArray TvxQueryBuilderWorkArea::MetadataObjectMimeData(const TvxQueryBuilder *ABuilder,
                                                           const TvxMetadataObject *AObject)
{
    const QStringList lines{BuilderId(ABuilder), AObject->FullNameStr(), AObject->NameStrNotQuoted(),
                            AObject->SchemaStrNotQuoted(), AObject->DatabaseStrNotQuoted()};
    return lines.join(QLatin1Char('\n')).toUtf8();
}

void TvxQueryBuilderWorkArea::PaintBackground(QPainter &APainter, const QRect &ARect)
{
    // A picture of the host's, else the built-in ground of the chosen shade
    // over the background colour.
    const TvxQueryBuilderCore *core = fQueryBuilder->Core();
    const QColor ground = vxColor(core->BkColor());
    // The colour is filled first even when a picture follows, since a picture may be transparent
    // or cover only part of the area.
    APainter.fillRect(ARect, ground.isValid() ? ground : palette().color(QPalette::Base));
    QPixmap picture = core->BkImage().value<QPixmap>();
    // The host may have stored a QImage and not a QPixmap; the second try covers that.
    if (picture.isNull())
        picture = QPixmap::fromImage(core->BkImage().value<QImage>());
    if (picture.isNull()) {
        switch (core->BkImageDarkness()) {
        case bgidLight:
            picture = vxQBBitmap(QStringLiteral("VXQBBGLIGHT"));
            break;
        case bgidDark:
            picture = vxQBBitmap(QStringLiteral("VXQBBGDARK"));
            break;
        default:
            return; // the white ground is the background colour itself
        }
        // The offset equals the rectangle's corner, which ties the tiles to the painter's origin:
        // a part painted from (50, 30) starts 50 and 30 pixels into the pattern and meets its
        // neighbours without a seam.
        APainter.drawTiledPixmap(ARect, picture, ARect.topLeft());
        return;
    }
    if (core->BkImagePos() == bkipTile)
        APainter.drawTiledPixmap(ARect, picture, ARect.topLeft());
    else
        APainter.drawPixmap(0, 0, picture);
}

// --- the scroll range -------------------------------------------------------------------

void TvxQueryBuilderWorkArea::AlignControls()
{
    fAlignWanted = false;
    // An event posted before aligning was disabled can still arrive here; the wish is kept for
    // SetAlignDisabled to take up.
    if (fAlignDisabled > 0) {
        fAlignWanted = true;
        return;
    }
    int right = 0;
    int bottom = 0;
    // Only boxes count: link lines and other children never widen the pane.
    for (QObject *child : WorkArea()->children()) {
        auto *box = qobject_cast<TvxQueryBuilderDataSourceControl *>(child);
        if (!box || box->isHidden())
            continue;
        right = std::max(right, box->x() + box->width());
        bottom = std::max(bottom, box->y() + box->height());
    }
    const TvxDesignPaneOptions *options = fQueryBuilder->Core()->DesignPaneOptions();
    // With no visible box the range is 0 without a margin, so an empty pane asks for no scroll
    // range.
    const QSize range(right > 0 ? right + options->LayoutHorzMargin() : 0,
                      bottom > 0 ? bottom + options->LayoutVertMargin() : 0);
    if (WorkArea()->minimumSize() != range)
        WorkArea()->setMinimumSize(range);
}

// Asks for an align later, from the event loop. While one event is under way further calls add
// nothing, so moving many boxes costs one pass.
void TvxQueryBuilderWorkArea::RequestAlign()
{
    if (fAlignDisabled > 0) {
        fAlignWanted = true;
        return;
    }
    if (fAlignPosted)
        return;
    fAlignPosted = true;
    QCoreApplication::postEvent(WorkArea(), new QEvent(kAlignEvent));
}

void TvxQueryBuilderWorkArea::SetAlignDisabled(bool AValue)
{
    // A counter, not a switch: each true needs its own false, and only the last false lets a held
    // request go.
    fAlignDisabled += AValue ? 1 : -1;
    if (fAlignDisabled == 0 && fAlignWanted)
        RequestAlign();
}

void TvxQueryBuilderWorkArea::UpdateSelectionFrames()
{
    for (QObject *child : WorkArea()->children())
        if (auto *box = qobject_cast<TvxQueryBuilderDataSourceControl *>(child))
            box->UpdateFrame();
}

// --- the rubber band ---------------------------------------------------------------------

bool TvxQueryBuilderWorkArea::PressAllowed() const
{
    // A press counts only when the focus is already on the builder or within it; otherwise
    // CanvasMousePress leaves focus and selection untouched.
    return fQueryBuilder->hasFocus() || fQueryBuilder->ContainsActiveControl();
}

void TvxQueryBuilderWorkArea::StartCapture(const QPoint &APoint)
{
    // Removes a band left from an earlier press, so no more than one exists.
    StopCapture();
    fCapturing = true;
    fSelectionControl = new TvxSelectionControl(WorkArea(), 5, QColor(0xE6, 0xE6, 0xFA));
    fSelectionControl->SetStartPlace(APoint);
}

void TvxQueryBuilderWorkArea::StopCapture()
{
    fCapturing = false;
    // May be called with no band, as deleting null does nothing. Clearing the pointer matters
    // because CanvasMouseMove tests it.
    delete fSelectionControl;
    fSelectionControl = nullptr;
}

TvxQueryBuilderLinkControl *TvxQueryBuilderWorkArea::LinkAt(const QPoint &APoint) const
{
    // The topmost line first.
    const QObjectList children = WorkArea()->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        if (auto *line = qobject_cast<TvxQueryBuilderLinkControl *>(*it))
            if (line->isVisible() && line->geometry().contains(APoint) && line->HitTest(APoint - line->pos()))
                return line;
    return nullptr;
}

void TvxQueryBuilderWorkArea::CanvasMousePress(QMouseEvent *AEvent)
{
    if (!PressAllowed())
        return;
    QObject *page = fUnionSubQuery->UnionPage();
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    // Must be matched by ReleaseKeptControl on each way out, which is why the catch block releases
    // before it throws on.
    core->KeepControl(page);
    try {
        if (fQueryBuilder->focusPolicy() != Qt::NoFocus)
            fQueryBuilder->setFocus(Qt::MouseFocusReason);
        // Comes after the builder's setFocus so that the canvas ends up with the focus and gets
        // the Delete key.
        WorkArea()->setFocus(Qt::MouseFocusReason);
        const bool doubleClick = AEvent->type() == QEvent::MouseButtonDblClick;
        if (AEvent->button() == Qt::LeftButton && !doubleClick) {
            // A local copy, because the loop deselects while it walks.
            const QList<TvxDatasource *> old = fUnionSubQuery->DataSourcesSelection();
            for (TvxDatasource *ds : old)
                fUnionSubQuery->SelectDataSource(ds, false);
            UpdateSelectionFrames();
            StartCapture(AEvent->position().toPoint());
        } else if (fCapturing) {
            StopCapture();
        }
    } catch (...) {
        core->ReleaseKeptControl(page);
        throw;
    }
    core->ReleaseKeptControl(page);
}

void TvxQueryBuilderWorkArea::CanvasMouseMove(QMouseEvent *AEvent)
{
    if (!fCapturing || !fSelectionControl)
        return;
    fSelectionControl->SetEndPlace(AEvent->position().toPoint());
    // Taken from the two points and not from the band widget, whose geometry lags behind by the
    // timer.
    const QRect band = RectFromPoints(fSelectionControl->StartPlace(), fSelectionControl->EndPlace());
    const QList<TvxDatasource *> old = fUnionSubQuery->DataSourcesSelection();
    QList<TvxDatasource *> now;
    for (TvxDatasource *ds : fUnionSubQuery->FromClause()->GetDatasources()) {
        // A datasource without a box of this type is passed over and cannot be selected by the
        // band.
        auto *box = dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl());
        if (box && box->geometry().intersects(band))
            now << ds;
    }
    // Most moves change nothing, and leaving here avoids needless selection calls. The lists are
    // compared with their order, and the new one follows the FROM clause.
    if (now == old)
        return;
    for (TvxDatasource *ds : old)
        fUnionSubQuery->SelectDataSource(ds, false);
    for (TvxDatasource *ds : now)
        fUnionSubQuery->SelectDataSource(ds, true);
    // Only the boxes whose state changed repaint their frames.
    for (TvxDatasource *ds : fUnionSubQuery->FromClause()->GetDatasources())
        if (old.contains(ds) != now.contains(ds))
            if (auto *box = dynamic_cast<TvxQueryBuilderDataSourceControl *>(ds->DSControl()))
                box->UpdateFrame();
}

void TvxQueryBuilderWorkArea::CanvasKeyPress(QKeyEvent *AEvent)
{
    if (AEvent->key() != Qt::Key_Delete)
        return;
    // Delete is consumed even when a modifier or a mouse button is down; in that case it just
    // deletes nothing.
    AEvent->accept();
    if (AEvent->modifiers() != Qt::NoModifier || QApplication::mouseButtons() != Qt::NoButton)
        return;
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    // BeginUpdate and EndUpdate must balance, also when the deletion throws.
    core->BeginUpdate();
    try {
        fUnionSubQuery->DeleteSelectionDataSources();
    } catch (...) {
        core->EndUpdate();
        throw;
    }
    core->EndUpdate();
    // Called after the update has ended, and not reached when the deletion threw.
    core->PostDestroyQueuedControls();
}

// --- drag and drop ------------------------------------------------------------------------

bool TvxQueryBuilderWorkArea::AcceptsMetadataDrop(const QMimeData *AData) const
{
    if (!AData || !AData->hasFormat(MetadataObjectMimeType()))
        return false;
    const QString text = QString::fromUtf8(AData->data(MetadataObjectMimeType()));
    // The first line must be this builder's own id, so an object dragged from the tree of another
    // builder is refused.
    return text.section(QLatin1Char('\n'), 0, 0) == BuilderId(fQueryBuilder);
}

// Decides in a fixed order: field drags are refused, this builder's metadata objects are taken,
// text from outside depends on OLEDragDrop, and what remains is put to the host. HandleDrop tests
// in the same order, so the two must be changed together.
void TvxQueryBuilderWorkArea::HandleDragMove(QDragMoveEvent *AEvent, const QPoint &APoint)
{
    const QMimeData *data = AEvent->mimeData();
    // A field dragged out of a box is no object for the pane.
    if (qobject_cast<TvxQueryBuilderDatasourceFieldsList *>(AEvent->source())) {
        AEvent->ignore();
        return;
    }
    if (AcceptsMetadataDrop(data)) {
        AEvent->setDropAction(Qt::CopyAction);
        AEvent->accept();
        return;
    }
    // Qt gives a null source when the drag began in another application.
    if (AEvent->source() == nullptr && data && data->hasText()) {
        // Text from another program: only when the builder takes it.
        fEffect = true;
        if (fQueryBuilder->Core()->OLEDragDrop) {
            AEvent->setDropAction(Qt::CopyAction);
            AEvent->accept();
        } else {
            AEvent->ignore();
        }
        return;
    }
    // Refusal is the default: the host has to set the flag to let the drop in.
    bool accept = false;
    fQueryBuilder->DoWorkAreaDragOver(AEvent->source(), APoint.x(), APoint.y(), AEvent->type(), accept);
    if (accept)
        AEvent->acceptProposedAction();
    else
        AEvent->ignore();
}

void TvxQueryBuilderWorkArea::HandleDrop(QDropEvent *AEvent, const QPoint &APoint)
{
    const QMimeData *data = AEvent->mimeData();
    VX_ASSERT(data != nullptr);
    if (qobject_cast<TvxQueryBuilderDatasourceFieldsList *>(AEvent->source())) {
        AEvent->ignore();
        return;
    }
    if (AcceptsMetadataDrop(data)) {
        const QStringList lines = QString::fromUtf8(data->data(MetadataObjectMimeType())).split(QLatin1Char('\n'));
        TvxMetadataContainer *catalog = fQueryBuilder->Core()->MetadataContainer();
        TvxMetadataObject *object = nullptr;
        // The separate parts need the five-line payload. A two-line payload, or parts that find
        // nothing, falls back to the full name below.
        if (catalog && lines.size() >= 5) // name, schema and database as they are in the catalog
            object = catalog->FindObjectByName(lines[2], lines[3], lines[4]);
        if (catalog && !object && lines.size() >= 2)
            object = catalog->FindObjectByFullName(lines[1]);
        if (object)
            fUnionSubQuery->AddObjectUI(object, APoint);
        AEvent->acceptProposedAction();
        return;
    }
    if (AEvent->source() == nullptr && data->hasText()) {
        // fEffect shows that a drag move with text came before. It is cleared after the drop, so
        // the next one needs a move of its own.
        if (fQueryBuilder->Core()->OLEDragDrop && fEffect) {
            fUnionSubQuery->AddFromExpressionAt(data->text(), APoint);
            AEvent->setDropAction(Qt::CopyAction);
            AEvent->accept();
        } else {
            AEvent->ignore();
        }
        fEffect = false;
        return;
    }
    fQueryBuilder->DoWorkAreaDragDrop(AEvent->source(), APoint.x(), APoint.y());
    AEvent->acceptProposedAction();
}

// --- events -------------------------------------------------------------------------------

bool TvxQueryBuilderWorkArea::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == viewport() && AEvent->type() == QEvent::Paint) {
        QPainter painter(viewport());
        vxGuardEvent([&] { PaintBackground(painter, viewport()->rect()); });
        // Returning true keeps the viewport's own paint handling from running over the ground just
        // drawn.
        return true;
    }
    if (AWatched != WorkArea())
        return TvxDesignAreaBase::eventFilter(AWatched, AEvent);
    bool handled = false;
    vxGuardEvent([&] {
        switch (int(AEvent->type())) {
        case kAlignEvent:
            // Cleared before aligning, so a request made during AlignControls posts a new event
            // and is not lost.
            fAlignPosted = false;
            AlignControls();
            handled = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto *mouse = static_cast<QMouseEvent *>(AEvent);
            // A press within reach of a link line is the line's.
            if (TvxQueryBuilderLinkControl *line = LinkAt(mouse->position().toPoint())) {
                if (AEvent->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton)
                    line->HandleDoubleClick();
                else
                    line->HandleMousePress(mouse);
                handled = true;
                break;
            }
            CanvasMousePress(mouse);
            // CanvasMousePress does not report whether it refused the press, so the condition is
            // asked again before the dialog opens.
            if (AEvent->type() == QEvent::MouseButtonDblClick && mouse->button() == Qt::LeftButton
                && PressAllowed())
                fUnionSubQuery->ShowPropertiesDialog();
            handled = true;
            break;
        }
        case QEvent::MouseMove:
            CanvasMouseMove(static_cast<QMouseEvent *>(AEvent));
            handled = true;
            break;
        case QEvent::MouseButtonRelease:
            // Nothing is selected here: the moves have already done it, and the release just
            // removes the band.
            StopCapture();
            handled = true;
            break;
        case QEvent::KeyPress:
            CanvasKeyPress(static_cast<QKeyEvent *>(AEvent));
            handled = AEvent->isAccepted();
            break;
        case QEvent::ContextMenu: {
            auto *menuEvent = static_cast<QContextMenuEvent *>(AEvent);
            // The event's local position finds the line, while the menu itself is placed by the
            // global one.
            if (TvxQueryBuilderLinkControl *line = LinkAt(menuEvent->pos())) {
                line->HandleContextMenu(menuEvent->globalPos());
                handled = true;
                break;
            }
            if (fUnionSubQuery->GetPopupMenuWA(this))
                fQueryBuilder->ShowPopupMenu(menuEvent->globalPos());
            // Consumed even when no menu was shown, so the event does not go on to the base class.
            handled = true;
            break;
        }
        case QEvent::Wheel: {
            // A notch scrolls 120 pixels; with Shift sideways.
            auto *wheel = static_cast<QWheelEvent *>(AEvent);
            // The vertical turn has priority; the horizontal one is used when the vertical is 0.
            const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            QScrollBar *bar = nullptr;
            if (wheel->modifiers() == Qt::NoModifier)
                bar = verticalScrollBar();
            else if (wheel->modifiers() == Qt::ShiftModifier)
                bar = horizontalScrollBar();
            // With other modifiers, or a bar without range, the event stays unhandled and goes to
            // the base class.
            if (bar && bar->maximum() > bar->minimum()) {
                // Turning away from the user gives a positive delta and scrolls up: 300 with +120
                // becomes 180. setValue keeps the result within the bar's range.
                bar->setValue(bar->value() - delta);
                handled = true;
            }
            break;
        }
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Serves both cases, because QDragEnterEvent derives from QDragMoveEvent.
            auto *drag = static_cast<QDragMoveEvent *>(AEvent);
            HandleDragMove(drag, drag->position().toPoint());
            handled = true;
            break;
        }
        case QEvent::Drop: {
            auto *drop = static_cast<QDropEvent *>(AEvent);
            HandleDrop(drop, drop->position().toPoint());
            handled = true;
            break;
        }
        default:
            break;
        }
    });
    return handled || TvxDesignAreaBase::eventFilter(AWatched, AEvent);
}
