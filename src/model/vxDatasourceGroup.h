#pragma once
// The FROM tree of one SELECT block.
//
// TvxDatasourceBase is the common base of the FROM items (the data sources of
// vxDatasource.h) and of the join groups. A join group, TvxDatasourceGroup,
// holds an ordered list of members (data sources and nested groups) and the
// links (TvxLink, vxLink.h) that join them; the top group of a union member
// is its FROM clause, a nested group is a bracketed join inside it. Every
// member keeps its own FROM-source syntax node; its JoinKind is the member's
// join kind, and the member's ON condition is rebuilt from the FROM links it
// owns whenever the result tree is built.
//
// The group keeps member order, bracketing and join kinds in agreement with
// the links: every change that can disturb that asks for a reordering
// (RequestReorder), which runs once when the outermost update ends
// (vxFromReorder.cpp).
//
// Ownership: the top group of a union member is the component owner of every
// nested group, data source and link of the tree; the member and link lists
// of a group say where each one stands. A group frees its members and links.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "core/vxAST.h"
#include "model/vxControlOwner.h"
#include "model/vxIndexedList.h"
#include "platform/XmlDom.h"

class TSQLExpressionItem;
class TSQLFromClause;
class TSQLFromGroup;
class TSQLFromObject;
class TSQLFromSource;
class TSQLJoinKind;
class TSQLQualifiedName;
class TSQLWithClauseItem;
class TastTokenIdentifier;
struct TvxSettledOrder;
class TSQLBuilder;
class TvxDatasource;
class TvxDatasourceGroup;
class TvxDatasourceIndex;
class TvxDatasourceNames;
class TvxLink;
class TvxMetadataObject;
class TvxUnionSubQuery;

// Where a link's condition lives: the ON condition of its owner, or the
// WHERE clause (an old-style join).
enum TvxQueryBuilderLinkPlace { lpFrom, lpWhere };
// One side of a join: inner, or every row of that side returned.
enum TvxQueryBuilderLinkSideType { ltInner, ltOuter };

// A join-kind node class (TSQLJoinKindInner::StaticClass() and so on), or nil
// for "no join kind".
using TSQLJoinKindClass = const TastNodeClass *;

// The join-kind class that two side types give: inner/inner INNER,
// outer/inner LEFT, inner/outer RIGHT, outer/outer FULL.
TSQLJoinKindClass JoinKindClassForSides(TvxQueryBuilderLinkSideType ALeft, TvxQueryBuilderLinkSideType ARight);

// The model object a FROM-source node belongs to (its Data), or nil.
TvxQueryBuilderControlOwner *ModelObjectOf(TastNodeBase *AFromSource);
// The same when it is a data source.
TvxDatasource *DatasourceOf(TastNodeBase *AFromSource);

class TvxDatasourceBase : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    // Either AOwner is a union member and AUpdateParent the same member (the
    // top group), or both are groups (a member of AUpdateParent's group).
    TvxDatasourceBase(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                      TvxQueryBuilderControlOwner *AUpdateParent);
    ~TvxDatasourceBase() override;

    // The enclosing join group; nil for the top group.
    TvxDatasourceGroup *Group() const { return fGroup; }
    // Leaves the old group (extracted, not freed) and is appended to the new
    // one, which becomes the update parent.
    void SetGroup(TvxDatasourceGroup *AValue);
    // The union member whose FROM tree holds this object.
    TvxUnionSubQuery *ParentUnionSubQuery() const { return fParentUnionSubQuery; }
    TvxUnionSubQuery *Query() const { return fParentUnionSubQuery; }
    // The member's FROM-source node (owned); its Data points back here.
    TSQLFromSource *FromSource() const { return astFromSource; }

    QString DataSourceName() { return GetDataSourceName(); }

    // --- join kind
    TSQLJoinKind *JoinKind() const;
    // Admission of a right join the dialect cannot write, side types of the
    // owned links, the move that turns it into a left join of the partner.
    void SetJoinKind(TSQLJoinKind *AValue);
    TSQLJoinKindClass JoinKindClass() const;
    void SetJoinKindClass(TSQLJoinKindClass AClass);
    // Frees the node's join kind and stores AValue (taken over); nothing else.
    void ReplaceJoinKind(TSQLJoinKind *AValue);

    // --- links
    // Splits a join condition (taken over) into links owned by this object;
    // the list holds the new links.
    QList<TvxLink *> AddLinksFromExpression(TSQLExpressionItem *AExpression);
    // Display links of a NATURAL join.
    QList<TvxLink *> AddNaturalLinks();
    void RemoveNaturalLinks();
    void RealignLinks();
    void InvalidateLinks();
    bool NaturalUILinkFocused() const { return fNaturalUILinkFocused; }
    void SetNaturalUILinkFocused(bool AValue);
    // The links of this object's group that it owns (DatasourceOwner).
    QList<TvxLink *> OwnedLinks() const;

    // --- loading
    // Takes fs over; parks its ON condition; true when fs has a join kind.
    virtual bool LoadFromAST(TSQLFromSource *fs);
    // Turns the parked ON condition into links (CROSS/APPLY and NATURAL
    // display links too).
    virtual void LoadJoins();

    // --- the tree
    virtual void SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &AElement,
                            TSQLBuilder *ASQLBuilder);
    virtual void LoadLayout(const vxplatform::IvxXMLDOMElement &AElement, TSQLBuilder *ASQLBuilder);
    virtual void UpdateChecks();
    // Appends every data source of the subtree (depth first, member order).
    virtual void GetDatasources(QList<TvxDatasource *> &AList);
    // Appends this object and, for groups, every member recursively when of
    // the class.
    virtual void GetDatasourceByClass(TvxControlOwnerClass AClass, QList<TvxDatasourceBase *> &AList);
    // ds is this object (or, for a group, a member; Recursive: at any depth).
    virtual bool ContainsDatasource(TvxDatasourceBase *ds, bool Recursive = true);
    // The first data source of the subtree (descending through first members).
    TvxDatasource *FirstLeafDatasource();

