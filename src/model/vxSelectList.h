#pragma once
// The select list of one SELECT block with its criteria, grouping and
// sorting.
//
// For now the list keeps the clauses it loaded as syntax nodes and gives them
// back as they stand; the rows (select items with their criteria cells,
// aggregates, grouping and sort order) come with the select-list model. What
// the blocks and the query need of it is here: loading the select list,
// GROUP BY, WHERE/HAVING and ORDER BY, and the trees they are printed from.

#include <QList>

#include "model/vxControlOwner.h"

class TSQLSelectItems;
class TSQLGroupByList;
class TSQLOrderByClause;
class TSQLExpressionItem;
class TSQLFromSource;
class TSQLQualifiedName;
class TvxUnionSubQuery;

// Where a criteria row's conditions go.
enum TvxConditionType { ctNone, ctWhere, ctHaving };
using TvxConditionTypes = QList<TvxConditionType>;

class TvxSelectList : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    TvxSelectList(TvxUnionSubQuery *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxSelectList() override;

    TvxUnionSubQuery *UnionSubQuery() const;

    // Each takes the node over (nil empties that part).
    void LoadSelectListFromAST(TSQLSelectItems *ASelectItems);
    void LoadGroupByListFromAST(TSQLGroupByList *AGroupBy);
    void LoadConditionFromAST(TSQLExpressionItem *ACondition, TvxConditionType AType);
    // ADoFixup: the clause comes from another place (a union's end) and its
    // references must be bound again to this block.
    void LoadOrderByListFromAST(TSQLOrderByClause *AOrderBy, bool ADoFixup);
    void StartConditionsLoading();
    void FinalizeLoading();
    void Clear();

    // New trees the caller owns (nil when empty).
    TSQLGroupByList *GetGroupByTree();
    TSQLExpressionItem *GetConditionTree(const TvxConditionTypes &ATypes);
    TSQLOrderByClause *GetOrderByClause();
    int OrderByCount() const;

    // What the list returns of AFromSource: its "*" (AAsterisk) and the
    // columns bound to it.
    void CollectSelectedColumns(TSQLFromSource *AFromSource, bool &AAsterisk, QList<TSQLQualifiedName *> &AColumns) const;
    // Drops the select items that return a column of AFromSource named in
    // ANames (the source no longer has them).
    void RemoveColumnReferences(TSQLFromSource *AFromSource, const QList<TSQLQualifiedName *> &ANames);

protected:
    // The select items (never nil: an empty list when nothing is loaded).
    TastNode *BuildResultAST() override;
    void GetASTChildren(TastNodesList &AList) override;
    // Drops the references to a data source that goes; never asks to be
    // deleted itself.
    bool ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource) override;
    void ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                           TvxFieldRenames *AFieldRenames) override;

private:
    TSQLSelectItems *fSelectItems = nullptr;
    TSQLGroupByList *fGroupBy = nullptr;
    TSQLExpressionItem *fWhere = nullptr;
    TSQLExpressionItem *fHaving = nullptr;
    TSQLOrderByClause *fOrderBy = nullptr;
};
