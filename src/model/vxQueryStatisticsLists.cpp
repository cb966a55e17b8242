// The used objects and columns of a query and the statistics that hold them
// with its output columns.

#include "model/vxQueryStatistics.h"

#include "core/vxASTClauses.h"
#include "core/vxASTLists.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxQueryBuilderCore.h"

namespace {

// Turns the names a prepared statement uses into records that own copies of those names, and keeps
// the records current on demand. TvxQueryStatistics::LoadFromStatement fills the objects, the
// columns and the output columns in turn from one statement, with reloading blocked meanwhile.
// Later reads go through EnsureCurrent, which asks the builder for a reload when the statistics
// are stale, so reading a list can replace its records. The names are clones, but the catalog
// objects and fields in the records are borrowed pointers. The helpers at the top do the cloning
// and split names the catalog cannot resolve.
template <class T>
std::unique_ptr<T> CopyOf(T *ANode, TvxBaseSQLContext *AContext)
{
    return ANode ? std::unique_ptr<T>(static_cast<T *>(ANode->Clone(AContext))) : nullptr;
}

// A copy of a name that no longer points at a FROM source.
std::unique_ptr<TSQLQualifiedName> DetachedCopy(TSQLQualifiedName *AName, TvxBaseSQLContext *AContext)
{
    // A null name gives an empty TSQLQualifiedName, so callers may use Count() on the result
    // without a null check.
    std::unique_ptr<TSQLQualifiedName> copy = AName ? CopyOf(AName, AContext)
                                                    : std::unique_ptr<TSQLQualifiedName>(TSQLQualifiedName::Create(AContext));
    // The clone may be a TSQLDatabaseObject that still refers to a data source of the query; the
    // record can be kept longer than that source, so the link is cut.
    if (auto *object = dynamic_cast<TSQLDatabaseObject *>(copy.get()))
        object->Datasource = nullptr;
    return copy;
}

std::unique_ptr<TastTokenIdentifier> EmptyIdentifier(TvxBaseSQLContext *AContext)
{
    return std::unique_ptr<TastTokenIdentifier>(TastTokenIdentifier::Create(AContext));
}

std::unique_ptr<TastTokenIdentifier> IdentifierOrEmpty(TastTokenIdentifier *AId, TvxBaseSQLContext *AContext)
{
    return AId ? CopyOf(AId, AContext) : EmptyIdentifier(AContext);
}

// Splits a name the catalog does not know into database, schema and object
// name (innermost part). False when the innermost part is no identifier.
bool SplitObjectName(TSQLQualifiedName *AName, TvxBaseSQLContext *AContext,
                     std::unique_ptr<TSQLQualifiedName> &ADatabase, std::unique_ptr<TastTokenIdentifier> &ASchema,
                     std::unique_ptr<TastTokenIdentifier> &AObjectName)
{
    // Parts are taken off a copy, so the caller's name stays whole. With schema support,
    // db.dbo.Orders gives object Orders, schema dbo and database db; without it the schema is
    // empty and the database is db.dbo. A lone Orders leaves both empty.
    ADatabase = DetachedCopy(AName, AContext);
    // On false the database is already filled but schema and object name are not set, so the
    // caller must drop the record.
    if (ADatabase->Count() == 0 || !dynamic_cast<TastTokenIdentifier *>(ADatabase->Items(ADatabase->Count() - 1)))
        return false;
    AObjectName.reset(static_cast<TastTokenIdentifier *>(ADatabase->ExtractName()));
    TvxBaseSyntaxProvider *provider = AContext->SyntaxProvider();
    // The count is tested again because the object name has just been taken off. An innermost part
    // that is not an identifier stays in the database name and the schema becomes empty.
    if (ADatabase->Count() > 0 && provider && provider->IsSupportSchemas() &&
        dynamic_cast<TastTokenIdentifier *>(ADatabase->Items(ADatabase->Count() - 1)))
        ASchema.reset(static_cast<TastTokenIdentifier *>(ADatabase->ExtractName()));
    else
        ASchema = EmptyIdentifier(AContext);
    // Any link on the copy is dropped, so the database name holds name parts only.
    ADatabase->DBLink.Set(nullptr);
    return true;
}

// The SELECT blocks of a union tree, nested union groups entered.
void CollectBlocks(TSQLSubQueryExpression *AExpression, QList<TSQLSubQuerySelectExpression *> &ABlocks)
{
    // Blocks are added depth first in tree order. Any other node, null included, adds nothing.
    if (auto *block = dynamic_cast<TSQLSubQuerySelectExpression *>(AExpression)) {
        ABlocks << block;
    } else if (auto *tree = dynamic_cast<TSQLSubQueryExpressions *>(AExpression)) {
        for (int i = 0; i < tree->Count(); ++i)
            CollectBlocks(tree->Items(i), ABlocks);
    }
}

} // namespace

// ---------------------------------------------------------------------------

TvxStatisticsDatabaseObject::TvxStatisticsDatabaseObject() = default;
// Defined here because the header only forward-declares the types the unique_ptr members delete.
TvxStatisticsDatabaseObject::~TvxStatisticsDatabaseObject() = default;

