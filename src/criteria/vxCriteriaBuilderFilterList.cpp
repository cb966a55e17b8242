/*
 * Shows saved filters as a row of tabs above the criteria tree of the base builder. The collection
 * holds the filters and reports through two callbacks: a changed list rebuilds the tabs, a changed
 * active index only refreshes them, and both then load the active filter's state into the
 * transformer. Tabs turn clicks, drags, renames and menu choices into calls on the collection or
 * its filters; calls that may destroy the sending tab are posted to the event loop or rely on the
 * tabs' deferred deletion. The width decides how many tabs are shown, and the remaining filters go
 * into a menu. Realign runs the base layout first, because the tabs and buttons are placed from
 * its collapse button and root item.
 */
#include "criteria/vxCriteriaBuilderFilterList.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTimer>

#include <cmath>

#include "core/vxQBTexts.h"
#include "criteria/vxCriteriaBuilderListPopup.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Exception.h"
#include "transformer/vxQueryTransformations.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

namespace {

// The static local runs the lambda on the first call only, so further lists register nothing
// again. It has to run before vxBitmapIcon is asked for one of these names, hence its place at the
// start of the list's constructor.
void RegisterFilterGlyphs()
{
    static const bool registered = [] {
        vxRegisterListPopupGlyphs();
        const auto glyph = [](const char *AName, QSize ASize, std::function<void(QPainter &, qreal)> ADraw) {
            RegisterBitmapResource(QString::fromLatin1(AName), ASize, [ADraw](QPainter &APainter, const QRect &ARect) {
                // Save and restore keep the shift, pen and brush of one glyph out of whatever the
                // same painter draws next.
                APainter.save();
                APainter.translate(ARect.topLeft());
                APainter.setRenderHint(QPainter::Antialiasing);
                // Glyphs are drawn on a grid of 16 units, so they scale with the target: at a
                // height of 32 the unit is 2 and the funnel's top edge runs from x 4 to x 28.
                ADraw(APainter, ARect.height() / 16.0);
                APainter.restore();
            });
        };
        // The draw functions below capture this lambda by value, since they are stored and can run
        // after this function has returned.
        const auto funnel = [](QPainter &p, qreal u, const QColor &AFill) {
            QPolygonF f;
            f << QPointF(2 * u, 3 * u) << QPointF(14 * u, 3 * u) << QPointF(9.5 * u, 8.5 * u) << QPointF(9.5 * u, 13.5 * u)
              << QPointF(6.5 * u, 12 * u) << QPointF(6.5 * u, 8.5 * u);
            p.setPen(QPen(QColor(40, 90, 160), 1.1 * u));
            p.setBrush(AFill);
            p.drawPolygon(f);
        };
        glyph("CRITERIABUILDER_FILTER", QSize(16, 16),
              [funnel](QPainter &p, qreal u) { funnel(p, u, QColor(120, 170, 230)); });
        glyph("CRITERIABUILDER_SHOW_MORE_FILTERS", QSize(16, 16), [](QPainter &p, qreal u) {
            p.setPen(QPen(QColor(60, 60, 60), 1.6 * u, Qt::SolidLine, Qt::RoundCap));
            for (int i = 0; i < 2; ++i) {
                const qreal x = (4 + 5 * i) * u;
                p.drawLine(QPointF(x, 4 * u), QPointF(x + 3.5 * u, 8 * u));
                p.drawLine(QPointF(x + 3.5 * u, 8 * u), QPointF(x, 12 * u));
            }
        });
        glyph("CRITERIABUILDER_FILTER_OPERATIONS", QSize(16, 16), [](QPainter &p, qreal u) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 60, 60));
            QPolygonF tri;
            tri << QPointF(4 * u, 6 * u) << QPointF(12 * u, 6 * u) << QPointF(8 * u, 11 * u);
            p.drawPolygon(tri);
        });
        glyph("CRITERIABUILDER_SAVE_AS_NEW_FILTER", QSize(16, 16), [funnel](QPainter &p, qreal u) {
            funnel(p, u, QColor(120, 170, 230));
            p.setPen(QPen(QColor(40, 140, 60), 2 * u, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(12.5 * u, 9 * u), QPointF(12.5 * u, 15 * u));
            p.drawLine(QPointF(9.5 * u, 12 * u), QPointF(15.5 * u, 12 * u));
        });
        glyph("CRITERIABUILDER_SAVE_CURRENT_FILTER", QSize(16, 16), [](QPainter &p, qreal u) {
            p.setPen(QPen(QColor(40, 70, 130), 1.1 * u));
            p.setBrush(QColor(90, 130, 200));
            p.drawRoundedRect(QRectF(2.5 * u, 2.5 * u, 11 * u, 11 * u), 1.5 * u, 1.5 * u);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(5 * u, 2.5 * u, 6 * u, 4 * u));
            p.drawRect(QRectF(4.5 * u, 9 * u, 7 * u, 4.5 * u));
        });
        return true;
    }();
    (void)registered;
}

