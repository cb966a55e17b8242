/*
 * Keeps the tree of model objects behind a query builder: ownership, nested updates, cached result
 * trees and visual controls. Two trees run side by side: fVxOwner with fChildren decides lifetime,
 * fUpdateParent with fUpdateChildren decides how updates spread. A change marks an object and its
 * update parents; when the outermost update closes at the root, EndSQLUpdate walks children before
 * parents and runs the change loops of marked objects. Marking also drops the cached result tree,
 * which is rebuilt on request. TvxTreeLoans tracks nodes lent into another object's tree, so they
 * go back before that tree is freed.
 */
#include "model/vxControlOwner.h"

#include <QSet>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "core/vxQBHelper.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxTakenItems_p.h"
#include "platform/Exception.h"

namespace {
// Addresses of the live model objects: a released object is recognised
// without reading its (freed) memory. One set for the process, so builders on
// other threads register and release their objects under the lock.
class TvxLiveObjects
{
public:
    void Insert(const void *AObject)
    {
        std::lock_guard<std::mutex> lock(fLock);
        fObjects.insert(AObject);
    }
    void Remove(const void *AObject)
    {
        std::lock_guard<std::mutex> lock(fLock);
        fObjects.remove(AObject);
    }
    bool Contains(const void *AObject)
    {
        std::lock_guard<std::mutex> lock(fLock);
        return fObjects.contains(AObject);
    }

private:
    std::mutex fLock;
    QSet<const void *> fObjects;
};

TvxLiveObjects &LiveObjects()
{
    // Built on first use, so a model object created during static initialization already finds the
    // set; the language makes this initialization thread-safe.
    static TvxLiveObjects objects;
    return objects;
}

// Marks with a flag for the duration of a scope, restoring on exit.
struct TvxFinally
{
    std::function<void()> Action;
    // Runs on return, break or exception alike. Do not copy one: the copy would run the action a
    // second time.
    ~TvxFinally()
    {
        if (Action)
            Action();
    }
};
} // namespace

TvxQueryBuilderControlOwner::TvxQueryBuilderControlOwner(TvxQueryBuilderControlOwner *AOwner,
                                                         TvxQueryBuilderCore *AQueryBuilder,
                                                         TvxQueryBuilderControlOwner *AUpdateParent)
{
    // Registration comes first because SetUpdateParent below may raise this object's update level,
    // and BeginSQLUpdate checks that the object is alive. The SQL context must be set by then for
    // the same reason.
    LiveObjects().Insert(this);
    fOnDestroyEvent = std::make_unique<TvxNotificationEvent>();
    fOnAfterUpdatedEvent = std::make_unique<TvxNotificationEvent>();
    fQueryBuilder = AQueryBuilder;
    fSQLContext = AQueryBuilder ? AQueryBuilder->SQLContext() : nullptr;
    VX_ASSERT(fSQLContext != nullptr);
    fVxOwner = AOwner;
    if (AOwner)
        AOwner->AddChild(this);
    // Comes after fVxOwner is set: SetUpdateParent walks up from the new parent and asserts that
    // it meets this object's owner. An update parent therefore needs an owner too.
    SetUpdateParent(AUpdateParent);
}

// Works once; the base destructor calls it too and then finds it done. The flag goes up before the
// event fires and the controls go, so DestroyControls skips saving state and TakeBackLoan no
// longer hands a tree to this object.
void TvxQueryBuilderControlOwner::BeginDestruction()
{
    if (fDestroying)
        return;
    fDestroying = true;
    fOnDestroyEvent->Fire(this);
    if (fControlsCreated)
        DestroyControl();
}

TvxQueryBuilderControlOwner::~TvxQueryBuilderControlOwner()
{
    BeginDestruction();
    // Children go last first; each takes itself out of the list.
    while (!fChildren.empty())
        delete fChildren.back();
    // Leaving the update tree may still run this object's change loop, so the events, the SQL
    // context and the live registration are dropped only afterwards. The children are gone by now,
    // and with them their places in fUpdateChildren.
    SetUpdateParent(nullptr);
    VX_ASSERT_MSG(fUpdateChildren.isEmpty(), QStringLiteral("Assertion failure"));
    FreeResultAST();
    if (fVxOwner)
        fVxOwner->RemoveChild(this);
    fVxOwner = nullptr;
    fOnAfterUpdatedEvent.reset();
    fOnDestroyEvent.reset();
    fSQLContext = nullptr;
    LiveObjects().Remove(this);
}

// The order of the tests matters: the set is asked before fSQLContext is read, so a freed address
// is not dereferenced. An object near the end of its destructor, with its context cleared, already
// counts as dead. A new object at a reused address counts as alive, which is why loans also carry
// a serial.
bool TvxQueryBuilderControlOwner::IsAlive(const TvxQueryBuilderControlOwner *AObject)
{
    return AObject && LiveObjects().Contains(AObject) && AObject->fSQLContext != nullptr;
}

void TvxQueryBuilderControlOwner::CheckIsAlive(const TvxQueryBuilderControlOwner *AObject)
{
    if (!IsAlive(AObject))
        vxplatform::vxAssertionFailed("IsAlive", QStringLiteral("TvxQueryBuilderControlOwner descendant already freed."),
                                      __FILE__, __LINE__);
}

void TvxQueryBuilderControlOwner::DestroyObject()
{
    CheckIsAlive(this);
    delete this;
}

TvxLogHelper &TvxQueryBuilderControlOwner::Log() const
{
    return fQueryBuilder->Log();
}

IvxControlFactory *TvxQueryBuilderControlOwner::ControlFactory() const
{
    return fQueryBuilder ? fQueryBuilder->ControlFactory() : nullptr;
}

// ---------------------------------------------------------------------------
// Updates

