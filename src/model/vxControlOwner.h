#pragma once
// The base of every query-model object: queries, union groups, union
// sub-queries, data sources, links, select lists and their rows.
//
// It gives them an owner tree (an object frees its children), nested update
// batching over a separate update tree (changes mark objects, and the work
// that follows runs once, children before parents, when the outermost update
// of the tree ends), a cached result syntax tree handed out as copies, the
// hand-off to visual controls, and a detector of calls on released objects.
//
// Controls: the model never names a control class. Controls are QObjects that
// the widget library makes through the control factory installed on the
// builder core (IvxControlFactory); the model talks to them only through
// IvxControl and IvxStateSaver (and the narrower interfaces derived from
// IvxControl). With no factory installed no control is ever made, which is
// how the model runs headless.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "core/vxAST.h"
#include "core/vxUpdatable.h"

class TvxBaseSQLContext;
class TvxQueryBuilderCore;
class TSQLFromGroup;
struct TSQLKeptText;
class TvxQueryBuilderControlOwner;
class TvxSubSelectStatementProxy;
class TvxLogHelper;
class TvxPopupMenu;
class TSQLBuilder;
class TvxMenuItem;

// --- Trees on loan ------------------------------------------------------------

// The members' trees that a FROM group's result tree holds on loan. A data
// source lends the group its cached tree itself (LendResultAST) in place of a
// copy, and gets it back when the tree holding it is freed, unless the data
// source changed meanwhile: so a change to one member of a long FROM list
// neither copies nor frees the trees of the others, and the texts they were
// written as stay theirs (KeptText). The ledger goes with the tree: a parent
// that takes a child's tree (TakeResultAST) takes its ledger too, and whoever
// frees a tree gives its loans back first.
class TvxTreeLoans
{
public:
    struct TLoan
    {
        TvxQueryBuilderControlOwner *Lender = nullptr;
        TastNode *Node = nullptr;
        quint64 Serial = 0;
    };

    TvxTreeLoans() = default;
    TvxTreeLoans(const TvxTreeLoans &) = delete;
    TvxTreeLoans &operator=(const TvxTreeLoans &) = delete;

    bool IsEmpty() const { return fBatches.empty(); }
    // ANode, lent by ALender under ASerial, is now the last item of AList.
    void Add(TSQLFromGroup *AList, TvxQueryBuilderControlOwner *ALender, TastNode *ANode, quint64 ASerial);
    // Takes over the loans of AOther (which is then empty).
    void TakeFrom(TvxTreeLoans &AOther);
    // The loan of ANode, or nil.
    const TLoan *Find(const TastNodeBase *ANode) const;
    // Before the tree that holds them is freed: every list node with loans
    // lets go of all its items; the lent ones go back to their lenders (or
    // are freed, when a lender no longer takes them), the others are freed.
    void GiveBack();

private:
    struct TBatch
    {
        TSQLFromGroup *List = nullptr;
        std::vector<TLoan> Loans;
    };
    std::vector<TBatch> fBatches;
    QHash<const TastNodeBase *, TLoan> fByNode;
};

// Gives the loans back when a build that raised leaves its tree to be freed.
class TvxLoansGuard
{
public:
    explicit TvxLoansGuard(TvxTreeLoans &ALoans) : fLoans(ALoans), fExceptions(std::uncaught_exceptions()) {}
    ~TvxLoansGuard()
    {
        if (std::uncaught_exceptions() > fExceptions)
            fLoans.GiveBack();
    }
    TvxLoansGuard(const TvxLoansGuard &) = delete;
    TvxLoansGuard &operator=(const TvxLoansGuard &) = delete;

private:
    TvxTreeLoans &fLoans;
    int fExceptions;
};

// --- Interfaces between model objects and their controls -------------------

class IvxControl
{
public:
    virtual ~IvxControl() = default;
    // The control reads what it shows from its model object.
    virtual void RefreshFromOwner(TvxQueryBuilderControlOwner *AOwner) = 0;
};

// A control with user-interface state worth keeping hands it to its model
// object before it goes and takes it back when it is made again.
class IvxStateSaver
{
public:
    virtual ~IvxStateSaver() = default;
    virtual void SaveState(TvxQueryBuilderControlOwner *AOwner) = 0;
    virtual void RestoreState(TvxQueryBuilderControlOwner *AOwner) = 0;
};

// Installed on the builder core by the widget library: makes the controls of
// model objects and does to them what the model cannot do without widgets.
class IvxControlFactory
{
public:
    virtual ~IvxControlFactory() = default;
    // The control AIndex of AOwner, or nil when there is none for it. The
    // control is parented as the owner's kind asks (a page in the builder's
    // page control, a button on the root query's union bar, ...).
    virtual QObject *CreateControl(TvxQueryBuilderControlOwner *AOwner, int AIndex) = 0;
    virtual void SetControlVisible(QObject *AControl, bool AVisible) = 0;
    // Takes the control off its parent (hidden, no parent widget).
    virtual void DetachControl(QObject *AControl) = 0;
    // Puts the control into its destroying state: it reacts to nothing more.
    virtual void MarkControlDestroying(QObject *AControl) = 0;
};

