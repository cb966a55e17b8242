/*
 * Carries a row limit between node form and text. One direction prints the count and offset
 * expressions of an existing node; the other turns two caller texts into number constants under a
 * new node. On the way in, the digit check runs before a node is created, so a refused value
 * raises with nothing half built.
 */
#include "dialects/common/vxLimitClauses.h"

#include "core/vxASTExpressions.h"
#include "core/vxParser.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"

void vxLimitTexts(TvxBaseSQLContext *ASQLContext, TSQLLimit *ALimit, QString &AOffset, QString &ACount)
{
    AOffset.clear();
    ACount.clear();
    if (!ALimit || !ASQLContext)
        return;
    TSQLBuilder *builder = ASQLContext->SQLBuilderExpression();
    if (ALimit->Limit)
        ACount = ALimit->Limit->SimpleSQL(builder);
    if (auto *offset = dynamic_cast<TSQLOffsetLimit *>(ALimit); offset && offset->Offset)
        AOffset = offset->Offset->SimpleSQL(builder);
}

bool vxIsLimitNumber(const QString &AText)
{
    const QString text = AText.trimmed();
    // The longest accepted value, 999999999999999999, fits a signed 64-bit integer. A sign or a
    // decimal point fails the loop below, so "-1" and "1.5" are refused.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

void vxRequireLimitNumbers(const QString &AOffset, const QString &ACount)
{
    // The count comes first, so it is the one named when both are bad. Blank texts pass as not
    // given.
    for (const QString *value : {&ACount, &AOffset})
        if (!value->trimmed().isEmpty() && !vxIsLimitNumber(*value))
            throw EvxSQLError(VXQB_MSG("vxQBLimitNotANumber", "A row limit must be a whole number: \"%s\"")
                                  .replace(QStringLiteral("%s"), value->trimmed()),
                              value->trimmed());
}

TvxOwned<TSQLExpressionItem> vxLimitNumber(TvxBaseSQLContext *ASQLContext, const QString &AText)
{
    TvxOwned<TSQLExpressionConstant> constant = TSQLExpressionConstant::New(ASQLContext);
    constant->AddNumber(AText.trimmed(), false, 2);
    return constant;
}

TvxOwned<TSQLLimit> vxNewLimitNode(TvxBaseSQLContext *ASQLContext, const QString &AOffset, const QString &ACount)
{
    // This return precedes the check, so a bad offset without a count raises nothing.
    if (ACount.trimmed().isEmpty())
        return nullptr;
    vxRequireLimitNumbers(AOffset, ACount);
    if (AOffset.trimmed().isEmpty()) {
        TvxOwned<TSQLLimit> limit = TSQLLimit::New(ASQLContext);
        limit->Limit.Set(vxLimitNumber(ASQLContext, ACount));
        return limit;
    }
    TvxOwned<TSQLLimitOffset> limit = TSQLLimitOffset::New(ASQLContext);
    limit->Limit.Set(vxLimitNumber(ASQLContext, ACount));
    limit->Offset.Set(vxLimitNumber(ASQLContext, AOffset));
    return limit;
}
