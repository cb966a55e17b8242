/*
 * Shows one link between two data source boxes as a widget on the canvas, drawn as a line of four
 * points with a short horizontal stub at each box. A geometry pass picks the box sides to connect
 * and fills the points and sides that hit testing and painting later read. The widget lets mouse
 * events through, so presses, double clicks and menu requests arrive by the Handle methods, which
 * move the focus here. Menu commands change the join type inside a model update scope and notify
 * the SQL. Handlers, notifications and dialogs can end the link, so its pointer is checked for
 * life before use and again after such calls.
 */
#include "builder/vxQBLinkControl.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <cfenv>
#include <cmath>

#include "builder/vxQBDatasourceControl.h"
#include "builder/vxQBLinkPainters.h"
#include "builder/vxQueryBuilder.h"
#include "core/vxASTFromSources.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxDatasource.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxUnionSubQuery.h"
#include "widgets/vxQBGraphics.h"
#include "widgets/vxEventGuard.h"

namespace {

const QString kSeparator = QStringLiteral("-");

// Answers nil for a missing, dead or dying data source and for a box that is itself going away, so
// callers need only one test. IsAlive comes before IsDestroying because a dead object must not be
// dereferenced.
TvxQueryBuilderDataSourceControl *BoxOf(TvxDatasource *ADatasource)
{
    if (!ADatasource || !TvxQueryBuilderControlOwner::IsAlive(ADatasource) || ADatasource->IsDestroying())
        return nullptr;
    auto *box = qobject_cast<TvxQueryBuilderDataSourceControl *>(ADatasource->DSControl());
    return box && !box->IsDestroying() ? box : nullptr;
}

// The caption a menu item names a data source by.
QString CaptionOf(TvxDatasource *ADatasource)
{
    if (!ADatasource)
        return QString();
    // The invisible left-to-right mark (U+200E) is dropped first; a caption made only of such
    // marks then counts as empty and the name in the query is used.
    QString caption = ADatasource->Caption();
    caption.remove(QChar(0x200E));
    return caption.isEmpty() ? ADatasource->NameInQuery() : caption;
}

} // namespace

TvxQueryBuilderLinkControl::TvxQueryBuilderLinkControl(TvxLink *ALink, TvxQueryBuilder *AQueryBuilder,
                                                       QWidget *ACanvas)
    : QWidget(ACanvas), fLink(ALink), fQueryBuilder(AQueryBuilder)
{
    vxInstallLinkPainterRoutines();
    setObjectName(QStringLiteral("LinkControl"));
    // The pane hands presses over (see HitTest); everything else passes.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Click focus keeps the widget out of the Tab order. As it receives no mouse events itself,
    // the Handle methods call setFocus explicitly.
    setFocusPolicy(Qt::ClickFocus);
    // Four points are the fixed size that UpdateLinkGeometry writes by index and HitTest requires.
    // The widget stays hidden until it is shown explicitly.
    fLine = TvxQueryBuilderPointArray(4);
    hide();
}

TvxQueryBuilderLinkControl::~TvxQueryBuilderLinkControl() = default;

// The update after the geometry pass also covers the case where that pass returned early.
void TvxQueryBuilderLinkControl::RefreshFromOwner(TvxQueryBuilderControlOwner *)
{
    UpdateLinkGeometry();
    update();
}

void TvxQueryBuilderLinkControl::Invalidate()
{
    if (isVisible())
        update();
}

// Under lmDeny the properties dialog on double click, deleting and the popup menu are all refused;
// taking the focus and painting still work.
bool TvxQueryBuilderLinkControl::Denied() const
{
    return fQueryBuilder->Core()->LinkOptions()->LinkManipulations() == lmDeny;
}

// The press, double-click and context menu handlers do nothing unless this holds.
bool TvxQueryBuilderLinkControl::PressAllowed() const
{
    return fQueryBuilder->hasFocus() || fQueryBuilder->ContainsActiveControl();
}

// --- geometry ----------------------------------------------------------------------------

