// Batched change notices and multicast events.
#include "core/vxUpdatable.h"

#include "platform/Exception.h"

#include "common/printers.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>
#include <stdexcept>

using namespace vxplatform;

namespace {

// Records what it hears, as "name:event".
struct TListener
{
    QString Name;
    // Borrowed, not owned. Several listeners may share one list, which makes the order of events
    // between a parent and its child visible.
    QStringList *Log;

    void Begin(QObject *) { Log->append(Name + QStringLiteral(":begin")); }
    void Updated(QObject *) { Log->append(Name + QStringLiteral(":updated")); }
    void End(QObject *) { Log->append(Name + QStringLiteral(":end")); }

    // The handlers are bound to this listener's address, so the listener has to stay in place for
    // as long as AObject can still fire.
    void Listen(IvxBatchUpdatable *AObject)
    {
        AObject->GetOnBeginUpdate()->AddHandler(vxMethod<&TListener::Begin>(this));
        AObject->GetOnUpdated()->AddHandler(vxMethod<&TListener::Updated>(this));
        AObject->GetOnEndUpdate()->AddHandler(vxMethod<&TListener::End>(this));
    }
};

} // namespace

TEST(UpdatablePersistent, NestedUpdatesReportOnceAtTheOutermostEnd)
{
    QStringList log;
    TvxUpdatablePersistent object;
    TListener listener{QStringLiteral("o"), &log};
    listener.Listen(&object);

    object.BeginUpdate();
    object.BeginUpdate();
    // Two updates are open here, so both changes are only remembered. The first EndUpdate closes
    // the inner one and fires nothing; the second closes the outer one and fires a single updated
    // event for both changes, then the end event.
    object.NotifyUpdated();
    object.NotifyUpdated();
    object.EndUpdate();
    EXPECT_EQ(log, QStringList{QStringLiteral("o:begin")});
    EXPECT_TRUE(object.IsUpdating());
    EXPECT_TRUE(object.IsUpdated());
    object.EndUpdate();
    EXPECT_EQ(log, (QStringList{"o:begin", "o:updated", "o:end"}));
    EXPECT_FALSE(object.IsUpdating());
    EXPECT_FALSE(object.IsUpdated());

    // A lone change is reported at once, in the order begin, updated, end.
    log.clear();
    object.NotifyUpdated();
    EXPECT_EQ(log, (QStringList{"o:begin", "o:updated", "o:end"}));

    // An update without a change fires no updated event.
    log.clear();
    object.BeginUpdate();
    object.EndUpdate();
    EXPECT_EQ(log, (QStringList{"o:begin", "o:end"}));
}

TEST(UpdatablePersistent, DoNotNotifySwitchesTheProtocolOff)
{
    QStringList log;
    TvxUpdatablePersistent object;
    TListener listener{QStringLiteral("o"), &log};
    listener.Listen(&object);
    // Set before BeginUpdate, so the update is never counted and the change is never remembered.
    // The matching EndUpdate must then be harmless although no update is open.
    object.SetDoNotNotify(true);
    object.BeginUpdate();
    EXPECT_FALSE(object.IsUpdating());
    object.NotifyUpdated();
    object.EndUpdate();
    EXPECT_TRUE(log.isEmpty());
    EXPECT_FALSE(object.IsUpdated());
}

TEST(UpdatablePersistent, EventsAreCreatedOnlyWhenRead)
{
    TvxUpdatablePersistent object;
    object.BeginUpdate();
    object.NotifyUpdated();
    object.EndUpdate();
    // The Has checks have to come before the first read, because reading an event creates it. A
    // whole update has run by now without creating the begin or end event.
    EXPECT_FALSE(object.HasOnBeginUpdate());
    EXPECT_FALSE(object.HasOnEndUpdate());
    EXPECT_NE(object.OnBeginUpdate(), nullptr);
    EXPECT_TRUE(object.HasOnBeginUpdate());
    // Two names for one event object, so a handler added through either is reached by both.
    EXPECT_EQ(object.OnUpdated(), object.OnUpdateEvent());
}