// The button starts hidden; UpdateSaveAndClearControls decides when it appears.
QToolButton *NewFlatButton(QWidget *AParent, const char *AName, const char *AGlyph, const QString &AHint)
{
    auto *button = new QToolButton(AParent);
    button->setObjectName(QString::fromLatin1(AName));
    button->setAutoRaise(true);
    button->setIcon(vxBitmapIcon(QString::fromLatin1(AGlyph)));
    button->setToolTip(AHint);
    button->hide();
    return button;
}

} // namespace

// --- the tab's button ----------------------------------------------------------------

TvxVisualFilterSelectButton::TvxVisualFilterSelectButton(QWidget *AParent) : QToolButton(AParent)
{
    setCheckable(true);
    setAutoRaise(false);
}

// The size hint depends on the caption, so a new text needs updateGeometry as well as a repaint.
// The tooltip carries the whole text because paintEvent may elide it.
void TvxVisualFilterSelectButton::SetCaptionText(const QString &AValue)
{
    if (fCaptionText == AValue)
        return;
    fCaptionText = AValue;
    setToolTip(AValue);
    updateGeometry();
    update();
}

// Width of the strip with the dots, which is also the zone where a press starts a drag. It follows
// the height: a tab 24 high gives 12 + 2 = 14.
int TvxVisualFilterSelectButton::ShevronWidth() const
{
    return static_cast<int>(std::nearbyint(height() * 0.5)) + 2;
}

// The two points are inclusive corners: at a height of 24 the rectangle covers x 2 to 12 and y 0
// to 23.
QRect TvxVisualFilterSelectButton::GetDotsRect() const
{
    return QRect(QPoint(2, 0), QPoint(ShevronWidth() - 2, height() - 1));
}

QSize TvxVisualFilterSelectButton::sizeHint() const
{
    const QSize base = QToolButton::sizeHint();
    return QSize(ShevronWidth() + fontMetrics().horizontalAdvance(fCaptionText) + 10, base.height());
}

// Lets the style draw an empty tool button, then adds the dots and the caption by hand. Text and
// icon are removed from the option first, otherwise the style would paint its own under them.
void TvxVisualFilterSelectButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    option.text.clear();
    option.icon = QIcon();
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    // Three dots to drag the tab by.
    const QRect dots = GetDotsRect();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Mid));
    const qreal r = std::max(1.0, height() / 16.0);
    for (int i = -1; i <= 1; ++i)
        painter.drawEllipse(QPointF(dots.center().x() + 0.5, dots.center().y() + 0.5 + i * 3.5 * r), r, r);
    // A checked or pressed tab moves its text by one pixel to look pushed in. The text is elided
    // with the metrics of the font it is drawn in, because the bold font of the checked tab is
    // wider.
    const int shift = isChecked() || isDown() ? 1 : 0;
    QRect text = rect().adjusted(ShevronWidth() + 2 + shift, shift, -2, 0);
    painter.setPen(palette().color(QPalette::ButtonText));
    QFont font = this->font();
    font.setBold(isChecked());
    painter.setFont(font);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(fCaptionText, Qt::ElideRight, text.width()));
}

// --- one tab ---------------------------------------------------------------------------

TvxVisualFilter::TvxVisualFilter(TvxCriteriaBuilderFilterList *AList, TvxCriteriaBuilderFilter *AFilter)
    : QWidget(AList), fList(AList), fFilter(AFilter)
{
    VX_ASSERT(AList && AFilter);
    fSelectButton = new TvxVisualFilterSelectButton(this);
    fSelectButton->setObjectName(QStringLiteral("selectButton"));
    // The filter sees mouse events before the button does, which lets eventFilter replace the
    // button's own click handling with dragging and toggling.
    fSelectButton->installEventFilter(this);
    // Without tracking, moves arrive only while a mouse button is held, and the cursor could not
    // change when the pointer just passes over the dots.
    fSelectButton->setMouseTracking(true);
    fCaptionEditor = new QLineEdit(this);
    fCaptionEditor->setObjectName(QStringLiteral("captionEditor"));
    fCaptionEditor->hide();
    fCaptionEditor->installEventFilter(this);
    fOperationsButton = new QToolButton(this);
    fOperationsButton->setObjectName(QStringLiteral("operationsButton"));
    fOperationsButton->setAutoRaise(true);
    fOperationsButton->setIcon(vxBitmapIcon(QStringLiteral("CRITERIABUILDER_FILTER_OPERATIONS")));
    fOperationsButton->hide();
    connect(fOperationsButton, &QToolButton::clicked, this, vxGuarded([this] { ShowOperationsMenu(); }));
    LayoutControls();
    UpdateFromFilter();
}