// Only stores the owner: TvxQueryStatistics passes itself while it is still being constructed, so
// nothing may be called on it here.
TvxStatisticsDatabaseObjectsList::TvxStatisticsDatabaseObjectsList(TvxQueryStatistics *AOwner,
                                                                   TvxBaseSQLContext *ASQLContext)
    : fOwner(AOwner), fSQLContext(ASQLContext)
{
}

TvxStatisticsDatabaseObjectsList::~TvxStatisticsDatabaseObjectsList() = default;

int TvxStatisticsDatabaseObjectsList::Count() const
{
    // A stale owner reloads here and frees the old records, so pointers obtained from Items before
    // a change of the query must not be used after this call.
    if (fOwner)
        fOwner->EnsureCurrent();
    return static_cast<int>(fDatabaseObjects.size());
}

TvxStatisticsDatabaseObject *TvxStatisticsDatabaseObjectsList::Items(int AIndex) const
{
    if (fOwner)
        fOwner->EnsureCurrent();
    // An index out of range throws std::out_of_range; a negative one becomes a huge size_t and
    // throws as well.
    return fDatabaseObjects.at(static_cast<size_t>(AIndex)).get();
}

void TvxStatisticsDatabaseObjectsList::LoadFromStats(TvxStatsObjects *AStats)
{
    fDatabaseObjects.clear();
    // Null statistics leave the list empty.
    for (int i = 0; AStats && i < AStats->Count(); ++i) {
        TvxStatsObject *entry = AStats->Items(i);
        auto record = std::make_unique<TvxStatisticsDatabaseObject>();
        // For a known object the names come from the catalog, not from the spelling in the query.
        if (TvxMetadataObject *object = entry->MetadataObject()) {
            record->fSchema = IdentifierOrEmpty(object->Schema(), fSQLContext);
            record->fName = IdentifierOrEmpty(object->Name(), fSQLContext);
            record->fDatabase = DetachedCopy(object->Database(), fSQLContext);
            record->fFullName = DetachedCopy(object->FullName(), fSQLContext);
            record->fMetadataObject = object;
        } else {
            // The entry is skipped, so the list can be shorter than AStats and indexes in the two
            // need not match.
            if (!SplitObjectName(entry->Name(), fSQLContext, record->fDatabase, record->fSchema, record->fName))
                continue;
            record->fFullName = DetachedCopy(entry->Name(), fSQLContext);
        }
        // An entry without aliases gets an empty list, so Aliases() is not null on a loaded
        // record.
        record->fAliases = entry->Aliases()
                               ? CopyOf(entry->Aliases(), fSQLContext)
                               : std::unique_ptr<TastIdentifiersList>(TastIdentifiersList::Create(fSQLContext));
        fDatabaseObjects.push_back(std::move(record));
    }
}

// ---------------------------------------------------------------------------

TvxStatisticsColumn::TvxStatisticsColumn() = default;
TvxStatisticsColumn::~TvxStatisticsColumn() = default;

vxplatform::TFieldType TvxStatisticsColumn::FieldType() const
{
    // The field is null for a column that was not resolved to a catalog field; its type is then
    // unknown and its type name empty.
    return fMetadataField ? fMetadataField->FieldType() : vxplatform::ftUnknown;
}

QString TvxStatisticsColumn::FieldTypeName() const
{
    return fMetadataField ? fMetadataField->FieldTypeName() : QString();
}

TvxStatisticsColumnsList::TvxStatisticsColumnsList(TvxQueryStatistics *AOwner, TvxBaseSQLContext *ASQLContext)
    : fOwner(AOwner), fSQLContext(ASQLContext)
{
}

TvxStatisticsColumnsList::~TvxStatisticsColumnsList() = default;

int TvxStatisticsColumnsList::Count() const
{
    if (fOwner)
        fOwner->EnsureCurrent();
    return static_cast<int>(fDatabaseObjectColumns.size());
}

TvxStatisticsColumn *TvxStatisticsColumnsList::Items(int AIndex) const
{
    if (fOwner)
        fOwner->EnsureCurrent();
    return fDatabaseObjectColumns.at(static_cast<size_t>(AIndex)).get();
}

