/*
 * Shows the query pages as tabs and, on a page, a bar that lays out the members of a union query
 * as a row of buttons, brackets and operator glyphs. Clicks activate a member or open a menu;
 * drags of buttons and brackets are checked by AcceptsDrop and turned into changes of the query
 * tree by DropOn. The row is not stored: it is walked out of the live query tree each time it is
 * needed, so tree order is display order. Realign places the row, and a counter holds it back
 * while the tree is changing. Queries can die before their controls, so handlers test them for
 * being alive before they touch them.
 */
#include "builder/vxQBPageControl.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTabBar>

#include <cmath>

#include "builder/vxQBBitmaps.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxLog.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxMenuModel.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxEventGuard.h"
#include "widgets/vxQBGraphics.h"

// ---------------------------------------------------------------------------
// TvxQueryBuilderPageControl

TvxQueryBuilderPageControl::TvxQueryBuilderPageControl(TvxQueryBuilder *AOwner)
    : TvxPageControlBase(AOwner), fQueryBuilder(AOwner)
{
    setObjectName(QStringLiteral("Pages"));
    setDocumentMode(false);
    connect(this, &QTabWidget::currentChanged, this, &TvxQueryBuilderPageControl::CurrentChanged);
    // Right clicks land on the tab bar and not on this widget, so they are caught in eventFilter.
    tabBar()->installEventFilter(this);
}

bool TvxQueryBuilderPageControl::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // A right click on a tab shows the menu of that page's query; beside the
    // tabs nothing.
    if (AWatched == tabBar() && AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(AEvent)->button() == Qt::RightButton) {
        auto *mouse = static_cast<QMouseEvent *>(AEvent);
        const int index = tabBar()->tabAt(mouse->position().toPoint());
        // tabAt gives -1 beside the tabs. The release is still consumed in that case, so no other
        // handler sees it.
        if (index >= 0)
            vxGuardEvent([&] {
                TvxQueryTabSheet *page = Page(index);
                TvxSubQuery *query = page ? page->Query() : nullptr;
                if (query && TvxQueryBuilderControlOwner::IsAlive(query) && query->GetPopupMenu(page))
                    fQueryBuilder->ShowPopupMenu(mouse->globalPosition().toPoint());
            });
        return true;
    }
    // The menu was already handled at the mouse release above; letting this event through as well
    // could bring up a second one.
    if (AWatched == tabBar() && AEvent->type() == QEvent::ContextMenu)
        return true;
    return TvxPageControlBase::eventFilter(AWatched, AEvent);
}

TvxQueryTabSheet *TvxQueryBuilderPageControl::Page(int AIndex) const
{
    // Gives null for an index out of range, and also for a widget that is not a query page, so
    // callers have to test the result.
    return qobject_cast<TvxQueryTabSheet *>(widget(AIndex));
}

int TvxQueryBuilderPageControl::PageIndexOf(const TvxQueryTabSheet *APage) const
{
    // The cast only serves the call of indexOf; the page is not changed. The result is -1 for a
    // widget that is not one of the pages.
    return indexOf(const_cast<TvxQueryTabSheet *>(APage));
}

void TvxQueryBuilderPageControl::SetPageIndex(TvxQueryTabSheet *APage, int AIndex)
{
    const int from = indexOf(APage);
    if (from < 0)
        return;
    // The page was found, so count() is at least 1 and the clamp range is valid. With 3 pages an
    // AIndex of 7 becomes 2, and a negative one becomes 0.
    const int to = std::clamp(AIndex, 0, count() - 1);
    // Moving the tab is enough: QTabWidget follows its tab bar and moves the page widget along,
    // and the current page stays current.
    if (from != to)
        tabBar()->moveTab(from, to);
}

TvxQueryTabSheet *TvxQueryBuilderPageControl::ActivePage() const
{
    return qobject_cast<TvxQueryTabSheet *>(currentWidget());
}

void TvxQueryBuilderPageControl::SetActivePage(TvxQueryTabSheet *APage)
{
    // A page that is null or not in this control is ignored. A real change comes back through
    // CurrentChanged, which activates the page's query.
    if (APage && indexOf(APage) >= 0)
        setCurrentWidget(APage);
}

void TvxQueryBuilderPageControl::SetTabStyle(TTabStyle AValue)
{
    if (fTabStyle == AValue)
        return;
    fTabStyle = AValue;
    // Button styles draw the tabs without the page frame.
    setDocumentMode(AValue != tsTabs);
    tabBar()->setDrawBase(AValue == tsTabs);
}

void TvxQueryBuilderPageControl::SetTabHotTrack(bool AValue)
{
    fTabHotTrack = AValue;
    tabBar()->setAttribute(Qt::WA_Hover, AValue);
}

void TvxQueryBuilderPageControl::CurrentChanged(int AIndex)
{
    // The user picked another tab: its query becomes the active one (the
    // core may refuse, and then re-activates the page of the old one).
    TvxQueryTabSheet *page = Page(AIndex);
    // Qt also sends this signal while pages are being added and removed. The index is -1 when no
    // page is left, which makes the page null; a page marked as being destroyed, or a builder
    // whose controls are not created yet, must not change the active query.
    if (!page || page->property("vxDestroying").toBool() || !fQueryBuilder->IsControlsCreated())
        return;
    TvxSubQuery *query = page->Query();
    if (!TvxQueryBuilderControlOwner::IsAlive(query) || query->IsDestroying())
        return;
    if (query->Log().IsActive())
        query->Log().DebugFmt(QStringLiteral("SetActiveSubquery: Tab = \"%s\""), page->Caption());
    // This runs inside a Qt signal, where an exception must not escape into Qt's event code, so it
    // is handed to the builder.
    try {
        // When the core itself switched the query and then the page, the two already agree. The
        // test stops the signal from calling the core again.
        if (fQueryBuilder->Core()->ActiveSubQuery() != query)
            fQueryBuilder->Core()->SetActiveSubQuery(query);
    } catch (...) {
        fQueryBuilder->HandleException(std::current_exception());
    }
}

