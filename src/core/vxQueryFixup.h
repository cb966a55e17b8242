#pragma once
// Column binding: the prepare-and-fixup pass.
//
// A parsed statement only holds names. This pass walks a tree once and,
// scope by scope, binds every column reference (TSQLObjectColumn) and every
// database-object reference (TSQLDatabaseObject, the t of t.*) to the FROM
// source it names, strips the prefix that the binding makes redundant (the
// source writes it back), attaches the matching catalog field, finds the
// catalog object or common table expression behind each FROM source,
// computes the result columns of every FROM source, SELECT block and common
// table expression (FieldsList), recognises select-list aliases in GROUP BY
// and ORDER BY, and annotates query parameters with the column and the
// comparison they belong to.
//
//   statement->RestoreColumnPrefixRecursive(true);   // before binding anew
//   statement->PrepareAndFixupRecursive();           // the usual entry
//
// or, for an expression that stands inside a query whose sources are known:
//   TvxPrepareAndFixupVisitor visitor(connection);
//   visitor.FixupInContext(expression, &cteItems, &fromSources);
//
// Scopes: FROM sources and common table expressions are visible to
// everything visited after them inside their statement or SELECT block
// (nested sub-queries included) and disappear when it is left; the latest
// source in scope is searched first.

#include <QList>
#include <QSet>

#include <memory>

#include "core/vxAST.h"

class QObject;
class TvxBaseSQLContext;
class TSQLSelectItems;
class TSQLSelectItemExpression;
class TSQLSubQuerySelectExpression;
class TSQLWithClauseItem;
class TSQLFromSource;
class TSQLFromObject;
class TSQLFromFunction;
class TSQLObjectColumn;
class TSQLDatabaseObject;
class TSQLExpressionColumn;
class TSQLExpressionParameter;
class TSQLOrderByItem;

// The next parameter-group number (process-wide, incremented atomically;
// the first number given out is 1).
int GetNextParamGroup();

// ---------------------------------------------------------------------------
// TvxPrepareAndFixupParam: the walk's state at one node

class TvxPrepareAndFixupParam : public TastNodeVisitorParam
{
public:
    // With a parent, shares the parent's scope lists and takes its parameter
    // group; without, creates two empty lists of its own.
    TvxPrepareAndFixupParam(TvxPrepareAndFixupParam *AParentParam, TastNodeBase *ANode);
    // Cuts the scope lists back when the counters were saved.
    ~TvxPrepareAndFixupParam() override;
    TvxPrepareAndFixupParam(const TvxPrepareAndFixupParam &) = delete;
    TvxPrepareAndFixupParam &operator=(const TvxPrepareAndFixupParam &) = delete;

    TvxPrepareAndFixupParam *ParentParam;
    TastNodeBase *Node;
    // The list lengths recorded by SaveCounters.
    int CTEItemsCount = 0;
    int FROMItemsCount = 0;
    // The common table expressions (TSQLWithClauseItem) and FROM sources
    // (TSQLFromSource) in scope, in the order they came into scope; not
    // owning their items.
    TastNodesList *CTEItems = nullptr;
    TastNodesList *FROMItems = nullptr;
    // The select items with an identifier alias, loaded for a GROUP BY list
    // or an ORDER BY clause; nil otherwise.
    std::unique_ptr<QList<TSQLSelectItemExpression *>> AliasedSelectItems;
    // The parameter group of the condition being walked.
    int ParamGroup = 0;

    bool CountersStored() const { return fCountersStored; }
    bool ListsOwner() const { return fListsOwner; }

    // Records both list lengths; the parameter cuts the lists back to them
    // when it is freed (the node opens a scope).
    void SaveCounters();
    void RestoreCounters();

    void AddCTEItem(TastNodeBase *AItem) { CTEItems->append(AItem); }
    void AddFROMItem(TastNodeBase *AItem) { FROMItems->append(AItem); }
    void AddCTEItemsFrom(const TastNodesList &AList) { CTEItems->append(AList); }
    void AddFROMItemsFrom(const TastNodesList &AList) { FROMItems->append(AList); }

