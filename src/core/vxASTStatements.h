#pragma once
// SELECT statements: the root statement, nested query expressions (sub-queries,
// derived tables, common table expressions), the union tree and the SELECT block.
//
//   TSQLSubQueryExpression            one union part (operator before it, ALL)
//     TSQLSubQuerySelectExpression    one SELECT block with its clauses
//     TSQLSubQueryExpressions         a union tree: parts joined by operators
//       TSQLSubSelectStatement        a complete query expression (WITH, ORDER BY ...)
//         TSQLSelectStatement         the root statement of a parsed query
//         TSQLSubSelectStatementProxy stands for a sub-query held elsewhere
//
// Building a statement by hand:
//   auto *st = TSQLSelectStatement::Create(ctx);
//   auto *block = TSQLSubQuerySelectExpression::Create(ctx);
//   block->SelectItems.Set(TSQLSelectItems::Create(ctx));
//   st->Add(block);
//   st->SimpleSQL(builder);
//
// The writers of the SELECT block and of the statement are public so that a
// dialect extender can call them one by one and insert its own clauses
// (TOP after BuildSelectMode, LIMIT after BuildOrderByClause, ...).

#include <QList>
#include <QString>

#include <memory>

#include "core/vxAST.h"

class TSQLBuilder;
class TSQLBuilderSelectFormat;
class TSQLSubQuerySelectMode;
class TSQLSelectItems;
class TSQLFromClause;
class TSQLExpressionItem;
class TSQLGroupByList;
class TSQLWindowClause;
class TSQLOrderByClause;
class TSQLResultOffsetClause;
class TSQLFetchFirstClause;
class TSQLWithClause;
class TvxMetadataFieldsList;
class TvxMetadataField;
class TSQLFromSource;

// ---------------------------------------------------------------------------
// TSQLSubQueryExpression: base of a union part

class TSQLSubQueryExpression : public TastNode
{
    VX_AST_CLASS(TSQLSubQueryExpression, TastNode)

public:
    // The set operator written before this part when it is not the first part
    // of its union tree ("Union" after creation; "Except", "Intersect", a
    // dialect's "Minus" ...). Written as a keyword.
    const QString &UnionOperator() const { return fUnionOperator; }
    void SetUnionOperator(const QString &AValue) { fUnionOperator = AValue; }
    // " All" follows the operator.
    bool All() const { return fAll; }
    void SetAll(bool AValue) { fAll = AValue; }

    // The operator keyword, then (when All) a space and "All".
    void BuildUnionOperator(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // The operator alone, written in one build of ASQLBuilder ("UNION ALL").
    QString GetSimpleUnionOperator(TSQLBuilder *ASQLBuilder);

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

    QString fUnionOperator = QStringLiteral("Union");
    bool fAll = false;
};

// ---------------------------------------------------------------------------
// TSQLSubQuerySelectExpression: one SELECT block

class TSQLSubQuerySelectExpression : public TSQLSubQueryExpression
{
    VX_AST_CLASS(TSQLSubQuerySelectExpression, TSQLSubQueryExpression)

protected:
    // Out of line: the catalog list the node owns is only declared here.
    explicit TSQLSubQuerySelectExpression(TvxBaseSQLContext *ASQLContext);

public:
    ~TSQLSubQuerySelectExpression() override;

    // The result columns of the block as the column binding computes them
    // (owned; never nil).
    TvxMetadataFieldsList *FieldsList() const { return fFieldsList.Get(SQLContext()); }

    TastChild<TSQLSubQuerySelectMode> SelectMode;
    TastChild<TSQLSelectItems> SelectItems;
    TastChild<TSQLFromClause> From;
    TastChild<TSQLExpressionItem> Where;
    TastChild<TSQLGroupByList> GroupBy;
    TastChild<TSQLExpressionItem> Having;
    TastChild<TSQLWindowClause> Window;
    TastChild<TSQLOrderByClause> OrderBy;
    TastChild<TSQLResultOffsetClause> ResultOffset;
    TastChild<TSQLFetchFirstClause> FetchFirst;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // Hands the statistics of the select items to the result columns in
    // FieldsList (an expression item owns one column, t.* and * one per
    // column of their sources); then the children's lists are merged.
    int CalcStatistics() override;