// Position of a properties dialog.
enum TvxDialogPosition { poDesigned, poDefault, poScreenCenter, poMainFormCenter, poOwnerFormCenter };

// Runs a model object's properties dialog; installed by the widget library
// (the dialog classes live there). Answers true when the user confirmed.
using TvxPropertiesDialogRunner = std::function<bool(const QString &ADialogClass, TvxQueryBuilderControlOwner *AObject,
                                                     TvxBaseSQLContext *AContext, TvxDialogPosition APosition)>;

// The record handed to the proxy-moving walk: who loads the sub-queries.
class TInternalSubqueriesLoader
{
public:
    TvxQueryBuilderControlOwner *Loader = nullptr;
    TastNodeBase *RootNode = nullptr;
    TvxQueryBuilderCore *QueryBuilder = nullptr;
};

// Class filter of the children collectors: membership means the class or a
// descendant.
using TvxControlOwnerClass = const QMetaObject *;

// ---------------------------------------------------------------------------

class TvxQueryBuilderControlOwner : public QObject
{
    Q_OBJECT

public:
    // AOwner: the model owner (nil for the root query); AUpdateParent: where
    // change marks go (the owner or an object owned below it).
    TvxQueryBuilderControlOwner(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                TvxQueryBuilderControlOwner *AUpdateParent);
    ~TvxQueryBuilderControlOwner() override;

    // --- life
    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    TvxNotificationEvent *OnDestroyEvent() const { return fOnDestroyEvent.get(); }
    TvxQueryBuilderControlOwner *Owner() const { return fVxOwner; }
    // False once the object is released (also for a freed object's address,
    // which a registry of live objects recognises without touching it).
    static bool IsAlive(const TvxQueryBuilderControlOwner *AObject);
    bool IsAlive() const { return IsAlive(this); }
    // Raises "TvxQueryBuilderControlOwner descendant already freed." for a
    // released object.
    static void CheckIsAlive(const TvxQueryBuilderControlOwner *AObject);
    // True from the start of destruction.
    bool IsDestroying() const { return fDestroying; }
    // Frees the object.
    void DestroyObject();

    // --- updates
    void BeginUpdate(const QString &ATag = QString());
    void EndUpdate(const QString &ATag = QString());
    bool IsUpdating() const { return UpdateLevel() > 0; }
    // Marks the object changed; outside any update the whole change loop of
    // its update tree runs at once.
    void NotifySQLUpdated();
    // The same over the object's update subtree.
    void NotifySQLUpdatedRecursive();
    TvxQueryBuilderControlOwner *UpdateParent() const { return fUpdateParent; }
    void SetUpdateParent(TvxQueryBuilderControlOwner *Value);
    TvxNotificationEvent *OnAfterUpdatedEvent() const { return fOnAfterUpdatedEvent.get(); }
    // Counters, for diagnostics and tests.
    int UserUpdateDepth() const { return fUserSQLUpdating; }
    int UpdateLevel() const;
    bool IsMarkedUpdated() const { return fSQLUpdated; }
    const QList<TvxQueryBuilderControlOwner *> &UpdateChildren() const { return fUpdateChildren; }

    // --- children
    int ChildCount() const { return static_cast<int>(fChildren.size()); }
    TvxQueryBuilderControlOwner *GetChild(int AIndex) const;
    void AddChild(TvxQueryBuilderControlOwner *AChild);
    // Takes the child out of the list without freeing it.
    void RemoveChild(TvxQueryBuilderControlOwner *AChild);
    QList<TvxQueryBuilderControlOwner *> GetChildren(TvxControlOwnerClass AChildType) const;
    QList<TvxQueryBuilderControlOwner *> GetChildrenRecursive(TvxControlOwnerClass AChildType,
                                                              bool ACrossSubqieriesBoundary) const;
    void CollectChildren(TvxControlOwnerClass AChildType, QList<TvxQueryBuilderControlOwner *> &AList) const;
    void CollectChildrenRecursive(TvxControlOwnerClass AChildType, QList<TvxQueryBuilderControlOwner *> &AList,
                                  bool ACrossSubqieriesBoundary) const;
    template <class T>
    QList<T *> ChildrenRecursive(bool ACrossSubqieriesBoundary) const
    {
        QList<T *> result;
        for (TvxQueryBuilderControlOwner *child : GetChildrenRecursive(&T::staticMetaObject, ACrossSubqieriesBoundary))
            result << static_cast<T *>(child);
        return result;
    }
    // The data sources (TvxDatasource) visible from here, and the common
    // table expressions (TSQLWithClauseItem) in scope.
    QList<TvxQueryBuilderControlOwner *> GetVisibleDatasources();
    TastNodesList GetVisibleCte();
    // The column references inside the syntax nodes the object reports.
    TastNodesList GetReferencedColumns();