void TvxQueryBuilderLinkControl::UpdateLinkGeometry()
{
    if (isVisible())
        update();
    if (!fLink || !TvxQueryBuilderControlOwner::IsAlive(fLink) || fLink->IsDestroying())
        return;
    TvxDatasource *leftDs = fLink->LeftDatasource();
    TvxDatasource *rightDs = fLink->RightDatasource();
    TvxQueryBuilderDataSourceControl *leftBox = BoxOf(leftDs);
    TvxQueryBuilderDataSourceControl *rightBox = BoxOf(rightDs);
    // With either box unavailable the previous bounds, sides and points stay as they were.
    if (!leftBox || !rightBox)
        return;
    // A field's row, widened to the box's outer width, in canvas coordinates
    // (right and bottom exclusive).
    struct TSpan
    {
        int Left, Top, Right, Bottom;
    };
    // Adds the box position and the top of its contents to the row rectangle. For a box at y 100
    // with contents starting at 20 and a row at 30 of height 16, the span runs from 150 to 166. An
    // end without a field takes its rectangle from the box itself.
    auto span = [](TvxQueryBuilderDataSourceControl *ABox, TvxDatasource *ADs, TSQLQualifiedName *AField) {
        const QRect r = AField ? ADs->CalcFieldRect(AField) : ABox->GetFieldRect(QString());
        const int top = ABox->y() + ABox->contentsRect().top() + r.top();
        return TSpan{ABox->x(), top, ABox->x() + ABox->width(), top + r.height()};
    };
    const TSpan A = span(leftBox, leftDs, fLink->LeftField());
    const TSpan B = span(rightBox, rightDs, fLink->RightField());
    // At unscaled size, e is the length of a stub, m the spare room above and below the rows, and
    // o the spare room at the left and right.
    const int e = ScaleByDPI(16), m = ScaleByDPI(20), o = ScaleByDPI(8);
    const int top = std::min(A.Top, B.Top);
    const int bottom = std::max(A.Bottom, B.Bottom);
    int x, w;
    // Boxes with a gap between them connect through their facing sides. With A at 100..200 and B
    // at 300..400, the line leaves A on the right and enters B on the left, x is 200 and w is 100.
    // Boxes that merely touch fail both strict tests and go on to the shared-side cases.
    if (A.Right < B.Left) {
        fFirstSide = csRight;
        fSecondSide = csLeft;
        x = A.Right;
        w = B.Left - A.Right;
    } else if (B.Right < A.Left) {
        fFirstSide = csLeft;
        fSecondSide = csRight;
        x = B.Right;
        // Boxes that overlap horizontally are joined round one common side, the one where their
        // edges lie closer; a tie goes to the left. With A at 100..300 and B at 150..310, the
        // right edges differ by 10 and the left ones by 50, so both ends use the right. With e at
        // 16, x is 300 and w is 26, which includes the stub.
        w = A.Left - B.Right;
    } else if (std::abs(A.Right - B.Right) < std::abs(A.Left - B.Left)) {
        fFirstSide = csRight;
        fSecondSide = csRight;
        x = std::min(A.Right, B.Right);
        w = std::max(A.Right, B.Right) + e - x;
    } else {
        fFirstSide = csLeft;
        fSecondSide = csLeft;
        x = std::min(A.Left, B.Left) - e;
        w = std::max(A.Left, B.Left) - std::min(A.Left, B.Left) + e;
    }
    QRect bounds;
    // In a gap narrower than a stub, the stubs run past each other, so the bounds must reach
    // beyond both edges. For a gap of 200..210 with e 16 and o 8, the stubs end at 216 and 194,
    // and the bounds start at 186 with width 38, leaving 8 on each side.
    if (w < e)
        bounds = QRect(x + w - e - o, top - m, 2 * e - w + 2 * o, bottom - top + 2 * m);
    else
        bounds = QRect(x - o, top - m, w + 2 * o, bottom - top + 2 * m);
    if (geometry() != bounds)
        setGeometry(bounds);
    // An end sits at the middle of its row, converted from canvas to widget coordinates by
    // subtracting the origin of the bounds. The points therefore go stale if the bounds change
    // without this calculation.
    auto edge = [&](const TSpan &S, TvxConnectSide ASide) {
        return QPoint((ASide == csRight ? S.Right : S.Left) - bounds.left(), (S.Top + S.Bottom) / 2 - bounds.top());
    };
    // A stub always points away from its box: to the right from a right side, to the left from a
    // left side.
    const int d1 = fFirstSide == csRight ? e : -e;
    const int d2 = fSecondSide == csRight ? e : -e;
    // Points 0 and 1 belong to the link's left data source and 3 and 2 to the right one, even when
    // the boxes stand the other way round on the canvas. The first and second side passed to the
    // painter follow the same order.
    fLine[0] = edge(A, fFirstSide);
    fLine[1] = fLine[0] + QPoint(d1, 0);
    fLine[3] = edge(B, fSecondSide);
    fLine[2] = fLine[3] + QPoint(d2, 0);
    // The points or sides can change while the bounds stay equal, so a repaint is requested
    // whether or not setGeometry was called.
    if (isVisible())
        update();
}