// The select button fills the tab, so its local coordinates equal the tab's, which the drag code
// relies on. The operations button is a square inside a margin of an eighth of the height: at 24
// the margin is 3 and the side 18.
void TvxVisualFilter::LayoutControls()
{
    const int m = height() / 8;
    fSelectButton->setGeometry(rect());
    const int side = std::max(1, height() - 2 * m);
    fOperationsButton->setGeometry(width() - side - m, m, side, side);
    fOperationsButton->setIconSize(QSize(side - 2, side - 2));
    fCaptionEditor->setGeometry(rect().adjusted(1, 1, -1, -1));
}

void TvxVisualFilter::resizeEvent(QResizeEvent *AEvent)
{
    QWidget::resizeEvent(AEvent);
    LayoutControls();
}

// Reads the caption and the active state again from the filter and its collection, so the tab
// keeps no state of its own that could drift. A filter without a collection counts as inactive;
// without a filter the tab stays as it is.
void TvxVisualFilter::UpdateFromFilter()
{
    if (!fFilter)
        return;
    fCaptionEditor->setText(fFilter->Caption());
    fActive = fFilter->Collection() && fFilter->Collection()->ActiveFilter() == fFilter;
    fSelectButton->setChecked(fActive);
    fSelectButton->SetCaptionText(fFilter->Caption());
    update();
}

void TvxVisualFilter::SetActive(bool AValue)
{
    if (fActive == AValue)
        return;
    fActive = AValue;
    UpdateFromFilter();
}

void TvxVisualFilter::paintEvent(QPaintEvent *AEvent)
{
    QWidget::paintEvent(AEvent);
}

void TvxVisualFilter::enterEvent(QEnterEvent *AEvent)
{
    QWidget::enterEvent(AEvent);
    if (!fList->ReadOnly()) {
        fOperationsButton->show();
        fOperationsButton->raise();
    }
}

void TvxVisualFilter::leaveEvent(QEvent *AEvent)
{
    QWidget::leaveEvent(AEvent);
    // A Leave can arrive while the pointer is still over the tab, for instance when the operations
    // menu pops up, so the real cursor position is tested. During a rename the button stays, and
    // FinishRename hides it.
    if (!rect().contains(mapFromGlobal(QCursor::pos())) && !fCaptionEditor->isVisible())
        fOperationsButton->hide();
}

// Clicking the active tab passes -1, which leaves no filter active; clicking another one passes
// its index. The tab takes the focus unless its caption editor has it.
void TvxVisualFilter::ToggleActive()
{
    if (fList->ReadOnly() || !fFilter)
        return;
    TvxCriteriaBuilderFilters *filters = fList->Filters();
    if (!fCaptionEditor->hasFocus() && focusPolicy() != Qt::NoFocus)
        setFocus();
    filters->SetActiveFilterIndex(fActive ? -1 : filters->IndexOf(fFilter));
}

void TvxVisualFilter::StartRename()
{
    if (fList->ReadOnly())
        return;
    fCaptionEditor->setText(fFilter ? fFilter->Caption() : QString());
    fCaptionEditor->show();
    fCaptionEditor->raise();
    fCaptionEditor->setFocus();
    fCaptionEditor->selectAll();
    fOperationsButton->show();
}

// Hiding the focused editor moves the focus on, and the resulting FocusOut calls this method again
// with true. The visibility test stops that second pass; without it Escape would still store the
// text. The caption is set last because the rebuild it causes discards this tab.
void TvxVisualFilter::FinishRename(bool AAccept)
{
    if (!fCaptionEditor->isVisible())
        return;
    fCaptionEditor->hide();
    fOperationsButton->hide();
    if (AAccept && fFilter)
        fFilter->SetCaption(fCaptionEditor->text()); // the collection rebuilds the tabs
}

