#pragma once
// Syntax-tree nodes and extenders of the InterBase dialect, shared by the
// Firebird dialect (which builds on this one):
// - CONTAINING and STARTING [WITH] predicates (both dialects);
// - FOR UPDATE [OF columns];
// - the InterBase PLAN expression and its items (Firebird keeps its plan as
//   a token list);
// - the statement extender (ROWS and FOR UPDATE after ORDER BY) and the
//   SELECT block extender (SELECT TRANSACTION name, PLAN after HAVING) that
//   write the shared nodes in the servers' clause order.

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"

#include <cstdint>

class TvxBaseSyntaxProvider;

// left [NOT] CONTAINING right
class TSQLExpressionContaining : public TSQLExpressionOperationExpression
{
    VX_AST_CLASS(TSQLExpressionContaining, TSQLExpressionOperationExpression)

public:
    bool HaveNot = false;

    bool IsLogical() override { return true; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// left [NOT] STARTING [WITH] right
class TSQLExpressionStarting : public TSQLExpressionOperationExpression
{
    VX_AST_CLASS(TSQLExpressionStarting, TSQLExpressionOperationExpression)

public:
    bool HaveNot = false;
    bool HaveWith = false; // WITH was written after STARTING

    bool IsLogical() override { return true; }
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// FOR UPDATE [OF column, ...]: the list holds the columns (TSQLObjectColumn).
// InterBase writes the three keywords in upper case.
class TIBSQLForUpdateClause : public TastNodeWithList
{
    VX_AST_CLASS(TIBSQLForUpdateClause, TastNodeWithList)

public:
    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    // The spellings of FOR, UPDATE and OF.
    virtual const char *const *Keywords() const;
};

enum TIBPlanType : uint8_t { ptNone, ptJoin, ptMerge, ptSort, ptSortMerge };
enum TIBPlanItemType : uint8_t { piNatural, piIndex, piOrder };

// [JOIN | MERGE | SORT [MERGE]] ( member, ... ): the members are plan items
// and nested plan expressions.
class TIBSQLPlanExpression : public TastNodeWithList
{
    VX_AST_CLASS(TIBSQLPlanExpression, TastNodeWithList)

public:
    TIBPlanType PlanType = ptNone;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// object NATURAL | object INDEX (i, ...) | object ORDER i: the list holds the
// index names (identifier tokens).
class TIBSQLPlanItem : public TastNodeWithList
{
    VX_AST_CLASS(TIBSQLPlanItem, TastNodeWithList)

public:
    TastChild<TSQLDatabaseObject> ObjectName;
    TIBPlanItemType PlanItemType = piNatural;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// --- extenders ----------------------------------------------------------------------

// A select statement: the WITH clause, the blocks, ORDER BY, then ROWS and
// FOR UPDATE. The top-level statement is written within the format's global
// indent.
class TIBSQLSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TIBSQLSelectStatementExtender, TastExtender)

public:
    TastChild<TSQLSubQueryRowsClause> Rows;
    TastChild<TIBSQLForUpdateClause> ForUpdate;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// One SELECT block: SELECT [TRANSACTION name] [FIRST n [SKIP m]] [mode]
// items, FROM, WHERE, GROUP BY, HAVING, PLAN, the block's ORDER BY. FIRST and
// SKIP are Firebird's; the InterBase parser never sets them.
class TIBSQLSubQuerySelectExpressionExtender : public TastExtender
{
    VX_AST_CLASS(TIBSQLSubQuerySelectExpressionExtender, TastExtender)

public:
    TastChild<TastTokenIdentifier> Transaction;
    TastChild<TSQLSubQueryFirstSkipClause> First;
    // InterBase: a TIBSQLPlanExpression; Firebird: the plan's token list.
    TastChild<TastNodeWithList> Plan;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    // PLAN and the plan, after HAVING.
    virtual void BuildPlan(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

// The InterBase extenders, for a provider's constructor.
void RegisterIBExtenders(TvxBaseSyntaxProvider *AProvider);

// The extender of a node when it is of class T (nil otherwise or without one).
template <class T>
T *IBExtender(const TastNode *ANode)
{
    return ANode ? dynamic_cast<T *>(ANode->Extender()) : nullptr;
}