bool TvxQueryBuilderLinkControl::HitSegment(const QPoint &AFrom, const QPoint &ATo, const QPoint &APos,
                                            int ADistance)
{
    const int dx = ATo.x() - AFrom.x(), dy = ATo.y() - AFrom.y();
    // This branch also takes a segment of zero length, where both differences are 0. An upright
    // segment is hit only between its two ends, with the tolerance applied sideways.
    if (dx == 0)
        return APos.y() >= std::min(AFrom.y(), ATo.y()) && APos.y() <= std::max(AFrom.y(), ATo.y())
               && std::abs(APos.x() - AFrom.x()) <= ADistance;
    if (dy == 0)
        return APos.x() >= std::min(AFrom.x(), ATo.x()) && APos.x() <= std::max(AFrom.x(), ATo.x())
               && std::abs(APos.y() - AFrom.y()) <= ADistance;
    // Along the longer axis: the segment's point at each whole position,
    // the other coordinate rounded to the nearest (halves to even); a hit
    // within ADistance steps (|dx| + |dy|) of any of them.
    const bool alongX = std::abs(dx) >= std::abs(dy);
    // From here v is the coordinate along the longer axis and u the other one. Neither difference
    // is zero by now, so the division by v2 - v1 is defined; it also works when the segment runs
    // backwards, as both signs turn together.
    const int v1 = alongX ? AFrom.x() : AFrom.y(), v2 = alongX ? ATo.x() : ATo.y();
    const int u1 = alongX ? AFrom.y() : AFrom.x(), u2 = alongX ? ATo.y() : ATo.x();
    const int pv = alongX ? APos.x() : APos.y(), pu = alongX ? APos.y() : APos.x();
    const int lo = std::min(v1, v2), hi = std::max(v1, v2);
    // nearbyint follows the thread's current rounding mode, so the mode is set for the loop and
    // put back afterwards. A return from inside the loop would leave the changed mode behind.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    bool hit = false;
    // Positions farther than ADistance along v cannot hit, so the loop skips them. For a segment
    // from (0,0) to (10,4), a point (5,4) and a distance of 2, v runs from 3: the step sums are 5
    // at v 3, 3 at v 4 and 2 at v 5, which is a hit.
    for (int v = std::max(lo, pv - ADistance); v <= std::min(hi, pv + ADistance) && !hit; ++v) {
        const double u = u1 + double(v - v1) * double(u2 - u1) / double(v2 - v1);
        const int ur = int(std::nearbyint(u));
        hit = std::abs(v - pv) + std::abs(ur - pu) <= ADistance;
    }
    std::fesetround(previous);
    return hit;
}

// APos is in this widget's own coordinates, as the points are. A hit on either stub counts as much
// as one on the middle segment.
bool TvxQueryBuilderLinkControl::HitTest(const QPoint &APos) const
{
    if (fLine.size() < 4)
        return false;
    for (int i = 0; i < 3; ++i)
        if (HitSegment(fLine[i], fLine[i + 1], APos))
            return true;
    return false;
}