    // The clause writers, in the order BuildSQLDirect calls them.
    void BuildSelectList(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildSelectMode(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildSelectListItems(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildFromClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildWhereClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildGroupByClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildHavingClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildWindowClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildOrderByClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildResultOffsetClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildFetchFirstClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;

private:
    TvxMetadataField *ResultField(int AIndex);
    int AddSourceColumns(TSQLFromSource *ASource, TastNodeBase *AItem, int &AIndex);

    TastNodeFieldsList fFieldsList;
};

// ---------------------------------------------------------------------------
// TSQLSubQueryExpressions: a union tree

class TSQLSubQueryExpressions : public TSQLSubQueryExpression
{
    VX_AST_CLASS(TSQLSubQueryExpressions, TSQLSubQueryExpression)

public:
    ~TSQLSubQueryExpressions() override;

    int Count() { return GetCount(); }
    TSQLSubQueryExpression *Items(int AIndex) { return GetItems(AIndex); }

    // The part at AIndex; the number of parts.
    virtual TSQLSubQueryExpression *GetItems(int AIndex);
    virtual int GetCount();
    // Appends a part (the tree owns it); returns its index.
    virtual int Add(TSQLSubQueryExpression *ASubExpression);
    // The same with a handle, which lets go of the part once the tree holds
    // it (a proxy refuses it, and the handle frees it).
    int Add(TvxOwned<TSQLSubQueryExpression> ASubExpression)
    {
        const int index = Add(ASubExpression.get());
        ASubExpression.release();
        return index;
    }
    // Frees the first occurrence; returns its former index, -1 when absent.
    virtual int Remove(TastNode *AItem);
    // Removes and frees the part at AIndex.
    virtual void Delete(int AIndex);
    // Take a part out without freeing it (nil when AItem is absent).
    virtual TSQLSubQueryExpression *Extract(TSQLSubQueryExpression *AItem);
    virtual TSQLSubQueryExpression *Extract(int AIndex);
    // Frees all parts.
    virtual void Clear();
    // The first SELECT block in reading order (nested groups entered), or nil.
    virtual TSQLSubQuerySelectExpression *FirstUnionSubQuery();

    void GetMyChildren(TastNodesList &AList) override;
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;

private:
    TastItems<TSQLSubQueryExpression> fExpressions;
};

// ---------------------------------------------------------------------------
// TSQLSubSelectStatement: a complete query expression

class TSQLSubSelectStatement : public TSQLSubQueryExpressions
{
    VX_AST_CLASS(TSQLSubSelectStatement, TSQLSubQueryExpressions)

public:
    TastChild<TSQLWithClause> WithClause;
    // ORDER BY, OFFSET and FETCH FIRST of the whole union.
    TastChild<TSQLOrderByClause> OrderBy;
    TastChild<TSQLResultOffsetClause> ResultOffset;
    TastChild<TSQLFetchFirstClause> FetchFirst;
    // A LATERAL derived table or sub-query.
    bool Lateral = false;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    // The WITH clause first (its common table expressions carry their
    // statistics before any source that names them is merged), then the
    // other children, then the statement itself.
    int CalcStatisticsRecursive() override;

    void BuildWithClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildSelects(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildOrderByClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildResultOffsetClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    void BuildFetchFirstClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
    // "Lateral" and a space when Lateral; written by whoever writes the
    // brackets around the sub-query.
    void BuildLateral(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// ---------------------------------------------------------------------------
// TSQLSelectStatement: the root statement

class TSQLSelectStatement : public TSQLSubSelectStatement
{
    VX_AST_CLASS(TSQLSelectStatement, TSQLSubSelectStatement)

public:
    // The statement indented as a whole by the format's IndentGlobal.
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// ---------------------------------------------------------------------------
// TSQLSubSelectStatementProxy

// Stands in the tree for a sub-query whose content lives elsewhere (the query
// model keeps it and builds a fresh statement on demand). A leaf for every
// walk; its list operations refuse to work; writing and cloning go through the
// statement that GetSubQueryAST returns.
class TSQLSubSelectStatementProxy : public TSQLSubSelectStatement
{
    VX_AST_CLASS(TSQLSubSelectStatementProxy, TSQLSubSelectStatement)

public:
    // Creates a proxy of class AClass (a descendant of this class) the way
    // the proxy-moving walk does: the new node in ASQLContext, then its
    // InitProxy with the other arguments.
    static TSQLSubSelectStatementProxy *CreateProxy(const TastNodeClass &AClass, TvxBaseSQLContext *ASQLContext,
                                                    void *AParam, TastNodeBase *ASubQueryParent,
                                                    TSQLSubSelectStatement *ASubQuery);
    // The proxy maker that MoveSubQueryInProxyRecursive takes, for AClass.
    static TastSubQueryProxyClass ProxyClass(const TastNodeClass &AClass);

    // A new statement for the proxied sub-query in ASQLContext, owned by the
    // caller. The base has none to give and raises.
    virtual TastNode *GetSubQueryAST(TvxBaseSQLContext *ASQLContext);

    // Cloning a proxy gives a plain statement: clone it through TastNodeBase
    // (the typed Clone of the class would claim a proxy).
    TastNodeBase *CloneInto(TvxBaseSQLContext *ASQLContext) override;
    void GetMyChildren(TastNodesList &AList) override;
    // Writes a temporary statement from GetSubQueryAST and frees it.
    void BuildSQL(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

    TSQLSubQueryExpression *GetItems(int AIndex) override;
    int GetCount() override;
    using TSQLSubQueryExpressions::Add;
    int Add(TSQLSubQueryExpression *ASubExpression) override;
    int Remove(TastNode *AItem) override;
    void Delete(int AIndex) override;
    TSQLSubQueryExpression *Extract(TSQLSubQueryExpression *AItem) override;
    TSQLSubQueryExpression *Extract(int AIndex) override;
    void Clear() override;
    TSQLSubQuerySelectExpression *FirstUnionSubQuery() override;

protected:
    // The rest of the virtual constructor: AParam, the parent node and the
    // sub-query are for subclasses (the base ignores them; a subclass takes
    // the sub-query over).
    virtual void InitProxy(void *AParam, TastNodeBase *ASubQueryParent, TSQLSubSelectStatement *ASubQuery);
    void Init(void *AParam, TastNodeBase *ASubQueryParent, TSQLSubSelectStatement *ASubQuery)
    {
        InitProxy(AParam, ASubQueryParent, ASubQuery);
    }
    // Refuses: "Assign can't be called with TSQLSubSelectStatementProxy".
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// Raised by the proxy's refusals.
class EvxSubSelectStatementProxyError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxSubSelectStatementProxyError"); }
};

// A union part that is neither a SELECT block nor a union tree where a SELECT
// block is expected ("Invalid class typecast").
class EvxInvalidCast : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxInvalidCast"); }
};