TEST(UpdatablePersistent, ChangesTravelUpTheParentChain)
{
    QStringList log;
    TvxUpdatablePersistent top;
    TvxUpdatablePersistent middle(&top);
    TvxUpdatablePersistent leaf(&middle);
    TListener topListener{QStringLiteral("top"), &log};
    TListener middleListener{QStringLiteral("middle"), &log};
    topListener.Listen(&top);
    middleListener.Listen(&middle);

    QList<QObject *> seenByTop;
    // Copies the list while the updated event is being handled. A copy is needed because the
    // object empties its list by the end of the update.
    struct TProbe
    {
        TvxUpdatablePersistent *Top;
        QList<QObject *> *Seen;
        void Updated(QObject *)
        {
            // A failed ASSERT leaves only this handler, not the test. It still protects the
            // dereference that follows.
            ASSERT_NE(Top->UpdatedChildren(), nullptr);
            *Seen = *Top->UpdatedChildren();
            EXPECT_TRUE(Top->IsUpdating());
        }
    } probe{&top, &seenByTop};
    top.OnUpdated()->AddHandler(vxMethod<&TProbe::Updated>(&probe));

    top.BeginUpdate();
    // The middle object has no update open, so each report runs through its own begin, updated and
    // end before the next one arrives. Two reports therefore give two full rounds for the middle
    // and nothing new for the top.
    leaf.NotifyUpdated();
    leaf.NotifyUpdated();
    // The top is still updating: it collects the reports and waits.
    EXPECT_EQ(log, (QStringList{"top:begin", "middle:begin", "middle:updated", "middle:end", "middle:begin",
                                "middle:updated", "middle:end"}));
    log.clear();
    top.EndUpdate();
    EXPECT_EQ(log, (QStringList{"top:updated", "top:end"}));
    // The updated descendant itself, not only direct children, once per report;
    // the middle object only passed the reports on and is not listed.
    EXPECT_EQ(seenByTop, (QList<QObject *>{&leaf, &leaf}));
    // The list object still exists after the update, but it has been emptied, so the next update
    // starts without old entries.
    EXPECT_EQ(top.UpdatedChildren()->size(), 0);
}

TEST(UpdatablePersistent, AFailingHandlerStillEndsTheUpdate)
{
    TvxUpdatablePersistent parent;
    TvxUpdatablePersistent child(&parent);
    struct TThrower
    {
        void Updated(QObject *) { throw Exception(QStringLiteral("listener failed")); }
    } thrower;
    child.OnUpdated()->AddHandler(vxMethod<&TThrower::Updated>(&thrower));
    // With no update open, NotifyUpdated runs a whole update by itself, so the exception leaves
    // through the closing half of that update. The open count and the changed flag must be reset
    // on the way out; otherwise later changes would be held back for an end that never comes.
    EXPECT_THROW(child.NotifyUpdated(), Exception);
    EXPECT_FALSE(child.IsUpdating());
    EXPECT_FALSE(child.IsUpdated());
    EXPECT_FALSE(parent.IsUpdating());

    // The next change is reported again.
    child.OnUpdated()->RemoveHandler(vxMethod<&TThrower::Updated>(&thrower));
    QStringList log;
    TListener listener{QStringLiteral("p"), &log};
    listener.Listen(&parent);
    child.NotifyUpdated();
    // One full round at the parent shows that the child was not left half open: a stuck update
    // would have given silence here.
    EXPECT_EQ(log, (QStringList{"p:begin", "p:updated", "p:end"}));
}