void TvxQueryBuilderControlOwner::BeginUpdate(const QString &ATag)
{
    CheckIsAlive(this);
    // Counts the caller's own nesting on this object. Just the first begin goes on to the update
    // tree, so three nested calls here raise the tree by one level, not three.
    ++fUserSQLUpdating;
    VX_ASSERT_MSG(fUserSQLUpdating > 0, QStringLiteral("Assertion failure"));
    TvxQueryBuilderCore *qb = fQueryBuilder;
    if (fUserSQLUpdating == 1) {
        // The log starts afresh only when the main query opens its own outermost update, so
        // entries of an update still open on it are kept.
        if (qb && this == static_cast<TvxQueryBuilderControlOwner *>(qb->Query()) && qb->IsUpdateLogExpired())
            qb->ClearUpdateLog();
        if (qb && qb->WriteExtendedUpdateLogToException())
            qb->LogBeginUpdate(this, ATag, fUserSQLUpdating);
        BeginParentSQLUpdate();
    } else if (qb && qb->WriteExtendedUpdateLogToException()) {
        qb->LogBeginUpdate(this, ATag, fUserSQLUpdating);
    }
}

void TvxQueryBuilderControlOwner::EndUpdate(const QString &ATag)
{
    CheckIsAlive(this);
    TvxQueryBuilderCore *qb = fQueryBuilder;
    // Logged before the pairing check below, so the log text in the failure message includes the
    // unmatched end.
    if (qb && qb->WriteExtendedUpdateLogToException())
        qb->LogEndUpdate(this, ATag, fUserSQLUpdating - 1);
    if (fUserSQLUpdating <= 0)
        vxplatform::vxAssertionFailed(
            "fUserSQLUpdating > 0",
            QStringLiteral("TvxQueryBuilderControlOwner: BeginUpdate and EndUpdate should be paired. Update log:\r\n") +
                (qb ? qb->GetUpdateLogText() : QString()),
            __FILE__, __LINE__);
    --fUserSQLUpdating;
    if (fUserSQLUpdating == 0)
        EndParentSQLUpdate();
}

// Climbs to the root of the update tree, counting on the way how many begins came through each
// object. SetUpdateParent needs that count to move open updates to another root. The root then
// raises the whole tree, so an update on a leaf holds back the change loops everywhere in it.
void TvxQueryBuilderControlOwner::BeginParentSQLUpdate()
{
    CheckIsAlive(this);
    ++fParentSQLUpdating;
    VX_ASSERT_MSG(fParentSQLUpdating > 0, QStringLiteral("Assertion failure"));
    if (fUpdateParent)
        fUpdateParent->BeginParentSQLUpdate();
    else
        BeginSQLUpdate();
}

void TvxQueryBuilderControlOwner::EndParentSQLUpdate()
{
    CheckIsAlive(this);
    --fParentSQLUpdating;
    VX_ASSERT_MSG(fParentSQLUpdating >= 0, QStringLiteral("Assertion failure"));
    if (fUpdateParent) {
        fUpdateParent->EndParentSQLUpdate();
    } else if (UpdateLevel() > 1 && fFinalEnds == 0) {
        // An inner end of the tree's update: every object of the tree is at
        // the same level, above 1, so no change loop runs anywhere and the
        // whole tree just goes one level down.
        ShiftSubtree(-1);
    } else if (UpdateLevel() == 1) {
        // Non-zero while a last end is running at this root. Children already done are then at
        // level 0 while the root is at 1, so levels differ. A begin and end pair inside a change
        // loop lifts them to 1 and 2; its end must take the full path, so that children marked
        // meanwhile run their loops at level 1.
        ++fFinalEnds;
        TvxFinally done{[this] { --fFinalEnds; }};
        EndSQLUpdate();
    } else {
        EndSQLUpdate();
    }
}

// Sums the shifts kept by the update parents but not yet written into this object. Its own
// fLevelShift is left out: that one is meant for its children, and fSQLUpdating already includes
// it.
int TvxQueryBuilderControlOwner::PendingShift() const
{
    int shift = 0;
    for (const TvxQueryBuilderControlOwner *walk = fUpdateParent; walk; walk = walk->fUpdateParent)
        shift += walk->fLevelShift;
    return shift;
}

// The true level. With shifts of 2 at the root and -1 at the parent, an object whose fSQLUpdating
// is 0 is at level 1. Compare levels through this method, as the raw field is relative to the
// parents.
int TvxQueryBuilderControlOwner::UpdateLevel() const
{
    return fSQLUpdating + PendingShift();
}

// Moves a whole subtree in constant time: the object's own counters change at once, and
// descendants pick up fLevelShift through PendingShift when their level is read.
void TvxQueryBuilderControlOwner::ShiftSubtree(int ADelta)
{
    fSQLUpdating += ADelta;
    fChildUpdating += ADelta;
    fLevelShift += ADelta;
}

void TvxQueryBuilderControlOwner::SetMarked(bool AValue)
{
    // Without this test a repeated mark would be counted twice in fMarkedBelow but taken off once,
    // and the subtree would look marked for good.
    if (fSQLUpdated == AValue)
        return;
    fSQLUpdated = AValue;
    AddMarkedBelow(AValue ? 1 : -1);
}

// fMarkedBelow counts marked objects in a subtree, its top included; fMarkedChildren counts direct
// update children with such a mark. Marking a leaf under a parent and a root sets fMarkedBelow to
// 1 on all three and fMarkedChildren to 1 on the upper two. Marking a sibling leaf then makes both
// counts 2 on the parent, but the root's fMarkedChildren stays 1, since its child was marked
// already.
void TvxQueryBuilderControlOwner::AddMarkedBelow(int ADelta)
{
    for (TvxQueryBuilderControlOwner *walk = this; walk; walk = walk->fUpdateParent) {
        const bool was = walk->fMarkedBelow > 0;
        walk->fMarkedBelow += ADelta;
        if (walk->fUpdateParent && was != (walk->fMarkedBelow > 0))
            walk->fUpdateParent->fMarkedChildren += was ? -1 : 1;
    }
}

void TvxQueryBuilderControlOwner::BeginSQLUpdate()
{
    CheckIsAlive(this);
    VX_ASSERT_MSG(UpdateLevel() >= 0, QStringLiteral("Assertion failure"));
    // The object and its whole update subtree go one level up.
    ShiftSubtree(1);
    VX_ASSERT_MSG(!fUpdateParent || fUpdateParent->UpdateLevel() >= UpdateLevel(), QStringLiteral("Assertion failure"));
}