    // Loads every expression item of ASelectList whose alias is an
    // identifier, in order. Asserts that nothing was loaded before.
    void LoadExpressionAliases(TSQLSelectItems *ASelectList);
    // ParamGroup := GetNextParamGroup.
    void BeginParamGroup();

private:
    void CreateLists();

    bool fCountersStored = false;
    bool fListsOwner = false;
    std::unique_ptr<TastNodesList> fOwnCTEItems;
    std::unique_ptr<TastNodesList> fOwnFROMItems;
};

// ---------------------------------------------------------------------------
// TvxPrepareAndFixupVisitor

class TvxPrepareAndFixupVisitor : public TastNodeVisitor
{
public:
    // AConnection is handed to the steps that load catalog fields (may be nil).
    explicit TvxPrepareAndFixupVisitor(QObject *AConnection);
    ~TvxPrepareAndFixupVisitor() override;

    QObject *Connection() const { return fConnection; }

    // Binds the tree below ARootNode. Asserts a root node whose context has
    // a syntax provider and a catalog.
    void Fixup(TastNodeBase *ARootNode);
    // The same without the assertions, as if the subtree stood inside a
    // query that already has the given common table expressions
    // (TSQLWithClauseItem) and FROM sources (TSQLFromSource) in scope.
    void FixupInContext(TastNodeBase *ARootNode, const TastNodesList *ACTEItems, const TastNodesList *AFROMItems);
    // The same with AFROMItems itself as the walk's list of FROM sources in
    // scope instead of a copy of it: the walk adds the sources it meets at
    // the end and takes them back before it returns (also when it raises),
    // so the list is left as it was given. (Nothing else may change the list
    // while the walk runs.)
    void FixupInContextInPlace(TastNodeBase *ARootNode, const TastNodesList *ACTEItems, TastNodesList &AFROMItems);

    // The connection a walk uses when its caller gives none: the context's
    // metadata provider's connection, or nil.
    static QObject *DefaultConnection(TvxBaseSQLContext *ASQLContext);

protected:
    TastNodesList *GetChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                               TastNodeVisitorParam *AParentParam) override;
    TastNodeVisitorParam *CreateParam(TastNodeBase *ANode, TastNodeBase *AParent,
                                      TastNodeVisitorParam *AParentParam) override;
    void BeforeChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                        TastNodeVisitorParam *AParentParam) override;
    void AfterChildren(TastNodeBase *ANode, TastNodeVisitorParam *AParam, TastNodeBase *AParent,
                       TastNodeVisitorParam *AParentParam) override;

private:
    void Run(TastNodeBase *ARootNode, const TastNodesList *ACTEItems, const TastNodesList *AFROMItems,
             TastNodesList *AFROMItemsInPlace = nullptr);
    void PrepareParam(TvxPrepareAndFixupParam *AParam, TastNodeBase *ANode, TastNodeBase *AParent,
                      TvxPrepareAndFixupParam *AParentParam);
    TSQLWithClauseItem *FindEnclosingCTE(TvxPrepareAndFixupParam *AParam);

    void BindFromObject(TSQLFromObject *ASource, TvxPrepareAndFixupParam *AParam);
    void BindFromFunction(TSQLFromFunction *ASource, TvxPrepareAndFixupParam *AParam);
    void CalcSourceFields(TSQLFromSource *ASource, TvxPrepareAndFixupParam *AParam);
    void BindColumn(TSQLObjectColumn *AColumn, TvxPrepareAndFixupParam *AParam);
    void BindDatabaseObject(TSQLDatabaseObject *AObject, TvxPrepareAndFixupParam *AParam);
    void AnnotateParameters(TastNodeBase *ANode, TvxPrepareAndFixupParam *AParam);
    void CalcBlockFields(TSQLSubQuerySelectExpression *ABlock);
    void CalcCTEFields(TSQLWithClauseItem *AItem);

    QObject *fConnection;
    // What the walk has processed, and the alias references it skips.
    QSet<const TastNodeBase *> fWithClauseItemsList;
    QSet<const TastNodeBase *> fFromSourcesList;
    QSet<const TastNodeBase *> fGroupByAlias;
    QSet<const TastNodeBase *> fOrderByAlias;
};
