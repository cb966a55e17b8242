#pragma once
// Syntax-tree nodes and extenders of the Transact-SQL dialects.
//
// The shared tree has no place for COLLATE, an explicit ALL in an aggregate, CONTAINSTABLE / FREETEXTTABLE
// sources, COMPUTE ... BY, local-variable assignments in the select list,
// TOP and INTO on a SELECT block, GROUP BY ALL ... WITH CUBE / ROLLUP, the
// FOR and OPTION clauses and table hints. The dialect keeps them in five node
// classes of its own and in extenders: objects the provider attaches to
// shared nodes (RegisterMSSQLExtenders), which hold the extra parts and write
// the whole node in the server's clause order. The Sybase dialect, built on
// this one, registers the same extenders.

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "dialects/common/vxQuantifiedCalls.h"

#include <cstdint>

class TvxBaseSyntaxProvider;

// COLLATE name, after an expression (held by the expression's extender).
class TMSSQLCollate : public TastNode
{
    VX_AST_CLASS(TMSSQLCollate, TastNode)

public:
    TastChild<TastTokenIdentifier> Collation;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// CONTAINSTABLE / FREETEXTTABLE (table, column | *, 'search' [, n]); the
// searched table is the inherited FromObj.
class TSQLFromFullTextQuery : public TSQLFromObject
{
    VX_AST_CLASS(TSQLFromFullTextQuery, TSQLFromObject)

public:
    TastChild<TastToken> FuncName;
    TastChild<TSQLObjectColumn> FromCol; // nil: all columns ("*")
    TastChild<TastToken> What;
    TastChild<TastTokenNumber> Count;

    void BuildExpression(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// One aggregate of a COMPUTE clause: SUM(expression).
class TSQLComputeItem : public TastNode
{
    VX_AST_CLASS(TSQLComputeItem, TastNode)

public:
    TastChild<TSQLQualifiedName> FuncName;
    TastChild<TSQLExpressionItem> Expression;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// COMPUTE item { , item } [ BY expressions ]; the items (with their
// separators) are the list.
class TSQLComputeClause : public TastNodeWithList
{
    VX_AST_CLASS(TSQLComputeClause, TastNodeWithList)

public:
    TastChild<TSQLExpressionsList> ByPart;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// @variable = expression (or a compound assignment such as +=) in a select list.
class TSQLExpressionLocalVarOperation : public TSQLExpressionItem
{
    VX_AST_CLASS(TSQLExpressionLocalVarOperation, TSQLExpressionItem)

public:
    TastChild<TastTokenBuiltin> LocalVariableName;
    TastChild<TastTokenSymbol> Operation;
    TastChild<TSQLExpressionItem> Expression;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// --- extenders -------------------------------------------------------------------

// Every expression: a trailing COLLATE.
class TMSSQLExpressionItemExtender : public TastExtender
{
    VX_AST_CLASS(TMSSQLExpressionItemExtender, TastExtender)

public:
    TastChild<TMSSQLCollate> Collate;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// One SELECT block: TOP after the select mode, INTO after the select list.
class TMSSQLSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TMSSQLSubQuerySelectExpressionExtender, TastExtender)

public:
    TastChild<TSQLSubQueryTopPart> Top;
    TastChild<TSQLQualifiedName> Into;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// GROUP BY ALL ... WITH CUBE / WITH ROLLUP.
class TMSSQLGroupByListExtender : public TastExtender
{
    VX_AST_CLASS(TMSSQLGroupByListExtender, TastExtender)

public:
    enum : uint8_t { gwNone = 0, gwCube = 1, gwRollup = 2 };
    bool All = false;
    uint8_t GroupWith = gwNone;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// A statement or sub-query: COMPUTE, FOR and OPTION after ORDER BY, OFFSET
// and FETCH, in that order.
class TMSSQLSubSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TMSSQLSubSelectStatementExtender, TastExtender)

public:
    TastChild<TSQLComputeClause> Compute;
    TastChild<TastNodeWithList> ForClause;
    TastChild<TastNodeWithList> Option;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    // The statement's clauses, then COMPUTE, FOR and OPTION.
    void BuildStatement(TSQLSubSelectStatement *AStatement, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

// The top-level statement: the same, within the format's global indent.
class TMSSQLSelectStatementExtender : public TMSSQLSubSelectStatementExtender
{
    VX_AST_CLASS(TMSSQLSelectStatementExtender, TMSSQLSubSelectStatementExtender)

public:
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

// Every FROM source: the table or join hint list after it (WITH (NOLOCK)).
class TMSSQLFromSourceExtender : public TastExtender
{
    VX_AST_CLASS(TMSSQLFromSourceExtender, TastExtender)

public:
    TastChild<TastNodeWithList> ObjectJoinHint;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// The extenders of the node classes above, for a provider's constructor.
void RegisterMSSQLExtenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a node when it is of class T (nil otherwise or without one).
template <class T>
T *MSSQLExtender(const TastNode *ANode)
{
    return ANode ? dynamic_cast<T *>(ANode->Extender()) : nullptr;
}
