#pragma once
// Syntax-tree nodes and extenders of the Informix dialect:
// - the substring brackets expr[a,b], the constructors Row(...), Set(...),
//   MultiSet(...), List(...) and the MultiSet(sub-query) collection;
// - the query-block extender: SKIP n and FIRST / LIMIT / MIDDLE n after
//   SELECT (counts kept as the whole numbers written);
// - the sub-query extender (a statement-level LIMIT) and the statement
//   extender (LIMIT, then FOR READ ONLY / FOR UPDATE OF ...).

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTLists.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"

class TvxBaseSyntaxProvider;

// expr[First,Last]: a substring of a character column.
class TinfSQLSubstringOperator : public TSQLExpressionOperation
{
    VX_AST_CLASS(TinfSQLSubstringOperator, TSQLExpressionOperation)

public:
    QString First;
    QString Last;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// Row(a, b), Set(...), MultiSet(...), List(...): the items are the elements.
class TinfSQLConctructorExpression : public TSQLExpressionItemWithList
{
    VX_AST_CLASS(TinfSQLConctructorExpression, TSQLExpressionItemWithList)

public:
    QString Name; // "Row", "Set", "MultiSet" or "List"

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// MultiSet(select ...): a collection made of a sub-query's rows.
class TinfSQLCollectionSubquery : public TSQLExpressionSelect
{
    VX_AST_CLASS(TinfSQLCollectionSubquery, TSQLExpressionSelect)

public:
    QString Name = QStringLiteral("MultiSet");

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// --- extenders ----------------------------------------------------------------------

// A query block: Select [Skip n] [First|Limit|Middle n] [mode] items From ...
class TinfSQLSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TinfSQLSubQuerySelectExpressionExtender, TastExtender)

public:
    QString SkipCount;                      // empty: no SKIP
    TastChild<TastTokenKeyword> SelectRowsType; // "First", "Limit" or "Middle"; nil: none
    QString SelectCount;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// A sub-query: the blocks, ORDER BY, then its LIMIT clause.
class TinfSQLSubSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TinfSQLSubSelectStatementExtender, TastExtender)

public:
    TastChild<TSQLLimit> Limit;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildLimitClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The statement: within the global indent, the shared parts, LIMIT and the
// FOR clause (a token list: "For Read Only", "For Update Of a, b").
class TinfSQLSelectStatementExtender : public TinfSQLSubSelectStatementExtender
{
    VX_AST_CLASS(TinfSQLSelectStatementExtender, TinfSQLSubSelectStatementExtender)

public:
    TastChild<TastTokenList> forClause;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
    void BuildForClause(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The Informix extenders, for the provider's constructor.
void RegisterInformixExtenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a node when it is of class T (nil otherwise or without one).
template <class T>
T *InformixExtender(const TastNode *ANode)
{
    return ANode ? dynamic_cast<T *>(ANode->Extender()) : nullptr;
}

// The database part of a name on another server: db@server in
// db@server:owner.tab. The identifier is the database; the server follows
// "@" with no blank.
class TinfDatabaseAtServer : public TastTokenIdentifier
{
    VX_AST_CLASS(TinfDatabaseAtServer, TastTokenIdentifier)

public:
    TastChild<TastTokenIdentifier> Server;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// x ::type. The space keeps a name before "::" from reading as a database
// prefix ("x::int" scans as "x:" and ":int").
class TinfSQLCastOperator : public TSQLExpressionCastOperator
{
    VX_AST_CLASS(TinfSQLCastOperator, TSQLExpressionCastOperator)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};