// Takes the subtree one level down, children first, and runs this object's change loop when its
// level is 1. Children come first because their loops may mark this object through DoAfterUpdated,
// and that mark is then still handled in the same pass.
void TvxQueryBuilderControlOwner::EndSQLUpdate()
{
    CheckIsAlive(this);
    {
        // The object's own level falls only when the scope ends, also on an exception. During the
        // change loop it thus stays at 1, and a nested begin and end pair works at level 2 and
        // does not enter this loop again.
        TvxFinally lower{[this] { --fSQLUpdating; }};
        // The pending shift of the children stays here (their true levels
        // do not depend on where it is kept), so a child's end costs one
        // step whatever the number of its siblings.
        // Children last to first; a subtree with no object marked changed
        // runs no change loop, so it just goes one level down.
        // (The snapshot goes before this object's own change loop, which may
        // add update children: appending then does not copy the list.)
        {
            const QList<TvxQueryBuilderControlOwner *> children = fUpdateChildren;
            // The shift above a child of this object: recomputed after a change
            // loop, which may move levels of the objects above.
            int above = PendingShift() + fLevelShift;
            for (int i = children.size() - 1; i >= 0; --i) {
                // No child left with a mark below it, and the list as it was: no
                // change loop runs for the children still to go, so they all go
                // one level down at once through this object's shift, the
                // children already done (fewer) raised back.
                if (fMarkedChildren == 0 && i + 1 >= children.size() - 1 - i &&
                    fUpdateChildren.constData() == children.constData()) {
                    fLevelShift -= 1;
                    // With five children and i at 2, the shift lowers all five, and children 3 and
                    // 4, lowered earlier, are raised back by one. The size test above keeps these
                    // raises no more than the children still to go. If nothing was marked from the
                    // start, i is 4 and no raise is needed.
                    for (int k = i + 1; k < children.size(); ++k)
                        children[k]->ShiftSubtree(1);
                    break;
                }
                TvxQueryBuilderControlOwner *child = children[i];
                // A child that went leaves the list, which then no longer shares
                // the snapshot's data: only then can an entry be a freed object.
                if (fUpdateChildren.constData() != children.constData())
                    CheckIsAlive(child);
                // A mark anywhere below needs the full walk, even when the child itself is not
                // marked, because a change loop has to run deeper down.
                if (child->fMarkedBelow > 0) {
                    child->EndSQLUpdate();
                    above = PendingShift() + fLevelShift;
                } else {
                    child->ShiftSubtree(-1);
                    VX_ASSERT_MSG((child->fUpdateParent == this ? child->fSQLUpdating + above : child->UpdateLevel()) >= 0,
                                  QStringLiteral("Assertion failure"));
                }
            }
        }
        // Lowered before the change loop, while fSQLUpdating still waits. A child attached by the
        // loop then joins at the level its siblings have already reached, for example 0 while this
        // object is at 1.
        --fChildUpdating;
        if (UpdateLevel() == 1) {
            // The mark is cleared after DoSQLUpdated, also when it throws, so marks it puts on its
            // own object do not cause another pass. Marks set later, by DoAfterUpdated or an event
            // handler, do. A handler that marks this object each time would keep the loop running.
            while (fSQLUpdated) {
                {
                    TvxFinally clear{[this] { SetMarked(false); }};
                    DoSQLUpdated();
                }
                // A tree built while DoSQLUpdated was still changing things may be out of date, so
                // it goes before the owner and the listeners are told.
                FreeResultAST();
                DoAfterUpdated();
                fOnAfterUpdatedEvent->Fire(this);
            }
        }
    }
    VX_ASSERT_MSG(UpdateLevel() >= 0, QStringLiteral("Assertion failure"));
    VX_ASSERT_MSG(!fUpdateParent || fUpdateParent->UpdateLevel() >= UpdateLevel(), QStringLiteral("Assertion failure"));
}

void TvxQueryBuilderControlOwner::NotifySQLUpdated()
{
    MarkSQLUpdated(false);
}

void TvxQueryBuilderControlOwner::NotifySQLUpdatedRecursive()
{
    MarkSQLUpdated(true);
}

void TvxQueryBuilderControlOwner::MarkSQLUpdated(bool ARecursive)
{
    // Outside any update the mark opens one of its own, so the change loop
    // runs at once when it closes.
    const bool begun = !IsUpdating();
    if (begun)
        BeginUpdate();
    TvxFinally end{[this, begun] {
        if (begun)
            EndUpdate();
    }};
    // The mark is set before the result is dropped and the parents are told; inside an open update
    // the change loop waits for the last end.
    SetMarked(true);
    FreeResultAST();
    if (ARecursive) {
        // A copy, because the recursive calls may change the list. Each child also reports back to
        // this object, but through the non-recursive call, so the walk does not start again; the
        // repeated mark has no effect.
        const QList<TvxQueryBuilderControlOwner *> children = fUpdateChildren;
        for (TvxQueryBuilderControlOwner *child : children)
            child->NotifySQLUpdatedRecursive();
    }
    // The parents' results may contain this one, so the mark climbs to the root and their cached
    // trees are dropped on the way.
    if (fUpdateParent)
        fUpdateParent->NotifySQLUpdated();
}

