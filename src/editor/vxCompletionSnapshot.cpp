#include "editor/vxCompletionSnapshot.h"

#include "core/vxASTLists.h"
#include "core/vxQualifiedName.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "editor/vxSuggestionObjects.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxQueryStatistics.h"

#include <QMetaMethod>
#include <QSet>

quint64 vxCompletionCharMask(const QString &AText)
{
    quint64 mask = 0;
    for (QChar c : AText) {
        // Every form a case-insensitive comparison may meet this character as.
        mask |= quint64(1) << (c.toLower().unicode() & 63);
        mask |= quint64(1) << (c.toUpper().toLower().unicode() & 63);
        mask |= quint64(1) << (c.toCaseFolded().unicode() & 63);
    }
    return mask;
}

TvxBaseSyntaxProvider *vxCompletionSyntaxProvider(TvxQueryBuilderCore *AQueryBuilder)
{
    if (!AQueryBuilder || AQueryBuilder->IsDestroying())
        return nullptr;
    TvxBaseSyntaxProvider *provider = AQueryBuilder->SyntaxProvider();
    if (!provider)
        return nullptr;
    // The automatic provider answers with the provider it detected.
    const int method = provider->metaObject()->indexOfMethod("InnerSyntaxProvider()");
    if (method >= 0) {
        QObject *inner = nullptr;
        if (provider->metaObject()->method(method).invoke(provider, Qt::DirectConnection, Q_RETURN_ARG(QObject *, inner)))
            if (auto *innerProvider = qobject_cast<TvxBaseSyntaxProvider *>(inner))
                return innerProvider;
    }
    return provider;
}

static TvxSuggestionType KindOf(TvxMetadataObject *AObject)
{
    const TvxMetadataClass &cls = AObject->ClassType();
    if (cls.InheritsFrom(TvxMetadataTable::StaticClass()))
        return SqlTextEditorEnums::stTable;
    if (cls.InheritsFrom(TvxMetadataView::StaticClass()))
        return SqlTextEditorEnums::stViews;
    if (cls.InheritsFrom(TvxMetadataProcedure::StaticClass()))
        return SqlTextEditorEnums::stProcedures;
    if (cls.InheritsFrom(TvxMetadataSynonym::StaticClass()))
        return SqlTextEditorEnums::stSynonyms;
    return SqlTextEditorEnums::stNone;
}

static QString TooltipOf(TvxMetadataObject *AObject)
{
    if (!AObject->LongDescription().isEmpty())
        return AObject->LongDescription();
    return AObject->AltName();
}

std::shared_ptr<const TvxCompletionCatalogSnapshot> TvxCompletionCatalogSnapshot::Take(
    TvxQueryBuilderCore *AQueryBuilder)
{
    auto snapshot = std::make_shared<TvxCompletionCatalogSnapshot>();
    TvxBaseSyntaxProvider *provider = vxCompletionSyntaxProvider(AQueryBuilder);
    if (!provider)
        return snapshot;
    TvxBaseSQLContext *context = AQueryBuilder->SQLContext();
    TvxMetadataContainer *catalog = AQueryBuilder->MetadataContainer();
    snapshot->Valid = true;
    snapshot->SupportsDatabases = provider->IsSupportDatabases();
    snapshot->SupportsSchemas = provider->IsSupportSchemas();
    if (TvxMetadataTreeOptions *options = AQueryBuilder->TreeOptionsMetadata()) {
        snapshot->ShowSystemTables = options->ShowSystemTables();
        snapshot->ShowSystemViews = options->ShowSystemViews();
        snapshot->ShowSystemProcedures = options->ShowSystemProcedures();
        snapshot->ShowSystemSynonyms = options->ShowSystemSynonyms();
    }
    if (!catalog)
        return snapshot;

    TSQLBuilder *plain = context->SQLBuilderExpressionNonQuoted();
    TSQLBuilder *quoting = context->SQLBuilderExpression();
    const QString defaultDatabase = catalog->DefaultDatabaseName()
                                        ? catalog->DefaultDatabaseName()->SimpleSQL(quoting)
                                        : QString();
    QSet<QString> defaultSchemas;
    if (TSQLIdentifiersCollection *schemas = catalog->DefaultSchemaNames())
        for (int i = 0; i < schemas->Count(); ++i)
            defaultSchemas.insert(schemas->Items(i)->SimpleSQL(quoting));

    snapshot->Objects.reserve(size_t(catalog->Count()));
    for (int i = 0; i < catalog->Count(); ++i) {
        TvxMetadataObject *object = catalog->Items(i);
        TvxCompletionCatalogEntry entry;
        entry.Object = object;
        entry.Kind = KindOf(object);
        entry.System = object->System();
        entry.Image = TvxMetadataSuggestionObject::ImageOfClass(object->ClassType());
        entry.Tooltip = TooltipOf(object);
        entry.DbStr = object->Database()->SimpleSQL(plain);
        entry.DbStrQu = object->Database()->SimpleSQL(quoting);
        entry.SchemaStr = object->Schema()->SimpleSQL(plain);
        entry.SchemaStrQu = object->Schema()->SimpleSQL(quoting);
        entry.NameStr = object->Name()->SimpleSQL(plain);
        entry.NameStrQu = object->Name()->SimpleSQL(quoting);
        if (TastTokenIdentifier *alt = object->AltNameId(); alt && !object->AltName().isEmpty()) {
            entry.AltName = object->AltName();
            entry.AltNameQu = alt->SimpleSQL(quoting);
        }
        // An object without a database or schema lives in the default one.
        entry.DbDefault = entry.DbStrQu.isEmpty() || entry.DbStrQu == defaultDatabase;
        entry.SchemaDefault = entry.SchemaStrQu.isEmpty() || defaultSchemas.contains(entry.SchemaStrQu);
        entry.DbLower = entry.DbStr.toLower();
        entry.DbQuLower = entry.DbStrQu.toLower();
        entry.SchemaLower = entry.SchemaStr.toLower();
        entry.SchemaQuLower = entry.SchemaStrQu.toLower();
        entry.NameLower = entry.NameStr.toLower();
        entry.NameQuLower = entry.NameStrQu.toLower();
        entry.AltLower = entry.AltName.toLower();
        entry.AltQuLower = entry.AltNameQu.toLower();
        entry.NameMask = vxCompletionCharMask(entry.NameStr) | vxCompletionCharMask(entry.NameStrQu);
        entry.AltMask = vxCompletionCharMask(entry.AltName) | vxCompletionCharMask(entry.AltNameQu);
        snapshot->Objects.push_back(std::move(entry));
    }
    return snapshot;
}