// ---------------------------------------------------------------------------
// TvxUnionNavBar

namespace {

const char *const kDropTargetProperty = "vxDropTarget";

bool IsLive(const TvxQueryBuilderControlOwner *AObject)
{
    // The order matters: IsAlive is asked about the pointer before IsDestroying is called through
    // it, so a pointer to a freed object is not followed.
    return AObject && TvxQueryBuilderControlOwner::IsAlive(AObject) && !AObject->IsDestroying();
}

// Lists the controls in display order: the operator in front of an item, then its button, or for a
// group its "(", its contents by recursion and its ")". For Q1 union (Q2 except Q3) that is
// operator, Q1, operator, "(", operator, Q2, operator, Q3, ")". Controls that do not exist are
// left out, hidden ones are kept, so callers test visibility themselves.
void CollectControls(const TvxUnionGroup *AGroup, QList<QWidget *> &AList)
{
    for (int i = 0; i < AGroup->Count(); ++i) {
        TvxQueryBase *item = AGroup->GetItems(i);
        if (auto *op = qobject_cast<QWidget *>(item->UnionOperatorControl()))
            AList << op;
        if (auto *member = qobject_cast<TvxUnionSubQuery *>(item)) {
            if (auto *button = qobject_cast<QWidget *>(member->UnionButton()))
                AList << button;
        } else if (auto *group = qobject_cast<TvxUnionGroup *>(item)) {
            if (auto *left = qobject_cast<QWidget *>(group->LeftBracket()))
                AList << left;
            CollectControls(group, AList);
            if (auto *right = qobject_cast<QWidget *>(group->RightBracket()))
                AList << right;
        }
    }
}

// Each member once; each group at its "(" and again at its ")".
struct TFlatEntry
{
    TvxQueryBase *Item;
    // True just for the entry that stands for a group's ")"; members and "(" have false.
    bool Closing;
};

// Flattens the tree into the order that drag rules compare. Q1 ( Q2 Q3 ) Q4 gives Q1 at 0, "(" at
// 1, Q2 at 2, Q3 at 3, ")" at 4 and Q4 at 5. AGroup itself gets no entry, since the root query has
// no brackets in this list.
void CollectQueries(const TvxUnionGroup *AGroup, QList<TFlatEntry> &AList)
{
    for (int i = 0; i < AGroup->Count(); ++i) {
        TvxQueryBase *item = AGroup->GetItems(i);
        if (auto *group = qobject_cast<TvxUnionGroup *>(item)) {
            AList << TFlatEntry{item, false};
            CollectQueries(group, AList);
            AList << TFlatEntry{item, true};
        } else {
            AList << TFlatEntry{item, false};
        }
    }
}

// Inner groups come before the group that holds them, and AGroup itself is not listed, so
// FreeEmptyGroups can never delete the root query.
void CollectGroups(TvxUnionGroup *AGroup, QList<TvxUnionGroup *> &AList)
{
    for (int i = 0; i < AGroup->Count(); ++i)
        if (auto *group = qobject_cast<TvxUnionGroup *>(AGroup->GetItems(i))) {
            CollectGroups(group, AList);
            AList << group;
        }
}

QFont BoldArial(int APointSize)
{
    QFont font(QStringLiteral("Arial"));
    font.setBold(true);
    font.setPointSize(APointSize);
    return font;
}

int AbsoluteFontHeight(const QFont &AFont)
{
    // The em height in pixels at the screen's resolution.
    return std::max(1, int(std::lround(AFont.pointSizeF() * ScreenPixelsPerInch() / 72.0)));
}

// Called after the control has painted itself, so the frame lies on top. SetDropTarget sets the
// property it reads and asks for the repaint.
void PaintDropFrame(QWidget *AControl)
{
    if (!AControl->property(kDropTargetProperty).toBool())
        return;
    QPainter painter(AControl);
    painter.setPen(QPen(AControl->palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    // The pen is 2 pixels wide and centred on the rectangle's edge; moving the edge in by 1 keeps
    // the whole stroke inside the control.
    painter.drawRect(QRectF(AControl->rect()).adjusted(1, 1, -1, -1));
}

} // namespace

TvxUnionNavBar::TvxUnionNavBar(TvxQueryTabSheet *AOwner) : TvxPanel(AOwner), fQueryTabSheet(AOwner)
{
    setObjectName(QStringLiteral("UnionNavBar"));
    SetPanelMargin(this, 0);
    fAddUnionButton = new QToolButton(this);
    fAddUnionButton->setObjectName(QStringLiteral("AddUnionButton"));
    fAddUnionButton->setAutoRaise(true);
    // The "+" as tall as a union button's "Q": a 16-pixel glyph (its cross
    // 12 pixels) at 96 dots per inch, scaled with the screen like the bar,
    // drawn at the button's pixel ratio.
    const int side = ScaleByDPI(16);
    fAddUnionButton->setIcon(vxQBIcon(QStringLiteral("VXQBUNION_ADD")));
    fAddUnionButton->setIconSize(QSize(side, side));
    fAddUnionButton->resize(side + ScaleByDPI(4), side + ScaleByDPI(4));
    // Exceptions of the click are caught here for the same reason as in CurrentChanged: they must
    // not pass through the signal.
    connect(fAddUnionButton, &QToolButton::clicked, this, [this] {
        try {
            AddNewUnion();
        } catch (...) {
            fQueryTabSheet->QueryBuilder()->HandleException(std::current_exception());
        }
    });
    UpdateAddButton();
}

TvxQueryBuilder *TvxUnionNavBar::QueryBuilder() const
{
    return fQueryTabSheet->QueryBuilder();
}

// Mouse presses on the bar count only while the builder or a control in it has the focus. The
// button, the bracket and the operator ask this before they act on a press.
bool TvxUnionNavBar::PressAllowed() const
{
    TvxQueryBuilder *builder = QueryBuilder();
    return builder && (builder->hasFocus() || builder->ContainsActiveControl());
}

void TvxUnionNavBar::UpdateAddButton()
{
    // Without a query or a syntax provider the button stays disabled. Dialects can allow unions in
    // the main query but not in subqueries, so the two cases ask different questions.
    TvxSubQuery *query = fQueryTabSheet->Query();
    TvxBaseSyntaxProvider *provider = query ? query->SQLContext()->SyntaxProvider() : nullptr;
    bool enabled = false;
    if (provider)
        enabled = query->IsMainQuery() ? provider->IsSupportUnions() : provider->IsSupportSubQueryUnions();
    fAddUnionButton->setEnabled(enabled);
}

QList<QWidget *> TvxUnionNavBar::DisplayControls() const
{
    QList<QWidget *> controls;
    TvxSubQuery *query = fQueryTabSheet->Query();
    if (IsLive(query))
        CollectControls(query, controls);
    // Only this bar's own children (a control being freed has left it).
    controls.removeIf([this](QWidget *AControl) { return AControl->parentWidget() != this; });
    return controls;
}

void TvxUnionNavBar::UpdateOperatorControls()
{
    TvxSubQuery *query = fQueryTabSheet->Query();
    if (!IsLive(query) || !query->ControlsCreated())
        return;
    QList<TFlatEntry> entries;
    CollectQueries(query, entries);
    // An operator that gets a new text or "all" flag calls Realign, and Realign calls this method.
    // The raised counter makes that inner Realign return at once and so breaks the recursion. It
    // is lowered directly and not through EnableAlign, which would start a Realign.
    ++fAlignDisabled;
    // A group has two entries; skipping the closing one updates its operator once.
    for (const TFlatEntry &entry : entries)
        if (!entry.Closing && entry.Item->ControlsCreated())
            entry.Item->UpdateUnionOperatorControl();
    --fAlignDisabled;
}

// Has a side effect: the operator controls are refreshed first, because their state decides what
// is measured. The sum starts with 3 spare pixels, and the add button brings 1 more for the gap
// that Realign leaves in front of it.
int TvxUnionNavBar::CalcWidth()
{
    UpdateOperatorControls();
    int width = 3;
    for (QWidget *control : DisplayControls())
        if (control->isVisibleTo(this))
            width += control->width();
    if (fAddUnionButton->isVisibleTo(this))
        width += fAddUnionButton->width() + 1;
    return width;
}

int TvxUnionNavBar::CalcHeight()
{
    UpdateOperatorControls();
    int h = 0;
    // Brackets are left out because Realign stretches them to the height of the bar. Counting them
    // would feed the bar's height back into itself, and it could not shrink again.
    for (QWidget *control : DisplayControls())
        if (control->isVisibleTo(this) && !qobject_cast<TvxBracket *>(control))
            h = std::max(h, control->height());
    // The add button counts too: a page whose bar holds no union button yet
    // (a derived table's) shows it whole.
    if (fAddUnionButton->isVisibleTo(this))
        h = std::max(h, fAddUnionButton->height());
    // A fifth is added as air above and below: controls of 22 pixels give 22 + 4 = 26.
    return h + h / 5;
}

void TvxUnionNavBar::Realign()
{
    // While the counter is raised nothing is placed. The EnableAlign that brings it back to 0
    // catches up on what was skipped.
    if (fAlignDisabled > 0)
        return;
    UpdateAddButton();
    UpdateOperatorControls();
    int left = contentsRect().left();
    const QRect r = contentsRect();
    for (QWidget *control : DisplayControls()) {
        if (!control->isVisibleTo(this))
            continue;
        // Brackets take the full height, and their text is centred by the label. Other controls
        // keep their size and are centred, one pixel lower: 22 pixels in a bar of 26 start at 2 +
        // 1 = 3.
        if (qobject_cast<TvxBracket *>(control))
            control->setGeometry(left, r.top(), control->width(), r.height());
        else
            control->move(left, r.top() + (r.height() - control->height()) / 2 + 1);
        left += control->width();
    }
    if (fAddUnionButton->isVisibleTo(this)) {
        left += 1;
        fAddUnionButton->move(left, r.top() + (r.height() - fAddUnionButton->height()) / 2 + 1);
    }
    // The page places the bar anew for its new size.
    if (isVisible() && (width() != CalcWidth() || height() != CalcHeight()))
        fQueryTabSheet->AlignControls();
}

void TvxUnionNavBar::EnableAlign()
{
    // Calls may be nested: just the one that brings the counter to 0 realigns. The test keeps an
    // extra call from taking the counter below 0, where later pairs would no longer match.
    if (fAlignDisabled > 0)
        --fAlignDisabled;
    if (fAlignDisabled == 0)
        Realign();
}

void TvxUnionNavBar::AddNewUnion()
{
    TvxSubQuery *query = fQueryTabSheet->Query();
    if (!IsLive(query))
        return;
    if (query->Log().IsActive())
        query->Log().DebugFmt(QStringLiteral("Query(%s).AddNewUnion"), fQueryTabSheet->Caption());
    // The new member joins the group of the active member, so a union added while the cursor is
    // inside brackets stays inside them. With no active member it goes to the root query.
    TvxUnionSubQuery *active = query->ActiveUnionSubquery();
    TvxUnionGroup *group = active ? active->ParentQuery() : query;
    if (!group)
        return;
    TvxUnionSubQuery *member = nullptr;
    {
        TvxModelUpdateScope update(group);
        member = group->Add();
    }
    if (member)
        query->SetActiveUnionSubquery(member);
}

// --- dragging ----------------------------------------------------------------------------

QString TvxUnionNavBar::DragMimeType()
{
    return QStringLiteral("application/x-vxqb-union-nav");
}

// exec runs the drag to its end before it returns; the drop handlers are called meanwhile. The
// drop target is cleared afterwards because a drag can end without a leave or drop event reaching
// the marked control.
void TvxUnionNavBar::StartDrag(QWidget *ASource)
{
    static int serial = 0;
    // The process id together with a counter shared by all bars makes the id differ for each drag,
    // also between two running programs. DragSourceOf relies on this.
    fDragId = QByteArray::number(QCoreApplication::applicationPid()) + ':' + QByteArray::number(++serial);
    fDragSource = ASource;
    auto *drag = new QDrag(ASource);
    drag->setMimeData(CreateDragData());
    drag->setPixmap(ASource->grab());
    drag->setHotSpot(QPoint(ASource->width() / 2, ASource->height() / 2));
    drag->exec(Qt::MoveAction);
    drag->deleteLater();
    SetDropTarget(nullptr);
}

QMimeData *TvxUnionNavBar::CreateDragData() const
{
    auto *data = new QMimeData;
    data->setData(DragMimeType(), fDragId);
    return data;
}

QWidget *TvxUnionNavBar::DragSourceOf(const QMimeData *AData) const
{
    // The data carries just an id, never a pointer. A drag from another bar or another program has
    // the same format but a different id, and gives null here, so it is refused.
    if (!AData || !AData->hasFormat(DragMimeType()) || fDragId.isEmpty() || AData->data(DragMimeType()) != fDragId)
        return nullptr;
    return fDragSource;
}

void TvxUnionNavBar::SetDropTarget(QWidget *ATarget)
{
    if (fDropTarget == ATarget)
        return;
    // The old target loses its mark before the new one gets it, so at most one control shows the
    // frame.
    if (fDropTarget) {
        fDropTarget->setProperty(kDropTargetProperty, false);
        fDropTarget->update();
    }
    fDropTarget = ATarget;
    if (ATarget) {
        ATarget->setProperty(kDropTargetProperty, true);
        ATarget->update();
    }
}

// Gives the place in the flattened row, or -1 when the query is gone or the item is not in it. The
// row is rebuilt on each call, so the result is right even between two steps of a change, but
// indexes from before a change must not be kept.
int TvxUnionNavBar::FlatPosition(TvxQueryBase *AItem, bool AClosing) const
{
    TvxSubQuery *query = fQueryTabSheet->Query();
    if (!IsLive(query))
        return -1;
    QList<TFlatEntry> entries;
    CollectQueries(query, entries);
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].Item == AItem && entries[i].Closing == AClosing)
            return i;
    return -1;
}