// Moves the object, with its subtree, marks and open updates, to another update parent, or out of
// any with null. Between the two steps it stands alone with true levels in its fields, which is
// what lets the code below compare them directly.
void TvxQueryBuilderControlOwner::SetUpdateParent(TvxQueryBuilderControlOwner *Value)
{
    if (Value == fUpdateParent)
        return;
    if (Value) {
        // The new parent is the owner or is owned (through model objects) by it.
        const QObject *walk = Value;
        while (walk && walk != fVxOwner) {
            auto *owner = qobject_cast<const TvxQueryBuilderControlOwner *>(walk);
            walk = owner ? owner->fVxOwner : nullptr;
        }
        VX_ASSERT_MSG(walk == fVxOwner && walk != nullptr, QStringLiteral("Assertion failure"));
    }
    TvxQueryBuilderControlOwner *old = fUpdateParent;
    if (old) {
        // The object leaves the old tree with its true levels, and takes its
        // marks with it.
        const int shift = PendingShift();
        ShiftSubtree(shift);
        old->AddMarkedBelow(-fMarkedBelow);
        if (fMarkedBelow > 0)
            --old->fMarkedChildren;
        old->RemoveUpdateChild(this);
        fUpdateParent = nullptr;
    }
    // Updates that came through this object are opened at the new root before they are closed at
    // the old one. When both parents belong to the same tree, its level therefore does not touch
    // the last end on the way, and no change loop starts in the middle of the move.
    for (int i = 0; i < fParentSQLUpdating; ++i) {
        if (Value)
            Value->BeginParentSQLUpdate();
        if (old)
            old->EndParentSQLUpdate();
    }
    if (Value) {
        // An object fresh from its constructor, at level 0, that joins a parent whose children are
        // at level 2 is raised twice here. The later ends of that update can then lower it with
        // its siblings.
        const int raise = Value->fChildUpdating + Value->PendingShift() - fSQLUpdating;
        for (int i = 0; i < raise; ++i)
            BeginSQLUpdate();
    }
    if (old) {
        const int lower = fSQLUpdating - (old->fChildUpdating + old->PendingShift());
        for (int i = 0; i < lower; ++i)
            EndSQLUpdate();
    }
    if (Value) {
        // Takes off in advance the shifts the object will inherit from its new parents, so its
        // true level does not change. At level 3 under shifts that sum to 3, the field becomes 0
        // and reads back as 3.
        ShiftSubtree(-(Value->PendingShift() + Value->fLevelShift));
        fUpdateParent = Value;
        Value->AddUpdateChild(this);
        Value->AddMarkedBelow(fMarkedBelow);
        if (fMarkedBelow > 0)
            ++Value->fMarkedChildren;
    }
    VX_ASSERT_MSG(!fUpdateParent || fUpdateParent->UpdateLevel() >= UpdateLevel(), QStringLiteral("Assertion failure"));
}

void TvxQueryBuilderControlOwner::AddUpdateChild(TvxQueryBuilderControlOwner *AChild)
{
    // (Only a child that leaves another parent comes here: never twice.)
    fUpdateChildren.append(AChild);
}

void TvxQueryBuilderControlOwner::RemoveUpdateChild(TvxQueryBuilderControlOwner *AChild)
{
    // (A child is listed once; children mostly go last first.)
    const qsizetype index = fUpdateChildren.lastIndexOf(AChild);
    if (index >= 0)
        fUpdateChildren.removeAt(index);
}

void TvxQueryBuilderControlOwner::DoSQLUpdated() {}

// By default a change is passed on to the owner, not to the update parent; MarkSQLUpdated has told
// the latter already.
void TvxQueryBuilderControlOwner::DoAfterUpdated()
{
    if (fVxOwner)
        fVxOwner->NotifySQLUpdated();
}

// ---------------------------------------------------------------------------
// Children

TvxQueryBuilderControlOwner *TvxQueryBuilderControlOwner::GetChild(int AIndex) const
{
    CheckIsAlive(this);
    // A bad index throws std::out_of_range; a negative one turns into a huge unsigned value and
    // throws as well.
    return fChildren.at(static_cast<size_t>(AIndex));
}

void TvxQueryBuilderControlOwner::AddChild(TvxQueryBuilderControlOwner *AChild)
{
    CheckIsAlive(this);
    fChildren.push_back(AChild);
}

void TvxQueryBuilderControlOwner::RemoveChild(TvxQueryBuilderControlOwner *AChild)
{
    CheckIsAlive(this);
    // Children mostly go last first: the search starts at the end.
    auto it = std::find(fChildren.rbegin(), fChildren.rend(), AChild);
    if (it != fChildren.rend())
        fChildren.erase(std::next(it).base());
}

namespace {

// AList with the entries of ALast that AMine accepts taken out and put at
// its end in ALast's order; unchanged unless AList holds each of them
// exactly once.
template <class TList, class TMine>
void ArrangeLast(TList &AList, const QList<TvxQueryBuilderControlOwner *> &ALast, TMine AMine)
{
    QList<TvxQueryBuilderControlOwner *> mine;
    QSet<const TvxQueryBuilderControlOwner *> last;
    mine.reserve(ALast.size());
    last.reserve(ALast.size());
    for (TvxQueryBuilderControlOwner *item : ALast)
        if (AMine(item)) {
            mine.append(item);
            last.insert(item);
        }
    // Also gives up when ALast names an accepted item twice, since the set is then smaller than
    // the list.
    if (mine.isEmpty() || last.size() != mine.size())
        return;
    TList arranged;
    arranged.reserve(AList.size());
    qsizetype found = 0;
    for (TvxQueryBuilderControlOwner *item : AList)
        if (last.contains(item))
            ++found;
        else
            arranged.push_back(item);
    if (found != mine.size())
        return;
    for (TvxQueryBuilderControlOwner *item : mine)
        arranged.push_back(item);
    // The list is replaced only here, so an early return leaves it untouched. With a, b, c, d in
    // the list and c, a to go last, the result is b, d, c, a.
    AList.swap(arranged);
}

} // namespace

// The order of fChildren has effects: the destructor deletes from the end, so the objects named
// here go first. The entries of ALast are read to check their owner and must be live objects.
void TvxQueryBuilderControlOwner::PutChildrenLast(const QList<TvxQueryBuilderControlOwner *> &ALast)
{
    ArrangeLast(fChildren, ALast, [this](const TvxQueryBuilderControlOwner *AItem) { return AItem->fVxOwner == this; });
}

// EndSQLUpdate walks the update children from last to first, so the objects put at the end run
// their change loops before their siblings.
void TvxQueryBuilderControlOwner::PutUpdateChildrenLast(const QList<TvxQueryBuilderControlOwner *> &ALast)
{
    ArrangeLast(fUpdateChildren, ALast,
                [this](const TvxQueryBuilderControlOwner *AItem) { return AItem->fUpdateParent == this; });
}

QList<TvxQueryBuilderControlOwner *> TvxQueryBuilderControlOwner::GetChildren(TvxControlOwnerClass AChildType) const
{
    QList<TvxQueryBuilderControlOwner *> result;
    CollectChildren(AChildType, result);
    return result;
}

