/*
 * Copies what completion needs of a live query builder into plain structures that can be searched
 * apart from it. The catalog builder reads dialect and catalog settings in its constructor, Step
 * copies objects from a running index until its time is up, and Take hands the result over; the
 * catalog snapshot's own Take does all this in one go. The query snapshot is filled in a single
 * pass. Both begin with vxCompletionSyntaxProvider, and without a provider they stay invalid.
 */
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

#include <QElapsedTimer>
#include <QHash>
#include <QMetaMethod>
#include <QSet>

// A bit of its own for each lower-case letter, digit and the usual name
// characters; the others share the remaining bits.
static quint64 CharBit(QChar AChar)
{
    // Bits 0 to 25 are a to z, 26 to 35 the digits, 36 to 46 the name characters below, and 47 to
    // 63 are shared by the rest: c gives 2, 7 gives 33. Capitals fall among the rest, so the
    // caller lowers or folds first.
    const char16_t c = AChar.unicode();
    int bit;
    if (c >= u'a' && c <= u'z')
        bit = c - u'a';
    else if (c >= u'0' && c <= u'9')
        bit = 26 + (c - u'0');
    else {
        switch (c) {
        case u'_': bit = 36; break;
        case u'.': bit = 37; break;
        case u' ': bit = 38; break;
        case u'-': bit = 39; break;
        case u'$': bit = 40; break;
        case u'#': bit = 41; break;
        case u'"': bit = 42; break;
        case u'[': bit = 43; break;
        case u']': bit = 44; break;
        case u'`': bit = 45; break;
        case u'@': bit = 46; break;
        // The remainder is at most 16, so the bit never passes 63; é (233) leaves 12 and gives 59.
        // Two characters sharing a bit can let a text through the mask but cannot shut out a real
        // match.
        default: bit = 47 + int(c % 17); break;
        }
    }
    return quint64(1) << bit;
}

quint64 vxCompletionCharForms(QChar AChar)
{
    // The forms the filters compare a character in: lower case, folded, and
    // upper case (as its lower-case and folded forms).
    const QChar upper = AChar.toUpper();
    // Usually a single bit: A and a both give bit 0. The long s (383) gives two, its own 56 and,
    // by folding, the 18 of s, so either spelling can meet the other.
    return CharBit(AChar.toLower()) | CharBit(AChar.toCaseFolded()) | CharBit(upper.toLower()) |
           CharBit(upper.toCaseFolded());
}

quint64 vxCompletionCharMask(const QString &AText)
{
    // An empty text gives 0, so an entry without an alternative name meets no typed character.
    quint64 mask = 0;
    for (QChar c : AText)
        mask |= vxCompletionCharForms(c);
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
    // Looked up by name, so no particular provider class need be known here. A missing method, a
    // failed call or a result that is not a syntax provider falls back to the builder's own
    // provider.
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
    TvxCompletionCatalogSnapshotBuilder builder(AQueryBuilder);
    // A negative budget turns the clock test off, so one call copies the whole catalog; without a
    // provider the builder is already done and yields an empty snapshot.
    builder.Step(-1);
    return builder.Take();
}

// What the builder keeps between its steps: the catalog's settings and the
// names already kept once.
struct TvxCompletionCatalogSnapshotBuilder::TState
{
    TvxMetadataContainer *Catalog = nullptr;
    QString DefaultDatabase;
    QSet<QString> DefaultSchemas;
    // Names kept once: by their quoted text, to the index in the table.
    QHash<QString, qint32> DatabaseIndex{{QString(), 0}};
    // Index 0 matches the blank entry the constructor puts first in each table, so the first real
    // name gets 1. The two must be kept in step.
    QHash<QString, qint32> SchemaIndex{{QString(), 0}};
};