// Decides without changing anything, so it can run on each drag move; DropOn asks it again. Both
// controls must belong to this bar. A button may go onto any button or bracket; a bracket may go
// only where its group still encloses a run of neighbouring items.
bool TvxUnionNavBar::AcceptsDrop(QWidget *ATarget, QWidget *ASource)
{
    if (!ATarget || !ASource || ATarget->parentWidget() != this || ASource->parentWidget() != this)
        return false;
    auto *sourceButton = qobject_cast<TvxUnionButton *>(ASource);
    auto *sourceBracket = qobject_cast<TvxBracket *>(ASource);
    if (!sourceButton && !sourceBracket)
        return false;
    if (auto *target = qobject_cast<TvxUnionButton *>(ATarget)) {
        if (sourceButton)
            return true;
        TvxUnionSubQuery *t = target->UnionSubQuery();
        TvxUnionGroup *g = sourceBracket->Query();
        if (!IsLive(t) || !IsLive(g))
            return false;
        // A bracket dropped on a member of its own group shrinks the group.
        if (t->ParentQuery() == g)
            return true;
        if (t->ParentQuery() != g->ParentQuery())
            return false;
        // Outside the group a bracket can only move outwards, over items with the same parent. In
        // Q1 ( Q2 Q3 ) Q4 the ")" at 4 may go to Q4 at 5 and the "(" at 1 to Q1 at 0, but the "("
        // may not go to Q4.
        return sourceBracket->IsClosing() ? FlatPosition(t) > FlatPosition(g, true)
                                          : FlatPosition(t) < FlatPosition(g);
    }
    auto *target = qobject_cast<TvxBracket *>(ATarget);
    if (!target)
        return false;
    // A bracket held over itself is accepted here, which keeps the move cursor; DropOn then does
    // nothing.
    if (ATarget == ASource || sourceButton)
        return true;
    TvxUnionGroup *h = target->Query();
    TvxUnionGroup *g = sourceBracket->Query();
    if (!IsLive(h) || !IsLive(g))
        return false;
    if (!target->IsClosing()) {
        // Widening to the left takes in a whole sibling group. In ( Q1 ) ( Q2 ) the second "(" at
        // 3 may go onto the first at 0, not the other way round.
        if (!sourceBracket->IsClosing()) // "(" onto "("
            return h->ParentQuery() == g->ParentQuery() && FlatPosition(h) < FlatPosition(g);
        // The opposite bracket can be a target just when it belongs to a group directly inside the
        // dragged one; the dragged group is then shrunk past it.
        return h->ParentQuery() == g; // ")" onto "("
    }
    if (sourceBracket->IsClosing()) // ")" onto ")"
        return h->ParentQuery() == g->ParentQuery() && FlatPosition(g, true) < FlatPosition(h, true);
    return h->ParentQuery() == g; // "(" onto ")"
}