// --- painting and focus --------------------------------------------------------------------

bool TvxQueryBuilderLinkControl::ShownFocused() const
{
    if (hasFocus())
        return true;
    if (!fLink || !TvxQueryBuilderControlOwner::IsAlive(fLink))
        return false;
    TvxDatasourceBase *owner = fLink->DatasourceOwner();
    return owner && owner->NaturalUILinkFocused() && fLink->NaturalUI();
}

void TvxQueryBuilderLinkControl::paintEvent(QPaintEvent *)
{
    vxGuardEvent([&] {
        // The widget can outlive its link, in which case nothing is drawn. The return leaves only
        // the guarded lambda.
        if (!fLink || !TvxQueryBuilderControlOwner::IsAlive(fLink) || fLink->IsDestroying())
            return;
        QPainter painter(this);
        TvxQueryBuilderLinkPainter *linkPainter = fQueryBuilder->Core()->LinkPainter();
        if (!linkPainter)
            linkPainter = TvxQueryBuilderLinkPainters::FallbackPainter();
        linkPainter->PaintLink(&painter, fLine, ShownFocused(), fFirstSide, fSecondSide, fLink);
    });
}

// For a natural link the state goes to the data source owner, where ShownFocused of the sibling
// links reads it. Other links depend on this widget's own focus alone.
void TvxQueryBuilderLinkControl::FocusChanged(bool AFocused)
{
    if (!fLink || !TvxQueryBuilderControlOwner::IsAlive(fLink) || fLink->IsDestroying())
        return;
    TvxDatasourceBase *owner = fLink->DatasourceOwner();
    if (fLink->NaturalUI() && owner)
        owner->SetNaturalUILinkFocused(AFocused);
    update();
}

void TvxQueryBuilderLinkControl::focusInEvent(QFocusEvent *AEvent)
{
    QWidget::focusInEvent(AEvent);
    vxGuardEvent([&] { FocusChanged(true); });
}

void TvxQueryBuilderLinkControl::focusOutEvent(QFocusEvent *AEvent)
{
    QWidget::focusOutEvent(AEvent);
    vxGuardEvent([&] { FocusChanged(false); });
}

// --- mouse and keys ------------------------------------------------------------------------

void TvxQueryBuilderLinkControl::HandleMousePress(QMouseEvent *)
{
    // Taking the focus is the whole effect of a press; focusInEvent then passes the change on to
    // FocusChanged.
    if (!PressAllowed())
        return;
    setFocus(Qt::MouseFocusReason);
}

void TvxQueryBuilderLinkControl::HandleDoubleClick()
{
    if (!PressAllowed() || Denied() || !fLink)
        return;
    setFocus(Qt::MouseFocusReason);
    // Editing can end the link, so the code after the dialog works from this local pointer and
    // asks IsAlive before anything else.
    TvxLink *link = fLink;
    link->EditProps(poMainFormCenter);
    // A join left without a condition it could show goes.
    if (TvxQueryBuilderControlOwner::IsAlive(link) && !link->IsDestroying() && !link->LinkExpression()
        && !link->IsUnSupportExpression())
        link->DestroyObject();
}

void TvxQueryBuilderLinkControl::HandleContextMenu(const QPoint &AGlobalPos)
{
    if (!PressAllowed())
        return;
    setFocus(Qt::MouseFocusReason);
    // GetPopupMenu fills the core's menu as a side effect, so it must run before the menu is
    // shown; nil means there is nothing to show.
    if (GetPopupMenu())
        fQueryBuilder->ShowPopupMenu(AGlobalPos);
}

