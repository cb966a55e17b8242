#pragma once
// Batched change notification and multicast events.
//
// Option objects, catalog objects and model objects change in bursts and tell
// their listeners once per burst: BeginUpdate/EndUpdate nest, NotifyUpdated
// sets a change mark, and the outermost EndUpdate fires OnUpdated once and
// reports the object (and every updated descendant) to its parent.
//
// Three carriers share the protocol: TvxUpdatablePersistent (a QObject whose
// published properties are Q_PROPERTYs), TvxUpdatableCollection and
// TvxUpdatableCollectionItem (an owned collection of items).
//
// Interfaces are plain abstract C++ classes. Nothing here is reference
// counted: a parent reference is a plain pointer, and whoever owns an object
// frees it (the owner of a child frees the child before the parent goes).

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// ---------------------------------------------------------------------------
// Revision of the options

// Goes up with every option value that SetOption changes, in any object of
// the process and whether or not the change is notified yet (inside an
// update, or with DoNotNotify set): what a reader keeps that depends on
// option values (a printed text) stays true while it is the same.
quint64 vxOptionsRevision();
void vxOptionChanged();

// ---------------------------------------------------------------------------
// Method pointers

// A handler bound to an object: the object and the code to run for it. Two
// handlers are equal when both the code and the object are the same, so a
// handler can be removed by building it again the same way it was added.
// Binding a member function costs nothing on the heap:
//     Event->AddHandler(vxMethod<&TMyListener::OptionsUpdated>(this));
// A plain function with an object of any kind works too:
//     TvxNotifyMethod(AContext, &MyCallback)   // void MyCallback(void *, QObject *)
template <typename... TArgs>
struct TvxMethod
{
    using TCode = void (*)(void *AObject, TArgs... AArgs);

    void *Object = nullptr;
    TCode Code = nullptr;

    constexpr TvxMethod() = default;
    constexpr TvxMethod(void *AObject, TCode ACode) : Object(AObject), Code(ACode) {}

    bool IsAssigned() const { return Code != nullptr; }
    void operator()(TArgs... AArgs) const { Code(Object, std::forward<TArgs>(AArgs)...); }

    friend bool operator==(const TvxMethod &A, const TvxMethod &B)
    {
        return A.Code == B.Code && A.Object == B.Object;
    }
    friend bool operator!=(const TvxMethod &A, const TvxMethod &B) { return !(A == B); }
};

template <auto AMethod, typename TMethod = decltype(AMethod)>
struct TvxMethodBinder;

template <auto AMethod, typename TClass, typename... TArgs>
struct TvxMethodBinder<AMethod, void (TClass::*)(TArgs...)>
{
    using TResult = TvxMethod<TArgs...>;
    // One function per bound member function: its address is the code identity.
    static void Invoke(void *AObject, TArgs... AArgs)
    {
        (static_cast<TClass *>(AObject)->*AMethod)(std::forward<TArgs>(AArgs)...);
    }
    static TResult Bind(TClass *AObject) { return TResult(static_cast<void *>(AObject), &Invoke); }
};

template <auto AMethod, typename TClass, typename... TArgs>
struct TvxMethodBinder<AMethod, void (TClass::*)(TArgs...) const>
{
    using TResult = TvxMethod<TArgs...>;
    static void Invoke(void *AObject, TArgs... AArgs)
    {
        (static_cast<const TClass *>(AObject)->*AMethod)(std::forward<TArgs>(AArgs)...);
    }
    static TResult Bind(const TClass *AObject)
    {
        return TResult(const_cast<void *>(static_cast<const void *>(AObject)), &Invoke);
    }
};

template <auto AMethod, typename TClass, typename... TArgs>
struct TvxMethodBinder<AMethod, void (TClass::*)(TArgs...) noexcept>
    : TvxMethodBinder<AMethod, void (TClass::*)(TArgs...)>
{
};

template <auto AMethod, typename TClass, typename... TArgs>
struct TvxMethodBinder<AMethod, void (TClass::*)(TArgs...) const noexcept>
    : TvxMethodBinder<AMethod, void (TClass::*)(TArgs...) const>
{
};