TEST(UpdatablePersistent, DestructionIsAnnouncedOnce)
{
    int heard = 0;
    bool wasDestroying = false;
    struct TWatcher
    {
        int *Heard;
        bool *WasDestroying;
        void Destroyed(QObject *ASender)
        {
            // The sender can be cast without a check because the watcher is attached to one object
            // only, a TvxUpdatablePersistent.
            ++*Heard;
            *WasDestroying = static_cast<TvxUpdatablePersistent *>(ASender)->IsDestroying();
        }
    } watcher{&heard, &wasDestroying};
    {
        TvxUpdatablePersistent object;
        object.OnDestroyEvent()->AddHandler(vxMethod<&TWatcher::Destroyed>(&watcher));
        // Announces the destruction early. The destructor runs at the closing brace and must see
        // that this has been done, or the count would reach 2. The watcher is declared outside the
        // block so that it outlives the object.
        object.NotifyDestroying();
    }
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(wasDestroying);
}

TEST(UpdatablePersistent, BaseAssignRefusesWithAClearMessage)
{
    TvxUpdatablePersistent a, b;
    // Caught by hand because the text matters too: it names the class of the source and of the
    // target.
    try {
        a.Assign(&b);
        FAIL() << "Assign should refuse";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot assign a TvxUpdatablePersistent to a TvxUpdatablePersistent"));
    }
}

// --- multicast events

namespace {

struct TCounter
{
    int Calls = 0;
    // When null, calls are only counted. When set, the name is appended as well, so that tests can
    // compare the calling order.
    QStringList *Order = nullptr;
    QString Name;
    void Hit(QObject *)
    {
        ++Calls;
        if (Order)
            Order->append(Name);
    }
    // Gives a handler with the same object as Hit but different code, for checking that both parts
    // are compared on removal.
    void Other(QObject *) {}
};

// Each call builds a new value from the same code and object. Removal compares those two parts, so
// a handler need not be kept in order to remove it later.
TvxNotifyMethod HitOf(TCounter *ACounter)
{
    return vxMethod<&TCounter::Hit>(ACounter);
}

} // namespace

TEST(NotificationEvent, GrowsFrom16To32AndPacksBeforeGrowing)
{
    TvxNotificationEvent event;
    TCounter counters[40];
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(event.AddHandler(HitOf(&counters[i])), i);
    EXPECT_EQ(event.Capacity(), 16);
    event.AddHandler(HitOf(&counters[16]));
    EXPECT_EQ(event.Capacity(), 32);
    EXPECT_EQ(event.Count(), 17);

    // Fill up, clear 9 slots that are not the last: the next add packs first.
    for (int i = 17; i < 32; ++i)
        event.AddHandler(HitOf(&counters[i]));
    // Clears the even slots 0 to 16 and passes each slot number as the hint. Slot 31 stays in use,
    // so Count remains 32 with 9 holes in it.
    for (int i = 0; i < 9; ++i)
        event.RemoveHandler(HitOf(&counters[i * 2]), i * 2);
    EXPECT_EQ(event.HoleCount(), 9);
    EXPECT_EQ(event.Count(), 32);
    const int index = event.AddHandler(HitOf(&counters[32]));
    EXPECT_EQ(event.Capacity(), 32);
    // Packing moves the 32 - 9 = 23 live handlers to slots 0 to 22, so the new one lands in slot
    // 23 and no growth is needed.
    EXPECT_EQ(index, 23);
    EXPECT_EQ(event.HoleCount(), 0);
    event.Fire(nullptr);
    // Counters 0 to 16 with even numbers were removed and must stay at 0. The others, including
    // number 32 added after packing, are called exactly once, so packing neither lost nor doubled
    // a handler.
    for (int i = 0; i <= 32; ++i)
        EXPECT_EQ(counters[i].Calls, (i < 18 && i % 2 == 0) ? 0 : 1) << i;

    // Eight holes are tolerated: the array grows instead.
    TvxNotificationEvent second;
    for (int i = 0; i < 16; ++i)
        second.AddHandler(HitOf(&counters[i]));
    // Slots 0 to 7 become holes while slot 15 stays in use, so the array counts as full. Packing
    // needs more than eight holes, which makes this the largest number that still leads to growth.
    for (int i = 0; i < 8; ++i)
        second.RemoveHandler(HitOf(&counters[i]));
    second.AddHandler(HitOf(&counters[20]));
    EXPECT_EQ(second.Capacity(), 32);
    EXPECT_EQ(second.HoleCount(), 8);
}