static qint32 Intern(std::vector<TvxCompletionNamespace> &ATable, QHash<QString, qint32> &AIndex, const QString &AStr,
                     const QString &AStrQu, bool AIsDefault)
{
    // The quoted text is the key, so a thousand objects of one schema share one entry, with the
    // default flag passed for the first of them. The table only grows, so an index handed out
    // stays right.
    const auto found = AIndex.constFind(AStrQu);
    if (found != AIndex.constEnd())
        return found.value();
    TvxCompletionNamespace name;
    name.Str = AStr;
    name.StrQu = AStrQu;
    name.Lower = AStr.toLower();
    name.QuLower = AStrQu.toLower();
    name.IsDefault = AIsDefault;
    ATable.push_back(std::move(name));
    AIndex.insert(AStrQu, qint32(ATable.size() - 1));
    return qint32(ATable.size() - 1);
}

TvxCompletionCatalogSnapshotBuilder::TvxCompletionCatalogSnapshotBuilder(TvxQueryBuilderCore *AQueryBuilder)
    : fQueryBuilder(AQueryBuilder), fSnapshot(std::make_shared<TvxCompletionCatalogSnapshot>()),
      fState(std::make_unique<TState>())
{
    TvxCompletionCatalogSnapshot &snapshot = *fSnapshot;
    TvxBaseSyntaxProvider *provider = vxCompletionSyntaxProvider(AQueryBuilder);
    // Done until the set-up succeeds, so each early return leaves a builder whose Step does
    // nothing: without a provider the snapshot stays invalid, without a catalog it is valid but
    // its tables lack even entry 0.
    fDone = true;
    if (!provider)
        return;
    snapshot.Valid = true;
    snapshot.SupportsDatabases = provider->IsSupportDatabases();
    snapshot.SupportsSchemas = provider->IsSupportSchemas();
    if (TvxMetadataTreeOptions *options = AQueryBuilder->TreeOptionsMetadata()) {
        snapshot.ShowSystemTables = options->ShowSystemTables();
        snapshot.ShowSystemViews = options->ShowSystemViews();
        snapshot.ShowSystemProcedures = options->ShowSystemProcedures();
        snapshot.ShowSystemSynonyms = options->ShowSystemSynonyms();
    }
    TvxMetadataContainer *catalog = AQueryBuilder->MetadataContainer();
    if (!catalog)
        return;
    fState->Catalog = catalog;
    // Default names are printed with the same quoting builder as the objects' names in Step,
    // because the two are compared as exact text.
    TSQLBuilder *quoting = AQueryBuilder->SQLContext()->SQLBuilderExpression();
    if (catalog->DefaultDatabaseName())
        fState->DefaultDatabase = catalog->DefaultDatabaseName()->SimpleSQL(quoting);
    if (TSQLIdentifiersCollection *schemas = catalog->DefaultSchemaNames())
        for (int i = 0; i < schemas->Count(); ++i)
            fState->DefaultSchemas.insert(schemas->Items(i)->SimpleSQL(quoting));
    // IsDefault starts true, so objects with no database or schema count as lying in the default
    // one.
    snapshot.Databases.push_back(TvxCompletionNamespace());
    snapshot.Schemas.push_back(TvxCompletionNamespace());
    snapshot.Objects.reserve(size_t(catalog->Count()));
    fDone = false;
}

TvxCompletionCatalogSnapshotBuilder::~TvxCompletionCatalogSnapshotBuilder() = default;