void TvxQueryBuilderLinkControl::keyPressEvent(QKeyEvent *AEvent)
{
    // Delete acts only without modifiers and with no mouse button held, so it cannot remove a link
    // in the middle of a drag. The key is accepted in either case and does not travel on to the
    // parent widgets.
    if (AEvent->key() == Qt::Key_Delete) {
        if (AEvent->modifiers() == Qt::NoModifier && QApplication::mouseButtons() == Qt::NoButton)
            vxGuardEvent([&] { DeleteLink(); });
        AEvent->accept();
        return;
    }
    QWidget::keyPressEvent(AEvent);
}

void TvxQueryBuilderLinkControl::DeleteLink()
{
    if (Denied() || !fLink || !TvxQueryBuilderControlOwner::IsAlive(fLink) || fLink->IsDestroying())
        return;
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    bool allow = true;
    // The handler can veto by clearing the flag. It receives the union member of the left data
    // source, or of the right one when there is no left.
    if (core->OnLinkDeleting) {
        TvxDatasource *end = fLink->LeftDatasource() ? fLink->LeftDatasource() : fLink->RightDatasource();
        core->OnLinkDeleting(core, end ? end->ParentUnionSubQuery() : nullptr, fLink, allow);
    }
    // The handler may have destroyed the link itself, so it is checked again even when deleting
    // was allowed.
    if (!allow || !TvxQueryBuilderControlOwner::IsAlive(fLink))
        return;
    // Logged before the destruction, while the expression can still be read.
    fLink->Log().DebugFmt(QStringLiteral("TvxLink(%p).Removing: Expression = \"%s\""),
                          static_cast<const void *>(fLink), fLink->LinkExpressionString());
    fLink->DestroyObject();
}

// --- menu and commands -----------------------------------------------------------------------

template <typename F>
void TvxQueryBuilderLinkControl::RunCommand(F ABody)
{
    // Shared frame of the join commands: it runs the body and the SQL notification within one
    // model update scope, then repaints. The body may end the link, hence the repeated checks on
    // the local pointer.
    TvxLink *link = fLink;
    if (!link || !TvxQueryBuilderControlOwner::IsAlive(link))
        return;
    {
        // Within these braces the name update means the scope object and hides the widget's
        // method. The block must close before the repaint below, both to end the scope and to make
        // update() the widget's call again.
        TvxModelUpdateScope update(link);
        ABody();
        if (TvxQueryBuilderControlOwner::IsAlive(link))
            if (TvxDatasourceBase *owner = link->DatasourceOwner())
                owner->NotifySQLUpdated();
    }
    if (TvxQueryBuilderControlOwner::IsAlive(link))
        update();
}

// Resets this link to a natural one while keeping the object that this control shows. The owner
// creates fresh natural links, the first one's data is copied into this link, and the created ones
// are then removed. Its callers run it inside RunCommand.
void TvxQueryBuilderLinkControl::RebuildNatural()
{
    TvxDatasourceBase *owner = fLink->DatasourceOwner();
    if (!owner)
        return;
    fLink->RemoveOtherLinks();
    fLink->SetLinkExpression(nullptr);
    fLink->SetNaturalUI(true);
    QList<TvxLink *> naturals = owner->AddNaturalLinks();
    if (!naturals.isEmpty()) {
        TvxLink *first = naturals.first();
        fLink->AssignNaturalUILink(first);
        first->SetNaturalUI(false);
    }
    // The first link goes too, its data having been taken over above. A link may disappear while
    // another is destroyed, so each is checked first, and this control's own link is spared if it
    // is in the list.
    for (TvxLink *link : naturals)
        if (TvxQueryBuilderControlOwner::IsAlive(link) && link != fLink)
            link->DestroyObject();
}

void TvxQueryBuilderLinkControl::MakeInner()
{
    RunCommand([this] {
        fLink->SetJoinKindClass(&TSQLJoinKindInner::StaticClass());
        if (fLink->Natural())
            RebuildNatural();
    });
}