void TvxUnionNavBar::DropOn(QWidget *ATarget, QWidget *ASource)
{
    SetDropTarget(nullptr);
    // A drop on itself is sorted out here, because AcceptsDrop lets it pass.
    if (ATarget == ASource || !AcceptsDrop(ATarget, ASource))
        return;
    TvxSubQuery *query = fQueryTabSheet->Query();
    DisableAlign();
    // Realigns on every way out, exceptions included. It is declared before the update scope and
    // so destroyed after it: the model finishes its update first, and the bar is laid out from the
    // final tree.
    struct TResume
    {
        TvxUnionNavBar *Bar;
        ~TResume() { Bar->EnableAlign(); }
    } resume{this};
    auto *sourceButton = qobject_cast<TvxUnionButton *>(ASource);
    auto *sourceBracket = qobject_cast<TvxBracket *>(ASource);
    TvxModelUpdateScope update(query);
    if (auto *target = qobject_cast<TvxUnionButton *>(ATarget)) {
        TvxUnionSubQuery *t = target->UnionSubQuery();
        if (sourceButton) {
            TvxUnionSubQuery *m = sourceButton->UnionSubQuery();
            const int first = 0;
            // A button dragged to the left lands before its target, one dragged to the right after
            // it. An operator belongs to the item behind it, so the item that loses the first
            // place needs one: in A union B except C, dropping C on A gives A the "except", for C
            // except A union B.
            if (FlatPosition(t) < FlatPosition(m)) {
                if (FlatPosition(t) == first)
                    t->SetUnionOperatorFull(m->UnionOperatorFull());
                t->MoveItemBefore(m);
            } else {
                TvxUnionGroup *group = m->ParentQuery();
                // The dragged item leaves the first place and now needs an operator. It takes the
                // one of its next neighbour, which moves up to the front.
                if (FlatPosition(m) == first && group && group->Count() > 1)
                    m->SetUnionOperatorFull(group->GetItems(1)->UnionOperatorFull());
                t->MoveItemAfter(m);
            }
        } else {
            TvxUnionGroup *g = sourceBracket->Query();
            const bool inside = t->ParentQuery() == g;
            if (!sourceBracket->IsClosing()) {
                if (inside) {
                    // Shrinking from the left puts t and the items before it outside. The first of
                    // them takes over the group's operator, and the group takes that of the item
                    // after t: in A union (B except C), "(" dropped on B gives A union B except
                    // (C). When t is the last item the group has no next operator to take.
                    g->GetItems(0)->SetUnionOperatorFull(g->UnionOperatorFull());
                    const int at = g->IndexOf(t);
                    if (at + 1 < g->Count())
                        g->SetUnionOperatorFull(g->GetItems(at + 1)->UnionOperatorFull());
                    g->ShrinkLeftBracket(t);
                } else {
                    // Widening to the left is the reverse: the old first item gets the group's
                    // operator, and the group gets the one of t. A union B except (C) becomes A
                    // union (B except C). The operator of t is read before the move and set on the
                    // group after it.
                    if (g->Count() > 0)
                        g->GetItems(0)->SetUnionOperatorFull(g->UnionOperatorFull());
                    const QString op = t->UnionOperatorFull();
                    g->ExpandLeftBracket(t);
                    g->SetUnionOperatorFull(op);
                }
            } else if (inside) {
                g->ShrinkRightBracket(t);
            } else {
                g->ExpandRightBracket(t);
            }
        }
    } else if (auto *target = qobject_cast<TvxBracket *>(ATarget)) {
        TvxUnionGroup *h = target->Query();
        if (sourceButton) {
            TvxUnionSubQuery *m = sourceButton->UnionSubQuery();
            if (!target->IsClosing()) {
                // Dropped on "(", an item from further right, also one from inside the group, goes
                // in front of the group. An item from the left enters the group and is moved to
                // its first place.
                if (FlatPosition(h) < FlatPosition(m)) {
                    h->MoveItemBefore(m);
                } else {
                    m->SetParentQuery(h);
                    h->Move(h->IndexOf(m), 0);
                }
            } else if (FlatPosition(h, true) < FlatPosition(m)) {
                m->SetParentQuery(h);
            } else {
                h->MoveItemAfter(m);
            }
        } else {
            TvxUnionGroup *g = sourceBracket->Query();
            if (!target->IsClosing())
                sourceBracket->IsClosing() ? g->ShrinkRightBracket(h) : g->ExpandLeftBracket(h);
            else
                sourceBracket->IsClosing() ? g->ExpandRightBracket(h) : g->ShrinkLeftBracket(h);
        }
    }
    // Moving the last member out of a group leaves empty brackets, so they are removed before the
    // members are put in order and the change of the SQL is announced.
    FreeEmptyGroups();
    query->ReorderPlainUnionSubQueries();
    query->NotifySQLUpdated();
}