bool TvxCompletionCatalogSnapshotBuilder::Step(int ABudgetMs)
{
    if (fDone)
        return true;
    // The builder, its provider and its catalog are asked again at each
    // step: any of them may have gone since the last one.
    TvxCompletionCatalogSnapshot &snapshot = *fSnapshot;
    // When this fails, the objects copied so far are dropped and the work ends, so a snapshot can
    // be valid yet empty. The provider test comes first because it also covers a builder that is
    // null or being destroyed.
    if (!vxCompletionSyntaxProvider(fQueryBuilder) || fQueryBuilder->MetadataContainer() != fState->Catalog) {
        snapshot.Objects.clear();
        fDone = true;
        return true;
    }
    TvxMetadataContainer *catalog = fState->Catalog;
    TvxBaseSQLContext *context = fQueryBuilder->SQLContext();
    TSQLBuilder *plain = context->SQLBuilderExpressionNonQuoted();
    TSQLBuilder *quoting = context->SQLBuilderExpression();
    QElapsedTimer clock;
    clock.start();
    const int count = catalog->Count();
    // fNext outlives the call, copied does not. If the time is up at the first look, the step
    // returns with 32 objects copied and fNext at the first one not copied; even a budget of 0
    // thus moves ahead.
    for (int copied = 0; fNext < count; ++fNext, ++copied) {
        // The clock is read every few objects (one takes a few
        // microseconds); every step copies some.
        if (ABudgetMs >= 0 && copied > 0 && copied % 32 == 0 && clock.elapsed() >= ABudgetMs)
            return false;
        TvxMetadataObject *object = catalog->Items(fNext);
        TvxCompletionCatalogEntry entry;
        entry.Object = object;
        entry.Kind = KindOf(object);
        entry.System = object->System();
        entry.Image = TvxMetadataSuggestionObject::ImageOfClass(object->ClassType());
        entry.Tooltip = TooltipOf(object);
        const QString dbQu = object->Database()->SimpleSQL(quoting);
        if (!dbQu.isEmpty())
            entry.Database = Intern(snapshot.Databases, fState->DatabaseIndex, object->Database()->SimpleSQL(plain),
                                    dbQu, dbQu == fState->DefaultDatabase);
        const QString schemaQu = object->Schema()->SimpleSQL(quoting);
        if (!schemaQu.isEmpty())
            entry.Schema = Intern(snapshot.Schemas, fState->SchemaIndex, object->Schema()->SimpleSQL(plain), schemaQu,
                                  fState->DefaultSchemas.contains(schemaQu));
        entry.NameStr = object->Name()->SimpleSQL(plain);
        entry.NameStrQu = object->Name()->SimpleSQL(quoting);
        // Both the identifier and the text must be there; otherwise the alternative fields stay
        // empty and AltMask is 0.
        if (TastTokenIdentifier *alt = object->AltNameId(); alt && !object->AltName().isEmpty()) {
            entry.AltName = object->AltName();
            entry.AltNameQu = alt->SimpleSQL(quoting);
        }
        entry.NameLower = entry.NameStr.toLower();
        entry.NameQuLower = entry.NameStrQu.toLower();
        entry.AltLower = entry.AltName.toLower();
        entry.AltQuLower = entry.AltNameQu.toLower();
        // Bare and quoted forms both count, so a typed quote character is not ruled out: [Order
        // Date] adds bits 43 and 44 to those of the letters and the space.
        entry.NameMask = vxCompletionCharMask(entry.NameStr) | vxCompletionCharMask(entry.NameStrQu);
        entry.AltMask = vxCompletionCharMask(entry.AltName) | vxCompletionCharMask(entry.AltNameQu);
        snapshot.Objects.push_back(std::move(entry));
    }
    fDone = true;
    return true;
}

std::shared_ptr<const TvxCompletionCatalogSnapshot> TvxCompletionCatalogSnapshotBuilder::Take()
{
    std::shared_ptr<const TvxCompletionCatalogSnapshot> result = std::move(fSnapshot);
    // A fresh snapshot keeps fSnapshot from being null, and fDone makes a later Step return at
    // once. Taken early, the result holds just the objects copied so far.
    fSnapshot = std::make_shared<TvxCompletionCatalogSnapshot>();
    fDone = true;
    return result;
}

std::shared_ptr<const TvxCompletionQuerySnapshot> TvxCompletionQuerySnapshot::Take(TvxQueryBuilderCore *AQueryBuilder)
{
    auto snapshot = std::make_shared<TvxCompletionQuerySnapshot>();
    TvxBaseSyntaxProvider *provider = vxCompletionSyntaxProvider(AQueryBuilder);
    if (!provider)
        return snapshot;
    // Valid and the keywords are set before the statistics test, so a builder without statistics
    // still gives keywords.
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
            // Records whether there was an object at this moment, as the weak reference can turn
            // null later.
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
                    // Repeats are dropped by exact text and first places kept: o, p, o gives o, p.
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
            // A null object leaves image and tooltip empty; the alias is kept all the same.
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
