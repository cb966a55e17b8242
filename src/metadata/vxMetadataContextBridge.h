#pragma once
// The catalog's calls into the SQL context and the syntax provider that are
// not offered by every build of those classes yet. Each call goes to the
// context's or provider's own operation when the class has it, and otherwise
// gives the base dialect's answer (stated per function). This is the one
// place to redirect once those operations exist everywhere.

#include <QString>

#include <concepts>

#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataProvider.h"

class TvxMetadataObject;
class TvxMetadataTable;
class TvxMetadataView;
class TvxMetadataProcedure;
class TvxMetadataSynonym;

namespace vxMetadataBridge {

// Whether the dialect has schemas / databases (base dialect: both).
template <class P>
bool IsSupportSchemas(P *AProvider)
{
    if constexpr (requires { {AProvider->IsSupportSchemas()} -> std::convertible_to<bool>; })
        return AProvider ? AProvider->IsSupportSchemas() : true;
    else
        return true;
}

template <class P>
bool IsSupportDatabases(P *AProvider)
{
    if constexpr (requires { {AProvider->IsSupportDatabases()} -> std::convertible_to<bool>; })
        return AProvider ? AProvider->IsSupportDatabases() : true;
    else
        return true;
}

// Base dialect: decimal and numeric (any case).
template <class P>
bool IsVariablePrecisionType(P *AProvider, const QString &ATypeName)
{
    if constexpr (requires { {AProvider->IsVariablePrecisionType(ATypeName)} -> std::convertible_to<bool>; })
        if (AProvider)
            return AProvider->IsVariablePrecisionType(ATypeName);
    return ATypeName.compare(QLatin1String("decimal"), Qt::CaseInsensitive) == 0 ||
           ATypeName.compare(QLatin1String("numeric"), Qt::CaseInsensitive) == 0;
}

// Base dialect: every type is fixed-size.
template <class P>
bool IsFixedSizeType(P *AProvider, const QString &ATypeName)
{
    if constexpr (requires { {AProvider->IsFixedSizeType(ATypeName)} -> std::convertible_to<bool>; })
        if (AProvider)
            return AProvider->IsFixedSizeType(ATypeName);
    return true;
}

// Base dialect: "upper".
template <class P>
QString GetUpperCaseFunctionName(P *AProvider)
{
    if constexpr (requires { {AProvider->GetUpperCaseFunctionName()} -> std::convertible_to<QString>; })
        if (AProvider)
            return AProvider->GetUpperCaseFunctionName();
    return QStringLiteral("upper");
}

// The probe query whose result has the object's columns (base dialect:
// select <fields or *> from <object> a where 0<>0).
template <class P>
QString GetQueryToLoadFieldsForObject(P *AProvider, const QString &AFieldName, const QString &AObjectExpression)
{
    if constexpr (requires {
                      {AProvider->GetQueryToLoadFieldsForObject(AFieldName, AObjectExpression)}
                          -> std::convertible_to<QString>;
                  })
        return AProvider->GetQueryToLoadFieldsForObject(AFieldName, AObjectExpression);
    else
        return QStringLiteral("select ") + (AFieldName.isEmpty() ? QStringLiteral("*") : AFieldName) +
               QStringLiteral(" from ") + AObjectExpression + QStringLiteral(" a where 0<>0");
}

template <class P>
QString GetQueryToLoadFieldsForProcedure(P *AProvider, const QString &AFieldName, const QString &AProcedure,
                                         const QString &AParams)
{
    if constexpr (requires {
                      {AProvider->GetQueryToLoadFieldsForProcedure(AFieldName, AProcedure, AParams)}
                          -> std::convertible_to<QString>;
                  })
        return AProvider->GetQueryToLoadFieldsForProcedure(AFieldName, AProcedure, AParams);
    else
        return GetQueryToLoadFieldsForObject(AProvider, AFieldName,
                                             AParams.isEmpty() ? AProcedure
                                                               : AProcedure + QLatin1Char('(') + AParams +
                                                                     QLatin1Char(')'));
}

// Splitting a full name (the caller owns the results; nil when absent):
// the object name is part 0 (nil when empty); the schema part 1 when the
// dialect has schemas and it is not empty; the database what remains.
template <class C>
TastToken *ExtractNameFromFullName(C *AContext, TSQLQualifiedName *AName)
{
    if constexpr (requires { {AContext->ExtractNameFromFullName(AName)} -> std::convertible_to<TastToken *>; })
        return AContext->ExtractNameFromFullName(AName);
    else {
        if (!AName || AName->Count() == 0 || !AName->Items(0) || AName->Items(0)->IsEmpty())
            return nullptr;
        return static_cast<TastToken *>(AName->Items(0)->Clone(AContext));
    }
}

template <class C>
TastToken *ExtractSchemaFromFullName(C *AContext, TSQLQualifiedName *AName)
{
    if constexpr (requires { {AContext->ExtractSchemaFromFullName(AName)} -> std::convertible_to<TastToken *>; })
        return AContext->ExtractSchemaFromFullName(AName);
    else {
        if (!AName || AName->Count() < 2 || !AContext->SyntaxProvider() ||
            !IsSupportSchemas(AContext->SyntaxProvider()))
            return nullptr;
        if (!AName->Items(1) || AName->Items(1)->IsEmpty())
            return nullptr;
        return static_cast<TastToken *>(AName->Items(1)->Clone(AContext));
    }
}

template <class C>
TSQLQualifiedName *ExtractDatabaseFromFullName(C *AContext, TSQLQualifiedName *AName)
{
    if constexpr (requires {
                      {AContext->ExtractDatabaseFromFullName(AName)} -> std::convertible_to<TSQLQualifiedName *>;
                  })
        return AContext->ExtractDatabaseFromFullName(AName);
    else {
        if (!AName || AName->Count() == 0)
            return nullptr;
        int skip = 1;
        if (AContext->SyntaxProvider() && IsSupportSchemas(AContext->SyntaxProvider()))
            skip = 2;
        if (AName->Count() <= skip)
            return nullptr;
        return AName->GetNameWithoutNames(skip);
    }
}

// A FROM source / an expression parsed from text; nil while the context has
// no such parser (and, for expressions, when the text does not parse).
template <class C>
TastNode *ParseDatasource(C *AContext, const QString &AText)
{
    if constexpr (requires { {AContext->ParseDatasource(AText)} -> std::convertible_to<TastNode *>; })
        return AContext->ParseDatasource(AText);
    else
        return nullptr;
}

template <class C>
TastNode *ParseExpression(C *AContext, const QString &AText)
{
    if constexpr (requires { {AContext->ParseExpression(AText)} -> std::convertible_to<TastNode *>; })
        return AContext->ParseExpression(AText);
    else
        return nullptr;
}

// The context's metadata provider (nil while contexts have none).
template <class C>
TvxBaseMetadataProvider *MetadataProvider(C *AContext)
{
    if constexpr (requires { {AContext->MetadataProvider()} -> std::convertible_to<TvxBaseMetadataProvider *>; })
        return AContext ? AContext->MetadataProvider() : nullptr;
    else
        return nullptr;
}

// One object's details through the context (which asks the syntax provider);
// without that route, straight to the metadata provider.
template <class C>
void LoadMetadataForTable(C *AContext, QObject *AConnection, TvxMetadataTable *AObject)
{
    if constexpr (requires { AContext->LoadMetadataForTable(AConnection, AObject); })
        AContext->LoadMetadataForTable(AConnection, AObject);
    else if (TvxBaseMetadataProvider *provider = MetadataProvider(AContext))
        provider->LoadMetadataForTable(AContext, AConnection, AObject);
}

template <class C>
void LoadMetadataForView(C *AContext, QObject *AConnection, TvxMetadataView *AObject)
{
    if constexpr (requires { AContext->LoadMetadataForView(AConnection, AObject); })
        AContext->LoadMetadataForView(AConnection, AObject);
    else if (TvxBaseMetadataProvider *provider = MetadataProvider(AContext))
        provider->LoadMetadataForView(AContext, AConnection, AObject);
}

template <class C>
void LoadMetadataForProcedure(C *AContext, QObject *AConnection, TvxMetadataProcedure *AObject)
{
    if constexpr (requires { AContext->LoadMetadataForProcedure(AConnection, AObject); })
        AContext->LoadMetadataForProcedure(AConnection, AObject);
    else if (TvxBaseMetadataProvider *provider = MetadataProvider(AContext))
        provider->LoadMetadataForProcedure(AContext, AConnection, AObject);
}

template <class C>
void LoadMetadataForSynonym(C *AContext, QObject *AConnection, TvxMetadataSynonym *AObject)
{
    if constexpr (requires { AContext->LoadMetadataForSynonym(AConnection, AObject); })
        AContext->LoadMetadataForSynonym(AConnection, AObject);
    else if (TvxBaseMetadataProvider *provider = MetadataProvider(AContext))
        provider->LoadMetadataForSynonym(AContext, AConnection, AObject);
}

// Catalog loading steps of a load by filter (nothing while the context has
// no such operation).
template <class C, class TContainer, class TFilter>
void LoadMetadataObjects(C *AContext, QObject *AConnection, TContainer *AContainer, TFilter *AFilter,
                         TSQLQualifiedName *ADatabase)
{
    if constexpr (requires { AContext->LoadMetadataObjects(AConnection, AContainer, AFilter, ADatabase); })
        AContext->LoadMetadataObjects(AConnection, AContainer, AFilter, ADatabase);
}

template <class C, class TContainer, class TFilter>
void LoadMetadataRelations(C *AContext, QObject *AConnection, TContainer *AContainer, TFilter *AFilter,
                           TSQLQualifiedName *ADatabase)
{
    if constexpr (requires { AContext->LoadMetadataRelations(AConnection, AContainer, AFilter, ADatabase); })
        AContext->LoadMetadataRelations(AConnection, AContainer, AFilter, ADatabase);
}

template <class C, class TContainer>
void LoadMetadataCustomAggregateNames(C *AContext, QObject *AConnection, TContainer *AContainer,
                                      TSQLQualifiedName *ADatabase)
{
    if constexpr (requires { AContext->LoadMetadataCustomAggregateNames(AConnection, AContainer, ADatabase); })
        AContext->LoadMetadataCustomAggregateNames(AConnection, AContainer, ADatabase);
}

} // namespace vxMetadataBridge