TEST(NotificationEvent, RemovalMatchesCodeAndObject)
{
    TvxNotificationEvent event;
    TCounter a, b;
    event.AddHandler(HitOf(&a));
    event.AddHandler(HitOf(&b));
    event.RemoveHandler(vxMethod<&TCounter::Other>(&a)); // same object, other code
    event.RemoveHandler(HitOf(&a), 1);                  // wrong hint: still found
    event.RemoveHandler(HitOf(&a));                     // already gone: ignored
    event.Fire(nullptr);
    EXPECT_EQ(a.Calls, 0);
    EXPECT_EQ(b.Calls, 1);
    // The handler of b sits behind the cleared slot 0, so that slot stays as a hole and Count is
    // still 2.
    EXPECT_EQ(event.HoleCount(), 1);

    // Removing the handler in the last slot shrinks the count instead.
    event.RemoveHandler(HitOf(&b));
    // Count falls from 2 to 1 because slot 1 was the last. The hole in slot 0 is not trimmed along
    // with it, so Count includes one hole and HandlerCount, which leaves holes out, is 0.
    EXPECT_EQ(event.Count(), 1);
    EXPECT_EQ(event.HoleCount(), 1);
    EXPECT_EQ(event.HandlerCount(), 0);
}

TEST(NotificationEvent, HandlersMayChangeTheEventWhileItFires)
{
    QStringList order;
    TvxNotificationEvent event;
    TCounter first{0, &order, QStringLiteral("first")};
    TCounter last{0, &order, QStringLiteral("last")};
    TCounter added{0, &order, QStringLiteral("added")};
    TCounter victim{0, &order, QStringLiteral("victim")};
    struct TSelfRemover
    {
        TvxNotificationEvent *Event;
        QStringList *Order;
        int Hint = -1;
        TCounter *Victim;
        TCounter *Added;
        void Hit(QObject *)
        {
            Order->append(QStringLiteral("remover"));
            // Clears the slot that is being called at this moment. The fire has to go on to the
            // next slot without calling or skipping a wrong handler.
            Event->RemoveHandler(vxMethod<&TSelfRemover::Hit>(this), Hint);
            Event->RemoveHandler(HitOf(Victim));
            Event->AddHandler(HitOf(Added));
        }
    } remover{&event, &order, -1, &victim, &added};

    event.AddHandler(HitOf(&first));
    // AddHandler returns the slot number, here 1, which serves as the hint when the remover takes
    // itself out.
    remover.Hint = event.AddHandler(vxMethod<&TSelfRemover::Hit>(&remover));
    event.AddHandler(HitOf(&victim));
    event.AddHandler(HitOf(&last));
    event.Fire(nullptr);
    // The slots are first, remover, victim, last. The remover clears slots 1 and 2 and appends to
    // slot 4, so the running fire skips the victim and still reaches the handler added during it.
    EXPECT_EQ(order, (QStringList{"first", "remover", "last", "added"}));

    order.clear();
    event.Fire(nullptr);
    // The remover took itself out in the first fire, so this one adds nothing more and "added"
    // appears once.
    EXPECT_EQ(order, (QStringList{"first", "last", "added"}));
}