// Binds AObject->*AMethod as a handler: vxMethod<&TFoo::Changed>(this).
template <auto AMethod, typename TObject>
auto vxMethod(TObject *AObject)
{
    return TvxMethodBinder<AMethod>::Bind(AObject);
}

// A notify event: a procedure of an object taking the sender.
using TvxNotifyMethod = TvxMethod<QObject *>;

// ---------------------------------------------------------------------------
// Destruction during a call

// Notices that an object was destroyed while one of its own operations was
// running (a handler freed it): the operation keeps a watch on its stack and
// the object's destructor sets the flag of the innermost watch through the
// slot. Each watch hands the news on to the one around it; a watch whose
// object is gone never touches the object again.
//     TvxDestructionWatch watch(fDestroyedFlag);
//     CallHandlers();
//     if (watch.Destroyed()) return;
// and in the destructor: if (fDestroyedFlag) *fDestroyedFlag = true;
class TvxDestructionWatch
{
public:
    explicit TvxDestructionWatch(bool *&ASlot) : fSlot(ASlot), fOuter(ASlot) { ASlot = &fDestroyed; }
    ~TvxDestructionWatch()
    {
        if (!fDestroyed)
            fSlot = fOuter;
        else if (fOuter)
            *fOuter = true;
    }
    TvxDestructionWatch(const TvxDestructionWatch &) = delete;
    TvxDestructionWatch &operator=(const TvxDestructionWatch &) = delete;

    bool Destroyed() const { return fDestroyed; }

private:
    bool *&fSlot;
    bool *fOuter;
    bool fDestroyed = false;
};

// ---------------------------------------------------------------------------
// Multicast events

// The slot store of a multicast event. Removing a handler clears its slot
// (a hole); holes are packed away only when more than 8 have gathered and
// never while the event fires, so handlers may add and remove handlers
// (themselves included) while they are being called.
class TvxEvent
{
public:
    // One slot: the code (type-erased) and the object of a handler.
    struct TvxEventSlot
    {
        void *Object = nullptr;
        void (*Code)() = nullptr;
    };
    using TvxEventArray = std::vector<TvxEventSlot>;

    TvxEvent() = default;
    // Tells a Fire in progress that the event is gone (a handler freed the
    // object that owns it).
    virtual ~TvxEvent()
    {
        if (fDestroyedFlag)
            *fDestroyedFlag = true;
    }
    TvxEvent(const TvxEvent &) = delete;
    TvxEvent &operator=(const TvxEvent &) = delete;

    // Slots in use, holes included.
    int Count() const { return fCount; }
    // Length of the slot array.
    int Capacity() const { return static_cast<int>(fHandlers.size()); }
    // Cleared slots below Count.
    int HoleCount() const { return fMustShrink; }
    // Number of handlers actually registered.
    int HandlerCount() const;
    bool IsFiring() const { return fFiring > 0; }

protected:
    int DoAddHandler(const TvxEventSlot &ASlot);
    void DoRemoveHandler(const TvxEventSlot &ASlot, int AHint);
    int DoFindHandler(const TvxEventSlot &ASlot, int AHint) const;
    void Pack();
    void BeginFire();
    void EndFire();

    bool fCanShrink = true;
    int fMustShrink = 0;
    int fCount = 0;
    TvxEventArray fHandlers;
    // The watch of the innermost Fire in progress.
    bool *fDestroyedFlag = nullptr;

private:
    // Depth of nested Fire calls: packing waits until the outermost one ends.
    int fFiring = 0;
};

template <typename... TArgs>
class TvxMulticastEvent : public TvxEvent
{
public:
    using THandler = TvxMethod<TArgs...>;

    // Appends the handler; the returned slot index is a hint for RemoveHandler.
    int AddHandler(const THandler &AEventHandler) { return DoAddHandler(ToSlot(AEventHandler)); }

    // Removes the handler if it is registered (AHint: the index AddHandler
    // returned, or -1).
    void RemoveHandler(const THandler &AEventHandler, int AHint = -1)
    {
        DoRemoveHandler(ToSlot(AEventHandler), AHint);
    }

