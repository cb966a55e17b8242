#include "core/vxASTExprServices.h"

#include <QStringList>

#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"

namespace vxExprServices {

bool IsComparisonOperator(TvxBaseSQLContext *ASQLContext, const QString &AOperatorName)
{
    Q_UNUSED(ASQLContext);
    static const QStringList operators{QStringLiteral("="), QStringLiteral(">"),  QStringLiteral(">="),
                                       QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>")};
    return operators.contains(AOperatorName);
}

bool IsAggregateName(TvxBaseSQLContext *ASQLContext, const QString &AName)
{
    Q_UNUSED(ASQLContext);
    static const QStringList names{QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("Max"),
                                   QStringLiteral("Min"), QStringLiteral("Sum")};
    return names.contains(AName, Qt::CaseInsensitive);
}

bool IsBuiltinFunctionName(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName, QString *ASpelling)
{
    Q_UNUSED(ASQLContext);
    Q_UNUSED(AName);
    Q_UNUSED(ASpelling);
    // The base dialect lists no built-in functions.
    return false;
}

bool IsUniversalExpressions(TvxBaseSQLContext *ASQLContext)
{
    Q_UNUSED(ASQLContext);
    return false;
}

bool IsSupportSchemas(TvxBaseSQLContext *ASQLContext)
{
    Q_UNUSED(ASQLContext);
    return true;
}

} // namespace vxExprServices