protected:
    TastNode *BuildResultAST() override;
    void GetASTChildren(TastNodesList &AList) override;
    virtual QString GetDataSourceName();
    virtual void DoSyntaxProviderChanged();
    void SyntaxProviderChanged(QObject *ASender);
    // The node's JoinOn for the result tree: the AND of the owned FROM links'
    // conditions, normalized; nil when there are none.
    TSQLExpressionItem *BuildJoinCondition();

    TvxDatasourceGroup *fGroup = nullptr;
    TvxUnionSubQuery *fParentUnionSubQuery = nullptr;
    TSQLExpressionItem *ftmpJoin = nullptr; // owned
    bool fNaturalUILinkFocused = false;
    TSQLFromSource *astFromSource = nullptr; // owned

private:
    friend class TvxDatasourceGroup;
};

class TvxDatasourceGroup : public TvxDatasourceBase
{
    Q_OBJECT

public:
    // The top group (FROM clause) of a union member.
    TvxDatasourceGroup(TvxUnionSubQuery *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    // A nested group: AOwner the top group, AUpdateParent the enclosing group.
    TvxDatasourceGroup(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                       TvxDatasourceGroup *AUpdateParent);
    ~TvxDatasourceGroup() override;

    // The top group of the tree (this group for the top group).
    TvxDatasourceGroup *FromClause() const { return fFromClause; }

    // --- members
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxDatasourceBase *Items(int AIndex) const { return fItems.at(AIndex); }
    TvxDatasourceBase *GetItems(int AIndex) const { return fItems.at(AIndex); }
    int IndexOf(TvxDatasourceBase *AItem) const { return fItems.indexOf(AItem); }
    int Add(TvxDatasourceBase *ADatasource);
    void Insert(int AIndex, TvxDatasourceBase *ADatasource);
    // Delete and Remove free the member.
    void Delete(int AIndex);
    int Remove(TvxDatasourceBase *Item);
    bool IsEmpty() const { return fItems.isEmpty(); }
    // Frees every member, last first (one update).
    void Clear();
    // True when AMember stands at i > 0 and a member before it contains
    // ADatasource.
    bool IsDatasourceBefore(TvxDatasourceBase *ADatasource, TvxDatasourceBase *AMember) const;

    // --- links
    int LinksCount() const { return static_cast<int>(fLinks.size()); }
    TvxLink *Links(int AIndex) const { return fLinks.at(AIndex); }
    TvxLink *GetLink(int AIndex) const { return fLinks.at(AIndex); }
    void GetLinks(QList<TvxLink *> &AList) const;
    // This group's links, then those of nested groups (depth first).
    void GetLinksRecursive(QList<TvxLink *> &AList) const;
    QList<TvxLink *> GetLinksRecursive() const;
    // Whether a link of the tree below this group is in place APlace.
    bool HasLinkInPlace(TvxQueryBuilderLinkPlace APlace) const;
    // A new link of the group with condition AST (taken over); a nil owner is
    // derived from the condition.
    TvxLink *AddLinkAST(TvxDatasourceBase *ADatasourceOwner, TSQLExpressionItem *AST, TvxQueryBuilderLinkPlace APlace,
                        bool ANewFlag);
    // A new link without condition between two data sources.
    TvxLink *AddLinkAST(TvxDatasourceBase *ADatasourceOwner, TvxDatasource *ALeftDatasource,
                        TvxDatasource *ARightDatasource, TvxQueryBuilderLinkPlace APlace, bool ANewFlag);
    // The member of its group, placed last, among those holding the data
    // sources the condition refers to.
    TvxDatasourceBase *CalcLinkOwnerFromExpression(TSQLExpressionItem *AST);
    TvxLink *FindLink(TvxDatasource *LeftDatasource, TSQLQualifiedName *LeftField, TvxDatasource *RightDatasource,
                      TSQLQualifiedName *RightField) const;
    TvxLink *FindLink(TvxDatasource *LeftDatasource, const QString &ALeftField, TvxDatasource *RightDatasource,
                      const QString &ARightField) const;

    // --- loading
    // Takes the FROM clause (or nested group node) over and makes the members.
    bool LoadFromAST(TSQLFromSource *fs) override;
    void LoadJoins() override;
    // Turns the join conditions of a WHERE condition (taken over) into WHERE
    // links; returns what is left (owned by the caller) or nil.
    TSQLExpressionItem *LoadWhereJoins(TSQLExpressionItem *AWhere);
    // The WHERE condition to print: AWhere (taken over) with the WHERE links'
    // conditions in front.
    TSQLExpressionItem *AddWhereJoinConditions(TSQLExpressionItem *AWhere);

    // --- look-ups
    void GetDatasources(QList<TvxDatasource *> &AList) override;
    QList<TvxDatasource *> GetDatasources();
    void GetDatasourceByClass(TvxControlOwnerClass AClass, QList<TvxDatasourceBase *> &AList) override;
    bool ContainsDatasource(TvxDatasourceBase *ds, bool Recursive = true) override;
    TvxDatasourceBase *FindDatasourceByAST(TSQLFromSource *fo);
    TvxDatasource *FindDatasourceByMetadataObject(TvxMetadataObject *AMetadataObject);
    QList<TvxDatasource *> FindDatasourcesByMetadataObject(TvxMetadataObject *AMetadataObject);
    // The data-source objects of the tree named ATableName.
    void FindTablesByDBName(TSQLQualifiedName *ATableName, QList<TvxDatasource *> &AList);
    // The FROM-source nodes of the data sources, in FROM order.
    QList<TSQLFromSource *> GetFromSources();
    // The same as a list of nodes (top group), kept from one change of the
    // tree (its members, their order, a member's node) to the next.
    const TastNodesList &FromSourceNodes();
    // (Top group) Whether AList is that list itself (a shared copy of it).
    bool IsFromSourceNodes(const TastNodesList &AList);
    // (Top group) Fixes ANode up as if it stood in the FROM clause, with
    // ACTEList and FromSourceNodes in scope; the walk reads and extends the
    // kept list in place instead of a copy of it, and leaves it as it was.
    void FixupInFromScope(TastNodeBase *ANode, const TastNodesList &ACTEList);
    // (Top group) AMember, a member of the tree, took another FROM-source node.
    void FromSourceReplaced(TvxDatasourceBase *AMember);
    // Common table expressions read by the tree (unaliased names stay
    // unaliased when renamed); RenameCTEReferences is true when one changed.
    bool ReadsCTE(TSQLWithClauseItem *AItem);
    bool ReadsCTEWithoutAlias(TSQLWithClauseItem *AItem);
    bool RenameCTEReferences(TSQLWithClauseItem *AItem, TastTokenIdentifier *ANewName);
    // The chain of groups from the top group down to ADatasource itself.
    QList<TvxDatasourceBase *> ChainTo(TvxDatasourceBase *ADatasource) const;

    void UpdateChecks() override;
    void SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &AElement,
                    TSQLBuilder *ASQLBuilder) override;
    void LoadLayout(const vxplatform::IvxXMLDOMElement &AElement, TSQLBuilder *ASQLBuilder) override;