// Fills the one menu of this tab again on each call, since the index and the count may have
// changed. With AExec false the menu is filled and returned but not opened. Returns null when
// read-only or without a filter.
QMenu *TvxVisualFilter::ShowOperationsMenu(bool AExec)
{
    if (fList->ReadOnly() || !fFilter)
        return nullptr;
    if (!fMenu)
        fMenu = new QMenu(this);
    fMenu->clear();
    TvxCriteriaBuilderFilters *filters = fList->Filters();
    const int index = filters->IndexOf(fFilter);
    const int count = filters->Count();
    // Moves act at once; the tab is rebuilt afterwards, so the deletion is posted.
    QPointer<TvxVisualFilter> self(this);
    // Builds the handler for one target position. Index and target are those of the moment the
    // menu was filled: for the middle one of three filters, left goes to 0, while right and last
    // both go to 2. The list is the timer's context, so a pending move is dropped if the list is
    // destroyed.
    const auto move = [this, filters, index](int ATo) {
        return [this, filters, index, ATo] {
            if (!fList->ReadOnly())
                QTimer::singleShot(0, fList, [filters, index, ATo] { filters->Move(index, ATo); });
        };
    };
    fMenu->addAction(VXQB_TEXT("Criteria Builder", "strRename", "Rename"), this, [this] { StartRename(); });
    fMenu->addSeparator();
    fMenu->addAction(VXQB_TEXT("Criteria Builder", "strMakeFirst", "Make first"), this, move(0))->setEnabled(index != 0);
    fMenu->addAction(VXQB_TEXT("Criteria Builder", "strMoveLeft", "Move to the left"), this, move(index - 1))->setEnabled(index != 0);
    fMenu->addAction(VXQB_TEXT("Criteria Builder", "strMoveRight", "Move to the right"), this, move(index + 1))->setEnabled(index + 1 != count);
    fMenu->addAction(VXQB_TEXT("Criteria Builder", "strMakeLast", "Make last"), this, move(count - 1))->setEnabled(index + 1 != count);
    fMenu->addSeparator();
    fMenu->addAction(VXQB_TEXT("Criteria Builder", "strDelete", "Delete"), this, [this, filters] {
        if (fList->ReadOnly())
            return;
        QPointer<TvxCriteriaBuilderFilter> filter = fFilter;
        // The index is looked up only when the deletion runs, and the guarded pointer covers a
        // filter that has gone by then.
        QTimer::singleShot(0, fList, [filters, filter] {
            if (filter)
                filters->Delete(filters->IndexOf(filter));
        });
    });
    if (AExec)
        fMenu->popup(fOperationsButton->mapToGlobal(fOperationsButton->rect().bottomRight()));
    return fMenu;
}

bool TvxVisualFilter::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == fCaptionEditor) {
        if (AEvent->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(AEvent)->key();
            // Return and Enter store the text and Escape drops it. The event is consumed so that
            // the key does not reach the line edit or a surrounding dialog as well.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                vxGuardEvent([this, key] { FinishRename(key != Qt::Key_Escape); });
                return true;
            }
        } else if (AEvent->type() == QEvent::FocusOut) {
            vxGuardEvent([this] { FinishRename(true); });
        }
        return false;
    }
    if (AWatched != fSelectButton)
        return false;
    switch (AEvent->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        if (mouse->button() != Qt::LeftButton)
            break;
        // Each left press is consumed, on the dots or not, so the button does not toggle its check
        // mark by itself; UpdateFromFilter sets it from the collection. The flag ties the later
        // release to this press.
        fPressed = true;
        // On the dots the tab is dragged.
        if (mouse->position().x() <= fSelectButton->ShevronWidth() && !fList->ReadOnly()) {
            fMoving = true;
            fMouseDownPoint = mouse->position().toPoint();
            fLeftPosition = x();
            raise();
            return true;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        fSelectButton->setCursor(mouse->position().x() <= fSelectButton->ShevronWidth() ? Qt::SizeHorCursor
                                                                                         : Qt::ArrowCursor);
        if (fMoving) {
            const int bs = fList->ButtonSize();
            const int low = bs + 5;
            // The dragged tab stays between the first and the last slot. With a button size of 24,
            // tabs 160 wide and three of them shown, its left edge runs from 29 to 29 + 2 * 163 =
            // 355.
            const int high = low + (width() + 3) * std::max(0, fList->CanShowFiltersCount() - 1);
            // The mouse position is relative to the button, which moves along with the tab. Adding
            // its distance from the press point keeps the grabbed spot under the pointer: pressed
            // at 5 and now at 25, the tab moves by 20 and the pointer is at 5 again.
            move(std::clamp(x() + mouse->position().toPoint().x() - fMouseDownPoint.x(), low, high), y());
            fList->Realign();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        if (mouse->button() != Qt::LeftButton || !fPressed)
            break;
        fPressed = false;
        if (fMoving) {
            // Cleared before the Realign below, so that the drag is over when the tabs are laid
            // out again. A drop on the filter's own index restores the old place; another slot
            // becomes a posted Move, as the rebuild replaces this tab.
            fMoving = false;
            const int slot = fList->SlotAt(x());
            const int index = fList->Filters()->IndexOf(fFilter);
            if (slot == index) {
                move(fLeftPosition, y());
                fList->Realign();
            } else {
                TvxCriteriaBuilderFilters *filters = fList->Filters();
                QTimer::singleShot(0, fList, [filters, index, slot] { filters->Move(index, slot); });
            }
            return true;
        }
        if (fSelectButton->rect().contains(mouse->position().toPoint())) {
            // The click is handled from the event loop: it may rebuild this tab.
            QPointer<TvxVisualFilter> self(this);
            QTimer::singleShot(0, fList, [self] {
                if (self)
                    vxGuardEvent([self] { self->ToggleActive(); });
            });
        }
        return true;
    }
    // In a double click the first release has already toggled the tab and cleared fPressed, so the
    // second release does nothing. One double click toggles once.
    case QEvent::MouseButtonDblClick:
        return true;
    default:
        break;
    }
    return false;
}

