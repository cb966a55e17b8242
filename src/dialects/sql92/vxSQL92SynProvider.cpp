/*
 * Supplies the SQL-92 scanner, parser, name lists and catalog loading, mostly by extending or
 * falling back on TvxBaseSyntaxProvider. The UseInformationSchema flag steers the catalog calls:
 * with it set, a SQL92 helper is tried first, and the base implementation runs if the helper gives
 * no result. Field loading differs, as it has no base fallback. Once objects are loaded,
 * NotifyMetadataObjectsLoaded derives the database and schema support flags from the container,
 * and the capability queries answer from those flags.
 */
#include "dialects/sql92/vxSQL92SynProvider.h"

#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiProvider.h"
#include "dialects/sql92/SQL92Pars.h"
#include "dialects/sql92/SQL92Scan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

TvxSQL92SyntaxProvider::TvxSQL92SyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    SetIdentCaseSens(icsNonSensitive);
}

void TvxSQL92SyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    // A source of another class, or a null one, fails the cast and gets the base copy alone.
    if (auto *source = qobject_cast<TvxSQL92SyntaxProvider *>(ASource)) {
        SetIdentCaseSens(source->IdentCaseSens());
        SetUseInformationSchema(source->UseInformationSchema());
    }
}

TvxBaseScannerClass TvxSQL92SyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<SQL92Scanner>();
}

TvxBaseParserClass TvxSQL92SyntaxProvider::GetParserClass() const
{
    return vxParserClass<SQL92Parser>();
}

std::vector<int> TvxSQL92SyntaxProvider::GetStringTokenIds() const
{
    return {stkString};
}

void TvxSQL92SyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    Names << QStringLiteral("Position") << QStringLiteral("Char_Length") << QStringLiteral("Character_Length")
          << QStringLiteral("Octet_Length") << QStringLiteral("Bit_Length") << QStringLiteral("Extract")
          << QStringLiteral("SubString") << QStringLiteral("Upper") << QStringLiteral("Lower")
          << QStringLiteral("Convert") << QStringLiteral("Translate") << QStringLiteral("Trim")
          << QStringLiteral("Current_Time") << QStringLiteral("Current_Timestamp") << QStringLiteral("NullIf")
          << QStringLiteral("Coalesce");
}

void TvxSQL92SyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    TvxBaseSyntaxProvider::GetUnionOperatorsList(sl);
    sl << QStringLiteral("Except") << QStringLiteral("Intersect");
}

QString TvxSQL92SyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // Matching goes by class name through the meta-object, so a subclass of a named class gets the
    // same form. A null object or an unmatched class falls through to the base answer.
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxSQL92SyntaxProvider::ServerName() const
{
    return QStringLiteral("ANSI SQL92");
}

void TvxSQL92SyntaxProvider::NotifyMetadataObjectsLoaded(QObject *, TvxMetadataContainer *AMetadataContainer,
                                                         TvxMetadataFilter *, TSQLQualifiedName *)
{
    // Both flags are recomputed from the container alone, so a load overwrites values set earlier
    // through the setters.
    fSupportDatabases = CatalogHasDatabaseNames(AMetadataContainer);
    fSupportSchemas = CatalogHasSchemaNames(AMetadataContainer);
}

void TvxSQL92SyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // The helper takes the database before the filter, the base method the filter before the
    // database, so keep the two orders apart when editing. A false result from the helper leads to
    // the base load.
    if (fUseInformationSchema &&
        SQL92LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

void TvxSQL92SyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataContainer *AMetadataContainer,
                                                   TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // As for the objects, the && skips the query when the flag is off, and a false result hands
    // the work to the base method.
    if (fUseInformationSchema &&
        SQL92LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, ADatabase, AMetadataFilter))
        return;
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

void TvxSQL92SyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataObject *AMetadataObject)
{
    // The checks precede the flag test, so a caller must meet them even when the flag is off and
    // nothing is loaded.
    VX_ASSERT(ASQLContext != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider() != nullptr);
    VX_ASSERT(ASQLContext->MetadataProvider()->CanExecSQL());
    VX_ASSERT(AMetadataObject != nullptr);
    if (!fUseInformationSchema)
        return;
    SQL92LoadFieldsForObject(ASQLContext, AConnection, AMetadataObject);
}

TSQLQualifiedName *TvxSQL92SyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    // A null name from the helper means no answer and leads to the base lookup.
    if (fUseInformationSchema)
        if (TSQLQualifiedName *name = SQL92GetDefaultDatabaseName(ASQLContext, AConnection))
            return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

bool TvxSQL92SyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    return AnsiIsFixedSizeType(ATypeName);
}

void RegisterSQL92SyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    // Hands over the class's meta-object, not an instance. Qt can construct an object from it
    // because the constructor is Q_INVOKABLE.
    ARegistry->RegisterSyntaxProvider(&TvxSQL92SyntaxProvider::staticMetaObject);
}