QList<TvxQueryBuilderControlOwner *>
TvxQueryBuilderControlOwner::GetChildrenRecursive(TvxControlOwnerClass AChildType, bool ACrossSubqieriesBoundary) const
{
    QList<TvxQueryBuilderControlOwner *> result;
    CollectChildrenRecursive(AChildType, result, ACrossSubqieriesBoundary);
    return result;
}

void TvxQueryBuilderControlOwner::CollectChildren(TvxControlOwnerClass AChildType,
                                                  QList<TvxQueryBuilderControlOwner *> &AList) const
{
    for (TvxQueryBuilderControlOwner *child : fChildren)
        if (child->metaObject()->inherits(AChildType))
            AList.append(child);
}

// Lists a child before its own descendants. Without crossing the boundary, a sub-query itself is
// still listed if its type fits, but nothing inside it is.
void TvxQueryBuilderControlOwner::CollectChildrenRecursive(TvxControlOwnerClass AChildType,
                                                           QList<TvxQueryBuilderControlOwner *> &AList,
                                                           bool ACrossSubqieriesBoundary) const
{
    for (TvxQueryBuilderControlOwner *child : fChildren) {
        if (child->metaObject()->inherits(AChildType))
            AList.append(child);
        if (!ACrossSubqieriesBoundary && qobject_cast<TvxSubQuery *>(child))
            continue;
        child->CollectChildrenRecursive(AChildType, AList, ACrossSubqieriesBoundary);
    }
}

QList<TvxQueryBuilderControlOwner *> TvxQueryBuilderControlOwner::GetVisibleDatasources()
{
    QList<TvxQueryBuilderControlOwner *> result;
    CollectVisibleDatasources(result);
    return result;
}

TastNodesList TvxQueryBuilderControlOwner::GetVisibleCte()
{
    TastNodesList result;
    CollectVisibleCte(result);
    return result;
}

// Gathers the columns from the nodes that GetASTChildren reports. The base version reports none,
// so the result is empty unless a subclass overrides it.
TastNodesList TvxQueryBuilderControlOwner::GetReferencedColumns()
{
    TastNodesList nodes;
    GetASTChildren(nodes);
    TastNodesList result;
    for (TastNodeBase *node : std::as_const(nodes))
        node->GetReferencedColumnsRecursive(result);
    return result;
}

void TvxQueryBuilderControlOwner::GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                                               bool AInclParentQueryFromSources)
{
    if (fVxOwner)
        fVxOwner->GatherPrepareAndFixupContext(ACTEList, AFromSourcesList, AInclParentQueryFromSources);
}

// The question goes up the owner chain, and the base version adds nothing of its own; subclasses
// supply the entries.
void TvxQueryBuilderControlOwner::CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList)
{
    if (!fVxOwner)
        return;
    fVxOwner->CollectVisibleDatasources(ADatasourcesList);
    // An object owned by a data source does not see that data source.
    if (fVxOwner->inherits("TvxDatasource"))
        ADatasourcesList.removeAll(fVxOwner);
}

void TvxQueryBuilderControlOwner::CollectVisibleCte(TastNodesList &ACteList)
{
    if (fVxOwner)
        fVxOwner->CollectVisibleCte(ACteList);
}

void TvxQueryBuilderControlOwner::GetASTChildren(TastNodesList &) {}

// ---------------------------------------------------------------------------
// Result tree

TastNode *TvxQueryBuilderControlOwner::BuildResultAST()
{
    return nullptr;
}

// The tree stays the property of this object and is valid until it is freed, taken or lent. A null
// result is not remembered, so BuildResultAST is called again the next time.
TastNode *TvxQueryBuilderControlOwner::GetCachedResultAST()
{
    if (!fResultAST)
        fResultAST = BuildResultAST();
    return fResultAST;
}

// Hands over the tree together with the record of nodes borrowed for it. The caller has to give
// those loans back before it deletes the tree, in the order FreeResultAST uses; otherwise the tree
// would delete nodes that their lenders still expect.
TastNode *TvxQueryBuilderControlOwner::TakeResultAST(TvxTreeLoans &ALoans)
{
    CheckIsAlive(this);
    TastNode *tree = fResultAST ? std::exchange(fResultAST, nullptr) : BuildResultAST();
    ALoans.TakeFrom(fLoans);
    return tree;
}

void TvxQueryBuilderControlOwner::FreeResultAST()
{
    // A tree lent out is no longer this object's: the tree holding it frees
    // it. The loans this tree holds go back before it goes.
    fLentAST = nullptr;
    fKeptText.reset();
    if (!fLoans.IsEmpty())
        fLoans.GiveBack();
    delete fResultAST;
    fResultAST = nullptr;
}