// --- the list ----------------------------------------------------------------------------

TvxCriteriaBuilderFilterList::TvxCriteriaBuilderFilterList(QWidget *AParent) : TvxCriteriaBuilder(AParent)
{
    // The icons must exist before NewFlatButton below asks for them.
    RegisterFilterGlyphs();
    fFilters = new TvxCriteriaBuilderFilters(this);
    // Both callbacks capture this list, so the destructor has to clear them.
    fFilters->OnUpdated = [this] { vxGuardEvent([this] { FiltersUpdated(); }); };
    fFilters->OnActiveIndexChanged = [this] { vxGuardEvent([this] { ActiveFilterChanged(); }); };
    fFilterImage = new QLabel(this);
    fFilterImage->setObjectName(QStringLiteral("filterImage"));
    fFilterImage->setAlignment(Qt::AlignCenter);
    fFilterImage->hide();
    fSaveAsNewButton = NewFlatButton(this, "saveAsNewFilterButton", "CRITERIABUILDER_SAVE_AS_NEW_FILTER",
                                     VXQB_TEXT("Criteria Builder", "strSaveNewFilter", "Save as a new filter"));
    fSaveCurrentButton = NewFlatButton(this, "saveCurrentFilterButton", "CRITERIABUILDER_SAVE_CURRENT_FILTER",
                                       VXQB_TEXT("Criteria Builder", "strSaveCurrentFilter", "Save to current filter"));
    fClearButton = NewFlatButton(this, "clearButton", "CRITERIABUILDER_CLEAR_FILTER", VXQB_TEXT("Criteria Builder", "strClear", "Clear"));
    connect(fSaveAsNewButton, &QToolButton::clicked, this, vxGuarded([this] {
                if (!ReadOnly())
                    SaveAsNewFilter();
            }));
    connect(fSaveCurrentButton, &QToolButton::clicked, this, vxGuarded([this] {
                if (!ReadOnly())
                    SaveCurrentFilter();
            }));
    connect(fClearButton, &QToolButton::clicked, this, vxGuarded([this] {
                if (!ReadOnly())
                    Root()->ClearItems();
            }));
    Realign();
}

TvxCriteriaBuilderFilterList::~TvxCriteriaBuilderFilterList()
{
    // Cleared before the tabs go: a report from the collection after this point would otherwise
    // work on a list that is partly destroyed.
    fFilters->OnUpdated = nullptr;
    fFilters->OnActiveIndexChanged = nullptr;
    qDeleteAll(fVisualFilters);
    fVisualFilters.clear();
}

// LayoutFilters gives every tab this width, so the fit, slot and drag calculations all count in
// steps of it plus a gap of 3.
int TvxCriteriaBuilderFilterList::FilterWidth() const
{
    return ScaleByDPI(160);
}

// Tests the room for all tabs without the button for more filters. With a button size of 24 and
// tabs 160 wide, three filters need 480 + 24 + 9 + 5 = 518 pixels.
bool TvxCriteriaBuilderFilterList::AllFiltersFit() const
{
    const int count = fFilters->Count();
    return width() >= FilterWidth() * count + ButtonSize() + 3 * count + 5;
}