void TvxQueryBuilderLinkControl::ToggleLeft()
{
    RunCommand([this] {
        TvxBaseSyntaxProvider *provider = fLink->SQLContext()->SyntaxProvider();
        // Both sides can be outer at once only for a join in the FROM clause of a dialect with
        // full and right joins; a missing provider counts as no support.
        const bool bothKept = fLink->Place() == lpFrom && provider && provider->IsSupportFullANSIJoin()
                              && provider->IsSupportRightANSIJoin();
        if (fLink->LeftType() == ltOuter) {
            fLink->SetJoinKindClass(JoinKindClassForSides(ltInner, fLink->RightType()));
        } else {
            // Starting from inner on the left and outer on the right, this gives outer on both
            // sides where that is possible, else outer on the left and inner on the right.
            // Switching the left side off, above, leaves the right side alone.
            const TvxQueryBuilderLinkSideType right = bothKept ? fLink->RightType() : ltInner;
            fLink->SetJoinKindClass(JoinKindClassForSides(ltOuter, right));
        }
        if (TvxQueryBuilderControlOwner::IsAlive(fLink) && fLink->Natural())
            RebuildNatural();
    });
}

// Mirror of ToggleLeft. From outer on the left and inner on the right it gives outer on both sides
// where the dialect allows, else the left falls back to inner and only the right is outer.
void TvxQueryBuilderLinkControl::ToggleRight()
{
    RunCommand([this] {
        TvxBaseSyntaxProvider *provider = fLink->SQLContext()->SyntaxProvider();
        const bool bothKept = fLink->Place() == lpFrom && provider && provider->IsSupportFullANSIJoin()
                              && provider->IsSupportRightANSIJoin();
        if (fLink->RightType() == ltOuter) {
            fLink->SetJoinKindClass(JoinKindClassForSides(fLink->LeftType(), ltInner));
        } else {
            const TvxQueryBuilderLinkSideType left = bothKept ? fLink->LeftType() : ltInner;
            fLink->SetJoinKindClass(JoinKindClassForSides(left, ltOuter));
        }
        if (TvxQueryBuilderControlOwner::IsAlive(fLink) && fLink->Natural())
            RebuildNatural();
    });
}

// Turns the link into an apply or cross join, which has no condition: the side types, the
// expression and both fields are cleared first, then the kind is set on the owner of the data
// sources. Without an owner only the clearing takes place.
void TvxQueryBuilderLinkControl::MakeSpecial(TSQLJoinKindClass AKind)
{
    RunCommand([this, AKind] {
        fLink->RemoveOtherLinks();
        fLink->SetSideTypesDirect(ltInner, ltInner);
        fLink->SetLinkExpression(nullptr);
        fLink->SetLeftField(nullptr);
        fLink->SetRightField(nullptr);
        if (TvxDatasourceBase *owner = fLink->DatasourceOwner())
            owner->SetJoinKindClass(AKind);
    });
}