TEST(NotificationEvent, AnExceptionStopsTheFireAndPackingResumes)
{
    TvxNotificationEvent event;
    TCounter counters[12];
    struct TRemoveAllAndThrow
    {
        TvxNotificationEvent *Event;
        TCounter *Counters;
        void Hit(QObject *)
        {
            // Ten holes are above the eight that are tolerated, so packing is due, but it has to
            // wait until the fire has ended.
            for (int i = 0; i < 10; ++i)
                Event->RemoveHandler(HitOf(&Counters[i]));
            throw std::runtime_error("stop");
        }
    } thrower{&event, counters};
    for (int i = 0; i < 10; ++i)
        event.AddHandler(HitOf(&counters[i]));
    event.AddHandler(vxMethod<&TRemoveAllAndThrow::Hit>(&thrower));
    event.AddHandler(HitOf(&counters[10]));
    // The thrower is in slot 10 and counters[10] in slot 11, so the exception must keep that last
    // handler from being called. The two of them are what remains: 12 slots less 10 holes.
    EXPECT_THROW(event.Fire(nullptr), std::runtime_error);
    EXPECT_EQ(counters[10].Calls, 0);
    EXPECT_FALSE(event.IsFiring());
    // The holes made during the fire were packed when it ended.
    EXPECT_EQ(event.HoleCount(), 0);
    EXPECT_EQ(event.Count(), 2);
}

TEST(NotificationEvent, ANestedFireDoesNotPackUnderTheOuterOne)
{
    // The handler in slot 10 clears nine slots before it and fires the event
    // again; packing at the end of the inner fire would move the last handler
    // below the outer loop's index and the outer fire would miss it.
    TvxNotificationEvent event;
    TCounter counters[12];
    struct TReentrant
    {
        TvxNotificationEvent *Event;
        TCounter *Counters;
        // Stops the recursion: the inner fire reaches this handler again and must return at once.
        bool Inside = false;
        void Hit(QObject *)
        {
            if (Inside)
                return;
            Inside = true;
            for (int i = 0; i < 9; ++i)
                Event->RemoveHandler(HitOf(&Counters[i]));
            // Nine holes exist now, enough for packing. Packed here, the three live handlers would
            // move to slots 0 to 2 while the outer loop stands at slot 10.
            Event->Fire(nullptr);
            Inside = false;
        }
    } reentrant{&event, counters};
    for (int i = 0; i < 10; ++i)
        event.AddHandler(HitOf(&counters[i]));
    event.AddHandler(vxMethod<&TReentrant::Hit>(&reentrant));
    event.AddHandler(HitOf(&counters[11]));
    event.Fire(nullptr);
    EXPECT_EQ(counters[11].Calls, 2); // once in the inner fire, once in the outer
    // Called by the outer fire from slot 9 before the reentrant handler runs, and again by the
    // inner fire.
    EXPECT_EQ(counters[9].Calls, 2);
    EXPECT_EQ(event.HoleCount(), 0);
    EXPECT_EQ(event.Count(), 3);
}

TEST(NotificationEvent, PlainFunctionsWithAnObjectAreHandlersToo)
{
    TvxNotificationEvent event;
    int calls = 0;
    QObject sender;
    // The lambda captures nothing, so the counter has to come in through AObject. Keeping it in a
    // variable gives the add and the removal the same code to compare.
    auto code = [](void *AObject, QObject *ASender) {
        ASSERT_NE(ASender, nullptr);
        ++*static_cast<int *>(AObject);
    };
    event.AddHandler(TvxNotifyMethod(&calls, code));
    event.Fire(&sender);
    event.RemoveHandler(TvxNotifyMethod(&calls, code));
    event.Fire(&sender);
    EXPECT_EQ(calls, 1);
}

// --- collections

