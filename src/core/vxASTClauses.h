#pragma once
// The clauses of a SELECT: select list and items with their aliases, select
// modes, ORDER BY, GROUP BY, WINDOW, WITH, OFFSET ... ROWS, FETCH FIRST, and
// the row-limiting clauses that dialect extenders attach (LIMIT, OFFSET, TOP,
// FIRST ... SKIP, ROWS ... TO).
//
// Each class only writes itself; where a clause stands in the statement is the
// business of the SELECT block (vxASTStatements.h) or of a dialect extender.

#include <QString>

#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"

class TSQLSubSelectStatement;
class TvxMetadataFieldsList;

// ---------------------------------------------------------------------------
// Aliases

class TSQLAliasExpression : public TastNode
{
    VX_AST_CLASS(TSQLAliasExpression, TastNode)

public:
    // An identifier, or a string literal where a dialect allows one.
    TastChild<TastToken> Alias;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void Init(TastToken *AAlias) { Alias.Set(AAlias); }
};

// The alias stands before the expression, joined by "=".
class TSQLAliasEqualsExpression : public TSQLAliasExpression
{
    VX_AST_CLASS(TSQLAliasEqualsExpression, TSQLAliasExpression)
};

class TSQLAliasExpressionAlias : public TSQLAliasExpression
{
    VX_AST_CLASS(TSQLAliasExpressionAlias, TSQLAliasExpression)

public:
    // The source text had AS.
    bool AsKeyword = false;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// The column-name list of a derived table or common table expression: x(a, b).
class TastAliasExpressionsList : public TastNodeWithList
{
    VX_AST_CLASS(TastAliasExpressionsList, TastNodeWithList)

public:
    TSQLAliasExpression *Items(int AIndex) const
    {
        return static_cast<TSQLAliasExpression *>(TastNodeWithList::Items(AIndex));
    }
    int Add(TSQLAliasExpression *AItem) { return TastNodeWithList::Add(AItem); }
    int Add(TvxOwned<TSQLAliasExpression> AItem) { return TastNodeWithList::Add(std::move(AItem)); }
    void Insert(int AIndex, TSQLAliasExpression *AItem) { TastNodeWithList::Insert(AIndex, AItem); }
    void Insert(int AIndex, TvxOwned<TSQLAliasExpression> AItem) { TastNodeWithList::Insert(AIndex, std::move(AItem)); }
    // A new alias holding an identifier with this text (parsed, quoted if needed).
    TSQLAliasExpression *AddAlias(const QString &AName);

protected:
    void AfterConstruction() override;
};

// ---------------------------------------------------------------------------
// Select list

class TSQLSelectItem : public TastNode
{
    VX_AST_CLASS(TSQLSelectItem, TastNode)
};

// *
class TSQLSelectItemAllColumns : public TSQLSelectItem
{
    VX_AST_CLASS(TSQLSelectItemAllColumns, TSQLSelectItem)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// t.*
class TSQLSelectItemAllTableColumns : public TSQLSelectItem
{
    VX_AST_CLASS(TSQLSelectItemAllTableColumns, TSQLSelectItem)

public:
    TastChild<TSQLDatabaseObject> DatabaseObject;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// An expression with an optional alias.
class TSQLSelectItemExpression : public TSQLSelectItem
{
    VX_AST_CLASS(TSQLSelectItemExpression, TSQLSelectItem)

public:
    TastChild<TSQLAliasExpression> Alias;
    TastChild<TSQLExpressionItem> Expression;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void Init(TSQLExpressionItem *AExpression) { Expression.Set(AExpression); }
};

class TSQLSelectItems : public TastNodeWithList
{
    VX_AST_CLASS(TSQLSelectItems, TastNodeWithList)

public:
    // Appends an item of the list's context (the list owns it).
    int Add(TSQLSelectItem *ASelectItem);
    int Add(TvxOwned<TSQLSelectItem> ASelectItem)
    {
        const int index = Add(ASelectItem.get());
        ASelectItem.release();
        return index;
    }
    TSQLSelectItem *Items(int AIndex) const
    {
        return static_cast<TSQLSelectItem *>(TastNodeWithList::Items(AIndex));
    }