std::shared_ptr<const TvxCompletionQuerySnapshot> TvxCompletionQuerySnapshot::Take(TvxQueryBuilderCore *AQueryBuilder)
{
    auto snapshot = std::make_shared<TvxCompletionQuerySnapshot>();
    TvxBaseSyntaxProvider *provider = vxCompletionSyntaxProvider(AQueryBuilder);
    if (!provider)
        return snapshot;
    snapshot->Valid = true;
    snapshot->ProviderClass = provider->metaObject();
    snapshot->Keywords = provider->GetKeywords();

    TvxQueryStatistics *statistics = AQueryBuilder->QueryStatistics();
    if (!statistics)
        return snapshot;
    snapshot->HasStatistics = true;
    TSQLBuilder *quoting = AQueryBuilder->SQLContext()->SQLBuilderExpression();
    if (TvxStatisticsDatabaseObjectsList *used = statistics->UsedDatabaseObjects()) {
        for (int i = 0; i < used->Count(); ++i) {
            TvxStatisticsDatabaseObject *source = used->Items(i);
            TvxCompletionUsedObject entry;
            TvxMetadataObject *object = source->MetadataObject();
            entry.Object = object;
            entry.HasObject = object != nullptr;
            if (source->FullName())
                entry.FullNameText = source->FullName()->SimpleSQL(quoting);
            if (object) {
                entry.Image = TvxMetadataSuggestionObject::ImageOfClass(object->ClassType());
                entry.Tooltip = TooltipOf(object);
                entry.NameText = object->Name()->SimpleSQL(quoting);
                if (TastTokenIdentifier *alt = object->AltNameId(); alt && !object->AltName().isEmpty())
                    entry.AltNameText = alt->SimpleSQL(quoting);
            }
            if (TastIdentifiersList *aliases = source->Aliases())
                for (int j = 0; j < aliases->Count(); ++j) {
                    const QString alias = aliases->Items(j)->SimpleSQL(quoting);
                    if (!alias.isEmpty() && !entry.Aliases.contains(alias))
                        entry.Aliases.append(alias);
                }
            snapshot->UsedObjects.push_back(std::move(entry));
        }
    }
    if (TvxStatisticsOutputColumnsList *columns = statistics->OutputColumns()) {
        for (int i = 0; i < columns->Count(); ++i) {
            TvxStatisticsOutputColumn *column = columns->Items(i);
            if (column->ExpressionAlias().isEmpty())
                continue;
            TvxCompletionOutputAlias entry;
            entry.Alias = column->ExpressionAlias();
            TvxMetadataObject *object = column->MetadataObject();
            entry.Object = object;
            if (object) {
                entry.Image = TvxMetadataSuggestionObject::ImageOfClass(object->ClassType());
                entry.Tooltip = TooltipOf(object);
            }
            snapshot->OutputAliases.push_back(std::move(entry));
        }
    }
    return snapshot;
}
