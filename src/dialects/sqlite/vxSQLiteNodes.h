#pragma once
// What only SQLite writes in a SELECT, on the shared syntax tree:
// - TSQLiteExpressionInTable: "a IN t", a table name after IN, no brackets;
// - TSQLiteCollate: "COLLATE name" of an ORDER BY item;
// and the extenders the SQLite provider attaches to shared nodes:
// - TSQLtSubSelectStatementExtender / TSQLtSelectStatementExtender: the
//   statement's LIMIT clause (TSQLLimit, TSQLOffsetLimit or TSQLLimitOffset),
//   written after the statement's own parts;
// - TSQLOrderByItemExtender: the item's collation, written between its
//   expression and its sort order (then NULLS FIRST / LAST);
// - TSQLiteWithClauseItemExtender: a common table expression's [NOT]
//   MATERIALIZED.

#include "core/vxAST.h"
#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTTokens.h"

class TSQLiteExpressionInTable : public TSQLExpressionIn
{
    VX_AST_CLASS(TSQLiteExpressionInTable, TSQLExpressionIn)

public:
    TastChild<TSQLDatabaseObject> Table;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLiteCollate : public TastNode
{
    VX_AST_CLASS(TSQLiteCollate, TastNode)

public:
    TastChild<TastTokenIdentifier> Collation;

    void BuildSQLDirect(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

class TSQLtSubSelectStatementExtender : public TastExtender
{
    VX_AST_CLASS(TSQLtSubSelectStatementExtender, TastExtender)

public:
    TastChild<TSQLLimit> Limit;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
    // The statement's parts as the shared statement writes them, then LIMIT.
    void BuildStatement(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format);
};

class TSQLtSelectStatementExtender : public TSQLtSubSelectStatementExtender
{
    VX_AST_CLASS(TSQLtSelectStatementExtender, TSQLtSubSelectStatementExtender)

public:
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TSQLOrderByItemExtender : public TastExtender
{
    VX_AST_CLASS(TSQLOrderByItemExtender, TastExtender)

public:
    TastChild<TSQLiteCollate> Collate;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void RegisterASTFields(TastFieldsList *AList) override;
};

// A common table expression's AS MATERIALIZED or AS NOT MATERIALIZED.
enum TSQLiteMaterialization { smDefault, smMaterialized, smNotMaterialized };

class TSQLiteWithClauseItemExtender : public TastExtender
{
    VX_AST_CLASS(TSQLiteWithClauseItemExtender, TastExtender)

public:
    TSQLiteMaterialization Materialization = smDefault;

    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;

protected:
    void DoConditionalAssign(TastNodeBase *ASource, const TvxConditionalCloneCallback &ACallback,
                             const TvxConditionalCloneMappingCallback &AMappingCallback,
                             TastGarbage &AGarbage) override;
};

// The limit extender of a statement node, or nil (not a SQLite statement).
TSQLtSubSelectStatementExtender *SQLiteLimitExtender(TastNode *AStatement);