// Works in two passes: the first finds which of the statement's columns occur in a select item of
// some block, the second builds a record for each column and sets Selected from that result.
void TvxStatisticsColumnsList::LoadFromStats(TSQLSubSelectStatement *AStatement)
{
    fDatabaseObjectColumns.clear();
    TvxStatsColumns *columns = AStatement ? AStatement->UsedDatabaseObjectColumns() : nullptr;
    if (!columns)
        return;
    // The columns some select item uses.
    QList<TvxStatsColumn *> selected;
    QList<TSQLSubQuerySelectExpression *> blocks;
    CollectBlocks(AStatement, blocks);
    for (TSQLSubQuerySelectExpression *block : blocks) {
        TSQLSelectItems *items = block->SelectItems.get();
        for (int i = 0; items && i < items->Count(); ++i) {
            TvxStatsColumns *used = items->Items(i)->UsedDatabaseObjectColumns();
            for (int c = 0; used && c < used->Count(); ++c) {
                TvxStatsColumn *entry = used->Items(c);
                // A select item has its own column list, so the matching entry of the statement's
                // list is looked up; the second pass compares entries by pointer.
                TvxStatsColumn *found = columns->FindColumn(entry->MetadataObject(), entry->ObjectName(),
                                                            entry->MetadataField(), entry->Name());
                // A column used by two select items is noted once.
                if (found && !selected.contains(found))
                    selected << found;
            }
        }
    }
    for (int i = 0; i < columns->Count(); ++i) {
        TvxStatsColumn *entry = columns->Items(i);
        auto record = std::make_unique<TvxStatisticsColumn>();
        record->fSelected = selected.contains(entry);
        if (TvxMetadataObject *object = entry->MetadataObject()) {
            record->fMetadataObject = object;
            record->fObjectName = IdentifierOrEmpty(object->Name(), fSQLContext);
            record->fSchema = IdentifierOrEmpty(object->Schema(), fSQLContext);
            record->fDatabase = DetachedCopy(object->Database(), fSQLContext);
            record->fMetadataField = entry->MetadataField();
            // A catalog object may come without a resolved field; the name from the query is used
            // then.
            record->fName = DetachedCopy(entry->MetadataField() ? entry->MetadataField()->Name() : entry->Name(),
                                         fSQLContext);
        } else {
            if (!SplitObjectName(entry->ObjectName(), fSQLContext, record->fDatabase, record->fSchema,
                                 record->fObjectName))
                continue;
            record->fName = DetachedCopy(entry->Name(), fSQLContext);
        }
        // The full name is built from outermost to innermost part, out of clones because the
        // record keeps the parts too. Database db, empty schema, object Orders and column Id give
        // db.Orders.Id.
        auto full = DetachedCopy(nullptr, fSQLContext);
        for (int p = 0; p < record->fDatabase->Count(); ++p)
            full->AddName(static_cast<TastToken *>(record->fDatabase->Items(p)->Clone(fSQLContext)));
        // An empty schema would otherwise add an empty part between database and object.
        if (!record->fSchema->Token().isEmpty())
            full->AddName(record->fSchema->Clone(fSQLContext));
        full->AddName(record->fObjectName->Clone(fSQLContext));
        for (int p = 0; p < record->fName->Count(); ++p)
            full->AddName(static_cast<TastToken *>(record->fName->Items(p)->Clone(fSQLContext)));
        record->fFullName = std::move(full);
        fDatabaseObjectColumns.push_back(std::move(record));
    }
}

// ---------------------------------------------------------------------------

void TvxStatisticsOutputColumnsList::Refresh() const
{
    // A list without an owner is read as it stands.
    if (fOwner)
        fOwner->EnsureCurrent();
}

TvxQueryStatistics::TvxQueryStatistics(TvxQueryBuilderCore *AQueryBuilder, TvxBaseSQLContext *ASQLContext)
    : fSQLContext(ASQLContext), fQueryBuilder(AQueryBuilder),
      fUsedDatabaseObjects(std::make_unique<TvxStatisticsDatabaseObjectsList>(this, ASQLContext)),
      fUsedDatabaseObjectColumns(std::make_unique<TvxStatisticsColumnsList>(this, ASQLContext)),
      fOutputColumnsList(std::make_unique<TvxStatisticsOutputColumnsList>(ASQLContext))
{
    // This list gets its owner separately because it can also be used on its own, without
    // statistics.
    fOutputColumnsList->SetOwner(this);
}

TvxQueryStatistics::~TvxQueryStatistics()
{
    fOutputColumnsList.reset();
}

void TvxQueryStatistics::SetStatisticsInvalid()
{
    // Only the used objects are cleared here; the other two lists hold their old records until the
    // next load replaces them.
    fStatisticsValid = false;
    fResultQueryAST = nullptr;
    fUsedDatabaseObjects->Clear();
}

void TvxQueryStatistics::EnsureCurrent()
{
    // The loading test stops a list that is read during LoadFromStatement from starting another
    // load.
    if (fStatisticsValid || fLoading || !fQueryBuilder)
        return;
    // Called for its effect only; the result is not needed.
    fQueryBuilder->QueryStatistics();
}

void TvxQueryStatistics::LoadFromStatement(TSQLSubSelectStatement *AStatement)
{
    fLoading = true;
    // The destructor clears fLoading also when a load throws; otherwise EnsureCurrent would do
    // nothing from then on.
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{fLoading};
    fUsedDatabaseObjects->LoadFromStats(AStatement ? AStatement->UsedDatabaseObjects() : nullptr);
    fUsedDatabaseObjectColumns->LoadFromStats(AStatement);
    fOutputColumnsList->LoadFromStatement(AStatement);
    fResultQueryAST = AStatement;
    // Set last, so statistics that were stale remain stale if a list throws, and the next read
    // tries again.
    fStatisticsValid = true;
}