    // Slot index of a handler equal in code and object, or -1.
    int FindHandler(const THandler &AEventHandler, int AHint = -1) const
    {
        return DoFindHandler(ToSlot(AEventHandler), AHint);
    }

    // Calls every handler in slot order. A handler added during Fire is called
    // in the same Fire; a removed one leaves a hole that is skipped; an
    // exception stops the remaining calls and propagates. A handler may free
    // the event (with the object that owns it): Fire then stops at once and
    // touches nothing of it.
    void Fire(TArgs... AArgs)
    {
        TvxDestructionWatch watch(fDestroyedFlag);
        BeginFire();
        struct TFireGuard
        {
            TvxMulticastEvent *Event;
            const TvxDestructionWatch &Watch;
            ~TFireGuard()
            {
                if (!Watch.Destroyed())
                    Event->EndFire();
            }
        } guard{this, watch};
        for (int i = 0; i < fCount; ++i) {
            const TvxEventSlot slot = fHandlers[static_cast<size_t>(i)];
            if (slot.Code != nullptr) {
                reinterpret_cast<typename THandler::TCode>(slot.Code)(slot.Object, AArgs...);
                if (watch.Destroyed())
                    return;
            }
        }
    }

private:
    static TvxEventSlot ToSlot(const THandler &AHandler)
    {
        return TvxEventSlot{AHandler.Object, reinterpret_cast<void (*)()>(AHandler.Code)};
    }
};

// The multicast notify event: every handler receives the sender.
class TvxNotificationEvent : public TvxMulticastEvent<QObject *>
{
};

// ---------------------------------------------------------------------------
// Interfaces

class IvxBatchUpdatable
{
public:
    virtual ~IvxBatchUpdatable() = default;

    virtual TvxNotificationEvent *GetOnUpdated() = 0;
    virtual TvxNotificationEvent *GetOnBeginUpdate() = 0;
    virtual TvxNotificationEvent *GetOnEndUpdate() = 0;
    virtual bool GetIsUpdating() const = 0;
    virtual bool GetUpdated() const = 0;
    virtual IvxBatchUpdatable *GetParent() const = 0;
    virtual void SetParent(IvxBatchUpdatable *Value) = 0;
    virtual void NotifyUpdated() = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
    virtual void NotifyChildUpdated(QObject *AChild) = 0;
};

class IvxDestroyNotification
{
public:
    virtual ~IvxDestroyNotification() = default;

    virtual bool GetIsDestroying() const = 0;
    virtual TvxNotificationEvent *GetOnDestroyEvent() = 0;
};

// Holds one BeginUpdate ... EndUpdate of an object for the life of a scope.
class TvxUpdateScope
{
public:
    explicit TvxUpdateScope(IvxBatchUpdatable *AObject) : fObject(AObject)
    {
        if (fObject)
            fObject->BeginUpdate();
    }
    ~TvxUpdateScope()
    {
        if (fObject)
            fObject->EndUpdate();
    }
    TvxUpdateScope(const TvxUpdateScope &) = delete;
    TvxUpdateScope &operator=(const TvxUpdateScope &) = delete;

private:
    IvxBatchUpdatable *fObject;
};

// Runs ABody inside one BeginUpdate ... EndUpdate of AObject (any object with
// the two); the update ends when ABody raises too.
template <typename TObject, typename TBody>
void vxInUpdate(TObject *AObject, TBody &&ABody)
{
    AObject->BeginUpdate();
    try {
        ABody();
    } catch (...) {
        AObject->EndUpdate();
        throw;
    }
    AObject->EndUpdate();
}

// The state of the update protocol that the three carriers share, with the
// steps that do not depend on the carrier.
class TvxBatchUpdateState
{
public:
    TvxBatchUpdateState() = default;
    ~TvxBatchUpdateState();
    TvxBatchUpdateState(const TvxBatchUpdateState &) = delete;
    TvxBatchUpdateState &operator=(const TvxBatchUpdateState &) = delete;