namespace {

quint64 NextLoanSerial()
{
    static std::atomic<quint64> serial{0};
    // Serials start at 1. Relaxed order is enough, because the number only has to be unique and
    // guards no other data.
    return serial.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace

TastNode *TvxQueryBuilderControlOwner::LendResultAST(quint64 &ASerial)
{
    TastNode *tree = GetCachedResultAST();
    // A tree that itself holds loans is not lent, as its nodes would then have two places to
    // return to. The caller gets null with ASerial unset, while the tree stays cached here.
    if (!tree || !fLoans.IsEmpty())
        return nullptr;
    fResultAST = nullptr;
    // (An earlier loan not come back lives in a tree that frees it.)
    fLentAST = tree;
    fLoanSerial = NextLoanSerial();
    ASerial = fLoanSerial;
    return tree;
}

// Uses up ANode on every path: it becomes the lender's cached result again or is deleted, so the
// caller must not touch it afterwards. The lender may be long gone; the live check comes before
// any read of it, and the serial tells this loan from one made by a new object at the same
// address.
void TvxQueryBuilderControlOwner::TakeBackLoan(TvxQueryBuilderControlOwner *ALender, TastNode *ANode, quint64 ASerial)
{
    if (ALender && IsAlive(ALender) && ALender->fLentAST == ANode && ALender->fLoanSerial == ASerial) {
        ALender->fLentAST = nullptr;
        if (!ALender->fResultAST && !ALender->fDestroying) {
            ALender->fResultAST = ANode;
            return;
        }
        // The lender has built another tree meanwhile or is being destroyed, so text kept for the
        // returned node goes with it.
        ALender->fKeptText.reset();
    }
    delete ANode;
}

// Text can be had only during the current loan and in the epoch it was kept in. When a tree came
// back unchanged and is lent again, its old text still serves: the serial is compared with the
// present loan, not with the one under which the text was stored.
const TSQLKeptText *TvxQueryBuilderControlOwner::KeptText(quint64 ASerial, quint64 AEpoch) const
{
    if (!fKeptText || !fLentAST || fLoanSerial != ASerial || fKeptTextEpoch != AEpoch)
        return nullptr;
    return fKeptText.get();
}

void TvxQueryBuilderControlOwner::KeepText(quint64 ASerial, quint64 AEpoch, TSQLKeptText &&AText)
{
    // Text for a loan that has ended or been replaced is dropped, since it may describe an
    // outdated tree.
    if (!fLentAST || fLoanSerial != ASerial)
        return;
    if (fKeptText)
        *fKeptText = std::move(AText);
    else
        fKeptText = std::make_unique<TSQLKeptText>(std::move(AText));
    fKeptTextEpoch = AEpoch;
}

// ---------------------------------------------------------------------------
// TvxTreeLoans

void TvxTreeLoans::Add(TSQLFromGroup *AList, TvxQueryBuilderControlOwner *ALender, TastNode *ANode, quint64 ASerial)
{
    // A new batch starts whenever the list differs from the last one, so the loans of one list
    // must be added in a row. GiveBack empties the list on its first batch and deletes the items
    // which that batch does not name.
    if (fBatches.empty() || fBatches.back().List != AList)
        fBatches.push_back(TBatch{AList, {}});
    const TLoan loan{ALender, ANode, ASerial};
    fBatches.back().Loans.push_back(loan);
    fByNode.insert(ANode, loan);
}

void TvxTreeLoans::TakeFrom(TvxTreeLoans &AOther)
{
    // The self test matters: the loop below would otherwise append to the vector it is walking.
    // AOther ends up empty, so a loan is not given back twice.
    if (&AOther == this || AOther.IsEmpty())
        return;
    if (IsEmpty()) {
        fBatches.swap(AOther.fBatches);
        fByNode.swap(AOther.fByNode);
        return;
    }
    for (TBatch &batch : AOther.fBatches)
        fBatches.push_back(std::move(batch));
    for (auto i = AOther.fByNode.cbegin(); i != AOther.fByNode.cend(); ++i)
        fByNode.insert(i.key(), i.value());
    AOther.fBatches.clear();
    AOther.fByNode.clear();
}

// The pointer leads into the map itself, so use it before the loans are changed again.
const TvxTreeLoans::TLoan *TvxTreeLoans::Find(const TastNodeBase *ANode) const
{
    const auto found = fByNode.constFind(ANode);
    return found == fByNode.cend() ? nullptr : &found.value();
}

void TvxTreeLoans::GiveBack()
{
    // The records are moved out first, so anything that reaches this object again while nodes are
    // deleted finds no loans left.
    std::vector<TBatch> batches;
    batches.swap(fBatches);
    fByNode.clear();
    for (TBatch &batch : batches) {
        // Every item leaves the list (from the end: no item shifts); the
        // loans are met in the order they were added.
        TvxTakenItems<TSQLFromSource> items(batch.List);
        // The search starts after the furthest loan matched so far, which finds the next one at
        // once when the orders agree. For loans A, B, C and items B, A, C, B sets next to 2, A is
        // found by the second search from the front, and C is met directly at 2.
        size_t next = 0;
        while (!items.AtEnd()) {
            TSQLFromSource *item = items.Next();
            const size_t count = batch.Loans.size();
            size_t k = next;
            while (k < count && batch.Loans[k].Node != item)
                ++k;
            if (k == count) { // (not in the order they were added)
                k = 0;
                while (k < next && batch.Loans[k].Node != item)
                    ++k;
                if (k == next)
                    k = count;
            }
            if (k < count) {
                const TLoan loan = batch.Loans[k];
                // A matched loan is blanked so it cannot match again. Items without a loan belong
                // to the tree and are deleted below; a loan whose node is not in the list is
                // dropped without touching the node.
                batch.Loans[k].Node = nullptr;
                next = std::max(next, k + 1);
                TvxQueryBuilderControlOwner::TakeBackLoan(loan.Lender, item, loan.Serial);
            } else {
                delete item;
            }
        }
    }
}

// Gives the caller a separate copy, so the cached tree stays here and a later change of this
// object does not affect the copy. Null when the object has no result tree.
TastNode *TvxQueryBuilderControlOwner::CloneResultAST(TvxBaseSQLContext *ASQLContext)
{
    CheckIsAlive(this);
    TastNode *cached = GetCachedResultAST();
    return cached ? static_cast<TastNode *>(cached->Clone(ASQLContext)) : nullptr;
}

TastNode *TvxQueryBuilderControlOwner::ConditionalCloneResultAST(TvxBaseSQLContext *ASQLContext,
                                                                 const TvxConditionalCloneCallback &ACallback,
                                                                 const TvxConditionalCloneMappingCallback &AMappingCallback)
{
    CheckIsAlive(this);
    TastNode *cached = GetCachedResultAST();
    return cached ? static_cast<TastNode *>(cached->ConditionalClone(ASQLContext, ACallback, AMappingCallback))
                  : nullptr;
}

QString TvxQueryBuilderControlOwner::GetResultSQL()
{
    return GetResultSQL(fSQLContext->SQLBuilderExpression());
}

// An object without a result tree yields a null string.
QString TvxQueryBuilderControlOwner::GetResultSQL(TSQLBuilder *ABuilder)
{
    TastNode *cached = GetCachedResultAST();
    return cached ? cached->SimpleSQL(ABuilder) : QString();
}

// ---------------------------------------------------------------------------
// Controls

QObject *TvxQueryBuilderControlOwner::CreateControlInstance(int AIndex)
{
    IvxControlFactory *factory = ControlFactory();
    return factory ? factory->CreateControl(this, AIndex) : nullptr;
}

bool TvxQueryBuilderControlOwner::IsControlVisible(int)
{
    return true;
}

int TvxQueryBuilderControlOwner::GetControlsCount() const
{
    return 0;
}

bool TvxQueryBuilderControlOwner::IsOwnerControlsCreated()
{
    return fVxOwner && fVxOwner->ControlsCreated();
}

QObject *TvxQueryBuilderControlOwner::GetControls(int AIndex) const
{
    if (AIndex < 0 || AIndex >= static_cast<int>(fControls.size()))
        return nullptr;
    return fControls[static_cast<size_t>(AIndex)];
}

void TvxQueryBuilderControlOwner::CreateControl()
{
    CheckIsAlive(this);
    if (!fControlsCreated)
        CreateControls();
}

void TvxQueryBuilderControlOwner::CreateControls()
{
    fControls.assign(static_cast<size_t>(GetControlsCount()), nullptr);
    for (int i = 0; i < static_cast<int>(fControls.size()); ++i) {
        QObject *control = CreateControlInstance(i);
        // Stored before the callbacks below, so that GetControls can already find the control. A
        // slot stays null when the factory makes nothing for that index, and later loops skip it.
        fControls[static_cast<size_t>(i)] = control;
        if (!control)
            continue;
        // Saved state is restored first and the model's data is loaded over it; the control is
        // shown last, when both are in place.
        if (auto *saver = dynamic_cast<IvxStateSaver *>(control))
            saver->RestoreState(this);
        if (auto *iControl = dynamic_cast<IvxControl *>(control))
            iControl->RefreshFromOwner(this);
        if (fQueryBuilder->OnAfterCreateControl)
            fQueryBuilder->OnAfterCreateControl(fQueryBuilder, this, control);
        if (IsControlVisible(i))
            if (IvxControlFactory *factory = ControlFactory())
                factory->SetControlVisible(control, true);
    }
    // Set before the children are visited, so their IsOwnerControlsCreated already answers true.
    // An object with no controls of its own gets the flag as well, otherwise DestroyControl would
    // stop here and not reach the children.
    fControlsCreated = true;
    const std::vector<TvxQueryBuilderControlOwner *> children = fChildren;
    for (TvxQueryBuilderControlOwner *child : children)
        child->CreateControl();
}

void TvxQueryBuilderControlOwner::DestroyControl()
{
    CheckIsAlive(this);
    if (!fControlsCreated)
        return;
    // The whole subtree is marked before the first control goes, so callbacks fired on the way
    // find the others marked too. Each child's DestroyControl marks its own subtree again, so the
    // factory meets the same control more than once.
    MarkControlsDestroying();
    DestroyControls();
}

void TvxQueryBuilderControlOwner::MarkControlsDestroying()
{
    for (TvxQueryBuilderControlOwner *child : fChildren)
        child->MarkControlsDestroying();
    if (!fControlsCreated)
        return;
    if (IvxControlFactory *factory = ControlFactory())
        for (QObject *control : fControls)
            if (control)
                factory->MarkControlDestroying(control);
}

void TvxQueryBuilderControlOwner::DestroyControls()
{
    const std::vector<TvxQueryBuilderControlOwner *> children = fChildren;
    for (TvxQueryBuilderControlOwner *child : children)
        child->DestroyControl();
    // Cleared before the callbacks run, so a handler that calls DestroyControl again returns at
    // once.
    fControlsCreated = false;
    IvxControlFactory *factory = ControlFactory();
    for (size_t i = 0; i < fControls.size(); ++i) {
        QObject *control = fControls[i];
        if (!control)
            continue;
        if (fQueryBuilder->OnBeforeDestroyControl)
            fQueryBuilder->OnBeforeDestroyControl(fQueryBuilder, this, control);
        // A control whose object (or an owner above it) is being freed has
        // no one to hand its state to.
        bool going = false;
        for (const TvxQueryBuilderControlOwner *walk = this; walk && !going; walk = walk->fVxOwner)
            going = walk->fDestroying;
        // State is saved while the control is still attached and filled; detaching and queueing
        // follow. When only the controls are torn down and the model stays, this lets
        // CreateControls restore the state later.
        if (!going)
            if (auto *saver = dynamic_cast<IvxStateSaver *>(control))
                saver->SaveState(this);
        if (factory)
            factory->DetachControl(control);
        fQueryBuilder->QueueControlForDestruction(control);
        fControls[i] = nullptr;
    }
    fControls.clear();
}

void TvxQueryBuilderControlOwner::BindControlsRecursive()
{
    if (!fControlsCreated)
        return;
    for (QObject *control : fControls)
        if (auto *iControl = dynamic_cast<IvxControl *>(control))
            iControl->RefreshFromOwner(this);
    const std::vector<TvxQueryBuilderControlOwner *> children = fChildren;
    for (TvxQueryBuilderControlOwner *child : children)
        child->BindControlsRecursive();
}

void TvxQueryBuilderControlOwner::ShowPropertiesDialog()
{
    EditProps(poMainFormCenter);
}

void TvxQueryBuilderControlOwner::EditProps(TvxDialogPosition APosition)
{
    CheckIsAlive(this);
    TvxBaseSyntaxProvider *provider = fSQLContext->SyntaxProvider();
    if (!provider)
        return;
    bool allow = true;
    if (fQueryBuilder->OnBeforePropertiesDialog)
        fQueryBuilder->OnBeforePropertiesDialog(fQueryBuilder, this, allow);
    // The handler can refuse the dialog by clearing the flag; no update has been opened at this
    // point, so a plain return is enough.
    if (!allow)
        return;
    const QString dialogClass = provider->GetEditPropsFormClass(this);
    if (dialogClass.isEmpty() || !fQueryBuilder->PropertiesDialogRunner)
        return;
    // One update spans the dialog, so its many changes lead to a single pass of the change loop
    // when it closes. OnAfterPropertiesDialog is called inside that update, before its end has run
    // the loop.
    BeginUpdate();
    TvxFinally end{[this] { EndUpdate(); }};
    if (Log().IsActive())
        Log().DebugFmt(QStringLiteral("%s(%p).EditProps"), QString::fromLatin1(metaObject()->className()),
                       static_cast<const void *>(this));
    if (fQueryBuilder->PropertiesDialogRunner(dialogClass, this, fSQLContext, APosition))
        NotifySQLUpdated();
    if (fQueryBuilder->OnAfterPropertiesDialog)
        fQueryBuilder->OnAfterPropertiesDialog(fQueryBuilder, this);
}

TvxPopupMenu *TvxQueryBuilderControlOwner::GetPopupMenu(QObject *)
{
    return nullptr;
}

// ---------------------------------------------------------------------------
// Data-source references

bool TvxQueryBuilderControlOwner::ReferencesDatasource(TvxQueryBuilderControlOwner *)
{
    return false;
}

void TvxQueryBuilderControlOwner::ReplaceDatasource(TvxQueryBuilderControlOwner *, TvxQueryBuilderControlOwner *,
                                                    TvxFieldRenames *)
{
}

// True means that this object itself uses the data source and its caller must delete it; its
// children are then not searched, as they go with it. Deeper objects are deleted here, so a caller
// at the top has only its own result to act on.
bool TvxQueryBuilderControlOwner::RemoveDatasourceReferences(TvxQueryBuilderControlOwner *ADatasource)
{
    BeginUpdate();
    TvxFinally end{[this] { EndUpdate(); }};
    if (ReferencesDatasource(ADatasource))
        return true;
    for (int i = ChildCount() - 1; i >= 0; --i) {
        // Deleting a child may take siblings along. If five children shrink to two after index 4,
        // the indexes 3 and 2 are skipped here.
        if (i >= ChildCount())
            continue;
        TvxQueryBuilderControlOwner *child = fChildren[static_cast<size_t>(i)];
        if (child->RemoveDatasourceReferences(ADatasource)) {
            delete child;
            NotifySQLUpdated();
        }
    }
    return false;
}

void TvxQueryBuilderControlOwner::ReplaceDatasourceRecursive(TvxQueryBuilderControlOwner *AOld,
                                                             TvxQueryBuilderControlOwner *ANew,
                                                             TvxFieldRenames *AFieldRenames)
{
    BeginUpdate();
    TvxFinally end{[this] { EndUpdate(); }};
    ReplaceDatasource(AOld, ANew, AFieldRenames);
    for (int i = ChildCount() - 1; i >= 0; --i) {
        TvxQueryBuilderControlOwner *child = fChildren[static_cast<size_t>(i)];
        // The replaced data source is left out with everything below it, so its own contents keep
        // referring to it.
        if (child != AOld)
            child->ReplaceDatasourceRecursive(AOld, ANew, AFieldRenames);
    }
}

// ---------------------------------------------------------------------------
// Sub-query proxies

void TvxQueryBuilderControlOwner::MoveSubQueriesInProxies(TastNodeBase *ANode)
{
    if (!ANode)
        return;
    TInternalSubqueriesLoader loader;
    loader.Loader = this;
    loader.RootNode = ANode;
    loader.QueryBuilder = fQueryBuilder;
    ANode->MoveSubQueryInProxyRecursive(&loader,
                                        TSQLSubSelectStatementProxy::ProxyClass(TvxSubSelectStatementProxy::StaticClass()));
}

void TvxQueryBuilderControlOwner::AddSubQueryProxy(TvxSubSelectStatementProxy *AProxy)
{
    // Kept free of duplicates, so adding the same proxy twice still needs only one removal.
    if (!fSubQueryProxies.contains(AProxy))
        fSubQueryProxies.append(AProxy);
}

void TvxQueryBuilderControlOwner::RemoveSubQueryProxy(TvxSubSelectStatementProxy *AProxy)
{
    fSubQueryProxies.removeAll(AProxy);
}

void TvxQueryBuilderControlOwner::CollectSubQueryProxies(QList<TvxSubSelectStatementProxy *> &AList,
                                                         TastNodeBase *ANode)
{
    if (!ANode)
        return;
    TastNodesList nodes;
    ANode->GetMyChildrenRecursive(nodes, false);
    for (TastNodeBase *node : std::as_const(nodes))
        if (auto *proxy = dynamic_cast<TvxSubSelectStatementProxy *>(node))
            AList.append(proxy);
}

int TvxQueryBuilderControlOwner::GetSubQueryProxiesCount(TastNodeBase *ANode)
{
    QList<TvxSubSelectStatementProxy *> proxies;
    CollectSubQueryProxies(proxies, ANode);
    return proxies.size();
}

void TvxQueryBuilderControlOwner::AddSubQueryMenuItems(const QList<TvxSubSelectStatementProxy *> &AProxies)
{
    for (TvxSubSelectStatementProxy *proxy : AProxies) {
        // The tree from ResultAST is owned here and freed after the caption is made. Each proxy in
        // the list must have its sub-query, as it is used without a test.
        std::unique_ptr<TastNode> tree(proxy->SubQuery()->ResultAST());
        const QString caption = ShortenQueryCaption(tree ? tree->SimpleSQL(fSQLContext->SQLBuilderExpression()) : QString());
        // The click handler keeps a pointer to this object, which must therefore outlive the menu
        // item.
        TvxMenuItem *item = fQueryBuilder->AddPopupMenuItem(nullptr, caption, nullptr, true, false, false,
                                                            [this](TvxMenuItem *ASender) { SubQueryMenuItemClick(ASender); });
        // Keeps the low 31 bits of the address so the tag fits a non-negative int: 0x55f2345678
        // gives 0x72345678. Two proxies can share a tag on a 64-bit platform, so the click handler
        // goes by Data.
        item->Tag = static_cast<int>(reinterpret_cast<quintptr>(proxy) & 0x7fffffff);
        item->Data = proxy->SubQuery();
    }
}

void TvxQueryBuilderControlOwner::SubQueryMenuItemClick(TvxMenuItem *ASender)
{
    if (!ASender)
        return;
    if (auto *subQuery = qobject_cast<TvxSubQuery *>(ASender->Data))
        fQueryBuilder->SetActiveSubQuery(subQuery);
}
