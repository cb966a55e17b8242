#pragma once
// What the expression nodes ask of their SQL context and dialect while they
// write or test themselves, gathered in one place: the comparison operators,
// the aggregate and built-in function lists and the universal-expressions
// capability. Until the SQL context offers these look-ups itself, they answer
// as the base syntax provider does.

#include <QString>

class TvxBaseSQLContext;
class TSQLQualifiedName;

namespace vxExprServices {

// Whether AOperatorName is one of the dialect's comparison operators
// (exact text: "=", ">", ">=", "<", "<=", "<>").
bool IsComparisonOperator(TvxBaseSQLContext *ASQLContext, const QString &AOperatorName);
// Whether the one-part name is a plain, prefixed or star aggregate of the dialect.
bool IsAggregateName(TvxBaseSQLContext *ASQLContext, const QString &AName);
// Whether the name is in the dialect's built-in function list; when it is,
// ASpelling receives the list's spelling.
bool IsBuiltinFunctionName(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName, QString *ASpelling);
// Whether the dialect treats every expression as a possible truth value.
bool IsUniversalExpressions(TvxBaseSQLContext *ASQLContext);
// Whether the dialect qualifies objects by schema.
bool IsSupportSchemas(TvxBaseSQLContext *ASQLContext);

} // namespace vxExprServices
