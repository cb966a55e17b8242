#pragma once
// The select list of one SELECT block: the rows of the columns grid.
//
// A row (TvxSelectItem) holds one expression and what the grid shows beside
// it: output flag, alias, aggregate, sort type and place in ORDER BY, GROUP BY
// membership, whether its criteria go to WHERE or HAVING, and its criteria
// cells. A cell holds a condition without its left operand ("> 5",
// "IN (1, 2)"); the row's expression is put back when WHERE or HAVING is
// built. Within one criteria column the cells are joined by AND, the columns
// by OR; WHERE and HAVING rows share the columns.
//
// The list (TvxSelectList) loads a parsed SELECT's select list, WHERE,
// GROUP BY, HAVING and ORDER BY into rows and cells and builds them back. It
// always ends with one empty row, the one the grid offers to type into.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/vxASTClauses.h"
#include "model/vxControlOwner.h"

class TSQLExpressionItem;
class TSQLExpressionAggregate;
class TSQLFromSource;
class TSQLQualifiedName;
class TSQLObjectColumn;
class TastTokenIdentifier;
class TvxDatasource;
class TvxMetadataField;
class TvxUnionSubQuery;
class TvxSelectList;

// Where a row's criteria go.
enum TvxConditionsType { ctNone, ctWhere, ctHaving };
using TvxConditionsTypes = QList<TvxConditionsType>;

enum TvxQueryBuilderItemSortType { stNone, stAsc, stDesc };

// The grid's view of the select list (implemented by the grid control).
class IvxSelectListControl : public IvxControl
{
public:
    // The current row, 0-based; -1 when none.
    virtual int GetCurrentRow() = 0;
    virtual void SetCurrentRow(int AIndex) = 0;

    // Column widths, kept by the box layout across a reload of the model.
    // The general columns are the nine fixed kinds, in the order select,
    // expression, aggregate, alias, sort type, sort order, grouping, grouping
    // type, conditions type; setting them takes exactly nine widths.
    static constexpr int GeneralColumnsCount = 9;
    virtual QList<int> GetGeneralColumnsWidth() = 0;
    virtual void SetGeneralColumnsWidth(const QList<int> &AWidths) = 0;
    // One width per criteria column from the first on. Setting stops at the
    // last criteria column or at the end of AWidths; an empty list changes
    // nothing.
    virtual QList<int> GetConditionsColumnsWidth() = 0;
    virtual void SetConditionsColumnsWidth(const QList<int> &AWidths) = 0;
    // After a host's expression builder wrote a cell: the grid takes the
    // focus when it can and enters editing mode.
    virtual void FocusForEditing() {}
};