    TvxNotificationEvent *OnBeginUpdate();
    TvxNotificationEvent *OnUpdated();
    TvxNotificationEvent *OnEndUpdate();

    // BeginUpdate: ADoBeginUpdate runs when the counter leaves 0.
    void BeginUpdate(const std::function<void()> &ADoBeginUpdate);
    // EndUpdate: at the outermost level runs ADoUpdated (when there is a
    // change) and ADoEndUpdate, then clears the mark and the children list;
    // the counter is decremented last, also when something raised. An
    // EndUpdate without a matching BeginUpdate does nothing.
    void EndUpdate(const std::function<void()> &ADoUpdated, const std::function<void()> &ADoEndUpdate);
    void NotifyChildUpdated(QObject *AChild);
    // DoUpdated: fires OnUpdated, then reports the updated children and the
    // object itself (when marked) to the parent inside one parent update.
    void DoUpdated(QObject *ASelf);
    void FireBeginUpdate(QObject *ASelf);
    void FireEndUpdate(QObject *ASelf);

    std::unique_ptr<TvxNotificationEvent> fOnBeginUpdate;
    int fUpdating = 0;
    std::unique_ptr<TvxNotificationEvent> fOnUpdated;
    bool fUpdated = false;
    std::unique_ptr<TvxNotificationEvent> fOnEndUpdate;
    IvxBatchUpdatable *fParent = nullptr;
    std::unique_ptr<QList<QObject *>> fUpdatedChildren;
    // The watch of the innermost EndUpdate or DoUpdated in progress: a
    // handler of OnUpdated may free the object.
    bool *fDestroyedFlag = nullptr;
};

// ---------------------------------------------------------------------------
// TvxUpdatablePersistent

class TvxUpdatablePersistent : public QObject, public IvxBatchUpdatable, public IvxDestroyNotification
{
    Q_OBJECT

public:
    TvxUpdatablePersistent(QObject *AOwner, IvxBatchUpdatable *AParent);
    explicit TvxUpdatablePersistent(IvxBatchUpdatable *AParent = nullptr);
    ~TvxUpdatablePersistent() override;

    // The owner that property paths and streaming see (not a QObject parent:
    // the owner does not free this object through Qt).
    QObject *GetOwner() const { return fOwner; }

    // Copies the published settings of ASource. The base accepts no source and
    // raises "Cannot assign a <source class> to a <class>".
    virtual void Assign(QObject *ASource);

    // IvxBatchUpdatable
    TvxNotificationEvent *GetOnUpdated() override { return fState.OnUpdated(); }
    TvxNotificationEvent *GetOnBeginUpdate() override { return fState.OnBeginUpdate(); }
    TvxNotificationEvent *GetOnEndUpdate() override { return fState.OnEndUpdate(); }
    bool GetIsUpdating() const override { return fState.fUpdating > 0; }
    bool GetUpdated() const override { return fState.fUpdated; }
    IvxBatchUpdatable *GetParent() const override { return fState.fParent; }
    void SetParent(IvxBatchUpdatable *Value) override { fState.fParent = Value; }
    void NotifyUpdated() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void NotifyChildUpdated(QObject *AChild) override;

    // IvxDestroyNotification
    bool GetIsDestroying() const override { return fIsDestroying; }
    TvxNotificationEvent *GetOnDestroyEvent() override;

    // Sets IsDestroying and fires OnDestroyEvent (once). The destructor calls
    // it; a descendant whose listeners must see its own fields intact calls it
    // first thing in its own destructor.
    void NotifyDestroying();

    // Property-style accessors.
    bool IsDestroying() const { return fIsDestroying; }
    TvxNotificationEvent *OnDestroyEvent() { return GetOnDestroyEvent(); }
    TvxNotificationEvent *OnBeginUpdate() { return fState.OnBeginUpdate(); }
    TvxNotificationEvent *OnUpdated() { return fState.OnUpdated(); }
    TvxNotificationEvent *OnUpdateEvent() { return fState.OnUpdated(); }
    TvxNotificationEvent *OnEndUpdate() { return fState.OnEndUpdate(); }
    bool IsUpdating() const { return fState.fUpdating > 0; }
    bool IsUpdated() const { return fState.fUpdated; }
    IvxBatchUpdatable *Parent() const { return fState.fParent; }
    // Updated descendants reported during the current update (nil when none).
    const QList<QObject *> *UpdatedChildren() const { return fState.fUpdatedChildren.get(); }
    bool DoNotNotify() const { return fDoNotNotify; }
    void SetDoNotNotify(bool AValue) { fDoNotNotify = AValue; }