// Rebuilds the core's shared menu on each call, discarding the previous items, and answers nil
// when links may not be changed. The item callbacks hold this control and run later, when an item
// is chosen.
TvxPopupMenu *TvxQueryBuilderLinkControl::GetPopupMenu()
{
    if (Denied() || !fLink || !TvxQueryBuilderControlOwner::IsAlive(fLink))
        return nullptr;
    TvxQueryBuilderCore *core = fQueryBuilder->Core();
    TvxBaseSyntaxProvider *provider = fLink->SQLContext()->SyntaxProvider();
    TvxDatasourceBase *owner = fLink->DatasourceOwner();
    // Can be nil; each dynamic_cast below then gives nil as well, so no join kind is marked as
    // current.
    TSQLJoinKind *kind = owner ? owner->JoinKind() : nullptr;
    const bool inFrom = fLink->Place() == lpFrom;
    // Governs the inner and outer items only; the apply and cross join items do not depend on a
    // condition.
    const bool enabled = !fLink->GetFullExpression().isEmpty() || fLink->Natural();
    const QString left = CaptionOf(fLink->LeftDatasource());
    const QString right = CaptionOf(fLink->RightDatasource());
    const bool crossApply = provider && provider->IsSupportCrossApply();
    const bool outerApply = provider && provider->IsSupportOuterApply();
    const bool crossJoin = provider && provider->IsSupportCrossJoin();

    core->ClearPopupMenu();
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBSelectCorrespondingRows", "Select corresponding rows ably"),
                           nullptr, enabled, dynamic_cast<TSQLJoinKindInner *>(kind) != nullptr, false,
                           [this](TvxMenuItem *) { MakeInner(); });
    // Joins outside the FROM clause get the outer items only in dialects with Oracle or
    // Transact-SQL style joins.
    if (inFrom || (provider && (provider->IsSupportOracleJoins() || provider->IsSupportTransactSQLJoins()))) {
        const QString text = VXQB_MSG("vxQBSelectAllRowsFrom", "Select all rows from %s");
        // replace changes the string in place, so each item works on its own copy and the
        // placeholder survives for the second one.
        core->AddPopupMenuItem(nullptr, QString(text).replace(QStringLiteral("%s"), left), nullptr, enabled,
                               fLink->LeftType() == ltOuter, false, [this](TvxMenuItem *) { ToggleLeft(); });
        core->AddPopupMenuItem(nullptr, QString(text).replace(QStringLiteral("%s"), right), nullptr, enabled,
                               fLink->RightType() == ltOuter, false, [this](TvxMenuItem *) { ToggleRight(); });
    }
    if (inFrom && (crossApply || outerApply || crossJoin)) {
        struct TSpecial
        {
            bool Supported;
            QString Name;
            TSQLJoinKindClass Kind;
            bool Current;
        };
        const TSpecial specials[] = {
            {crossApply, VXQB_MSG("vxQBCrossApply", "Cross Apply"), &TSQLJoinKindCrossApply::StaticClass(),
             dynamic_cast<TSQLJoinKindCrossApply *>(kind) != nullptr},
            {outerApply, VXQB_MSG("vxQBOuterApply", "Outer Apply"), &TSQLJoinKindOuterApply::StaticClass(),
             dynamic_cast<TSQLJoinKindOuterApply *>(kind) != nullptr},
            {crossJoin, VXQB_MSG("vxQBCrossJoin", "Cross Join"), &TSQLJoinKindCross::StaticClass(),
             dynamic_cast<TSQLJoinKindCross *>(kind) != nullptr},
        };
        // The kind in force is listed at the top level and again in the submenu. With a cross join
        // in force, its item appears in both places, marked as current.
        for (const TSpecial &special : specials)
            if (special.Supported && special.Current)
                core->AddPopupMenuItem(nullptr, left + QLatin1Char(' ') + special.Name + QLatin1Char(' ') + right, nullptr, true, true,
                                       false, [this, kind = special.Kind](TvxMenuItem *) { MakeSpecial(kind); });
        TvxMenuItem *others =
            core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBOtherTypes", "Other types"), nullptr, true, false, false, {});
        // The callbacks copy the kind, because the array they are built from is gone by the time
        // an item is chosen.
        for (const TSpecial &special : specials)
            if (special.Supported)
                core->AddPopupMenuItem(others, left + QLatin1Char(' ') + special.Name + QLatin1Char(' ') + right, nullptr, true,
                                       special.Current, false,
                                       [this, kind = special.Kind](TvxMenuItem *) { MakeSpecial(kind); });
    }
    core->AddPopupMenuItem(nullptr, kSeparator, nullptr, true, false, false, {});
    // Removing from the menu asks OnLinkDeleting too, as the Delete key does.
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemoveJoin", "Remove join"), nullptr, true, false, false,
                           [this](TvxMenuItem *) { DeleteLink(); });
    core->AddPopupMenuItem(nullptr, kSeparator, nullptr, true, false, false, {});
    core->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBEdit", "Properties..."), nullptr, true, false, true,
                           [this](TvxMenuItem *) {
                               // The link may have ended between building the menu and choosing
                               // the item, so it is checked at that moment.
                               if (fLink && TvxQueryBuilderControlOwner::IsAlive(fLink))
                                   fLink->ShowPropertiesDialog();
                           });
    core->FinishPopupMenu(fLink, this);
    return core->PopupMenu();
}
