/*
 * Writes the PLAN part of a SELECT block and supplies the words of the FOR UPDATE clause, then
 * registers the two extenders with a provider. Everything else these nodes do is inherited from
 * their InterBase bases.
 */
#include "dialects/firebird/FBNodes.h"

#include "core/vxASTWriting.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLBuilder.h"

VX_AST_DEFINE_CLASS(TFirebirdSQLSelectStatementExtender)
VX_AST_DEFINE_CLASS(TFirebirdSQLSubQuerySelectExpressionExtender)
VX_AST_DEFINE_CLASS(TFirebirdSQLForUpdateClause)

void TFirebirdSQLSubQuerySelectExpressionExtender::BuildPlan(TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format)
{
    Builder->NewLineOrSpace(vxMainPartsFromNewLine(Format), 0);
    Builder->WriteKeyword(QStringLiteral("Plan"));
    // The scope opens after the keyword is written, so it covers the plan's tokens and leaves Plan
    // itself at the outer level.
    TSQLIndentScope indent(Builder, vxIndentInPart(Format), -1);
    Builder->NewLineOrSpace(vxNewLineAfterPartKeywords(Format), 1);
    Plan->BuildSQL(Builder, Format);
}

const char *const *TFirebirdSQLForUpdateClause::Keywords() const
{
    static const char *const words[] = {"For", "Update", "Of"};
    return words;
}

void RegisterFirebirdExtenders(TvxBaseSyntaxProvider *AProvider)
{
    // The nearest registered class: every statement and sub-query.
    AProvider->RegisterExtender(TSQLSubSelectStatement::StaticClass(),
                                TFirebirdSQLSelectStatementExtender::StaticClass());
    AProvider->RegisterExtender(TSQLSubQuerySelectExpression::StaticClass(),
                                TFirebirdSQLSubQuerySelectExpressionExtender::StaticClass());
}
