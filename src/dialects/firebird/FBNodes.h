#pragma once
// Syntax-tree nodes and extenders of the Firebird dialect. They are the
// InterBase ones (dialects/interbase/IBNodes.h) with Firebird's spellings:
// - the statement extender, registered for every statement and sub-query
//   (Firebird allows ROWS in a sub-query): ROWS and FOR UPDATE;
// - the SELECT block extender: TRANSACTION, FIRST n [SKIP m] and the PLAN,
//   kept as a token list ("Plan" on a line of its own when the format puts
//   part keywords on their own lines);
// - FOR UPDATE [OF ...] written "For Update Of" (InterBase writes it in
//   upper case).
// CONTAINING and STARTING are the InterBase predicate nodes.

#include "dialects/interbase/IBNodes.h"

class TFirebirdSQLSelectStatementExtender : public TIBSQLSelectStatementExtender
{
    VX_AST_CLASS(TFirebirdSQLSelectStatementExtender, TIBSQLSelectStatementExtender)
};

class TFirebirdSQLSubQuerySelectExpressionExtender : public TIBSQLSubQuerySelectExpressionExtender
{
    VX_AST_CLASS(TFirebirdSQLSubQuerySelectExpressionExtender, TIBSQLSubQuerySelectExpressionExtender)

protected:
    void BuildPlan(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override;
};

class TFirebirdSQLForUpdateClause : public TIBSQLForUpdateClause
{
    VX_AST_CLASS(TFirebirdSQLForUpdateClause, TIBSQLForUpdateClause)

protected:
    const char *const *Keywords() const override;
};

// The Firebird extenders, for a provider's constructor.
void RegisterFirebirdExtenders(TvxBaseSyntaxProvider *AProvider);