    // --- reordering
    // Marks this group and its enclosing groups; the work runs when the
    // outermost update ends.
    void RequestReorder();
    bool IsReorderNeeded();
    void Reorder();

    // --- member and link lists without notification
    void InternalAdd(TvxDatasourceBase *AItem) { fItems.append(AItem); }
    void InternalInsert(int AIndex, TvxDatasourceBase *AItem) { fItems.insert(AIndex, AItem); }
    TvxDatasourceBase *InternalExtract(TvxDatasourceBase *AItem);
    void InternalDelete(int AIndex);
    void InternalRemove(TvxDatasourceBase *AItem);
    void AttachItem(TvxDatasourceBase *AItem);
    void DetachItem(TvxDatasourceBase *AItem);
    // Used by a link that changes its group.
    void AttachLink(TvxLink *ALink);
    void DetachLink(TvxLink *ALink);

    // A link or member of the group is about to change what the reordering
    // reads of it (its ends, owner, sides, condition, flags; a member's join
    // kind or node).
    void LinkChanging(TvxLink *ALink);
    void MemberChanging(TvxDatasourceBase *AMember);

    // Creates the control of a new link when the group's controls exist.
    void CreateLinkControl(TvxLink *ALink);

    // --- the index of the FROM tree's data-source objects by name (top group)
    // Made on first use; from then on the hooks below keep it true.
    TvxDatasourceIndex *DatasourceIndex();
    // AItem (a data source or a group with its members) came into or left
    // this FROM tree, or a data source's name changed.
    void DatasourceEntered(TvxDatasourceBase *AItem);
    void DatasourceLeft(TvxDatasourceBase *AItem);
    void DatasourceRenamed(TvxDatasourceBase *AItem);
    // The names the tree's data sources go by (top group), made on first use
    // and kept true by the hooks above; a data source whose alias may have
    // changed says so through DatasourceAliasChanged.
    TvxDatasourceNames *DatasourceNames();
    void DatasourceAliasChanged(TvxDatasourceBase *AItem);

protected:
    TastNode *BuildResultAST() override;
    void DoSQLUpdated() override;
    void DoSyntaxProviderChanged() override;

private:
    friend class TDatasourcesSet;
    friend class TvxDatasourceBase; // reads fOwnedLinksWhileBuilding
    TSQLExpressionItem *SplitWhereJoins(TSQLExpressionItem *ACondition, bool &AConsumed);
    // The reordering of a group that a reordering left settled, extended by
    // members and links added since in the ways it knows (vxFromReorder.cpp);
    // false: the full reordering has to run.
    bool ExtendSettledOrder();
    // Records the group as the reordering left it, when it is in a shape
    // ExtendSettledOrder can work on (ASetStarts: the index of each
    // connected set's first member).
    void SettleOrder(bool AReshaped, const QList<int> &ASetStarts);
    // Orders the child lists the way the group frees its tree (links last
    // first, then members last first, a nested group's content before the
    // group), so that each object leaves them from their ends.
    void ArrangeForFreeing();
    void CollectFreeingOrder(QList<TvxQueryBuilderControlOwner *> &AOrder);