class TvxSelectItem : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    TvxSelectItem(TvxSelectList *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxSelectItem() override;

    TvxSelectList *SelectList() const { return fSelectList; }
    int Index() const;

    // --- expression
    // Nil for an empty row; a TSQLExpressionItem, TSQLSelectItemAllColumns
    // or TSQLSelectItemAllTableColumns otherwise.
    TastNode *Expression() const { return astExpression; }
    TSQLExpressionItem *ExpressionItem() const;
    QString ExpressionString() const;
    void SetExpressionString(const QString &AValue);
    QString ExpressionStringUI() const { return ExpressionString(); }
    void SetExpressionStringUI(const QString &AValue);
    TSQLFromSource *ExpressionDatasourceAST() const { return fExpressionDatasourceAST; }
    TSQLObjectColumn *ExpressionColumnAST() const { return fExpressionColumnAST; }
    TvxDatasource *ExpressionDatasource() const;
    TvxMetadataField *ExpressionField() const;
    // A field (FieldName) or all columns (nil) of ADatasource.
    void SetFieldExpression(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName);
    // Takes ANode over: a select item (its expression and alias are taken out
    // of it, it is freed) or an expression.
    void LoadFromAST(TastNode *ANode, bool ADoFixup = true);
    void SetASTExpression(TastNode *AExpression);
    bool IsEmpty() const { return astExpression == nullptr; }

    // --- output and alias
    bool Select() const { return fSelect; }
    void SetSelect(bool AValue);
    bool SelectUI() const { return fSelect; }
    void SetSelectUI(bool AValue);
    TSQLAliasExpression *Alias() const { return astAlias; }
    QString AliasString() const;
    void SetAliasString(const QString &AValue);
    QString AliasStringUI() const { return AliasString(); }
    void SetAliasStringUI(const QString &AValue);
    QString AliasSql() const;
    void SetAliasSql(const QString &AValue);

    // --- aggregate
    TSQLExpressionAggregate *Aggregate() const { return astAggregate; }
    // Stores a copy (nil removes the aggregate).
    void SetAggregate(TSQLExpressionAggregate *AValue);
    TSQLQualifiedName *AggregateName() const;
    void SetAggregateName(TSQLQualifiedName *AValue);
    TSQLAggregateParamPrefix AggregatePrefix() const;
    void SetAggregatePrefix(TSQLAggregateParamPrefix AValue);
    QString AggregateString() const;
    void SetAggregateString(const QString &AValue);
    QString AggregateStringUI() const { return AggregateString(); }
    void SetAggregateStringUI(const QString &AValue);
    void GetAggregateNameList(QStringList *AStarAggregates, QStringList *A1ParamAggregates,
                              QStringList *APrefixed1ParamAggregates) const;
    void GetAggregateStringList(QStringList &AList) const;
    // A new name node for AName, an entry of GetAggregateNameList.
    TSQLQualifiedName *NewAggregateName(const QString &AName) const;

    // --- grouping and criteria placement
    bool Grouping() const { return fGrouping; }
    void SetGrouping(bool AValue);
    bool GroupingUI() const { return fGrouping; }
    void SetGroupingUI(bool AValue);
    TvxConditionsType ConditionsType() const { return fConditionsType; }
    void SetConditionsType(TvxConditionsType AValue);
    TvxConditionsType ConditionsTypeUI() const { return fConditionsType; }
    void SetConditionsTypeUI(TvxConditionsType AValue);
    QString GroupingTypeString() const;
    void SetGroupingTypeString(const QString &AValue);
    void GetGroupingTypeStringList(QStringList &AList) const;

    // --- sorting
    TvxQueryBuilderItemSortType SortType() const { return fSortType; }
    void SetSortType(TvxQueryBuilderItemSortType AValue);
    TSQLOrderByNullOrdering SortNullOrdering() const { return fSortNullOrdering; }
    void SetSortNullOrdering(TSQLOrderByNullOrdering AValue);
    // 0-based place in ORDER BY; -1 when unsorted.
    int SortOrder() const;
    void SetSortOrder(int AValue);
    QString SortTypeString() const;
    void SetSortTypeString(const QString &AValue);
    QString SortOrderString() const;
    void SetSortOrderString(const QString &AValue);
    static QString GetSortTypeName(TvxQueryBuilderItemSortType AType);

    // --- criteria cells
    int ConditionsCount() const { return static_cast<int>(astConditions.size()); }
    // The cell's condition (without left operand); nil for an empty cell or
    // beyond the cells.
    TSQLExpressionItem *ConditionAST(int AIndex) const;
    TSQLExpressionItem *GetASTCondition(int AIndex) const { return ConditionAST(AIndex); }
    QString ConditionString(int AIndex) const;
    QString GetConditionString(int AIndex) const { return ConditionString(AIndex); }
    // A cell's text typed by the user becomes its condition (criteria text
    // parsing; an empty text empties the cell).
    void SetConditionString(int AIndex, const QString &AValue);
    // Stores AItem (taken over; nil empties the cell) in cell AIndex.
    void SetCondition(int AIndex, TSQLExpressionItem *AItem);
    // Merges a loaded condition (taken over) into cell AIndex: AND, or OR
    // when AAsOr.
    void AddCondition(int AIndex, TSQLExpressionItem *ACond, bool AAsOr);
    void TrimConditions();

    // --- predicates
    bool IsCanSelect() const;
    bool IsCanSort() const;
    bool IsSupportsAlias() const;
    bool IsSupportConditions() const;
    bool IsCanGrouping() const;
    bool IsAggregatedExpression() const;
    bool IsLogicalExpression() const;
    bool IsUnnamedColumn() const;
    bool IsColumnNamesConflict() const;
    bool IsExpressionOnly();
    bool IsConditionsEmpty() const { return ConditionsCount() == 0; }

    // --- column names
    // One-part names the row shows as output columns (the caller owns them).
    QList<TastTokenIdentifier *> GetOccupiedColumnNames() const;
    // Calls AVisit with each of those names, the row's own tokens where it
    // has them (no copies), until AVisit answers true; answers whether it did.
    bool ForEachOccupiedColumnName(const std::function<bool(TastTokenIdentifier *)> &AVisit) const;
    QString GetAliasBaseName() const;
    int GetAliasStartIndex() const;
    void CreateUniqueAlias();
    // The list's unique alias of AField's name without quotes (start index
    // 0); the name the row itself shows does not count as taken.
    void CreateAliasFromFieldName(TvxMetadataField *AField);

    // --- result nodes (new trees the caller owns)
    TSQLExpressionItem *GetExpression(bool AApplyAggregate) const;
    TSQLSelectItem *GetSelectItem() const;
    TSQLExpressionItem *GetGroupByItem() const;
    TSQLOrderByItem *GetOrderByItem() const;
    void LoadOrderByItemFromAST(TSQLOrderByItem *AOrderByItem);

    // --- grid commands
    bool CanAcceptInsertEvent() const;
    bool CanAcceptMoveUpEvent() const;
    bool CanAcceptMoveDownEvent() const;
    bool CanAcceptRemoveEvent() const;
    void MoveUp();
    void MoveDown();
    TvxSelectItem *InsertEmptyItem();
    void ToggleGrouping();
    void ToggleOrderBy();
    TvxPopupMenu *GetPopupMenu(QObject *AForControl) override;

    void Clear();
    void StartConditionsLoading();
    void FinalizeLoading();

protected:
    TastNode *BuildResultAST() override;
    void DoSQLUpdated() override;
    bool ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource) override;
    void ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                           TvxFieldRenames *AFieldRenames) override;
    void GetASTChildren(TastNodesList &AList) override;