void TvxUnionNavBar::FreeEmptyGroups()
{
    TvxSubQuery *query = fQueryTabSheet->Query();
    // Innermost first, so that a group emptied by freeing its last group goes too.
    for (bool again = true; again;) {
        again = false;
        QList<TvxUnionGroup *> groups;
        CollectGroups(query, groups);
        for (TvxUnionGroup *group : groups)
            if (group->Count() == 0) {
                delete group;
                again = true;
                // The list may be out of date after a delete, so it is collected anew. For an
                // empty group inside another the first round frees the inner one; the outer then
                // has a count of 0 and goes in the next round.
                break;
            }
    }
}

// ---------------------------------------------------------------------------
// TvxUnionButton

TvxUnionButton::TvxUnionButton(TvxUnionSubQuery *AOwner, TvxUnionNavBar *ABar)
    : QToolButton(ABar), fUnionSubQuery(AOwner), fBar(ABar)
{
    setObjectName(QStringLiteral("UnionButton"));
    setCheckable(true);
    setAutoRaise(true);
    setAcceptDrops(true);
    // Clicking the button must not take the focus, since PressAllowed depends on where the focus
    // is.
    setFocusPolicy(Qt::NoFocus);
    setFont(BoldArial(FontSizeForDPI(ScreenPixelsPerInch())));
    Localize();
}