    struct TSettledOrderDeleter
    {
        void operator()(TvxSettledOrder *AOrder) const;
    };

    TvxDatasourceGroup *fFromClause = nullptr;
    bool fReorderNeeded = false;
    TvxIndexedList<TvxDatasourceBase> fItems; // owned
    TvxIndexedList<TvxLink> fLinks;           // owned
    // While BuildResultAST writes the members: each member's links (those it
    // owns), in the links' order, so each member finds its own without
    // reading every link of the group.
    const QHash<const TvxDatasourceBase *, QList<TvxLink *>> *fOwnedLinksWhileBuilding = nullptr;
    std::unique_ptr<TvxDatasourceIndex> fDatasourceIndex;
    std::unique_ptr<TvxDatasourceNames> fDatasourceNames;
    // (Top group) Changes of the member lists of the tree's groups and of
    // their members' nodes, and the FROM-source nodes as they stood at the
    // count fFromSourceNodesAt. Of the changes, fTailChanges counts those that
    // leave the nodes listed where they were: members appended to the top
    // group, and new nodes of top members appended after the first
    // fFromSourceNodesItems (the members the list was made from).
    quint64 fTreeChanges = 0;
    quint64 fTailChanges = 0;
    quint64 fFromSourceNodesAt = 0;
    quint64 fFromSourceNodesTailAt = 0;
    qsizetype fFromSourceNodesItems = 0;
    bool fFromSourceNodesMade = false;
    TastNodesList fFromSourceNodes;
    std::unique_ptr<TvxSettledOrder, TSettledOrderDeleter> fSettledOrder;
};

// The identifier by which AFromSource is named in its block (a new token the
// caller owns), or nil: its alias, its catalog object's name, the name of the
// CTE it reads, or the innermost part of its object name.
TastTokenIdentifier *GetDatasourceIdentifier(TSQLFromSource *AFromSource);
// Whether AFromSource reads the common table expression AItem.
bool IsFromSourceReadingCTE(TSQLFromSource *AFromSource, TSQLWithClauseItem *AItem);