    // --- result tree and SQL
    // A new copy of the cached result tree on every read (nil when none).
    TastNode *ResultAST() { return CloneResultAST(fSQLContext); }
    TastNode *CloneResultAST(TvxBaseSQLContext *ASQLContext);
    TastNode *ConditionalCloneResultAST(TvxBaseSQLContext *ASQLContext, const TvxConditionalCloneCallback &ACallback,
                                        const TvxConditionalCloneMappingCallback &AMappingCallback);
    // The cache itself (built first when stale); never hand it out.
    TastNode *GetCachedResultAST();
    // For a parent that builds its own result tree out of this one: the
    // cached tree itself, which the cache lets go (the next read builds it
    // again), else a new one; owned by the caller. A parent's tree is freed
    // whenever its child's is, and building a child again costs about what
    // copying its tree does, so a parent that takes instead of copying saves
    // a copy of its part of the query on every build.
    // The loans the tree holds go to ALoans.
    TastNode *TakeResultAST(TvxTreeLoans &ALoans);
    void FreeResultAST();
    bool HasCachedResultAST() const { return fResultAST != nullptr; }
    // For a FROM group that puts this object's tree into its own: the cached
    // tree itself (built first when stale), on loan under ASerial; the cache
    // is empty until the loan comes back (TakeBackLoan). Nil when there is
    // no tree or it holds loans itself (then the group copies it).
    TastNode *LendResultAST(quint64 &ASerial);
    // A loan back from a tree that is being freed: the cache again when it
    // is still ALender's loan ASerial (it did not change since) and the cache
    // is empty; else freed.
    static void TakeBackLoan(TvxQueryBuilderControlOwner *ALender, TastNode *ANode, quint64 ASerial);
    // The loans the cached tree holds.
    const TvxTreeLoans &Loans() const { return fLoans; }
    // The text the tree lent under ASerial was written as, kept while the
    // tree stays the same (any change frees it); AEpoch names the settings,
    // dialect and catalog it was written with. Nil when none is kept.
    const TSQLKeptText *KeptText(quint64 ASerial, quint64 AEpoch) const;
    void KeepText(quint64 ASerial, quint64 AEpoch, TSQLKeptText &&AText);
    // The cached tree printed (no copy is made); "" when there is none.
    QString GetResultSQL();
    QString GetResultSQL(TSQLBuilder *ABuilder);

    // --- controls
    virtual void CreateControl();
    virtual void DestroyControl();
    bool ControlsCreated() const { return fControlsCreated; }
    int ControlsCount() const { return GetControlsCount(); }
    QObject *GetControls(int AIndex) const;
    void BindControlsRecursive();
    virtual bool IsOwnerControlsCreated();
    void ShowPropertiesDialog();
    virtual void EditProps(TvxDialogPosition APosition);
    virtual TvxPopupMenu *GetPopupMenu(QObject *AForControl);

    // --- data-source references
    bool RemoveDatasourceReferences(TvxQueryBuilderControlOwner *ADatasource);
    void ReplaceDatasourceRecursive(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                                    TvxFieldRenames *AFieldRenames);

    // --- sub-query proxies
    void AddSubQueryProxy(TvxSubSelectStatementProxy *AProxy);
    void RemoveSubQueryProxy(TvxSubSelectStatementProxy *AProxy);
    const QList<TvxSubSelectStatementProxy *> &SubQueryProxies() const { return fSubQueryProxies; }
    // Every proxy below ANode in document order (sub-query statements are
    // listed but not entered).
    static void CollectSubQueryProxies(QList<TvxSubSelectStatementProxy *> &AList, TastNodeBase *ANode);
    static int GetSubQueryProxiesCount(TastNodeBase *ANode);
    void AddSubQueryMenuItems(const QList<TvxSubSelectStatementProxy *> &AProxies);

    // Scope gathering for column binding (see the overrides).
    virtual void GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                              bool AInclParentQueryFromSources);
    virtual void CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList);
    virtual void CollectVisibleCte(TastNodesList &ACteList);

    TvxLogHelper &Log() const;

