/*
 * Batches change notices and passes them up a chain of parents. The outermost EndUpdate fires the
 * updated event if something changed, reports the object and its changed children inside an update
 * of the parent, then fires the end event. Persistent objects, collection items and collections
 * each keep this state in fState and hand it their own steps as callbacks. BeginUpdate and
 * EndUpdate must be paired, since after a missing EndUpdate later changes are only recorded. Event
 * handlers sit in slot arrays that are packed only while nothing fires, and a separate counter
 * numbers the option changes.
 */
#include "core/vxUpdatable.h"

#include "platform/Exception.h"

#include <algorithm>
#include <atomic>

using namespace vxplatform;

// ---------------------------------------------------------------------------
// Revision of the options

namespace {

std::atomic<quint64> gOptionsRevision{0};

} // namespace

quint64 vxOptionsRevision()
{
    return gOptionsRevision.load(std::memory_order_relaxed);
}

void vxOptionChanged()
{
    // Relaxed order keeps the count exact across threads but orders no other memory, so a new
    // number alone does not make an option's new value visible to another thread.
    gOptionsRevision.fetch_add(1, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// TvxEvent

namespace {

bool SlotEquals(const TvxEvent::TvxEventSlot &A, const TvxEvent::TvxEventSlot &B)
{
    return A.Code == B.Code && A.Object == B.Object;
}

} // namespace

int TvxEvent::HandlerCount() const
{
    int result = 0;
    for (int i = 0; i < fCount; ++i)
        if (fHandlers[static_cast<size_t>(i)].Code != nullptr)
            ++result;
    return result;
}

// Appends behind fCount without filling holes or looking for duplicates, so handlers keep the
// order in which they were added. The returned index can go stale after Pack.
int TvxEvent::DoAddHandler(const TvxEventSlot &ASlot)
{
    if (fCount >= Capacity()) {
        // While an event fires, fCanShrink is false and the array grows instead of being packed:
        // 16 slots, then 32, then 64.
        if (fCanShrink && fMustShrink > 8)
            Pack();
        if (fCount >= Capacity())
            fHandlers.resize(fHandlers.empty() ? 16 : fHandlers.size() * 2);
    }
    fHandlers[static_cast<size_t>(fCount)] = ASlot;
    return fCount++;
}

void TvxEvent::DoRemoveHandler(const TvxEventSlot &ASlot, int AHint)
{
    const int index = DoFindHandler(ASlot, AHint);
    if (index < 0)
        return;
    // Emptying the slot leaves later indexes as they were. Only the last slot is given back at
    // once; a hole before it waits for Pack.
    fHandlers[static_cast<size_t>(index)] = TvxEventSlot();
    if (index == fCount - 1)
        --fCount;
    else
        ++fMustShrink;
}

int TvxEvent::DoFindHandler(const TvxEventSlot &ASlot, int AHint) const
{
    if (fCount <= 0)
        return -1;
    if (AHint < 0 || AHint >= fCount)
        AHint = fCount - 1;
    // The hint is just a first guess. After Pack it may point to another handler, and the scan
    // below then finds the right one.
    if (SlotEquals(fHandlers[static_cast<size_t>(AHint)], ASlot))
        return AHint;
    for (int i = 0; i < fCount; ++i)
        if (SlotEquals(fHandlers[static_cast<size_t>(i)], ASlot))
            return i;
    return -1;
}

void TvxEvent::Pack()
{
    int kept = 0;
    for (int i = 0; i < fCount; ++i) {
        // kept never passes i, so no slot is overwritten before it is read. A, hole, B becomes A,
        // B, empty, with fCount 2.
        const TvxEventSlot slot = fHandlers[static_cast<size_t>(i)];
        if (slot.Code != nullptr && slot.Object != nullptr)
            fHandlers[static_cast<size_t>(kept++)] = slot;
    }
    for (int i = kept; i < fCount; ++i)
        fHandlers[static_cast<size_t>(i)] = TvxEventSlot();
    fCount = kept;
    fMustShrink = 0;
}

void TvxEvent::BeginFire()
{
    // Fires can nest. Packing stays barred until the outermost one ends, because it would move
    // slots under a running loop.
    ++fFiring;
    fCanShrink = false;
}

void TvxEvent::EndFire()
{
    if (--fFiring > 0)
        return;
    fCanShrink = true;
    if (fMustShrink > 8)
        Pack();
}

// ---------------------------------------------------------------------------
// TvxBatchUpdateState

TvxBatchUpdateState::~TvxBatchUpdateState()
{
    if (fDestroyedFlag)
        *fDestroyedFlag = true;
}

TvxNotificationEvent *TvxBatchUpdateState::OnBeginUpdate()
{
    // The event is created on first request, so it stays null until someone asks for it; the
    // firing code checks for that.
    if (!fOnBeginUpdate)
        fOnBeginUpdate = std::make_unique<TvxNotificationEvent>();
    return fOnBeginUpdate.get();
}

TvxNotificationEvent *TvxBatchUpdateState::OnUpdated()
{
    if (!fOnUpdated)
        fOnUpdated = std::make_unique<TvxNotificationEvent>();
    return fOnUpdated.get();
}

TvxNotificationEvent *TvxBatchUpdateState::OnEndUpdate()
{
    if (!fOnEndUpdate)
        fOnEndUpdate = std::make_unique<TvxNotificationEvent>();
    return fOnEndUpdate.get();
}

void TvxBatchUpdateState::BeginUpdate(const std::function<void()> &ADoBeginUpdate)
{
    // The count goes up before the callback, so a change reported from inside it is recorded
    // instead of starting another update.
    if (fUpdating++ == 0) {
        try {
            ADoBeginUpdate();
        } catch (...) {
            // The caller's EndUpdate will not come: leave the object idle.
            --fUpdating;
            throw;
        }
    }
}

// Only the call that would take the count from 1 to 0 notifies; an unmatched call is ignored.
// fUpdating stays 1 during the callbacks, so a nested pair in a handler merely counts 1, 2, 1, and
// a change reported there starts no second round. ADoEndUpdate runs even when nothing changed, but
// not after ADoUpdated has thrown.
void TvxBatchUpdateState::EndUpdate(const std::function<void()> &ADoUpdated,
                                    const std::function<void()> &ADoEndUpdate)
{
    if (fUpdating <= 0)
        return;
    if (fUpdating > 1) {
        --fUpdating;
        return;
    }
    TvxDestructionWatch watch(fDestroyedFlag);
    // This cleanup also runs when a callback throws. It is declared after watch and so destroyed
    // before it, which lets it still ask whether the state exists.
    struct TFinally
    {
        TvxBatchUpdateState *State;
        const TvxDestructionWatch &Watch;
        ~TFinally()
        {
            if (Watch.Destroyed())
                return;
            State->fUpdated = false;
            if (State->fUpdatedChildren)
                State->fUpdatedChildren->clear();
            --State->fUpdating;
        }
    } finally{this, watch};
    if (fUpdated || (fUpdatedChildren && !fUpdatedChildren->isEmpty()))
        ADoUpdated();
    if (watch.Destroyed())
        return;
    ADoEndUpdate();
}

void TvxBatchUpdateState::NotifyChildUpdated(QObject *AChild)
{
    if (!fUpdatedChildren)
        fUpdatedChildren = std::make_unique<QList<QObject *>>();
    fUpdatedChildren->append(AChild);
}

void TvxBatchUpdateState::DoUpdated(QObject *ASelf)
{
    if (fOnUpdated) {
        // A handler may delete this object, and then no member below may be touched.
        TvxDestructionWatch watch(fDestroyedFlag);
        fOnUpdated->Fire(ASelf);
        if (watch.Destroyed())
            return;
    }
    if (fParent == nullptr)
        return;
    IvxBatchUpdatable *parent = fParent;
    // The scope gathers the reports into one update of the parent. When an item changes and its
    // collection has no update open, the item lists itself there; closing the scope lets the
    // collection find a non-empty child list and run its own DoUpdated, which carries on upwards.
    TvxUpdateScope scope(parent);
    // Children are forwarded as they are, so upper levels receive the objects that changed. The
    // object itself is added only if it was marked directly.
    if (fUpdatedChildren)
        for (qsizetype i = 0; i < fUpdatedChildren->size(); ++i)
            parent->NotifyChildUpdated(fUpdatedChildren->at(i));
    if (fUpdated)
        parent->NotifyChildUpdated(ASelf);
}

void TvxBatchUpdateState::FireBeginUpdate(QObject *ASelf)
{
    if (fOnBeginUpdate)
        fOnBeginUpdate->Fire(ASelf);
}

void TvxBatchUpdateState::FireEndUpdate(QObject *ASelf)
{
    if (fOnEndUpdate)
        fOnEndUpdate->Fire(ASelf);
}

// ---------------------------------------------------------------------------
// TvxUpdatablePersistent

TvxUpdatablePersistent::TvxUpdatablePersistent(QObject *AOwner, IvxBatchUpdatable *AParent) : fOwner(AOwner)
{
    fState.fParent = AParent;
}

TvxUpdatablePersistent::TvxUpdatablePersistent(IvxBatchUpdatable *AParent) : TvxUpdatablePersistent(nullptr, AParent)
{
}

TvxUpdatablePersistent::~TvxUpdatablePersistent()
{
    NotifyDestroying();
    fState.fParent = nullptr;
}

namespace {

[[noreturn]] void RefuseAssign(const QObject *ASource, const QObject *ATarget)
{
    const QString source = ASource ? QString::fromLatin1(ASource->metaObject()->className()) : QStringLiteral("nil");
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2")
                        .arg(source, QString::fromLatin1(ATarget->metaObject()->className())));
}

} // namespace

void TvxUpdatablePersistent::Assign(QObject *ASource)
{
    RefuseAssign(ASource, this);
}

void TvxUpdatablePersistent::NotifyUpdated()
{
    if (fDoNotNotify)
        return;
    // Inside an update the change is only marked, for the outermost EndUpdate to report. Outside
    // one, a pair is opened here so that the whole begin, updated, end sequence runs.
    if (fState.fUpdating > 0) {
        fState.fUpdated = true;
        return;
    }
    BeginUpdate();
    fState.fUpdated = true;
    EndUpdate();
}

void TvxUpdatablePersistent::BeginUpdate()
{
    // EndUpdate makes the same test, so fDoNotNotify must not change between the two calls, or the
    // count no longer balances.
    if (fDoNotNotify)
        return;
    fState.BeginUpdate([this] { DoBeginUpdate(); });
}

void TvxUpdatablePersistent::EndUpdate()
{
    if (fDoNotNotify)
        return;
    fState.EndUpdate([this] { DoUpdated(); }, [this] { DoEndUpdate(); });
}

void TvxUpdatablePersistent::NotifyChildUpdated(QObject *AChild)
{
    fState.NotifyChildUpdated(AChild);
}

TvxNotificationEvent *TvxUpdatablePersistent::GetOnDestroyEvent()
{
    if (!fOnDestroyEvent)
        fOnDestroyEvent = std::make_unique<TvxNotificationEvent>();
    return fOnDestroyEvent.get();
}

void TvxUpdatablePersistent::NotifyDestroying()
{
    if (fIsDestroying)
        return;
    // Set before firing, so neither a handler that calls back in nor the destructor after an
    // earlier call fires the event twice.
    fIsDestroying = true;
    if (fOnDestroyEvent)
        fOnDestroyEvent->Fire(this);
}

void TvxUpdatablePersistent::DoUpdated()
{
    fState.DoUpdated(this);
}

void TvxUpdatablePersistent::DoBeginUpdate()
{
    fState.FireBeginUpdate(this);
}

void TvxUpdatablePersistent::DoEndUpdate()
{
    fState.FireEndUpdate(this);
}

// ---------------------------------------------------------------------------
// TvxUpdatableCollectionItem

TvxUpdatableCollectionItem::TvxUpdatableCollectionItem(TvxUpdatableCollection *ACollection)
{
    SetCollection(ACollection);
}

TvxUpdatableCollectionItem::~TvxUpdatableCollectionItem()
{
    // Deleting an item is enough to take it out of its list; Delete and Clear rely on this.
    if (fCollection)
        fCollection->RemoveItem(this);
    fState.fParent = nullptr;
}

void TvxUpdatableCollectionItem::Assign(QObject *ASource)
{
    RefuseAssign(ASource, this);
}

void TvxUpdatableCollectionItem::SetCollection(TvxUpdatableCollection *AValue)
{
    if (AValue == fCollection)
        return;
    if (fCollection)
        fCollection->RemoveItem(this);
    if (AValue)
        AValue->InsertItem(this, AValue->Count());
    fState.fParent = fCollection;
}

int TvxUpdatableCollectionItem::Index() const
{
    return fCollection ? fCollection->IndexOf(this) : -1;
}

void TvxUpdatableCollectionItem::SetIndex(int AValue)
{
    if (!fCollection)
        return;
    auto &items = fCollection->fItems;
    const int current = Index();
    AValue = std::clamp(AValue, 0, static_cast<int>(items.size()) - 1);
    if (current < 0 || current == AValue)
        return;
    // AValue is the final position: moving A to 2 in A, B, C leaves B, C after the erase, and
    // inserting at 2 gives B, C, A.
    items.erase(items.begin() + current);
    items.insert(items.begin() + AValue, this);
    fCollection->Changed();
}

void TvxUpdatableCollectionItem::NotifyUpdated()
{
    if (fState.fUpdating > 0) {
        fState.fUpdated = true;
        return;
    }
    BeginUpdate();
    fState.fUpdated = true;
    EndUpdate();
}

void TvxUpdatableCollectionItem::BeginUpdate()
{
    fState.BeginUpdate([this] { DoBeginUpdate(); });
}

void TvxUpdatableCollectionItem::EndUpdate()
{
    fState.EndUpdate([this] { DoUpdated(); }, [this] { DoEndUpdate(); });
}

void TvxUpdatableCollectionItem::NotifyChildUpdated(QObject *AChild)
{
    fState.NotifyChildUpdated(AChild);
}

void TvxUpdatableCollectionItem::DoUpdated()
{
    fState.DoUpdated(this);
}

void TvxUpdatableCollectionItem::DoBeginUpdate()
{
    fState.FireBeginUpdate(this);
}

void TvxUpdatableCollectionItem::DoEndUpdate()
{
    fState.FireEndUpdate(this);
}

// ---------------------------------------------------------------------------
// TvxUpdatableCollection

TvxUpdatableCollection::TvxUpdatableCollection(QObject *AOwner, TItemClass AItemClass, IvxBatchUpdatable *AParent)
    : fOwner(AOwner), fItemClass(std::move(AItemClass))
{
    fState.fParent = AParent;
    if (!fItemClass)
        fItemClass = ItemClassOf<TvxUpdatableCollectionItem>();
}

TvxUpdatableCollection::~TvxUpdatableCollection()
{
    // No change notices while the collection goes.
    ++fCollectionUpdateCount;
    // Each item's destructor removes it from fItems, which is what ends the loop. Taking the last
    // one avoids shifting the rest.
    while (!fItems.empty())
        delete fItems.back();
    fState.fParent = nullptr;
}

void TvxUpdatableCollection::Assign(QObject *ASource)
{
    auto *source = qobject_cast<TvxUpdatableCollection *>(ASource);
    if (!source)
        RefuseAssign(ASource, this);
    if (source == this)
        return;
    TvxUpdateScope update(this);
    Clear();
    for (int i = 0; i < source->Count(); ++i)
        Add()->Assign(source->Items(i));
    // Removing and inserting items does not set fUpdated, so the change is marked here and
    // reported when the scope closes, even for an empty source.
    NotifyUpdated();
}

TvxUpdatableCollectionItem *TvxUpdatableCollection::Items(int AIndex) const
{
    VX_ASSERT_MSG(AIndex >= 0 && AIndex < Count(), QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    return fItems[static_cast<size_t>(AIndex)];
}

TvxUpdatableCollectionItem *TvxUpdatableCollection::Add()
{
    // Nothing is inserted here, because the item's constructor appends itself to the collection it
    // is given.
    return fItemClass(this);
}

TvxUpdatableCollectionItem *TvxUpdatableCollection::Insert(int AIndex)
{
    TvxUpdatableCollectionItem *item = Add();
    // Add put the item last and SetIndex clamps, so index 9 in a list of three leaves it at 3.
    // Outside a batch, a real move calls Changed a second time.
    item->SetIndex(AIndex);
    return item;
}

void TvxUpdatableCollection::Delete(int AIndex)
{
    delete Items(AIndex);
}

void TvxUpdatableCollection::Clear()
{
    if (fItems.empty())
        return;
    // The batch keeps Changed quiet during the deletions, so Update runs once at the end and not
    // for each item.
    BeginUpdate();
    try {
        while (!fItems.empty())
            delete fItems.back();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

int TvxUpdatableCollection::IndexOf(const TvxUpdatableCollectionItem *AItem) const
{
    const auto it = std::find(fItems.begin(), fItems.end(), AItem);
    return it == fItems.end() ? -1 : static_cast<int>(it - fItems.begin());
}

void TvxUpdatableCollection::InsertItem(TvxUpdatableCollectionItem *AItem, int AIndex)
{
    fItems.insert(fItems.begin() + std::clamp(AIndex, 0, Count()), AItem);
    AItem->fCollection = this;
    AItem->fState.fParent = this;
    Changed();
}

void TvxUpdatableCollection::RemoveItem(TvxUpdatableCollectionItem *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        fItems.erase(fItems.begin() + index);
    // The item is detached, not deleted, and can be put into another collection afterwards.
    AItem->fCollection = nullptr;
    AItem->fState.fParent = nullptr;
    // A removed item must not stay listed as an updated child.
    if (fState.fUpdatedChildren)
        fState.fUpdatedChildren->removeAll(AItem);
    Changed();
}

void TvxUpdatableCollection::Changed()
{
    if (fCollectionUpdateCount == 0)
        Update(nullptr);
}

void TvxUpdatableCollection::Update(TvxUpdatableCollectionItem *AItem) {}

void TvxUpdatableCollection::NotifyUpdated()
{
    if (fState.fUpdating > 0) {
        fState.fUpdated = true;
        return;
    }
    BeginUpdate();
    fState.fUpdated = true;
    EndUpdate();
}

void TvxUpdatableCollection::BeginUpdate()
{
    // This counter silences Changed, while fState.fUpdating batches the notices. It comes down
    // again if the begin step throws, so the two stay in step.
    ++fCollectionUpdateCount;
    try {
        fState.BeginUpdate([this] { DoBeginUpdate(); });
    } catch (...) {
        --fCollectionUpdateCount;
        throw;
    }
}

void TvxUpdatableCollection::EndUpdate()
{
    try {
        fState.EndUpdate([this] { DoUpdated(); }, [this] { DoEndUpdate(); });
    } catch (...) {
        // After an exception the level is closed without a call to Changed. The test keeps an
        // unmatched EndUpdate from taking the counter below zero.
        if (fCollectionUpdateCount > 0)
            --fCollectionUpdateCount;
        throw;
    }
    if (fCollectionUpdateCount > 0 && --fCollectionUpdateCount == 0)
        Changed();
}

void TvxUpdatableCollection::NotifyChildUpdated(QObject *AChild)
{
    // Items arrive here from their own DoUpdated, inside the update scope it opens on the
    // collection, and that scope's end passes them on.
    fState.NotifyChildUpdated(AChild);
}

void TvxUpdatableCollection::DoUpdated()
{
    fState.DoUpdated(this);
}

void TvxUpdatableCollection::DoBeginUpdate()
{
    fState.FireBeginUpdate(this);
}

void TvxUpdatableCollection::DoEndUpdate()
{
    fState.FireEndUpdate(this);
}
