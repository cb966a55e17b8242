#pragma once
// The catalog's calls into the SQL context, the syntax provider and the
// metadata provider, gathered in one place. A missing syntax provider gets
// the base dialect's answers where the catalog can do without one.

#include <QString>

#include <memory>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataProvider.h"

class TvxMetadataContainer;
class TvxMetadataFilter;
class TvxMetadataTable;
class TvxMetadataView;
class TvxMetadataProcedure;
class TvxMetadataSynonym;

namespace vxMetadataBridge {

inline bool IsSupportSchemas(TvxBaseSyntaxProvider *AProvider)
{
    return AProvider ? AProvider->IsSupportSchemas() : true;
}

inline bool IsSupportDatabases(TvxBaseSyntaxProvider *AProvider)
{
    return AProvider ? AProvider->IsSupportDatabases() : true;
}

inline bool IsVariablePrecisionType(TvxBaseSyntaxProvider *AProvider, const QString &ATypeName)
{
    if (AProvider)
        return AProvider->IsVariablePrecisionType(ATypeName);
    return ATypeName.compare(QLatin1String("decimal"), Qt::CaseInsensitive) == 0 ||
           ATypeName.compare(QLatin1String("numeric"), Qt::CaseInsensitive) == 0;
}

inline bool IsFixedSizeType(TvxBaseSyntaxProvider *AProvider, const QString &ATypeName)
{
    return AProvider ? AProvider->IsFixedSizeType(ATypeName) : true;
}

inline QString GetUpperCaseFunctionName(TvxBaseSyntaxProvider *AProvider)
{
    return AProvider ? AProvider->GetUpperCaseFunctionName() : QStringLiteral("upper");
}

inline QString GetQueryToLoadFieldsForObject(TvxBaseSyntaxProvider *AProvider, const QString &AFieldName,
                                             const QString &AObjectExpression)
{
    return AProvider->GetQueryToLoadFieldsForObject(AFieldName, AObjectExpression);
}

inline QString GetQueryToLoadFieldsForProcedure(TvxBaseSyntaxProvider *AProvider, const QString &AFieldName,
                                                const QString &AProcedure, const QString &AParams)
{
    return AProvider->GetQueryToLoadFieldsForProcedure(AFieldName, AProcedure, AParams);
}

// Splitting a full name (the caller owns the results; nil when absent).
inline TastToken *ExtractNameFromFullName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    return AContext->ExtractNameFromFullName(AName);
}

inline TastToken *ExtractSchemaFromFullName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    return AContext->ExtractSchemaFromFullName(AName);
}

inline TSQLQualifiedName *ExtractDatabaseFromFullName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    return AContext->ExtractDatabaseFromFullName(AName);
}

// An identifier made from any token (a copy of an identifier, else its
// text); nil for nil. The caller owns the result.
inline TastTokenIdentifier *IdentifierFromToken(TvxBaseSQLContext *AContext, TastToken *AToken)
{
    if (!AToken)
        return nullptr;
    if (auto *id = dynamic_cast<TastTokenIdentifier *>(AToken))
        return static_cast<TastTokenIdentifier *>(id->CloneInto(AContext));
    return TastTokenIdentifier::Create(AContext, AToken->Token(), false);
}

// A full name split into its database, schema and object name (each nil
// when absent). AName is only read, so it may be one of the targets the
// parts are copied into afterwards.
struct TFullNameParts
{
    std::unique_ptr<TSQLQualifiedName> Database;
    std::unique_ptr<TastTokenIdentifier> Schema;
    std::unique_ptr<TastTokenIdentifier> Name;
};

inline TFullNameParts SplitFullName(TvxBaseSQLContext *AContext, TSQLQualifiedName *AName)
{
    TFullNameParts result;
    result.Database.reset(ExtractDatabaseFromFullName(AContext, AName));
    std::unique_ptr<TastToken> schema(ExtractSchemaFromFullName(AContext, AName));
    std::unique_ptr<TastToken> name(ExtractNameFromFullName(AContext, AName));
    result.Schema.reset(IdentifierFromToken(AContext, schema.get()));
    result.Name.reset(IdentifierFromToken(AContext, name.get()));
    return result;
}

// A FROM source (raises when the text is not one) and an expression (nil
// when the text is not one), each parsed in the context's dialect.
inline TastNode *ParseDatasource(TvxBaseSQLContext *AContext, const QString &AText)
{
    return AContext->ParseDatasource(AText);
}

inline TastNode *ParseExpression(TvxBaseSQLContext *AContext, const QString &AText)
{
    return AContext->ParseExpression(AText);
}

inline TvxBaseMetadataProvider *MetadataProvider(TvxBaseSQLContext *AContext)
{
    return AContext ? AContext->MetadataProvider() : nullptr;
}

// One object's details through the context (which asks the syntax provider).
inline void LoadMetadataForTable(TvxBaseSQLContext *AContext, QObject *AConnection, TvxMetadataTable *AObject)
{
    AContext->LoadMetadataForTable(AConnection, AObject);
}

inline void LoadMetadataForView(TvxBaseSQLContext *AContext, QObject *AConnection, TvxMetadataView *AObject)
{
    AContext->LoadMetadataForView(AConnection, AObject);
}

inline void LoadMetadataForProcedure(TvxBaseSQLContext *AContext, QObject *AConnection, TvxMetadataProcedure *AObject)
{
    AContext->LoadMetadataForProcedure(AConnection, AObject);
}

inline void LoadMetadataForSynonym(TvxBaseSQLContext *AContext, QObject *AConnection, TvxMetadataSynonym *AObject)
{
    AContext->LoadMetadataForSynonym(AConnection, AObject);
}

// The catalog loading steps of a load by filter.
inline void LoadMetadataObjects(TvxBaseSQLContext *AContext, QObject *AConnection, TvxMetadataContainer *AContainer,
                                TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase)
{
    AContext->LoadMetadataObjects(AConnection, AContainer, AFilter, ADatabase);
}

inline void LoadMetadataRelations(TvxBaseSQLContext *AContext, QObject *AConnection, TvxMetadataContainer *AContainer,
                                  TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase)
{
    AContext->LoadMetadataRelations(AConnection, AContainer, AFilter, ADatabase);
}

inline void LoadMetadataCustomAggregateNames(TvxBaseSQLContext *AContext, QObject *AConnection,
                                             TvxMetadataContainer *AContainer, TSQLQualifiedName *ADatabase)
{
    AContext->LoadMetadataCustomAggregateNames(AConnection, AContainer, ADatabase);
}

} // namespace vxMetadataBridge