namespace {

class TTestItem : public TvxUpdatableCollectionItem
{
public:
    using TvxUpdatableCollectionItem::TvxUpdatableCollectionItem;
    int Value = 0;
    // Copies only between items of this class. Other sources go to the base class, which refuses
    // them with an exception.
    void Assign(QObject *ASource) override
    {
        if (auto *source = dynamic_cast<TTestItem *>(ASource))
            Value = source->Value;
        else
            TvxUpdatableCollectionItem::Assign(ASource);
    }
};

class TTestCollection : public TvxUpdatableCollection
{
public:
    using TvxUpdatableCollection::TvxUpdatableCollection;
    int Updates = 0;

protected:
    // Counts how often the collection handles a change of its own. The item passed in plays no
    // part.
    void Update(TvxUpdatableCollectionItem *) override { ++Updates; }
};

} // namespace

TEST(UpdatableCollection, ItemChangesReachTheCollectionAndItsParent)
{
    QStringList log;
    TvxUpdatablePersistent owner;
    TTestCollection collection(&owner, TvxUpdatableCollection::ItemClassOf<TTestItem>(), &owner);
    auto *first = collection.Add();
    auto *second = collection.Add();
    EXPECT_EQ(collection.Count(), 2);
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(first->Parent(), &collection);
    // Add returns the base type; the cast shows that the item was made from the class given to the
    // constructor.
    EXPECT_NE(dynamic_cast<TTestItem *>(first), nullptr);

    TListener collectionListener{QStringLiteral("c"), &log};
    TListener ownerListener{QStringLiteral("o"), &log};
    // Attached after the two Adds, so that their notices do not enter the log.
    collectionListener.Listen(&collection);
    ownerListener.Listen(&owner);
    QList<QObject *> reported;
    struct TProbe
    {
        TvxUpdatablePersistent *Owner;
        QList<QObject *> *Reported;
        void Updated(QObject *) { *Reported = *Owner->UpdatedChildren(); }
    } probe{&owner, &reported};
    owner.OnUpdated()->AddHandler(vxMethod<&TProbe::Updated>(&probe));

    collection.BeginUpdate();
    first->NotifyUpdated();
    second->NotifyUpdated();
    collection.EndUpdate();
    // Both item changes wait in the collection. Its EndUpdate fires its own updated event, then
    // lets the owner run a complete update, and only then fires its end event, which is why c:end
    // is last.
    EXPECT_EQ(log, (QStringList{"c:begin", "c:updated", "o:begin", "o:updated", "o:end", "c:end"}));
    EXPECT_EQ(reported, (QList<QObject *>{first, second}));
}

TEST(UpdatableCollection, TheCollectionsOwnChangeWaitsForItsUpdateToEnd)
{
    TTestCollection collection(nullptr, TvxUpdatableCollection::ItemClassOf<TTestItem>(), nullptr);
    collection.Add();
    EXPECT_EQ(collection.Updates, 1);
    collection.BeginUpdate();
    collection.Add();
    collection.Insert(0);
    // The count goes from 1 to 2 with Add, to 3 with Insert and back to 2 here. Update stays at 1
    // call until EndUpdate, which adds a single one for all three changes.
    collection.Delete(2);
    EXPECT_EQ(collection.Updates, 1);
    collection.EndUpdate();
    EXPECT_EQ(collection.Updates, 2);
    EXPECT_EQ(collection.Count(), 2);

    // An item freed by its owner leaves the collection, and an item moved
    // to another collection takes the new one as its parent.
    TTestCollection other(nullptr, TvxUpdatableCollection::ItemClassOf<TTestItem>(), nullptr);
    TvxUpdatableCollectionItem *moved = collection.Items(0);
    moved->SetCollection(&other);
    EXPECT_EQ(collection.Count(), 1);
    EXPECT_EQ(other.Count(), 1);
    EXPECT_EQ(moved->Parent(), &other);
    // The item has to take itself out of the collection when it is destroyed, or the collection
    // would keep a pointer to freed memory.
    delete collection.Items(0);
    EXPECT_EQ(collection.Count(), 0);
    EXPECT_THROW(collection.Items(0), EAssertionFailed);
}