// When not all fit, a second button size is reserved for the button that opens the menu. At a
// width of 500, with the sizes 24 and 160, three filters do not fit and (500 - 48 - 7) / 163
// leaves 2 tabs. A very narrow control would give a negative number, so the result stops at 0.
int TvxCriteriaBuilderFilterList::CanShowFiltersCount() const
{
    if (AllFiltersFit())
        return fFilters->Count();
    return std::max(0, (width() - 2 * ButtonSize() - 7) / (FilterWidth() + 3));
}

int TvxCriteriaBuilderFilterList::SlotLeft(int AIndex) const
{
    return CollapseButton()->geometry().right() + 1 + 3 + AIndex * (FilterWidth() + 3);
}

// A tab changes slot once it has moved half its width. With 24 and 160, a left edge of 111 gives
// floor(-1 / 163) + 1 = 0 and 112 gives 1. The floor matters: integer division would round -1 /
// 163 to 0 and report slot 1 too early.
int TvxCriteriaBuilderFilterList::SlotAt(int ALeft) const
{
    const int w = FilterWidth();
    return static_cast<int>(std::floor(double(ALeft - ButtonSize() - 8 - w / 2) / (w + 3))) + 1;
}

// Puts the current state into a new first filter and makes it active. The state is stored before
// the activation because ApplyActiveFilter clears the tree for an active filter whose state is
// empty. Without a transformer nothing is added.
void TvxCriteriaBuilderFilterList::SaveAsNewFilter()
{
    TvxQueryTransformer *transformer = QueryTransformer();
    if (!transformer)
        return;
    fFilters->BeginUpdate();
    const QString state = transformer->StateXml();
    TvxCriteriaBuilderFilter *filter = fFilters->Insert(0);
    filter->SetCaption(fFilters->NewFilterCaption());
    filter->SetStateFilter(state);
    fFilters->SetActiveFilterIndex(0);
    fFilters->EndUpdate();
}

void TvxCriteriaBuilderFilterList::SaveCurrentFilter()
{
    TvxQueryTransformer *transformer = QueryTransformer();
    TvxCriteriaBuilderFilter *active = fFilters->ActiveFilter();
    if (!transformer || !active)
        return;
    active->SetStateFilter(transformer->StateXml());
}

// Compares the two states as text, so any difference in the XML counts as a change.
bool TvxCriteriaBuilderFilterList::CanSaveCurrentFilter() const
{
    TvxCriteriaBuilderFilter *active = fFilters->ActiveFilter();
    return active && QueryTransformer() && active->StateFilter() != QueryTransformer()->StateXml();
}

void TvxCriteriaBuilderFilterList::FiltersUpdated()
{
    RebuildVisualFilters();
    ApplyActiveFilter();
}

// The set of tabs is unchanged here, so refreshing them is enough; FiltersUpdated handles a
// changed list.
void TvxCriteriaBuilderFilterList::ActiveFilterChanged()
{
    for (TvxVisualFilter *visual : fVisualFilters)
        visual->UpdateFromFilter();
    ApplyActiveFilter();
}