    // Whether the event objects exist yet (they are created on first read).
    bool HasOnBeginUpdate() const { return fState.fOnBeginUpdate != nullptr; }
    bool HasOnUpdated() const { return fState.fOnUpdated != nullptr; }
    bool HasOnEndUpdate() const { return fState.fOnEndUpdate != nullptr; }

protected:
    virtual void DoUpdated();
    virtual void DoBeginUpdate();
    virtual void DoEndUpdate();

    // The usual option setter: stores AValue and notifies only when it changed.
    template <typename T>
    void SetOption(T &AField, const T &AValue)
    {
        if (AField == AValue)
            return;
        AField = AValue;
        vxOptionChanged();
        NotifyUpdated();
    }

private:
    QObject *fOwner = nullptr;
    bool fIsDestroying = false;
    std::unique_ptr<TvxNotificationEvent> fOnDestroyEvent;
    TvxBatchUpdateState fState;
    bool fDoNotNotify = false;
};

// ---------------------------------------------------------------------------
// Updatable collections

class TvxUpdatableCollection;

class TvxUpdatableCollectionItem : public QObject, public IvxBatchUpdatable
{
    Q_OBJECT

public:
    // Creates the item at the end of ACollection (which then owns it); the
    // parent is the collection. ACollection may be nil: a free item.
    explicit TvxUpdatableCollectionItem(TvxUpdatableCollection *ACollection);
    // Takes the item out of its collection.
    ~TvxUpdatableCollectionItem() override;

    TvxUpdatableCollection *Collection() const { return fCollection; }
    // Copies the published settings of ASource. The base accepts no source and
    // raises "Cannot assign a <source class> to a <class>".
    virtual void Assign(QObject *ASource);
    // Moves the item to another collection (nil: out of any); the parent
    // follows the collection.
    void SetCollection(TvxUpdatableCollection *AValue);
    int Index() const;
    void SetIndex(int AValue);

    // IvxBatchUpdatable
    TvxNotificationEvent *GetOnUpdated() override { return fState.OnUpdated(); }
    TvxNotificationEvent *GetOnBeginUpdate() override { return fState.OnBeginUpdate(); }
    TvxNotificationEvent *GetOnEndUpdate() override { return fState.OnEndUpdate(); }
    bool GetIsUpdating() const override { return fState.fUpdating > 0; }
    bool GetUpdated() const override { return fState.fUpdated; }
    IvxBatchUpdatable *GetParent() const override { return fState.fParent; }
    void SetParent(IvxBatchUpdatable *Value) override { fState.fParent = Value; }
    void NotifyUpdated() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void NotifyChildUpdated(QObject *AChild) override;

    TvxNotificationEvent *OnBeginUpdate() { return fState.OnBeginUpdate(); }
    TvxNotificationEvent *OnUpdated() { return fState.OnUpdated(); }
    TvxNotificationEvent *OnEndUpdate() { return fState.OnEndUpdate(); }
    bool IsUpdating() const { return fState.fUpdating > 0; }
    bool IsUpdated() const { return fState.fUpdated; }
    IvxBatchUpdatable *Parent() const { return fState.fParent; }
    const QList<QObject *> *UpdatedChildren() const { return fState.fUpdatedChildren.get(); }

protected:
    virtual void DoUpdated();
    virtual void DoBeginUpdate();
    virtual void DoEndUpdate();

private:
    friend class TvxUpdatableCollection;
    TvxUpdatableCollection *fCollection = nullptr;
    TvxBatchUpdateState fState;
};