TEST(UpdatableCollection, AssignCopiesTheItemsInOneUpdate)
{
    const auto itemClass = TvxUpdatableCollection::ItemClassOf<TTestItem>();
    TTestCollection source(nullptr, itemClass, nullptr);
    for (int value : {5, 7, 9})
        static_cast<TTestItem *>(source.Add())->Value = value;
    QStringList log;
    TTestCollection target(nullptr, itemClass, nullptr);
    target.Add();
    TListener listener{QStringLiteral("t"), &log};
    listener.Listen(&target);
    // The target's single old item is replaced and three are added inside one update, so the
    // listener hears one round instead of one per item.
    target.Assign(&source);
    EXPECT_EQ(log, (QStringList{"t:begin", "t:updated", "t:end"}));
    ASSERT_EQ(target.Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<TTestItem *>(target.Items(i))->Value, 5 + 2 * i);
    EXPECT_EQ(target.Updates, 2); // once for the first Add, once for the whole copy

    QObject other;
    EXPECT_THROW(target.Assign(&other), Exception);
    EXPECT_THROW(target.Items(0)->Assign(&other), Exception);
}

// A handler may free the object that fires: the rest of the fire, and of the
// update that fired it, leaves the freed memory alone (AddressSanitizer
// would report a use after free).
TEST(UpdatablePersistent, AHandlerMayFreeTheObjectThatFires)
{
    struct TFreer
    {
        // Owned by this struct until Free runs. It is set to null after the deletion, so a second
        // call would delete nothing.
        TvxUpdatablePersistent *Victim = nullptr;
        int Calls = 0;
        void Free(QObject *)
        {
            ++Calls;
            delete Victim;
            Victim = nullptr;
        }
    };
    // Freed by the first of two handlers of OnUpdated, inside a parent's
    // update and while a nested fire of its own event runs.
    TvxUpdatablePersistent parent;
    QStringList log;
    TListener parentListener{QStringLiteral("parent"), &log};
    parentListener.Listen(&parent);
    TFreer freer;
    TCounter after;
    freer.Victim = new TvxUpdatablePersistent(&parent);
    freer.Victim->OnUpdated()->AddHandler(vxMethod<&TFreer::Free>(&freer));
    freer.Victim->OnUpdated()->AddHandler(HitOf(&after));
    // The same counter is on the second OnUpdated handler and on the end event, so a zero count
    // covers both the rest of the fire and the rest of the update.
    freer.Victim->OnEndUpdate()->AddHandler(HitOf(&after));
    // The object is deleted while this call is still running on it. When the handler returns, the
    // code must notice that before it touches any member.
    freer.Victim->NotifyUpdated();
    EXPECT_EQ(freer.Calls, 1);
    EXPECT_EQ(freer.Victim, nullptr);
    EXPECT_EQ(after.Calls, 0); // nothing of the freed object runs on
    // The parent hears nothing of the freed object and stays usable.
    parent.NotifyUpdated();
    // This one event comes from the parent's own change. A report from the freed child would have
    // made it 2.
    EXPECT_EQ(log.count(QStringLiteral("parent:updated")), 1);

    // A bare event freed by its handler during a nested fire.
    struct TNested
    {
        TvxNotificationEvent *Event;
        bool Inside = false;
        void Hit(QObject *)
        {
            if (!Inside) {
                Inside = true;
                // The inner fire calls Hit again, which now deletes the event. Two fires of that
                // event are then on the stack, and both have to stop without reading it, so the
                // later handler is never called.
                Event->Fire(nullptr);
                return;
            }
            delete Event;
        }
    };
    // On the heap because its handler deletes it; nothing else may free it.
    auto *event = new TvxNotificationEvent;
    TNested nested{event};
    TCounter later;
    event->AddHandler(vxMethod<&TNested::Hit>(&nested));
    event->AddHandler(HitOf(&later));
    event->Fire(nullptr);
    EXPECT_EQ(later.Calls, 0);
}