void TvxUnionButton::Localize()
{
    setText(VXQB_MSG("vxQBUnionButtonCaption", "Q"));
    // The size follows the translated caption but does not fall below 23 by 22 pixels.
    resize(sizeHint().expandedTo(QSize(23, 22)));
}

int TvxUnionButton::FontSizeForDPI(int ADotsPerInch)
{
    if (ADotsPerInch == 96)
        return 11;
    // Point sizes already grow with the resolution, so fewer points are used on denser screens: at
    // 120 dots per inch 1.25 * 2.3 = 2.875 is rounded up to 3, which gives 8; at 144 it is 3.45,
    // rounded up to 4, which gives 7.
    return 11 - int(std::ceil(ADotsPerInch / 96.0 * 2.3));
}

void TvxUnionButton::SetDown(bool AValue)
{
    setChecked(AValue);
    // Acts as a radio group: pressing one button releases the other union buttons on the bar.
    // Releasing a button does not press another.
    if (AValue && fBar)
        for (QObject *child : fBar->children())
            if (auto *other = qobject_cast<TvxUnionButton *>(child); other && other != this)
                other->setChecked(false);
}

void TvxUnionButton::ClickButton()
{
    if (!IsLive(fUnionSubQuery))
        return;
    TvxSubQuery *query = fUnionSubQuery->RootQuery();
    if (!query || query->ActiveUnionSubquery() == fUnionSubQuery) {
        // The member is already active, but the press may have changed the look of the button, so
        // it is put down again.
        SetDown(true);
        return;
    }
    if (query->Log().IsActive())
        query->Log().DebugFmt(QStringLiteral("Query(%s).SetActiveUnion: Union = %d, \"%s\""),
                              fBar->QueryTabSheet()->Caption(),
                              int(query->GetUnionSubQueriesList().indexOf(fUnionSubQuery)), fUnionSubQuery->SQL());
    query->SetActiveUnionSubquery(fUnionSubQuery);
    // The query may refuse the change, so the result is read back and the button is set by what is
    // really active, not by what was asked for.
    if (query->ActiveUnionSubquery() != fUnionSubQuery) {
        // Vetoed: the active member's button is down again.
        setChecked(false);
        if (TvxUnionSubQuery *active = query->ActiveUnionSubquery())
            if (auto *button = dynamic_cast<IvxUnionSubQueryNavButtonControl *>(active->UnionButton()))
                button->SetDown(true);
    } else {
        SetDown(true);
    }
}

void TvxUnionButton::mousePressEvent(QMouseEvent *AEvent)
{
    // The base class is not called, so Qt does not toggle the checked state by itself; ClickButton
    // alone decides it. A refused press is ignored and passes on to the bar.
    if (!fBar->PressAllowed() || AEvent->button() != Qt::LeftButton) {
        AEvent->ignore();
        return;
    }
    vxGuardEvent([&] {
        setChecked(true);
        ClickButton();
    });
    fDownPos = AEvent->position().toPoint();
}