    // The items separated by "," and a space (new-line index 2).
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void AfterConstruction() override;
};

// ---------------------------------------------------------------------------
// Select modes

class TSQLSubQuerySelectMode : public TastNode
{
    VX_AST_CLASS(TSQLSubQuerySelectMode, TastNode)

protected:
    // A space and AWord.
    void BuildMode(TSQLBuilder *Builder, const QString &AWord);
};

#define VX_DECLARE_SELECT_MODE(AClass) \
    class AClass : public TSQLSubQuerySelectMode \
    { \
        VX_AST_CLASS(AClass, TSQLSubQuerySelectMode) \
\
    public: \
        void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override; \
    };

VX_DECLARE_SELECT_MODE(TSQLSubQuerySelectModeAll)
VX_DECLARE_SELECT_MODE(TSQLSubQuerySelectModeDistinct)
VX_DECLARE_SELECT_MODE(TSQLSubQuerySelectModeDistinctRow)
VX_DECLARE_SELECT_MODE(TSQLSubQuerySelectModeUnique)
#undef VX_DECLARE_SELECT_MODE

// ---------------------------------------------------------------------------
// ORDER BY

enum TSQLOrderByOrders { obAsc, obDesc };
enum TSQLOrderByNullOrdering { obnDefault, obnNullsFirst, obnNullsLast };

class TSQLOrderByItem : public TastNode
{
    VX_AST_CLASS(TSQLOrderByItem, TastNode)

public:
    TastChild<TSQLExpressionItem> Expression;
    // Dialect words written after the item, or nil.
    TastChild<TastNodeWithList> PostExpression;
    TSQLOrderByOrders Sort = obAsc;
    TSQLOrderByNullOrdering NullOrdering = obnDefault;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // " Desc" for obDesc (ASC is never written).
    void BuildSortOrder(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // " Nulls First" / " Nulls Last", then the post expression.
    void BuildNullOrdering(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(TSQLExpressionItem *AExpression, TSQLOrderByOrders ASort = obAsc)
    {
        Expression.Set(AExpression);
        Sort = ASort;
    }
};

class TSQLOrderByClause : public TastNodeWithList
{
    VX_AST_CLASS(TSQLOrderByClause, TastNodeWithList)

public:
    // ORDER SIBLINGS BY.
    bool Siblings = false;

    TSQLOrderByItem *Items(int AIndex) const
    {
        return static_cast<TSQLOrderByItem *>(TastNodeWithList::Items(AIndex));
    }
    void SetItems(int AIndex, TSQLOrderByItem *AValue) { TastNodeWithList::SetItems(AIndex, AValue); }

    // "Order [Siblings] By".
    void BuildOrderByKeywords(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The items with a separator made for ListFormat (", " without one).
    void BuildOrderByList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                          TSQLBuilderItemsListFormat *ListFormat);
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void AfterConstruction() override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// GROUP BY

enum TSQLGroupByType { gbtNone, gbtCube, gbtRollup, gbtGroupingSets, gbtAll };

class TSQLGroupByList : public TSQLExpressionsList
{
    VX_AST_CLASS(TSQLGroupByList, TSQLExpressionsList)

public:
    // GROUP BY *.
    bool GroupByStar = false;
    TSQLGroupByType GroupByType = gbtNone;

    // "Group By".
    void BuildGroupByKeywords(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The grouping list (CUBE(...), ROLLUP(...), GROUPING SETS(...), * or the items).
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// WINDOW

class TSQLWindowItem : public TastNode
{
    VX_AST_CLASS(TSQLWindowItem, TastNode)

public:
    TastChild<TastTokenIdentifier> Name;
    // The tokens of the window's definition (what stands in its brackets).
    TastChild<TastNodeWithList> Definition;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLWindowClause : public TastNodeWithList
{
    VX_AST_CLASS(TSQLWindowClause, TastNodeWithList)

public:
    TSQLWindowItem *Items(int AIndex) const
    {
        return static_cast<TSQLWindowItem *>(TastNodeWithList::Items(AIndex));
    }
    void SetItems(int AIndex, TSQLWindowItem *AValue) { TastNodeWithList::SetItems(AIndex, AValue); }

    // "Window".
    void BuildWindowKeyword(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildWindowList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format,
                         TSQLBuilderItemsListFormat *ListFormat);
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void AfterConstruction() override;
};

// ---------------------------------------------------------------------------
// WITH

class TSQLWithClauseItem : public TastNode
{
    VX_AST_CLASS(TSQLWithClauseItem, TastNode)

protected:
    // Out of line: the catalog list the node owns is only declared here.
    explicit TSQLWithClauseItem(TvxBaseSQLContext *ASQLContext);

public:
    ~TSQLWithClauseItem() override;

    TastChild<TastTokenIdentifier> Name;
    // The explicit column names, or nil.
    TastChild<TastAliasExpressionsList> ColumnNamesList;
    TastChild<TSQLSubSelectStatement> SubQuery;

    // The result columns of the common table expression (owned; never nil).
    TvxMetadataFieldsList *FieldsList() const { return fFieldsList.Get(SQLContext()); }

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;

private:
    TastNodeFieldsList fFieldsList;
};

class TSQLWithClause : public TastNodeWithList
{
    VX_AST_CLASS(TSQLWithClause, TastNodeWithList)

public:
    // The word RECURSIVE as written, or nil.
    TastChild<TastTokenKeyword> Recursive;

    TSQLWithClauseItem *Items(int AIndex) const
    {
        return static_cast<TSQLWithClauseItem *>(TastNodeWithList::Items(AIndex));
    }

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void AfterConstruction() override;
};

// ---------------------------------------------------------------------------
// Row limiting

// OFFSET n ROWS
class TSQLResultOffsetClause : public TastNode
{
    VX_AST_CLASS(TSQLResultOffsetClause, TastNode)

public:
    TastChild<TSQLExpressionItem> Count;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void Init(TSQLExpressionItem *ACount) { Count.Set(ACount); }
};

// FETCH FIRST [n [PERCENT]] ROW[S] {ONLY | WITH TIES}
class TSQLFetchFirstClause : public TastNode
{
    VX_AST_CLASS(TSQLFetchFirstClause, TastNode)

public:
    TastChild<TSQLExpressionItem> Count;
    bool Percent = false;
    bool WithTies = false;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
    void Init(TSQLExpressionItem *ACount) { Count.Set(ACount); }
};

// LIMIT count (nil: LIMIT ALL)
class TSQLLimit : public TastNode
{
    VX_AST_CLASS(TSQLLimit, TastNode)

public:
    TastChild<TSQLExpressionItem> Limit;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// LIMIT offset, count
class TSQLOffsetLimit : public TSQLLimit
{
    VX_AST_CLASS(TSQLOffsetLimit, TSQLLimit)

public:
    TastChild<TSQLExpressionItem> Offset;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// LIMIT count OFFSET offset
class TSQLLimitOffset : public TSQLOffsetLimit
{
    VX_AST_CLASS(TSQLLimitOffset, TSQLOffsetLimit)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// OFFSET offset
class TSQLOffset : public TastNode
{
    VX_AST_CLASS(TSQLOffset, TastNode)

public:
    TastChild<TSQLExpressionItem> Offset;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// WITH TIES
class TSQLSubQueryTopWithTies : public TastNode
{
    VX_AST_CLASS(TSQLSubQueryTopWithTies, TastNode)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// Base of the clauses written after the select mode.
class TSQLSubQueryTopPart : public TastNode
{
    VX_AST_CLASS(TSQLSubQueryTopPart, TastNode)

public:
    TastChild<TSQLSubQueryTopWithTies> WithTies;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// TOP n [START AT m] [WITH TIES]
class TSQLSubQueryTopRows : public TSQLSubQueryTopPart
{
    VX_AST_CLASS(TSQLSubQueryTopRows, TSQLSubQueryTopPart)

public:
    TastChild<TSQLExpressionItem> Count;
    TastChild<TSQLExpressionItem> Start;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// TOP n PERCENT [WITH TIES]
class TSQLSubQueryTopPercent : public TSQLSubQueryTopRows
{
    VX_AST_CLASS(TSQLSubQueryTopPercent, TSQLSubQueryTopRows)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// FIRST n [SKIP m]
class TSQLSubQueryFirstSkipClause : public TSQLSubQueryTopPart
{
    VX_AST_CLASS(TSQLSubQueryFirstSkipClause, TSQLSubQueryTopPart)

public:
    TastChild<TSQLExpressionItem> Count;
    TastChild<TSQLExpressionItem> Skip;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// ROWS n [TO m | BY m PERCENT] [WITH TIES]
class TSQLSubQueryRowsClause : public TSQLSubQueryTopPart
{
    VX_AST_CLASS(TSQLSubQueryRowsClause, TSQLSubQueryTopPart)

public:
    TastChild<TSQLExpressionItem> Count;
    TastChild<TSQLExpressionItem> ToBy;
    bool Percent = false;
    bool WithTies = false;

    // Copies the node and then Percent and WithTies (a filtered copy leaves
    // both false).
    void Assign(TastNodeBase *ASource);
    TastNodeBase *CloneInto(TvxBaseSQLContext *ASQLContext) override;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};