// Replaces all tabs and refills the menu for the current width. The menu and its button exist
// exactly while some filter does not fit, which resizeEvent uses to notice a change.
void TvxCriteriaBuilderFilterList::RebuildVisualFilters()
{
    // Keeps Realign from laying out a half-built row while widgets are created and shown. It is
    // reset just before the final Realign, which would otherwise return at once.
    fRebuilding = true;
    const int n = std::min(CanShowFiltersCount(), fFilters->Count());
    if (AllFiltersFit()) {
        delete fMoreFiltersButton;
        fMoreFiltersButton = nullptr;
        delete fMoreFiltersMenu;
        fMoreFiltersMenu = nullptr;
    } else {
        if (!fMoreFiltersButton) {
            fMoreFiltersButton = new QToolButton(this);
            fMoreFiltersButton->setObjectName(QStringLiteral("moreFiltersButton"));
            fMoreFiltersButton->setAutoRaise(true);
            fMoreFiltersButton->setIcon(vxBitmapIcon(QStringLiteral("CRITERIABUILDER_SHOW_MORE_FILTERS")));
            fMoreFiltersButton->setToolTip(VXQB_TEXT("Criteria Builder", "strShowMoreFilters", "Show more filters"));
            fMoreFiltersMenu = new QMenu(this);
            connect(fMoreFiltersButton, &QToolButton::clicked, this, [this] {
                VX_ASSERT(fMoreFiltersMenu);
                fMoreFiltersMenu->popup(fMoreFiltersButton->mapToGlobal(fMoreFiltersButton->rect().bottomLeft()));
            });
        }
        fMoreFiltersButton->show();
        fMoreFiltersMenu->clear();
    }
    // This can run inside an event handler of one of these tabs, for example when a rename is
    // stored, so they are deleted later. Hiding and detaching them removes them from view at once.
    for (TvxVisualFilter *visual : fVisualFilters)
        visual->deleteLater(), visual->hide(), visual->setParent(nullptr);
    fVisualFilters.clear();
    const int active = fFilters->ActiveFilterIndex();
    // Collects the filter pushed out of the row by the active one. With seven filters, room for
    // three and filter 5 active, the tabs show 0, 1 and 5, and the menu lists 2, then 3, 4 and 6.
    QList<int> inMenu;
    for (int slot = 0; slot < n; ++slot) {
        int index = slot;
        // The active filter beyond the row takes the last slot.
        if (slot == n - 1 && active >= n) {
            index = active;
            inMenu << slot;
        }
        auto *visual = new TvxVisualFilter(this, fFilters->GetItem(index));
        visual->show();
        fVisualFilters << visual;
    }
    if (fMoreFiltersMenu) {
        for (int index : inMenu)
            fMoreFiltersMenu->addAction(fFilters->GetItem(index)->Caption())->setData(index);
        for (int index = n; index < fFilters->Count(); ++index)
            if (index != active)
                fMoreFiltersMenu->addAction(fFilters->GetItem(index)->Caption())->setData(index);
        for (QAction *action : fMoreFiltersMenu->actions()) {
            const int index = action->data().toInt();
            connect(action, &QAction::triggered, this, [this, index] {
                // The chosen filter becomes active and moves into the last slot.
                TvxCriteriaBuilderFilters *filters = fFilters;
                const int last = CanShowFiltersCount() - 1;
                // Posted because the change can rebuild the tabs, which clears this menu while its
                // action is still being handled. If no tab fits, last is -1 and the filter moves
                // to the front.
                QTimer::singleShot(0, this, [filters, index, last] {
                    filters->SetActiveFilterIndex(index);
                    filters->Move(index, std::max(0, last));
                });
            });
        }
    }
    fRebuilding = false;
    Realign();
}

// Makes the tree match the active filter. A differing tree is replaced by the stored state; with
// no active filter, or one with an empty state, the tree is emptied. Without a transformer nothing
// changes.
void TvxCriteriaBuilderFilterList::ApplyActiveFilter()
{
    TvxQueryTransformer *transformer = QueryTransformer();
    if (!transformer)
        return;
    TvxCriteriaBuilderFilter *active = fFilters->ActiveFilter();
    if (active && !active->StateFilter().isEmpty()) {
        // An equal state is not set again, which spares the tree a needless rebuild.
        if (transformer->StateXml() != active->StateFilter())
            transformer->SetStateXml(active->StateFilter());
    } else if (Root()->Items()->Count() > 0) {
        Root()->ClearItems();
    }
    Realign();
}

// All three buttons need an expanded tree with at least one item. Saving to the current filter
// also needs an active filter, and is enabled only while the tree differs from its stored state.
void TvxCriteriaBuilderFilterList::UpdateSaveAndClearControls()
{
    const bool having = !Collapsed() && Root()->Items()->Count() > 0;
    fSaveAsNewButton->setVisible(having);
    fClearButton->setVisible(having);
    fSaveCurrentButton->setVisible(having && fFilters->ActiveFilterIndex() >= 0);
    fSaveCurrentButton->setEnabled(CanSaveCurrentFilter());
}

// With tabs shown, the tree starts below their row and to the right of the filter image. For a
// button size of 24 the top is 1 + 24 + 4 - 3 = 26.
QPoint TvxCriteriaBuilderFilterList::RootOrigin() const
{
    if (fVisualFilters.isEmpty())
        return TvxCriteriaBuilder::RootOrigin();
    const QRect collapse = CollapseButton()->geometry();
    return QPoint(collapse.left() + ButtonSize() + 3, 1 + ButtonSize() + 4 - 3);
}