private:
    friend class TvxSelectList;
    void UpdateExpressionSource();
    void PrepareAndFixupExpression(TastNodeBase *ANode);
    // Parses a typed expression; false when it does not parse.
    bool ParseExpressionText(const QString &AText, TastNode *&AExpression, TSQLAliasExpression *&AAlias);
    void ResolveNameConflict();
    void RefreshSubQueryCaptions();
    void LogUI(const char *ASetter, const QString &AArgument, const QString &AValue) const;
    bool IsUniversalExpressions() const;
    void SetAliasIdentifier(TastTokenIdentifier *AIdentifier);
    // The row's ORDER BY expression after a union (a new node).
    TSQLExpressionItem *GetUnionOrderByExpression() const;
    // Groups the other output rows when this row is aggregated and the list
    // has no grouping yet.
    void GroupOutputRowsForAggregate();
    // The row's source, column or "*" may have changed: its part of the
    // list's check marks is worked out again when they are next read.
    void MarkChecksChanged();

    TvxSelectList *fSelectList = nullptr;
    // What the row last gave the check marks of its source's box.
    TSQLFromSource *fCheckedSource = nullptr;
    TSQLQualifiedName *fCheckedColumn = nullptr;
    bool fCheckedAsterisk = false;
    bool fChecksChanged = false;
    bool fSelect = false;
    bool fOrderExpressionIsIndex = false;
    int fOrderExpressionIndex = 0;
    TastNode *astExpression = nullptr;
    TSQLFromSource *fExpressionDatasourceAST = nullptr;
    TSQLObjectColumn *fExpressionColumnAST = nullptr;
    TSQLExpressionAggregate *astAggregate = nullptr;
    TSQLAliasExpression *astAlias = nullptr;
    TvxQueryBuilderItemSortType fSortType = stNone;
    TSQLOrderByNullOrdering fSortNullOrdering = obnDefault;
    TSQLOrderByItem *astOrderByItem = nullptr;
    bool fGrouping = false;
    TvxConditionsType fConditionsType = ctWhere;
    QList<TSQLExpressionItem *> astConditions; // owned; entries may be nil
};

