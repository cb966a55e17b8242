#pragma once
// What the expression nodes ask of their SQL context and dialect while they
// write or test themselves, gathered in one place: the comparison operators,
// the aggregate and built-in function lists, the universal-expressions and
// schema capabilities. Each call goes to the context's or provider's own
// operation when the class offers it, and otherwise answers as the base
// syntax provider does (stated per function).

#include <QString>

class TvxBaseSQLContext;
class TSQLQualifiedName;
class TvxMetadataContainer;

namespace vxExprServices {

// Whether AOperatorName is one of the dialect's comparison operators (exact
// text; base: "=", ">", ">=", "<", "<=", "<>").
bool IsComparisonOperator(TvxBaseSQLContext *ASQLContext, const QString &AOperatorName);
// Whether the name is a plain, prefixed or star aggregate of the dialect
// (base: Avg, Count, Max, Min, Sum, any letter case).
bool IsAggregateName(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName);
// Whether the name is in the dialect's built-in function list (base: none).
bool IsBuiltinFunctionName(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName);
// Makes AName take the spelling of the dialect's built-in list.
void BuiltinFunctionNormalize(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName);
// Whether the dialect takes any expression as a truth value (base: false).
bool IsUniversalExpressions(TvxBaseSQLContext *ASQLContext);
// Whether the dialect qualifies objects by schema (base: true).
bool IsSupportSchemas(TvxBaseSQLContext *ASQLContext);

// The catalog's default database name (may be empty), or nil without a catalog.
TSQLQualifiedName *DefaultDatabaseName(TvxMetadataContainer *AContainer);

} // namespace vxExprServices
