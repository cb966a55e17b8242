// The text of a criteria cell turned into its condition (the reading itself
// is in vxCriteriaText).

#include "model/vxSelectList.h"

#include "core/vxASTExpressions.h"
#include "core/vxLog.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxCriteriaText.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQueryNodes.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

// Reads the typed text into a condition tree first, then stores it at AIndex; the mode the reader
// returns says how much work the tree still needs. Blank text yields no condition, so SetCondition
// is passed null.
void TvxSelectItem::SetConditionString(int AIndex, const QString &AValue)
{
    if (fSelectList && fSelectList->IsListLoading())
        return;
    if (AIndex < 0)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    if (Log().IsActive())
        Log().Debug(QStringLiteral("TvxSelectItem(%1, %2).SetConditionString: AIndex = %3, AValue = \"%4\"")
                        .arg(Index())
                        .arg(quintptr(this), 0, 16)
                        .arg(AIndex)
                        .arg(AValue));
    TvxMetadataField *field = ExpressionField();
    TSQLExpressionItem *expression = ExpressionItem();
    TvxUnionSubQuery *member = fSelectList ? fSelectList->UnionSubQuery() : nullptr;

    TvxCriteriaCellInput input;
    input.Context = SQLContext();
    // Without a known field the class is cfcNone, for which the reader still recognises dates:
    // 2020-01-31 becomes a date, not a subtraction.
    input.FieldClass = field ? CriteriaFieldClass(field->FieldType()) : cfcNone;
    input.RowIsCondition = expression && expression->IsLogical();
    input.FindFieldSource = [member](const QString &AName) -> TSQLFromSource * {
        if (!member || !member->FromClause())
            return nullptr;
        const QList<TvxDatasource *> sources = member->FromClause()->GetDatasources();
        // Searched from the last source back, so when two sources share a field name the later one
        // wins.
        for (int i = sources.size() - 1; i >= 0; --i) {
            TvxMetadataFieldsList *fields = sources[i]->Fields();
            if (fields && fields->FindFieldByName(AName) >= 0)
                return sources[i]->FromSource();
        }
        return nullptr;
    };
    // Parsing can throw, for instance on 2024-02-30 in a date column; nothing in the row has
    // changed by then.
    TvxCriteriaCellResult cell = ParseCriteriaCellText(AValue, input);
    // One update around storing and the proxies: a row that cannot hold
    // conditions (the trailing empty row) drops the new condition when the
    // update ends, so nothing may touch it after that.
    TvxModelUpdateScope update(this);
    TSQLExpressionItem *condition = cell.Condition.release();
    switch (cell.Mode) {
    case csmNone:
    case csmDirect:
        SetCondition(AIndex, condition);
        break;
    case csmFull:
        PrepareAndFixupExpression(condition);
        // "Price > 10" typed in the Price row is kept as "> 10", since the row supplies the left
        // operand.
        if (expression)
            condition->RemoveLExpression(expression);
        SetCondition(AIndex, condition);
        MoveSubQueriesInProxies(condition);
        break;
    // The reader picks this mode only when the left operand is already missing, so none is
    // removed.
    case csmSubQuery:
        SetCondition(AIndex, condition);
        MoveSubQueriesInProxies(condition);
        break;
    }
    // A type already set is kept; otherwise a condition on Sum(x) goes to HAVING.
    if (fConditionsType == ctNone)
        SetConditionsType(fGrouping || IsAggregatedExpression() ? ctHaving : ctWhere);
    TrimConditions();
    // Only marks the row here; the change loop waits for the outermost update to end.
    NotifySQLUpdated();
}