class TvxSelectList : public TvxQueryBuilderControlOwner
{
    Q_OBJECT

public:
    TvxSelectList(TvxUnionSubQuery *AOwner, TvxQueryBuilderCore *AQueryBuilder);
    ~TvxSelectList() override;

    TvxUnionSubQuery *UnionSubQuery() const;

    // --- rows
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxSelectItem *Items(int AIndex) const { return fItems.at(AIndex); }
    int IndexOf(const TvxSelectItem *AItem) const;
    int OrderByItemsCount() const { return static_cast<int>(fOrderByItems.size()); }
    TvxSelectItem *OrderByItems(int AIndex) const { return fOrderByItems.at(AIndex); }
    int OrderByCount() const { return OrderByItemsCount(); }
    int SelectedItemsCount() const;
    bool IsListLoading() const { return fIsListLoading; }
    TSQLGroupByList *GroupByAST() const { return astGroupBy; }

    TvxSelectItem *AddNewItem();
    TvxSelectItem *InsertEmptyItem(int ANewIndex);
    void DeleteLastItem();
    void Move(int AOldIndex, int ANewIndex);
    void Clear();
    bool IsQueryWithGrouping() const;
    bool IsQueryWithAggregates() const;

    // --- adding and removing expressions
    // A field (nil: all columns) of ADatasource in the trailing row or a new one.
    TvxSelectItem *AddField(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName);
    TvxSelectItem *AddField(TvxDatasource *ADatasource, const QString &AFieldName);
    TvxSelectItem *InsertField(int AIndex, TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName);
    TvxSelectItem *AddExpression(const QString &AExpression);
    TvxSelectItem *InsertExpression(int AIndex, const QString &AExpression);
    // AExpression is taken over.
    TvxSelectItem *AddASTExpression(TSQLSelectItem *AExpression);
    TvxSelectItem *InsertASTExpression(int AIndex, TSQLSelectItem *AExpression);
    TvxSelectItem *FindField(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName) const;
    void RemoveFields(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName);

    // --- column names
    bool IsUniqueColumnName(TastTokenIdentifier *AAlias, const TvxSelectItem *AForSelectItem) const;
    bool IsAliasAssigned(TastTokenIdentifier *AAlias) const;
    // A new identifier (the caller owns it): APrefix, or APrefix and a number
    // from AStartIndex up, the first no output row shows and no alias uses.
    // AForSelectItem: the row the alias is for, whose own names do not count.
    TastTokenIdentifier *CreateUniqueAlias(const QString &APrefix, int AStartIndex,
                                           const TvxSelectItem *AForSelectItem = nullptr) const;
    void AssignAliasesToDuplicateColumnNames();

    // --- grid
    IvxSelectListControl *ISelectListControl() const;
    QObject *SelectListControl() const { return GetControls(0); }
    void RefreshGrid();

    // --- building (new trees the caller owns; nil when empty)
    TSQLExpressionItem *GetConditionTree(const TvxConditionsTypes &ATypes);
    TSQLGroupByList *GetGroupByTree();
    TSQLOrderByClause *GetOrderByClause();
    int GetMaxConditionCount();
    int GetMaxConditionCountOf(const TvxConditionsTypes &ATypes);
    void GetSelectItemsWithConditionsOfTypeInColumn(int AColumnIndex, const TvxConditionsTypes &ATypes,
                                                    QList<TvxSelectItem *> &AResult) const;

