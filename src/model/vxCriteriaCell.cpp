// The text of a criteria cell turned into its condition.

#include "model/vxSelectList.h"

#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxSQLContext.h"

void TvxSelectItem::SetConditionString(int AIndex, const QString &AValue)
{
    if (fSelectList && fSelectList->IsListLoading())
        return;
    const QString text = AValue.trimmed();
    TSQLExpressionItem *expression = ExpressionItem();
    if (text.isEmpty() || !expression) {
        SetCondition(AIndex, nullptr);
        return;
    }
    // The cell is read as a condition on the row's expression.
    std::unique_ptr<TSQLExpressionItem> condition(
        SQLContext()->ParseLogicalExpression(ExpressionString() + QLatin1Char(' ') + text, false, true));
    if (!condition)
        return;
    condition->RemoveLExpression(expression);
    SetCondition(AIndex, condition.release());
    TrimConditions();
}
