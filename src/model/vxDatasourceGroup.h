#pragma once
// The FROM tree of one SELECT block: the base of data sources and join
// groups, and the group that stands for a FROM clause.
//
// For now the group keeps the FROM clause it loaded as one syntax node and
// prints it back as it stands; splitting it into data sources, nested join
// groups and links comes with the FROM-side model. What the query and its
// blocks need of it is here: loading, the result tree, the FROM sources in
// scope for column binding, the names (aliases) the block uses, and the
// rewriting of references to a renamed common table expression.

#include <QList>
#include <QString>

#include "model/vxControlOwner.h"

class TSQLFromClause;
class TSQLFromSource;
class TSQLWithClauseItem;
class TastTokenIdentifier;
class TvxUnionSubQuery;

class TvxDatasourceBase : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    TvxDatasourceBase(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                      TvxQueryBuilderControlOwner *AUpdateParent);
    ~TvxDatasourceBase() override;

    // The union member whose FROM tree holds this object.
    TvxUnionSubQuery *ParentUnionSubQuery() const;
};

class TvxDatasourceGroup : public TvxDatasourceBase
{
    Q_OBJECT

public:
    TvxDatasourceGroup(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                       TvxQueryBuilderControlOwner *AUpdateParent);
    ~TvxDatasourceGroup() override;

    // Takes the FROM clause over (nil: an empty FROM clause).
    void LoadFromAST(TSQLFromClause *AFromClause);
    // Empties the FROM tree.
    void Clear();
    bool IsEmpty() const;
    // The FROM sources of the tree in FROM order (nested groups entered).
    QList<TSQLFromSource *> GetFromSources() const;
    // The text by which each FROM source is named in the block (alias, else
    // catalog name, else CTE name, else object name), in FROM order.
    QStringList GetDatasourceIdentifiers() const;
    // Rewrites every FROM source that reads the CTE AItem (unaliased names
    // stay unaliased) to ANewName; true when one changed.
    bool RenameCTEReferences(TSQLWithClauseItem *AItem, TastTokenIdentifier *ANewName);
    // True when a FROM source without alias reads the CTE AItem.
    bool ReadsCTEWithoutAlias(TSQLWithClauseItem *AItem) const;
    bool ReadsCTE(TSQLWithClauseItem *AItem) const;

protected:
    TastNode *BuildResultAST() override;
    void GetASTChildren(TastNodesList &AList) override;

private:
    TSQLFromClause *fFromClause = nullptr; // owned
};

// The identifier by which AFromSource is named in its block (a new token the
// caller owns), or nil: its alias, its catalog object's name, the name of the
// CTE it reads, or the innermost part of its object name.
TastTokenIdentifier *GetDatasourceIdentifier(TSQLFromSource *AFromSource);
// Whether AFromSource reads the common table expression AItem.
bool IsFromSourceReadingCTE(TSQLFromSource *AFromSource, TSQLWithClauseItem *AItem);