void TvxUnionButton::mouseMoveEvent(QMouseEvent *AEvent)
{
    // An x of -10 means that no press is waiting to become a drag. A button whose activation was
    // vetoed is not checked and cannot be dragged.
    if (fDownPos.x() == -10 || !isChecked() || !(AEvent->buttons() & Qt::LeftButton))
        return;
    const QPoint p = AEvent->position().toPoint();
    // Both tests ask for a move of at least 5 pixels along one axis, so a slightly shaky click
    // does not start a drag.
    if (std::abs(p.x() - fDownPos.x()) > 4 || std::abs(p.y() - fDownPos.y()) >= 5) {
        // Reset before the drag starts, because StartDrag runs its own event loop and further
        // moves must not start a second drag.
        fDownPos = QPoint(-10, 0);
        fBar->StartDrag(this);
    }
}

void TvxUnionButton::mouseReleaseEvent(QMouseEvent *)
{
    fDownPos = QPoint(-10, 0);
}

void TvxUnionButton::mouseDoubleClickEvent(QMouseEvent *)
{
    vxGuardEvent([&] {
        if (IsLive(fUnionSubQuery))
            fUnionSubQuery->ShowPropertiesDialog();
    });
}

void TvxUnionButton::contextMenuEvent(QContextMenuEvent *AEvent)
{
    vxGuardEvent([&] {
        if (IsLive(fUnionSubQuery) && fUnionSubQuery->GetPopupMenu(this))
            fBar->QueryBuilder()->ShowPopupMenu(AEvent->globalPos());
    });
}

void TvxUnionButton::dragEnterEvent(QDragEnterEvent *AEvent)
{
    // An enter event is also a move event, so the same test decides both, and the frame shows as
    // soon as the pointer comes in.
    dragMoveEvent(AEvent);
}

void TvxUnionButton::dragMoveEvent(QDragMoveEvent *AEvent)
{
    QWidget *source = fBar->DragSourceOf(AEvent->mimeData());
    if (source && fBar->AcceptsDrop(this, source)) {
        AEvent->setDropAction(Qt::MoveAction);
        AEvent->accept();
        fBar->SetDropTarget(this);
    } else {
        AEvent->ignore();
        fBar->SetDropTarget(nullptr);
    }
}

void TvxUnionButton::dragLeaveEvent(QDragLeaveEvent *)
{
    fBar->SetDropTarget(nullptr);
}

void TvxUnionButton::dropEvent(QDropEvent *AEvent)
{
    QWidget *source = fBar->DragSourceOf(AEvent->mimeData());
    if (!source) {
        AEvent->ignore();
        return;
    }
    AEvent->setDropAction(Qt::MoveAction);
    AEvent->accept();
    TvxUnionNavBar *bar = fBar;
    // DropOn checks the pair again itself, so accepting the event here does not yet mean that the
    // query changes.
    vxGuardEvent([&] { bar->DropOn(this, source); });
}

void TvxUnionButton::paintEvent(QPaintEvent *AEvent)
{
    QToolButton::paintEvent(AEvent);
    PaintDropFrame(this);
}

// ---------------------------------------------------------------------------
// TvxBracket

TvxBracket::TvxBracket(TvxUnionGroup *AOwner, TvxUnionNavBar *ABar, bool AClosing)
    : QLabel(ABar), fQuery(AOwner), fBar(ABar), fClosing(AClosing)
{
    setObjectName(AClosing ? QStringLiteral("RightBracket") : QStringLiteral("LeftBracket"));
    setAlignment(Qt::AlignCenter);
    setFont(BoldArial(13));
    setLayoutDirection(Qt::LeftToRight);
    setAcceptDrops(true);
    setText(AClosing ? QStringLiteral(")") : QStringLiteral("("));
    // As narrow as the drawn bracket allows, never under 10 pixels.
    resize(std::max(10, QFontMetrics(font()).horizontalAdvance(text()) + 2), height());
}

void TvxBracket::mousePressEvent(QMouseEvent *AEvent)
{
    // Only remembers where the press began. Without a permitted press the start point is not set,
    // and a bracket has no action on a plain click.
    if (AEvent->button() == Qt::LeftButton && fBar->PressAllowed())
        fDownPos = AEvent->position().toPoint();
}

void TvxBracket::mouseMoveEvent(QMouseEvent *AEvent)
{
    if (fDownPos.x() == -10 || !(AEvent->buttons() & Qt::LeftButton))
        return;
    if ((AEvent->position().toPoint() - fDownPos).manhattanLength() >= QApplication::startDragDistance()) {
        fDownPos = QPoint(-10, 0);
        fBar->StartDrag(this);
    }
}

void TvxBracket::mouseReleaseEvent(QMouseEvent *)
{
    fDownPos = QPoint(-10, 0);
}

void TvxBracket::contextMenuEvent(QContextMenuEvent *AEvent)
{
    vxGuardEvent([&] {
        if (!IsLive(fQuery))
            return;
        TvxPopupMenu *menu = fClosing ? fQuery->RightBracketPopupMenu(this) : fQuery->LeftBracketPopupMenu(this);
        if (menu)
            fBar->QueryBuilder()->ShowPopupMenu(AEvent->globalPos());
    });
}

void TvxBracket::dragEnterEvent(QDragEnterEvent *AEvent)
{
    dragMoveEvent(AEvent);
}

