/*
 * Answers questions about an SQL dialect for the expression nodes. Templates in the unnamed
 * namespace test at compile time whether the context or provider class has an operation, then
 * either call it or return a fixed answer. The functions in vxExprServices are thin wrappers that
 * choose the object to ask, a context or its syntax provider, and settle some null arguments
 * first. Nothing is stored apart from two constant word lists.
 */
#include "core/vxASTExprServices.h"

#include <QStringList>

#include <concepts>

#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"

namespace {

// This has to be a template: a requires test on a missing member yields false only when the
// expression depends on a template parameter, and the branch not taken is then dropped.
template <class C>
bool ContextIsComparisonOperator(C *AContext, const QString &AOperatorName)
{
    if constexpr (requires { {AContext->ComparisonOperators()->contains(AOperatorName)} -> std::convertible_to<bool>; })
        return AContext->ComparisonOperators()->contains(AOperatorName);
    else if constexpr (requires { {AContext->ComparisonOperators().contains(AOperatorName)} -> std::convertible_to<bool>; })
        return AContext->ComparisonOperators().contains(AOperatorName);
    else {
        // The list is built on the first call and shared afterwards. The comparison is by exact
        // text, so ">=" matches but "> =" does not.
        static const QStringList operators{QStringLiteral("="), QStringLiteral(">"),  QStringLiteral(">="),
                                           QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>")};
        return operators.contains(AOperatorName);
    }
}

template <class C>
bool ContextIsAggregate(C *AContext, TSQLQualifiedName *AName)
{
    // All three operations must exist for the context to be asked. A class with just one or two of
    // them gets the fixed name list below.
    if constexpr (requires {
                      {AContext->IsNameOfPrefixedAggregate(AName)} -> std::convertible_to<bool>;
                      {AContext->IsNameOfAggregate(AName)} -> std::convertible_to<bool>;
                      {AContext->IsNameOfStarAggregate(AName)} -> std::convertible_to<bool>;
                  })
        return AContext->IsNameOfPrefixedAggregate(AName) || AContext->IsNameOfAggregate(AName) ||
               AContext->IsNameOfStarAggregate(AName);
    else {
        static const QStringList names{QStringLiteral("Avg"), QStringLiteral("Count"), QStringLiteral("Max"),
                                       QStringLiteral("Min"), QStringLiteral("Sum")};
        // A qualified name is not taken as an aggregate here: "SUM" matches "Sum", while "x.Sum"
        // has two parts and gives false.
        return AName->Count() == 1 && AName->Items(0) && names.contains(AName->Items(0)->Token(), Qt::CaseInsensitive);
    }
}

template <class C>
bool ContextIsBuiltin(C *AContext, TSQLQualifiedName *AName)
{
    if constexpr (requires { {AContext->IsNameOfBuiltinFunction(AName)} -> std::convertible_to<bool>; })
        return AContext->IsNameOfBuiltinFunction(AName);
    else
        return false;
}

template <class C>
void ContextBuiltinNormalize(C *AContext, TSQLQualifiedName *AName)
{
    if constexpr (requires { AContext->BuiltinFunctionNormalize(AName); })
        AContext->BuiltinFunctionNormalize(AName);
}

template <class P>
bool ProviderUniversal(P *AProvider)
{
    // Without a provider the answer is false.
    if constexpr (requires { {AProvider->IsUniversalExpressions()} -> std::convertible_to<bool>; })
        return AProvider && AProvider->IsUniversalExpressions();
    else
        return false;
}

template <class P>
bool ProviderSchemas(P *AProvider)
{
    // Without a provider the answer is true, the same as for a class that lacks the operation.
    if constexpr (requires { {AProvider->IsSupportSchemas()} -> std::convertible_to<bool>; })
        return !AProvider || AProvider->IsSupportSchemas();
    else
        return true;
}

} // namespace

namespace vxExprServices {

bool IsComparisonOperator(TvxBaseSQLContext *ASQLContext, const QString &AOperatorName)
{
    return ContextIsComparisonOperator(ASQLContext, AOperatorName);
}

bool IsAggregateName(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName)
{
    return AName && ContextIsAggregate(ASQLContext, AName);
}

bool IsBuiltinFunctionName(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName)
{
    return AName && ASQLContext && ContextIsBuiltin(ASQLContext, AName);
}

void BuiltinFunctionNormalize(TvxBaseSQLContext *ASQLContext, TSQLQualifiedName *AName)
{
    ContextBuiltinNormalize(ASQLContext, AName);
}

bool IsUniversalExpressions(TvxBaseSQLContext *ASQLContext)
{
    return ASQLContext && ProviderUniversal(ASQLContext->SyntaxProvider());
}

TSQLQualifiedName *DefaultDatabaseName(TvxMetadataContainer *AContainer)
{
    return AContainer ? AContainer->DefaultDatabaseName() : nullptr;
}

bool IsSupportSchemas(TvxBaseSQLContext *ASQLContext)
{
    return !ASQLContext || ProviderSchemas(ASQLContext->SyntaxProvider());
}

} // namespace vxExprServices