// An owned collection of items. Besides the update protocol it keeps the
// collection's own change counter: its BeginUpdate/EndUpdate also hold off
// Changed, and when that counter returns to 0 the collection calls Update.
class TvxUpdatableCollection : public QObject, public IvxBatchUpdatable
{
    Q_OBJECT

public:
    // Creates a new item of the collection's item class inside ACollection.
    using TItemClass = std::function<TvxUpdatableCollectionItem *(TvxUpdatableCollection *ACollection)>;

    template <typename TItem>
    static TItemClass ItemClassOf()
    {
        return [](TvxUpdatableCollection *ACollection) -> TvxUpdatableCollectionItem * {
            return new TItem(ACollection);
        };
    }

    TvxUpdatableCollection(QObject *AOwner, TItemClass AItemClass, IvxBatchUpdatable *AParent);
    // Frees the items.
    ~TvxUpdatableCollection() override;

    QObject *GetOwner() const { return fOwner; }

    // Makes the collection a copy of another collection inside one update:
    // the items are freed, then one new item per source item takes that
    // item's settings (its Assign). Other sources are refused.
    virtual void Assign(QObject *ASource);

    // Items
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxUpdatableCollectionItem *Items(int AIndex) const;
    TvxUpdatableCollectionItem *GetItem(int AIndex) const { return Items(AIndex); }
    // A new item of the item class at the end.
    TvxUpdatableCollectionItem *Add();
    // A new item of the item class at AIndex.
    TvxUpdatableCollectionItem *Insert(int AIndex);
    // Frees the item at AIndex.
    void Delete(int AIndex);
    // Frees every item.
    void Clear();
    int IndexOf(const TvxUpdatableCollectionItem *AItem) const;
    // The collection's own update counter (see Changed).
    int UpdateCount() const { return fCollectionUpdateCount; }

    // IvxBatchUpdatable (BeginUpdate and EndUpdate also drive the
    // collection's own counter).
    TvxNotificationEvent *GetOnUpdated() override { return fState.OnUpdated(); }
    TvxNotificationEvent *GetOnBeginUpdate() override { return fState.OnBeginUpdate(); }
    TvxNotificationEvent *GetOnEndUpdate() override { return fState.OnEndUpdate(); }
    bool GetIsUpdating() const override { return fState.fUpdating > 0; }
    bool GetUpdated() const override { return fState.fUpdated; }
    IvxBatchUpdatable *GetParent() const override { return fState.fParent; }
    void SetParent(IvxBatchUpdatable *Value) override { fState.fParent = Value; }
    void NotifyUpdated() override;
    void BeginUpdate() override;
    void EndUpdate() override;
    void NotifyChildUpdated(QObject *AChild) override;

    TvxNotificationEvent *OnBeginUpdate() { return fState.OnBeginUpdate(); }
    TvxNotificationEvent *OnUpdated() { return fState.OnUpdated(); }
    TvxNotificationEvent *OnEndUpdate() { return fState.OnEndUpdate(); }
    bool IsUpdating() const { return fState.fUpdating > 0; }
    bool IsUpdated() const { return fState.fUpdated; }
    IvxBatchUpdatable *Parent() const { return fState.fParent; }
    const QList<QObject *> *UpdatedChildren() const { return fState.fUpdatedChildren.get(); }

protected:
    virtual void DoUpdated();
    virtual void DoBeginUpdate();
    virtual void DoEndUpdate();
    // The collection changed (items added, removed, moved, or its own update
    // ended): calls Update (nil) unless the collection's counter is above 0.
    void Changed();
    // Reacts to a change of the collection (AItem nil) or one item; the base
    // does nothing.
    virtual void Update(TvxUpdatableCollectionItem *AItem);

private:
    friend class TvxUpdatableCollectionItem;
    void InsertItem(TvxUpdatableCollectionItem *AItem, int AIndex);
    void RemoveItem(TvxUpdatableCollectionItem *AItem);

    QObject *fOwner = nullptr;
    TItemClass fItemClass;
    std::vector<TvxUpdatableCollectionItem *> fItems;
    int fCollectionUpdateCount = 0;
    TvxBatchUpdateState fState;
};