void TvxBracket::dragMoveEvent(QDragMoveEvent *AEvent)
{
    QWidget *source = fBar->DragSourceOf(AEvent->mimeData());
    if (source && fBar->AcceptsDrop(this, source)) {
        AEvent->setDropAction(Qt::MoveAction);
        AEvent->accept();
        // A bracket over itself is a permitted target but would change nothing, so it gets no
        // frame.
        fBar->SetDropTarget(source == this ? nullptr : this);
    } else {
        AEvent->ignore();
        fBar->SetDropTarget(nullptr);
    }
}

void TvxBracket::dragLeaveEvent(QDragLeaveEvent *)
{
    fBar->SetDropTarget(nullptr);
}

void TvxBracket::dropEvent(QDropEvent *AEvent)
{
    QWidget *source = fBar->DragSourceOf(AEvent->mimeData());
    if (!source) {
        AEvent->ignore();
        return;
    }
    AEvent->setDropAction(Qt::MoveAction);
    AEvent->accept();
    TvxUnionNavBar *bar = fBar;
    vxGuardEvent([&] { bar->DropOn(this, source); });
}

void TvxBracket::paintEvent(QPaintEvent *AEvent)
{
    QLabel::paintEvent(AEvent);
    PaintDropFrame(this);
}

// ---------------------------------------------------------------------------
// TvxUnionOperator

TvxUnionOperator::TvxUnionOperator(TvxQueryBase *AOwner, TvxUnionNavBar *ABar)
    : QWidget(ABar), fQueryBase(AOwner), fBar(ABar)
{
    setObjectName(QStringLiteral("UnionOperator"));
    setFont(BoldArial(13));
    AdjustSize();
    UpdateCaption();
}

void TvxUnionOperator::AdjustSize()
{
    // One pixel less than the font height: 13 points at 96 dots per inch are 17 pixels, so the
    // square is 16 wide.
    const int side = AbsoluteFontHeight(font()) - 1;
    resize(side, side);
}

void TvxUnionOperator::UpdateCaption()
{
    const QString op = fUnionOperator.toLower();
    // The first letter, with "a" added for all: "UNION" with all gives the caption "ua" and the
    // tool tip "union all".
    fCaption = op.left(1) + (fAll ? QStringLiteral("a") : QString());
    setToolTip(op + (fAll ? QStringLiteral(" all") : QString()));
}

void TvxUnionOperator::SetOperator(const QString &AText)
{
    // An empty text stands for a plain union, so the caption has a letter to show.
    fUnionOperator = AText.isEmpty() ? QStringLiteral("union") : AText;
    UpdateCaption();
    fBar->Realign();
    update();
}

void TvxUnionOperator::SetAll(bool AValue)
{
    fAll = AValue;
    UpdateCaption();
    fBar->Realign();
    update();
}

void TvxUnionOperator::paintEvent(QPaintEvent *)
{
    // A paint event can still arrive while the control or its query is being taken down; the query
    // must not be asked for its operator then.
    if (property("vxDestroying").toBool() || !IsLive(fQueryBase))
        return;
    QPainter painter(this);
    TvxBaseSyntaxProvider *provider = fQueryBase->SQLContext()->SyntaxProvider();
    const QString name =
        provider ? TvxBaseSyntaxProvider::GetUnionOperatorIconName(fQueryBase->UnionOperatorFull()) : QString();
    if (!name.isEmpty()) {
        vxQBIcon(name).paint(&painter, rect());
        return;
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setBrush(Qt::NoBrush);
    // Without an icon for the operator, or without a provider, an empty box marks the place. The
    // rectangle is reduced by 1 because drawRect draws its right and bottom lines just outside the
    // given size.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TvxUnionOperator::mousePressEvent(QMouseEvent *AEvent)
{
    // An ignored press goes to the bar, and the release then follows it there. An accepted one
    // keeps the mouse here, so that the release can open the menu.
    if (!fBar->PressAllowed())
        AEvent->ignore();
}

void TvxUnionOperator::BuildPopupMenu()
{
    TvxQueryBuilderCore *core = fBar->QueryBuilder()->Core();
    TvxBaseSyntaxProvider *provider = fQueryBase->SQLContext()->SyntaxProvider();
    // The menu belongs to the core and is shared, so entries of an earlier menu have to go first.
    // With no provider the operator list stays empty.
    core->ClearPopupMenu();
    QStringList operators;
    if (provider)
        provider->GetUnionOperatorsList(operators);
    // Both sides are compared in upper case, so the current operator is found whatever case the
    // provider or the query uses.
    const QString current = fQueryBase->UnionOperatorFull().toUpper();
    TvxQueryBase *item = fQueryBase;
    for (const QString &op : operators)
        core->AddPopupMenuItem(nullptr, op.toUpper(), nullptr, true, op.toUpper() == current, false,
                               [item](TvxMenuItem *ASender) {
                                   if (IsLive(item))
                                       item->SetUnionOperatorFull(ASender->Caption);
                               });
    core->FinishPopupMenu(fQueryBase, this);
}

void TvxUnionOperator::mouseReleaseEvent(QMouseEvent *AEvent)
{
    if (!fBar->PressAllowed())
        return;
    if (AEvent->button() != Qt::LeftButton || AEvent->modifiers() != Qt::NoModifier)
        return;
    // The position is read before the menu is built, and the operators are collected anew at each
    // click, so a changed dialect shows at once.
    const QPoint global = AEvent->globalPosition().toPoint();
    vxGuardEvent([&] {
        if (!IsLive(fQueryBase))
            return;
        BuildPopupMenu();
        fBar->QueryBuilder()->ShowPopupMenu(global);
    });
}