protected:
    // Starts the destruction while the object is still whole: every
    // destructor of the family calls it first; only the first call acts
    // (sets the destroying state, fires OnDestroyEvent, takes the controls
    // down without saving their state).
    void BeginDestruction();
    // Puts the entries of ALast this object owns at the end of its child list
    // in ALast's order, the other children before them in theirs; objects
    // then freed last first leave the list from its end. A list that does not
    // hold each of them once stays as it is.
    void PutChildrenLast(const QList<TvxQueryBuilderControlOwner *> &ALast);
    // The same for the entries whose update parent this object is, in its
    // list of update children.
    void PutUpdateChildrenLast(const QList<TvxQueryBuilderControlOwner *> &ALast);

    virtual TastNode *BuildResultAST();
    // The ledger of the tree BuildResultAST is building (the loans it takes
    // go here).
    TvxTreeLoans &BuildLoans() { return fLoans; }
    virtual QObject *CreateControlInstance(int AIndex);
    virtual bool IsControlVisible(int AIndex);
    virtual int GetControlsCount() const;
    virtual void DoSQLUpdated();
    virtual void DoAfterUpdated();
    // Replaces every sub-query statement below ANode by a proxy that holds it
    // as a query of the model owned by this object.
    void MoveSubQueriesInProxies(TastNodeBase *ANode);
    virtual bool ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource);
    virtual void ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                                   TvxFieldRenames *AFieldRenames);
    virtual void GetASTChildren(TastNodesList &AList);

    // The control factory of the builder, or nil.
    IvxControlFactory *ControlFactory() const;

private:
    void MarkSQLUpdated(bool ARecursive);
    void BeginParentSQLUpdate();
    void EndParentSQLUpdate();
    void BeginSQLUpdate();
    void EndSQLUpdate();
    void AddUpdateChild(TvxQueryBuilderControlOwner *AChild);
    void RemoveUpdateChild(TvxQueryBuilderControlOwner *AChild);
    // The levels raised or lowered over the whole update subtree below this
    // object and not yet handed to its update children.
    int PendingShift() const;
    void ShiftSubtree(int ADelta);
    void SetMarked(bool AValue);
    void AddMarkedBelow(int ADelta);
    void CreateControls();
    void MarkControlsDestroying();
    void DestroyControls();
    void SubQueryMenuItemClick(TvxMenuItem *ASender);

    TvxBaseSQLContext *fSQLContext = nullptr;
    TvxQueryBuilderControlOwner *fVxOwner = nullptr;
    std::vector<TvxQueryBuilderControlOwner *> fChildren; // owned
    TvxQueryBuilderCore *fQueryBuilder = nullptr;
    std::unique_ptr<TvxNotificationEvent> fOnDestroyEvent;
    QList<TvxSubSelectStatementProxy *> fSubQueryProxies;
    TastNode *fResultAST = nullptr;
    // The loans fResultAST holds.
    TvxTreeLoans fLoans;
    // The tree lent out (held by a parent's tree) and the loan's serial.
    TastNode *fLentAST = nullptr;
    quint64 fLoanSerial = 0;
    // The text the tree was written as (with the epoch of its writing).
    std::unique_ptr<TSQLKeptText> fKeptText;
    quint64 fKeptTextEpoch = 0;
    bool fControlsCreated = false;
    std::vector<QObject *> fControls;
    TvxQueryBuilderControlOwner *fUpdateParent = nullptr;
    int fUserSQLUpdating = 0;
    QList<TvxQueryBuilderControlOwner *> fUpdateChildren;
    int fParentSQLUpdating = 0;
    // The two levels of the object are kept relative to its update parents:
    // the object's true level is its own value plus the fLevelShift of every
    // object above it in the update tree. A level raised or lowered over a
    // whole update tree (every begin and end of an update that runs no
    // change loop) is one change of the top's values and its fLevelShift,
    // not a walk over the tree; an update's end walks down only into the
    // update children below which an object is marked changed.
    int fChildUpdating = 0;
    int fSQLUpdating = 0;
    int fLevelShift = 0;
    bool fSQLUpdated = false;
    // Objects marked changed in the update subtree, this one included.
    int fMarkedBelow = 0;
    // Update children with an object marked changed in their subtree.
    int fMarkedChildren = 0;
    // On the top of an update tree: its update's last end is running.
    int fFinalEnds = 0;
    std::unique_ptr<TvxNotificationEvent> fOnAfterUpdatedEvent;
    bool fDestroying = false;
};

// One BeginUpdate ... EndUpdate of a model object for the life of a scope (the
// end is skipped when the object went meanwhile).
class TvxModelUpdateScope
{
public:
    explicit TvxModelUpdateScope(TvxQueryBuilderControlOwner *AObject) : fObject(AObject) { fObject->BeginUpdate(); }
    ~TvxModelUpdateScope() noexcept(false)
    {
        if (TvxQueryBuilderControlOwner::IsAlive(fObject))
            fObject->EndUpdate();
    }
    TvxModelUpdateScope(const TvxModelUpdateScope &) = delete;
    TvxModelUpdateScope &operator=(const TvxModelUpdateScope &) = delete;

private:
    TvxQueryBuilderControlOwner *fObject;
};