// Places all that this class adds to the base layout, so it must follow the base Realign. A
// dragged tab keeps the position the mouse gave it while the others close up around its gap.
void TvxCriteriaBuilderFilterList::LayoutFilters()
{
    const QRect collapse = CollapseButton()->geometry();
    const int w = FilterWidth();
    TvxVisualFilter *dragged = nullptr;
    for (TvxVisualFilter *visual : fVisualFilters)
        if (visual->Moving())
            dragged = visual;
    int x = collapse.right() + 1 + 3;
    for (TvxVisualFilter *visual : fVisualFilters) {
        if (visual == dragged)
            continue;
        // The slot under a dragged tab stays free for it.
        if (dragged && x + w / 2 >= dragged->x() - 3 && x + w / 2 <= dragged->geometry().right() + 3)
            x += w + 3;
        visual->setGeometry(x, collapse.top(), w, collapse.height());
        // Keeps the resting tabs beneath the dragged one, which was raised when the drag began.
        visual->lower();
        x += w + 3;
    }
    if (fMoreFiltersButton)
        fMoreFiltersButton->setGeometry(collapse.right() + 1 + (w + 3) * static_cast<int>(fVisualFilters.size()) + 3,
                                        collapse.top(), ButtonSize(), ButtonSize());
    const bool filters = !fVisualFilters.isEmpty();
    fFilterImage->setPixmap(vxBitmapIcon(QStringLiteral("CRITERIABUILDER_FILTER"))
                                .pixmap(QSize(ButtonSize() * 2 / 3, ButtonSize() * 2 / 3), devicePixelRatioF()));
    fFilterImage->setGeometry(collapse.left(), 1 + ButtonSize() + 4, ButtonSize(), ButtonSize());
    if (Collapsed()) {
        // A tree without a short text has nothing to show when collapsed, so its label and the
        // filter image are hidden.
        const bool label = CollapseLabel() && !Root()->GetShortRepresentation().isEmpty();
        if (CollapseLabel())
            CollapseLabel()->setVisible(label);
        fFilterImage->setVisible(filters && label);
        if (filters && CollapseLabel()) {
            QLabel *l = CollapseLabel();
            l->move(fFilterImage->geometry().right() + 1 + 5,
                    fFilterImage->y() + (fFilterImage->height() - l->height()) / 2 + 1);
        }
    } else {
        fFilterImage->setVisible(filters);
    }
    // The root's save and clear buttons stand where a plain builder has its clear label.
    if (QLabel *clear = ClearLabel())
        clear->hide();
    // Visibility has to be settled before the loop below, which leaves no space for hidden
    // buttons.
    UpdateSaveAndClearControls();
    if (!Collapsed() && Root()) {
        const QRect root = ItemBounds(Root());
        QLabel *type = TypeSwitchLabel(Root());
        int bx = type ? type->geometry().right() + 1 + 8 : root.left() + 2;
        const int by = type ? type->geometry().center().y() - ButtonSize() / 2 : root.top();
        for (QToolButton *button : {fSaveAsNewButton, fSaveCurrentButton, fClearButton}) {
            button->setGeometry(bx, by, ButtonSize(), ButtonSize());
            button->setIconSize(QSize(ButtonSize() * 2 / 3, ButtonSize() * 2 / 3));
            button->raise();
            // isHidden tells whether the button itself was hidden; isVisible would also be false
            // while the window is not shown yet. With a button size of 24 and no active filter,
            // the clear button follows the first one after 26 pixels, not 52.
            if (!button->isHidden())
                bx += ButtonSize() + 2;
        }
    }
}

// Does nothing before the collection exists or while the tabs are being rebuilt.
void TvxCriteriaBuilderFilterList::Realign()
{
    if (fRebuilding || !fFilters)
        return;
    TvxCriteriaBuilder::Realign();
    LayoutFilters();
    const int height = GetContentHeight();
    // Setting the height causes a resize, and resizeEvent leads back here. The second pass finds
    // the height already right, so this test ends the recursion.
    if (height != this->height())
        setFixedHeight(height);
    updateGeometry();
    // The transformer writes the tree after the tree reports its change.
    QTimer::singleShot(0, this, [this] { UpdateSaveAndClearControls(); });
}

void TvxCriteriaBuilderFilterList::SetCollapsed(bool AValue)
{
    TvxCriteriaBuilder::SetCollapsed(AValue);
    Realign();
}

void TvxCriteriaBuilderFilterList::resizeEvent(QResizeEvent *AEvent)
{
    // The old row is noted before the base class handles the resize, to be compared with what the
    // new width allows.
    const int shown = static_cast<int>(fVisualFilters.size());
    const bool more = fMoreFiltersButton != nullptr;
    TvxCriteriaBuilder::resizeEvent(AEvent);
    // The menu button should exist exactly when not all filters fit, so equal values mean the row
    // is out of date: if the button exists and everything now fits, both are true and the tabs are
    // rebuilt. Otherwise moving the existing widgets is enough.
    if (fFilters && (std::min(CanShowFiltersCount(), fFilters->Count()) != shown || AllFiltersFit() == more))
        RebuildVisualFilters();
    else
        Realign();
}
