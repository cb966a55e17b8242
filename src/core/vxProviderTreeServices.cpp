// Tree services of the syntax provider: wrapping a query into an outer
// SELECT, naming output columns, and working out expression data types.

#include "core/vxBaseSyntaxProvider.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"

TSQLSelectStatement *TvxBaseSyntaxProvider::WrapQuery(TSQLSubSelectStatement *AQuery, bool AExtractOrderBy)
{
    VX_ASSERT(AQuery != nullptr);
    (void)AExtractOrderBy;
    throw Exception(QStringLiteral("WrapQuery is not available yet"));
}

QStringList TvxBaseSyntaxProvider::ExpandQueryColumns(TSQLSubQuerySelectExpression *AQuery)
{
    VX_ASSERT(AQuery != nullptr);
    return QStringList();
}

QStringList TvxBaseSyntaxProvider::GetQueryColumnNames(TSQLSubQuerySelectExpression *AQuery)
{
    VX_ASSERT(AQuery != nullptr);
    return QStringList();
}

bool TvxBaseSyntaxProvider::IsQueryHaveDuplicatedColumnNames(TSQLSubQuerySelectExpression *AQuery)
{
    const QStringList names = GetQueryColumnNames(AQuery);
    for (int i = 0; i < names.size(); ++i)
        for (int j = i + 1; j < names.size(); ++j)
            if (names[i] == names[j])
                return true;
    return false;
}

bool TvxBaseSyntaxProvider::CalcExpressionType(TSQLExpressionItem *AExpr)
{
    VX_ASSERT(AExpr != nullptr);
    return false;
}

bool TvxBaseSyntaxProvider::CalcAggregateExpressionType(TSQLExpressionItem *AExpr)
{
    return false;
}

bool TvxBaseSyntaxProvider::CalcFunctionExpressionType(TSQLExpressionItem *)
{
    return false;
}