    // --- loading (each takes the node over)
    static bool IsSelectItemsEmpty(TSQLSelectItems *ASelectItems);
    void LoadSelectListFromAST(TSQLSelectItems *ASelectItems);
    void StartConditionsLoading();
    void LoadGroupByListFromAST(TSQLGroupByList *AGroupBy);
    void LoadConditionFromAST(TSQLExpressionItem *ACondition, TvxConditionsType AGroup);
    // ADoFixup: the clause comes from another place (a union's end) and its
    // references must be bound again to this block.
    void LoadOrderByListFromAST(TSQLOrderByClause *AOrderBy, bool ADoFixup);
    // The row of output column AColumnNumber (1-based) of this list's query:
    // the row that prints it, or, for a column of * or t.*, a new hidden row
    // for its field. Nil when the query has fewer output columns.
    TvxSelectItem *RowForOutputColumn(int AColumnNumber);
    void FinalizeLoading();
    void AddConditionOrder(TvxConditionsType AGroup, TvxSelectItem *AItem);

    // What the list returns of AFromSource: its "*" (AAsterisk) and the
    // columns bound to it (for the boxes' check marks).
    void CollectSelectedColumns(TSQLFromSource *AFromSource, bool &AAsterisk, QList<TSQLQualifiedName *> &AColumns) const;
    // The same kept up to date as rows change, without a pass over the rows:
    // the columns bound to AFromSource (each with the number of rows that
    // give it), nil when there are none.
    const QHash<TSQLQualifiedName *, int> *SelectedColumnsOf(TSQLFromSource *AFromSource, bool &AAsterisk);

protected:
    TastNode *BuildResultAST() override;
    QObject *CreateControlInstance(int AIndex) override;
    int GetControlsCount() const override { return 1; }
    void DoAfterUpdated() override;
    void GetASTChildren(TastNodesList &AList) override;

private:
    friend class TvxSelectItem;
    // The first row whose placement is in ATypes and whose expression prints
    // as AExpression does.
    TvxSelectItem *FindItemByExpression(TSQLExpressionItem *AExpression, const TvxConditionsTypes &ATypes) const;
    TvxSelectItem *LoadExpressionIntoFreeItem(TSQLExpressionItem *AExpression, TvxConditionsType AGroup);
    TvxSelectItem *FindOrAddItemForExpression(TSQLExpressionItem *AExpression, const TvxConditionsTypes &ATypes,
                                              TvxConditionsType AGroup, bool ADoFixup);
    // A row that shows the output column AName and can be sorted (not sorted
    // yet when AUnsortedOnly).
    TvxSelectItem *FindItemByColumnName(TastToken *AName, bool AUnsortedOnly) const;
    bool LoadOrTerm(TvxConditionsType AGroup, int AColumn, TSQLExpressionItem *ATerm);
    bool LoadConditionPredicate(TvxConditionsType AGroup, int AColumn, bool AAsOr, TSQLExpressionItem *APredicate);
    bool PlaceConditionTerm(TvxConditionsType AGroup, int AColumn, bool AAsOr, TSQLExpressionItem *ACondition,
                            TSQLExpressionItem *ASubject);
    void RemoveFromLists(TvxSelectItem *AItem);
    // Takes the rows' changes into fSourceChecks.
    void UpdateSourceChecks();
    void AddCheck(TSQLFromSource *ASource, TSQLQualifiedName *AColumn, bool AAsterisk, int ADelta);

    // For each FROM source: how many rows give its "*", and its columns.
    struct TSourceChecks
    {
        int Asterisks = 0;
        QHash<TSQLQualifiedName *, int> Columns;
    };
    QHash<TSQLFromSource *, TSourceChecks> fSourceChecks;
    // Rows whose part of fSourceChecks may be out of date.
    QList<TvxSelectItem *> fChecksChangedRows;

    QList<TvxSelectItem *> fItems; // owned (as model children)
    QList<TvxSelectItem *> fWhereItemsOrder;
    QList<TvxSelectItem *> fHavingItemsOrder;
    bool fIsListLoading = false;
    TSQLSelectItems *astSelectList = nullptr;
    TSQLGroupByList *astGroupBy = nullptr;
    TSQLOrderByClause *astOrderBy = nullptr;
    QList<TvxSelectItem *> fOrderByItems;
};
