/*
 * Reads catalog metadata row by row and turns it into objects, relations, fields, qualified names
 * and identifiers. Base classes own the loops: they call Prepare, then First, read rows until Eof,
 * and run Done on the way out through a guard. Derived classes supply the rows, from bound dataset
 * columns, from a query run through the metadata provider, or from string lists. Columns are
 * looked up once in Prepare, and an absent optional column stays a null pointer that the readers
 * turn into an empty value. Objects must be in the catalog before relations are loaded, because a
 * relation whose owner is not found there is dropped.
 */
#include "metadata/vxMetadataFetchers.h"

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxLog.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "core/vxUpdatable.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/vxMetadataStats.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

using TIdPtr = std::unique_ptr<TastTokenIdentifier>;
using TNamePtr = std::unique_ptr<TSQLQualifiedName>;

TIdPtr newId(TvxBaseSQLContext *AContext, bool ACaseSensitive)
{
    return TIdPtr(TastTokenIdentifier::Create(AContext, QString(), ACaseSensitive));
}

// Prepares a reused identifier for the next row. The case rule is set again as well, because a
// reader or an Assign may have changed it while the previous row was read.
void resetId(TastTokenIdentifier *AId, bool ACaseSensitive)
{
    AId->Clear();
    AId->SetCaseSensitive(ACaseSensitive);
}

// A missing identifier and one with empty text count the same, so callers need no separate null
// test.
bool idEmpty(TastTokenIdentifier *AId)
{
    return !AId || AId->Token().isEmpty();
}

// A column that was not bound reads as empty text; this is what lets the row readers use optional
// columns without testing them first.
QString textOf(TField *AField)
{
    return AField ? AField->AsString() : QString();
}

// Finally-style guard: runs the step on every exit.
template <class F>
class TvxAtExit
{
public:
    explicit TvxAtExit(F AStep) : fStep(std::move(AStep)) {}
    // Declared noexcept(false) because on a normal exit a failing step must reach the caller, and
    // a destructor would otherwise end the program.
    ~TvxAtExit() noexcept(false)
    {
        // More exceptions in flight than at construction means this scope is being left by one. A
        // second exception escaping now would terminate the program, so the step's own failure is
        // swallowed and the first one carries on.
        if (std::uncaught_exceptions() > fUncaught) {
            try {
                fStep();
            } catch (...) {
            }
        } else {
            fStep();
        }
    }

private:
    F fStep;
    // Taken at construction, so a guard created while another exception is already unwinding still
    // tells its own scope's normal exit from a failing one.
    int fUncaught = std::uncaught_exceptions();
};

const QString kNotSupported = QStringLiteral("Executing SQL queries is not supported by this metadata provider.");

// The word for an object's kind in log lines; a class that is none of the four gives "object".
QString kindWord(TvxMetadataObject *AObject)
{
    if (dynamic_cast<TvxMetadataTable *>(AObject))
        return QStringLiteral("table");
    if (dynamic_cast<TvxMetadataView *>(AObject))
        return QStringLiteral("view");
    if (dynamic_cast<TvxMetadataProcedure *>(AObject))
        return QStringLiteral("procedure");
    if (dynamic_cast<TvxMetadataSynonym *>(AObject))
        return QStringLiteral("synonym");
    return QStringLiteral("object");
}

QString unquoted(TastTokenIdentifier *AId)
{
    return AId ? AId->Token() : QString();
}

QString unquoted(TSQLQualifiedName *AName)
{
    return IsQualifiedNameEmpty(AName) ? QString() : AName->QualifiedNameWithoutQuotes();
}

} // namespace

// ---------------------------------------------------------------------------
// TvxBaseFetcher

TvxBaseFetcher::TvxBaseFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
    : fSQLContext(ASQLContext), fConnection(AConnection)
{
    VX_ASSERT(ASQLContext != nullptr);
}

TvxBaseFetcher::~TvxBaseFetcher() = default;

QString TvxBaseFetcher::TrimName(const QString &AName) const
{
    return TvxBaseMetadataProvider::TrimName(AName, fTrimSpaces, fTrimQuotes);
}

// Without a syntax provider names are taken as case-insensitive.
bool TvxBaseFetcher::CaseSensitive() const
{
    TvxBaseSyntaxProvider *provider = fSQLContext->SyntaxProvider();
    return provider && provider->IsIdentifiersCaseSensitive();
}

// The metadata provider's log when the context has one, else the context's own log, so there is a
// log to write to even without a provider.
TvxLogHelper &TvxBaseFetcher::ProviderLog() const
{
    if (TvxBaseMetadataProvider *provider = fSQLContext->MetadataProvider())
        return provider->Log();
    return fSQLContext->Log();
}

TvxLogHelper &TvxBaseFetcher::ContextLog() const
{
    return fSQLContext->Log();
}

// The gate before a query is run: raises when the context has no metadata provider or when the
// provider cannot execute SQL, and so never returns null.
TvxBaseMetadataProvider *TvxBaseFetcher::RequireSQLProvider() const
{
    TvxBaseMetadataProvider *provider = fSQLContext->MetadataProvider();
    if (!provider)
        throw Exception(vxQBMsg::NoMetadataProvider());
    if (!provider->CanExecSQL())
        throw Exception(kNotSupported);
    return provider;
}

// An empty column name or a null dataset gives null. Otherwise the look-up goes through
// FieldByName, which returns a reference and so has no null answer for a column that does not
// exist.
TField *TvxBaseFetcher::BindRequired(TDataSet *ADataset, const QString &AName)
{
    if (AName.isEmpty() || !ADataset)
        return nullptr;
    return &ADataset->FieldByName(AName);
}

// Unlike BindRequired, a column missing from the dataset is an accepted result here: the null is
// stored, and the readers treat the attribute as not supplied.
TField *TvxBaseFetcher::BindOptional(TDataSet *ADataset, const QString &AName)
{
    if (AName.isEmpty() || !ADataset)
        return nullptr;
    return ADataset->FindField(AName);
}

// A null or inactive dataset counts as finished, so the row loops run zero times instead of
// touching it.
bool TvxBaseFetcher::DatasetEof(TDataSet *ADataset)
{
    return !ADataset || !ADataset->Active() || ADataset->Eof();
}

// ---------------------------------------------------------------------------
// Objects

TvxBaseMetadataObjectsFetcher::TvxBaseMetadataObjectsFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
    : TvxBaseFetcher(ASQLContext, AConnection), fDefaultObjectClass(&TvxMetadataTable::StaticClass())
{
    fSystemSchemaNames = TSQLIdentifiersCollection::New(ASQLContext);
}

TvxBaseMetadataObjectsFetcher::~TvxBaseMetadataObjectsFetcher() = default;

// Replaces the list by copies of the given identifiers; AValue stays the caller's, and null just
// empties the list.
void TvxBaseMetadataObjectsFetcher::SetSystemSchemaNames(TSQLIdentifiersCollection *AValue)
{
    fSystemSchemaNames->Clear();
    if (AValue)
        for (int i = 0; i < AValue->Count(); ++i)
            fSystemSchemaNames->Add()->Assign(AValue->Items(i));
}

void TvxBaseMetadataObjectsFetcher::SetSystemSchemaNamesStr(const QStringList &ANames)
{
    fSystemSchemaNames->Clear();
    // As the names read from rows: the text as is, the dialect's case rule.
    for (const QString &name : ANames) {
        TIdPtr id(TastTokenIdentifier::Create(SQLContext(), name, CaseSensitive()));
        fSystemSchemaNames->Add()->Assign(id.get());
    }
}

// The base answer is an empty name, and LoadRows skips rows with an empty name, so a source must
// override this to produce objects.
void TvxBaseMetadataObjectsFetcher::GetSchemaAndName(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName)
{
    ASchema->Clear();
    AName->Clear();
}

// Called only for synonyms. With this base answer the synonym gets an empty target schema and
// name, and its target database falls back to its own.
void TvxBaseMetadataObjectsFetcher::GetReferencedObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                                        TastTokenIdentifier *AName)
{
    ADatabase->Clear();
    ASchema->Clear();
    AName->Clear();
}

// Logs the filter, keeps the filter and container for LoadRows and the row readers, and runs the
// load inside one update of the container. A failure is logged and raised again; objects added
// before it stay in the container, as nothing here takes them back.
void TvxBaseMetadataObjectsFetcher::LoadMetadata(TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    const QString place = QStringLiteral("TvxBaseMetadataObjectsFetcher.LoadMetadata");
    TvxLogHelper &log = ProviderLog();
    log.Debug(place + QStringLiteral(": begin loading objects"));
    if (!AMetadataFilter)
        log.Debug(place + QStringLiteral(": filter is nil"));
    else if (AMetadataFilter->Count() == 0)
        log.Debug(place + QStringLiteral(": filter is empty"));
    else {
        log.Debug(place + QStringLiteral(": used filter:"));
        for (int i = 0; i < AMetadataFilter->Count(); ++i) {
            TvxMetadataFilterItem *item = AMetadataFilter->Items(i);
            // Sign, schema mask and object mask are written without separators: an including item
            // with the masks "dbo" and "T%" shows as "+dboT%".
            log.DebugFmt(place + QStringLiteral(": item %d: %s%s%s"), i,
                         item->Exclude() ? QStringLiteral("-") : QStringLiteral("+"), item->SchemaMask(),
                         item->ObjectMask());
        }
    }
    VX_ASSERT(AMetadataContainer != nullptr);
    fMetadataFilter = AMetadataFilter;
    fMetadataContainer = AMetadataContainer;
    try {
        // Opened inside the try, so the container's update is already closed when the handler
        // below logs the exception.
        TvxUpdateScope scope(AMetadataContainer);
        LoadRows(ADatabase);
    } catch (const std::exception &e) {
        log.Exception(place, e);
        throw;
    }
}

// Settles the database and default schemas first, then makes one object per usable row, decides
// whether it is a system object, filters it and hands it to the container. Field details are
// loaded at the end only for an offline container.
void TvxBaseMetadataObjectsFetcher::LoadRows(TSQLQualifiedName *ADatabase)
{
    const QString place = QStringLiteral("TvxBaseMetadataObjectsFetcher.LoadMetadata");
    TvxBaseSQLContext *context = SQLContext();
    TvxBaseSyntaxProvider *syntax = context->SyntaxProvider();
    VX_ASSERT(syntax != nullptr);
    TvxMetadataContainer *container = fMetadataContainer;
    TvxLogHelper &log = ProviderLog();

    TNamePtr database(TSQLQualifiedName::Create(context));
    if (ADatabase)
        database->Assign(ADatabase);
    // The caller gave no database, so the container's default is used. The syntax provider is
    // asked for it only when the container has none yet, and its answer is kept there for later
    // loads.
    if (syntax->IsSupportDatabases() && IsQualifiedNameEmpty(ADatabase)) {
        if (IsQualifiedNameEmpty(container->DefaultDatabaseName())) {
            TNamePtr name(syntax->GetDefaultDatabaseName(context, Connection()));
            if (name)
                container->SetDefaultDatabaseName(name.get());
        }
        if (container->DefaultDatabaseName())
            database->Assign(container->DefaultDatabaseName());
    }
    // The default schemas are asked for only while the container has none. An empty answer is not
    // stored, so the next load asks again.
    if (syntax->IsSupportSchemas()
        && (!container->DefaultSchemaNames() || container->DefaultSchemaNames()->Count() == 0)) {
        TvxOwned<TSQLIdentifiersCollection> names = TSQLIdentifiersCollection::New(context);
        syntax->GetDefaultSchemaNames(context, Connection(), names.get());
        if (names->Count() > 0)
            container->SetDefaultSchemaNames(names.get());
    }

    {
        Prepare();
        // Armed only after Prepare has succeeded; from here Done runs at the end of the rows, on
        // an abort and on an exception. The enclosing block makes it run before the offline field
        // loading below.
        TvxAtExit done([this] { Done(); });
        First();
        const bool cs = CaseSensitive();
        TIdPtr schema = newId(context, cs);
        TIdPtr name = newId(context, cs);
        TIdPtr emptySchema(syntax->GetEmptySchemaName(context));

        // The abort flag is tested before each row, so an abort keeps the objects already added.
        // Rows skipped by continue still move on, because Next is the loop's step.
        for (; !Eof() && !container->MetadataLoadingAborted(); Next()) {
            TvxMetadataObjectClass objectClass = GetObjectClass();
            if (!objectClass)
                continue;
            bool system = IsSystemObject();
            // Readers leave the schema alone when its column is blank; without this reset such a
            // row would take over the schema of the row before.
            resetId(schema.get(), cs);
            resetId(name.get(), cs);
            GetSchemaAndName(schema.get(), name.get());
            if (idEmpty(name.get()))
                continue;
            // The container is given as parent because its Add asserts that. Until then the
            // pointer here owns the object, so a rejected object or an exception frees it.
            std::unique_ptr<TvxMetadataObject> object(
                static_cast<TvxMetadataObject *>(objectClass->Create(container, context)));
            // This test needs the schema as it was read, so it must come before the step below
            // that may blank it.
            if (!system && syntax->IsSupportSchemas() && !idEmpty(schema.get()) && fSystemSchemaNames->Count() > 0)
                system = fSystemSchemaNames->ContainsSameId(schema.get());
            // The prefix is compared without regard to case, whatever the dialect's rule: with the
            // prefix "sys_" both "sys_log" and "SYS_LOG" are system objects, while "sys" is too
            // short to match.
            if (!system && !fSystemObjectPrefix.isEmpty())
                system = name->Token().size() >= fSystemObjectPrefix.size()
                         && name->Token().startsWith(fSystemObjectPrefix, Qt::CaseInsensitive);
            // The dialect's name for "no schema" is turned into a really empty schema, so objects
            // without one look the same however the row spelled it.
            if (emptySchema && !idEmpty(schema.get()) && context->IsIdentifiersEqual(schema.get(), emptySchema.get()))
                schema->Clear();

            // Declared after the object, so it closes first, while the object still exists,
            // whether the filter keeps the object or not.
            TvxUpdateScope objectScope(object.get());
            object->SetDatabase(database.get());
            object->SetSchema(schema.get());
            object->SetName(name.get());
            object->SetSystem(system);
            object->SetShortDescription(GetShortDescription());
            object->SetLongDescription(GetLongDescription());
            const QString kind = kindWord(object.get());
            // The filter judges the object itself, so it runs only after names, system flag and
            // descriptions are set. No filter lets every row through.
            if (!fMetadataFilter || fMetadataFilter->FilterMetadataObject(object.get())) {
                // Ownership goes to the container; the smart pointer is null from here on, and the
                // rest works through the plain pointer.
                TvxMetadataObject *added = object.release();
                container->Add(added);
                ContextLog().DebugFmt(place + QStringLiteral(": %s loaded: name: %s schema: %s database: %s"), kind,
                                      unquoted(name.get()), unquoted(schema.get()), unquoted(database.get()));
                if (auto *synonym = dynamic_cast<TvxMetadataSynonym *>(added)) {
                    TNamePtr refDatabase(TSQLQualifiedName::Create(context));
                    TIdPtr refSchema = newId(context, cs);
                    TIdPtr refName = newId(context, cs);
                    GetReferencedObject(refDatabase.get(), refSchema.get(), refName.get());
                    // A target without a database is taken to lie in the synonym's own database.
                    if (IsQualifiedNameEmpty(refDatabase.get()))
                        refDatabase->Assign(database.get());
                    if (emptySchema && !idEmpty(refSchema.get())
                        && context->IsIdentifiersEqual(refSchema.get(), emptySchema.get()))
                        refSchema->Clear();
                    synonym->SetReferencedDatabase(refDatabase.get());
                    synonym->SetReferencedSchema(refSchema.get());
                    synonym->SetReferencedName(refName.get());
                    // A synonym that points into a system schema becomes a system object even if
                    // its own name and schema did not make it one. The test uses the target schema
                    // after the blanking above, so a target without a schema never counts.
                    if (!synonym->System() && syntax->IsSupportSchemas() && !idEmpty(refSchema.get())
                        && fSystemSchemaNames->ContainsSameId(refSchema.get()))
                        synonym->SetSystem(true);
                }
                // Visibility may be decided by an outside handler. Its failure is only logged, so
                // one bad answer does not end the load; the object stays in the container.
                try {
                    added->SetVisible(container->IsMetadataObjectVisible(added));
                } catch (const std::exception &e) {
                    log.Exception(place + QStringLiteral(": MetadataContainer.IsMetadataObjectVisible"), e);
                }
            } else {
                log.DebugFmt(place + QStringLiteral(": %s excluded by filter: name: %s schema: %s database: %s"), kind,
                             unquoted(name.get()), unquoted(schema.get()), unquoted(database.get()));
            }
        }
    }
    // An offline container cannot count on asking for fields later, so they are loaded now. A
    // failure is logged only, and the objects loaded above are kept.
    if (container->WorkOffline()) {
        try {
            container->LoadFields(Connection());
        } catch (const std::exception &e) {
            log.Exception(place + QStringLiteral(": AMetadataContainer.LoadFields"), e);
        }
    }
    ContextLog().Debug(place + QStringLiteral(": end loading objects"));
}

// The first configured kind that matches wins, in the order table, view, procedure, synonym. The
// system variant of a kind gives the same class; the system flag is decided separately by
// IsSystemObject. An absent or unknown type gives the default class.
TvxMetadataObjectClass TvxBaseMetadataObjectsFetcherVariants::GetObjectClass()
{
    const QVariant t = GetTypeValue();
    if (vxplatform::VarIsEmpty(t))
        return DefaultObjectClass();
    if (VarMatches(t, TableType) || VarMatches(t, SystemTableType))
        return &TvxMetadataTable::StaticClass();
    if (VarMatches(t, ViewType) || VarMatches(t, SystemViewType))
        return &TvxMetadataView::StaticClass();
    if (VarMatches(t, ProcedureType) || VarMatches(t, SystemProcedureType))
        return &TvxMetadataProcedure::StaticClass();
    if (VarMatches(t, SynonymType) || VarMatches(t, SystemSynonymType))
        return &TvxMetadataSynonym::StaticClass();
    return DefaultObjectClass();
}

// Asks three sources in turn: the user column, the system column, then the type. The first one
// that supplies a value decides alone, even when that value is NULL, and the later ones are not
// looked at. With none, the object is a user object.
bool TvxBaseMetadataObjectsFetcherVariants::IsSystemObject()
{
    // A NULL read from a column is a value: it matches no configured value.
    auto matches = [](const QVariant &AValue, const QVariant &AProperty) {
        return !vxplatform::VarIsNull(AValue) && VarMatches(AValue, AProperty);
    };
    const QVariant user = GetUserValue();
    // The answer is turned round: with "U" as the configured user value, a row holding "U" is not
    // a system object, while "S" or NULL makes it one.
    if (!vxplatform::VarIsEmpty(user))
        return !matches(user, UserFieldValue);
    const QVariant system = GetSystemValue();
    // Here NULL means the opposite of a NULL in the user column: it does not match, so the object
    // is not a system one.
    if (!vxplatform::VarIsEmpty(system))
        return matches(system, SystemFieldValue);
    const QVariant type = GetTypeValue();
    if (!vxplatform::VarIsEmpty(type))
        return matches(type, SystemTableType) || matches(type, SystemViewType) || matches(type, SystemProcedureType)
               || matches(type, SystemSynonymType);
    return false;
}

// Only the name column must exist. The pointers belong to the dataset, so they are good only while
// that dataset lives and must be bound again after it is replaced.
void TvxMetadataObjectFetcherFromDataset::Prepare()
{
    VX_ASSERT(fDataset != nullptr);
    fNameField = &fDataset->FieldByName(NameFieldName);
    fSchemaField = BindOptional(fDataset, SchemaFieldName);
    fTypeField = BindOptional(fDataset, TypeFieldName);
    fSystemField = BindOptional(fDataset, SystemFieldName);
    fUserField = BindOptional(fDataset, UserFieldName);
    fShortDescriptionField = BindOptional(fDataset, ShortDescriptionFieldName);
    fLongDescriptionField = BindOptional(fDataset, LongDescriptionFieldName);
    fReferencedObjectNameField = BindOptional(fDataset, ReferencedObjectNameFieldName);
    fReferencedDatabaseField = BindOptional(fDataset, ReferencedDatabaseFieldName);
    fReferencedSchemaField = BindOptional(fDataset, ReferencedSchemaFieldName);
    fReferencedNameField = BindOptional(fDataset, ReferencedNameFieldName);
}

void TvxMetadataObjectFetcherFromDataset::First()
{
    if (fDataset && fDataset->Active())
        fDataset->First();
}

bool TvxMetadataObjectFetcherFromDataset::Eof()
{
    return DatasetEof(fDataset);
}

void TvxMetadataObjectFetcherFromDataset::Next()
{
    if (fDataset)
        fDataset->Next();
}

// The schema is written only when the row has one; a blank leaves what the caller put there.
void TvxMetadataObjectFetcherFromDataset::GetSchemaAndName(TastTokenIdentifier *ASchema, TastTokenIdentifier *AName)
{
    AName->SetToken(TrimName(textOf(fNameField)));
    if (fSchemaField) {
        const QString schema = TrimName(textOf(fSchemaField));
        if (!schema.isEmpty())
            ASchema->SetToken(schema);
    }
}

// The target comes either from separate columns or from one column with a full name. When the
// separate name column is bound, the full name is not read at all, even if the separate name is
// blank.
void TvxMetadataObjectFetcherFromDataset::GetReferencedObject(TSQLQualifiedName *ADatabase,
                                                              TastTokenIdentifier *ASchema, TastTokenIdentifier *AName)
{
    const bool cs = CaseSensitive();
    if (fReferencedNameField) {
        AName->SetToken(TrimName(textOf(fReferencedNameField)));
        if (fReferencedSchemaField) {
            const QString schema = TrimName(textOf(fReferencedSchemaField));
            if (!schema.isEmpty())
                ASchema->SetToken(schema);
        }
        if (fReferencedDatabaseField) {
            const QString database = TrimName(textOf(fReferencedDatabaseField));
            if (!database.isEmpty())
                ADatabase->AddName(database, cs);
        }
    } else if (fReferencedObjectNameField) {
        // Parsed parts count from the innermost: "db.dbo.T" gives T at 0, dbo at 1 and db at 2.
        TNamePtr parsed(SQLContext()->ParseQualifiedNameQuoteIfNeed(TrimName(textOf(fReferencedObjectNameField))));
        // Nothing usable was parsed, so all three targets stay empty, and LoadRows then fills in
        // only the database.
        if (!parsed || parsed->Count() == 0)
            return;
        auto *name = dynamic_cast<TastTokenIdentifier *>(parsed->Items(0));
        if (name)
            AName->Assign(name);
        int next = 1;
        TvxBaseSyntaxProvider *syntax = SQLContext()->SyntaxProvider();
        // The second part is a schema only in dialects that have them. For "db.T" without schema
        // support, next stays 1 and db goes to the database below.
        if (syntax && syntax->IsSupportSchemas() && parsed->Count() > 1) {
            if (auto *schema = dynamic_cast<TastTokenIdentifier *>(parsed->Items(1)))
                ASchema->Assign(schema);
            next = 2;
        }
        // The remaining parts form the database. They run from inner to outer, so each is put in
        // front: db, then srv, gives "srv.db". They are cloned because the parsed name still owns
        // its own parts.
        for (int i = next; i < parsed->Count(); ++i)
            ADatabase->AddPrefix(parsed->Items(i)->Clone(SQLContext()));
    }
}

QString TvxMetadataObjectFetcherFromDataset::GetShortDescription()
{
    return textOf(fShortDescriptionField);
}

QString TvxMetadataObjectFetcherFromDataset::GetLongDescription()
{
    return textOf(fLongDescriptionField);
}

// An absent column gives an unset variant, which differs from a NULL read from a column: the unset
// one sends GetObjectClass to the default and IsSystemObject on to its next source.
QVariant TvxMetadataObjectFetcherFromDataset::GetTypeValue()
{
    return fTypeField ? fTypeField->Value() : QVariant();
}

QVariant TvxMetadataObjectFetcherFromDataset::GetSystemValue()
{
    return fSystemField ? fSystemField->Value() : QVariant();
}

QVariant TvxMetadataObjectFetcherFromDataset::GetUserValue()
{
    return fUserField ? fUserField->Value() : QVariant();
}

TvxMetadataObjectFetcherFromQuery::~TvxMetadataObjectFetcherFromQuery() = default;

// Replaces each marker found in the query text by a condition made from the filter for that kind
// of object. This only narrows what the server returns; LoadRows still applies the filter to every
// object it builds.
QString TvxMetadataObjectFetcherFromQuery::QueryWithFilterConditions() const
{
    QString text = Query;
    const struct {
        const QString &Marker;
        TvxMetadataFilterApplyFor Kind;
    } markers[] = {{TablesFilterMarker, mfTables},
                   {ViewsFilterMarker, mfViews},
                   {ProceduresFilterMarker, mfProcedures},
                   {SynonymsFilterMarker, mfSynonyms}};
    for (const auto &m : markers) {
        if (!text.contains(m.Marker, Qt::CaseSensitive))
            continue;
        QString condition;
        if (MetadataFilter())
            condition = MetadataFilter()->CreatePrefilterCondition(SQLContext(), SchemaFieldName, NameFieldName, m.Kind,
                                                                   QStringLiteral("%"), QStringLiteral("_"),
                                                                   LikeEscape);
        // Without a filter, or when no condition can be made for this kind, the always-true text
        // takes the marker's place, so that a WHERE or AND in front of it still has an operand.
        text.replace(m.Marker, condition.isEmpty() ? AlwaysTrueCondition : condition, Qt::CaseSensitive);
    }
    return text;
}

// The provider is checked before the old dataset is dropped, so when it is missing the exception
// leaves the earlier dataset in place. The new dataset is handed over to AdoptDataset.
void TvxMetadataObjectFetcherFromQuery::CreateDataset()
{
    TvxBaseMetadataProvider *provider = RequireSQLProvider();
    DestroyDataset();
    AdoptDataset(provider->ExecSQLDatasetUR(Connection(), QueryWithFilterConditions(), nullptr));
}

// Completes the three lists from each other, in place. AllObjects first takes in entries known
// only as user or system; then an empty user or system list becomes the remainder. With all A, B,
// C and system C, the user list becomes A, B. Entries are compared as exact text.
void TvxMetadataObjectsFetcherFromStringLists::Prepare()
{
    for (const QString &entry : std::as_const(UserObjects))
        if (!AllObjects.contains(entry))
            AllObjects.append(entry);
    for (const QString &entry : std::as_const(SystemObjects))
        if (!AllObjects.contains(entry))
            AllObjects.append(entry);
    // The user list is completed first. When both lists are empty it therefore takes every entry,
    // nothing is left for the system list, and all objects count as user objects.
    if (UserObjects.isEmpty())
        for (const QString &entry : std::as_const(AllObjects))
            if (!SystemObjects.contains(entry))
                UserObjects.append(entry);
    if (SystemObjects.isEmpty())
        for (const QString &entry : std::as_const(AllObjects))
            if (!UserObjects.contains(entry))
                SystemObjects.append(entry);
    // Every entry is parsed once up front, so a bad name raises before any object has been added
    // to the container.
    for (const QString &entry : std::as_const(AllObjects)) {
        TNamePtr parsed(SQLContext()->ParseQualifiedNameQuoteIfNeed(entry));
        if (!parsed)
            throw Exception(vxQBMsg::BadObjectName());
    }
    fIndex = 0;
}

// Only the user list decides; an entry present in both lists is a user object.
bool TvxMetadataObjectsFetcherFromStringLists::IsSystemObject()
{
    return !UserObjects.contains(AllObjects[fIndex]);
}

// Takes the innermost part as name and the next one as schema. Further parts are ignored: for
// "db.dbo.T" the object is T in dbo, and its database is the one LoadRows settled.
void TvxMetadataObjectsFetcherFromStringLists::GetSchemaAndName(TastTokenIdentifier *ASchema,
                                                                TastTokenIdentifier *AName)
{
    TNamePtr parsed(SQLContext()->ParseQualifiedNameQuoteIfNeed(AllObjects[fIndex]));
    if (!parsed)
        throw Exception(vxQBMsg::BadObjectName());
    if (parsed->Count() > 0)
        if (auto *name = dynamic_cast<TastTokenIdentifier *>(parsed->Items(0)))
            AName->Assign(name);
    if (parsed->Count() > 1)
        if (auto *schema = dynamic_cast<TastTokenIdentifier *>(parsed->Items(1)))
            ASchema->Assign(schema);
}

// ---------------------------------------------------------------------------
// Relations

TvxBaseMetadataRelationsFetcher::TvxBaseMetadataRelationsFetcher(TvxBaseSQLContext *ASQLContext,
                                                                 QObject *AConnection)
    : TvxBaseFetcher(ASQLContext, AConnection)
{
}

TvxBaseMetadataRelationsFetcher::~TvxBaseMetadataRelationsFetcher() = default;

void TvxBaseMetadataRelationsFetcher::FreeDefaults()
{
    fPrimaryName.reset();
    fPrimarySchema.reset();
    fPrimaryDatabase.reset();
    fChildName.reset();
    fChildSchema.reset();
    fChildDatabase.reset();
}

// Parses the default names once per load, after dropping those of an earlier one. A default that
// is blank after trimming stays null, which makes the getters below leave their target alone.
void TvxBaseMetadataRelationsFetcher::Prepare()
{
    FreeDefaults();
    TvxBaseSQLContext *context = SQLContext();
    auto parseId = [&](const QString &AText, TIdPtr &ATarget) {
        const QString text = TrimName(AText);
        if (!text.isEmpty())
            ATarget.reset(context->ParseIdentifierQuoteIfNeed(text));
    };
    auto parseName = [&](const QString &AText, TNamePtr &ATarget) {
        const QString text = TrimName(AText);
        if (!text.isEmpty())
            ATarget.reset(context->ParseQualifiedNameQuoteIfNeed(text));
    };
    parseId(DefaultPrimaryObjectName, fPrimaryName);
    parseId(DefaultPrimaryObjectSchema, fPrimarySchema);
    parseName(DefaultPrimaryObjectDatabase, fPrimaryDatabase);
    parseId(DefaultChildObjectName, fChildName);
    parseId(DefaultChildObjectSchema, fChildSchema);
    parseName(DefaultChildObjectDatabase, fChildDatabase);
}

void TvxBaseMetadataRelationsFetcher::Done()
{
    FreeDefaults();
}

// Fills in the configured defaults only and clears nothing; the caller passes emptied targets. A
// derived reader calls this first and then lays the row's own values over it.
void TvxBaseMetadataRelationsFetcher::GetPrimaryObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                                       TastTokenIdentifier *AName)
{
    if (fPrimaryDatabase)
        ADatabase->Assign(fPrimaryDatabase.get());
    if (fPrimarySchema)
        ASchema->Assign(fPrimarySchema.get());
    if (fPrimaryName)
        AName->Assign(fPrimaryName.get());
}

void TvxBaseMetadataRelationsFetcher::GetChildObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                                     TastTokenIdentifier *AName)
{
    if (fChildDatabase)
        ADatabase->Assign(fChildDatabase.get());
    if (fChildSchema)
        ASchema->Assign(fChildSchema.get());
    if (fChildName)
        AName->Assign(fChildName.get());
}

// The filter is kept for readers, but the relation loop does not test it. What limits the result
// is that the owning object must already be in the container.
void TvxBaseMetadataRelationsFetcher::LoadMetadata(TvxMetadataContainer *AMetadataContainer,
                                                   TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    VX_ASSERT(AMetadataContainer != nullptr);
    fMetadataFilter = AMetadataFilter;
    fMetadataContainer = AMetadataContainer;
    TvxUpdateScope scope(AMetadataContainer);
    LoadRows(ADatabase);
}

// For each relation it reads both ends, finds the owning object, adds a relation to it, collects
// the field pairs and removes an earlier duplicate. Sources with one row per pair and sources with
// one row per relation share this loop; they differ in which of NextFieldPair and NextRelation
// moves the dataset.
void TvxBaseMetadataRelationsFetcher::LoadRows(TSQLQualifiedName *ADatabase)
{
    TvxBaseSQLContext *context = SQLContext();
    TvxBaseSyntaxProvider *syntax = context->SyntaxProvider();
    VX_ASSERT(syntax != nullptr);
    TvxMetadataContainer *container = fMetadataContainer;
    const bool databases = syntax->IsSupportDatabases();
    TNamePtr defaultDatabase;
    if (databases && IsQualifiedNameEmpty(ADatabase) && container->DefaultDatabaseName()) {
        defaultDatabase.reset(TSQLQualifiedName::Create(context));
        defaultDatabase->Assign(container->DefaultDatabaseName());
    }
    // Completes a name that came without a database: the caller's database goes first, then the
    // container's default. A database given by the row is kept, and dialects without databases are
    // left untouched.
    auto completeDatabase = [&](TSQLQualifiedName *AName) {
        if (!databases || !IsQualifiedNameEmpty(AName))
            return;
        if (!IsQualifiedNameEmpty(ADatabase))
            AName->Assign(ADatabase);
        else if (defaultDatabase)
            AName->Assign(defaultDatabase.get());
    };

    Prepare();
    First();
    TvxAtExit done([this] { Done(); });
    const bool cs = CaseSensitive();
    TIdPtr pkName = newId(context, cs), pkSchema = newId(context, cs);
    TIdPtr fkName = newId(context, true), fkSchema = newId(context, true);
    TNamePtr pkDatabase(TSQLQualifiedName::Create(context)), fkDatabase(TSQLQualifiedName::Create(context));
    TNamePtr pkField(TSQLQualifiedName::Create(context)), fkField(TSQLQualifiedName::Create(context));

    // The pair methods run here with a null owner and a null relation, so an override must not
    // dereference them. EndRelation is not called for a skipped relation.
    auto skipRelation = [&] {
        // Row-per-pair sources move on only while reading pairs, so a skipped
        // relation is read like any other, into nothing.
        BeginRelation(nullptr, nullptr);
        FirstFieldPair(nullptr, nullptr);
        while (!FieldPairsEof(nullptr, nullptr)) {
            pkField->Clear();
            fkField->Clear();
            GetFieldPair(nullptr, nullptr, pkField.get(), fkField.get());
            NextFieldPair(nullptr, nullptr);
        }
        EndFieldPairs(nullptr, nullptr);
    };

    while (!Eof() && !container->MetadataLoadingAborted()) {
        resetId(pkName.get(), cs);
        resetId(pkSchema.get(), cs);
        pkDatabase->Clear();
        fkDatabase->Clear();
        GetPrimaryObject(pkDatabase.get(), pkSchema.get(), pkName.get());
        // Without a primary object there is nothing to attach to or point at, but its pairs must
        // still be consumed before the next relation can start.
        if (idEmpty(pkName.get())) {
            skipRelation();
            NextRelation();
            continue;
        }
        completeDatabase(pkDatabase.get());
        resetId(fkName.get(), true);
        resetId(fkSchema.get(), true);
        GetChildObject(fkDatabase.get(), fkSchema.get(), fkName.get());
        if (idEmpty(fkName.get())) {
            skipRelation();
            NextRelation();
            continue;
        }
        completeDatabase(fkDatabase.get());

        // The flag chooses which end owns the relation. For Orders.CustomerId referring to
        // Customers.Id, the normal form sits on Customers with key Id and child Orders; the
        // inverted one sits on Orders with key CustomerId and child Customers.
        const bool inverted = container->LoadInvertedRelations();
        // FindObjectByName compares exact parts, which is why both databases were completed before
        // this look-up.
        TvxMetadataObject *owner = inverted
                                       ? container->FindObjectByName(fkName.get(), fkSchema.get(), fkDatabase.get())
                                       : container->FindObjectByName(pkName.get(), pkSchema.get(), pkDatabase.get());
        if (!owner) {
            skipRelation();
            NextRelation();
            continue;
        }
        TvxMetadataRelationsList *relations = owner->Relations();
        TvxMetadataRelation *relation = relations->Add();
        {
            // The inner block closes the relation's update once it is filled, before the list is
            // searched for duplicates.
            TvxUpdateScope relationScope(relation);
            relation->SetChildDatabase(inverted ? pkDatabase.get() : fkDatabase.get());
            relation->SetChildSchema(inverted ? pkSchema.get() : fkSchema.get());
            relation->SetChildName(inverted ? pkName.get() : fkName.get());
            relation->SetInverted(inverted);
            bool anyPrimaryEmpty = false;
            BeginRelation(owner, relation);
            FirstFieldPair(owner, relation);
            while (!FieldPairsEof(owner, relation)) {
                // Readers add a part to these names instead of replacing them, so without the
                // clearing the second field would be appended to the first.
                pkField->Clear();
                fkField->Clear();
                GetFieldPair(owner, relation, pkField.get(), fkField.get());
                // Key means the owner's side and child the other side, so the two swap for an
                // inverted relation.
                TSQLQualifiedName *key = inverted ? fkField.get() : pkField.get();
                TSQLQualifiedName *child = inverted ? pkField.get() : fkField.get();
                if (IsQualifiedNameEmpty(pkField.get()))
                    anyPrimaryEmpty = true;
                if (!IsQualifiedNameEmpty(key))
                    relation->KeyFields()->Add(key);
                if (!IsQualifiedNameEmpty(child))
                    relation->ChildFields()->Add(child);
                NextFieldPair(owner, relation);
            }
            // One missing primary field breaks the pairing by position: the pairs (Id, A) and
            // (blank, B) would leave the key fields Id against the child fields A, B. All key
            // fields are dropped then, and the child fields stay.
            if (!inverted && anyPrimaryEmpty)
                relation->KeyFields()->Clear();
            EndFieldPairs(owner, relation);
            EndRelation(owner, relation);
        }
        // A later copy of the same foreign key replaces the earlier one.
        const int index = relations->IndexOf(relation);
        const int earlier = relations->FindRelation(relation->KeyFields(), relation->ChildSchema(),
                                                    relation->ChildName(), relation->ChildFields(),
                                                    relation->ChildDatabase());
        // The search can find the new relation itself, which must stay; only a match at a smaller
        // index is an older copy. Deleting it moves the new one down by one place.
        if (earlier >= 0 && earlier < index)
            relations->Delete(earlier);
        NextRelation();
    }
}

// The base call parses the default names. Both object names and both field columns must exist. The
// ordinal and foreign key id columns are optional and tell FieldPairsEof where one relation ends
// when each row holds one pair.
void TvxMetadataRelationsFetcherFromDataset::Prepare()
{
    TvxBaseMetadataRelationsFetcher::Prepare();
    VX_ASSERT(fDataset != nullptr);
    fPkName = &fDataset->FieldByName(PkNameFieldName);
    fPkField = &fDataset->FieldByName(PkFieldName);
    fFkName = &fDataset->FieldByName(FkNameFieldName);
    fFkField = &fDataset->FieldByName(FkFieldName);
    fPkDatabase = BindOptional(fDataset, PkDatabaseFieldName);
    fPkSchema = BindOptional(fDataset, PkSchemaFieldName);
    fFkDatabase = BindOptional(fDataset, FkDatabaseFieldName);
    fFkSchema = BindOptional(fDataset, FkSchemaFieldName);
    fOrdinal = BindOptional(fDataset, OrdinalFieldName);
    fForeignKeyId = BindOptional(fDataset, ForeignKeyIdFieldName);
}

void TvxMetadataRelationsFetcherFromDataset::First()
{
    if (fDataset && fDataset->Active())
        fDataset->First();
    // No relation has begun yet; with an ordinal column this value makes FieldPairsEof report no
    // pairs until BeginRelation lowers it.
    fCurrentOrdinal = INT_MAX;
}

bool TvxMetadataRelationsFetcherFromDataset::Eof()
{
    return DatasetEof(fDataset);
}

// Reads one end of a relation from the current row. Blank or unbound columns leave the default
// already in the target; a value from the row replaces it and takes the dialect's case rule.
void TvxMetadataRelationsFetcherFromDataset::ReadSide(TField *ADatabaseField, TField *ASchemaField, TField *ANameField,
                                                      TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                                      TastTokenIdentifier *AName)
{
    const bool cs = CaseSensitive();
    if (ANameField) {
        const QString name = TrimName(textOf(ANameField));
        if (!name.isEmpty()) {
            AName->SetToken(name);
            AName->SetCaseSensitive(cs);
        }
    }
    if (ASchemaField) {
        const QString schema = TrimName(textOf(ASchemaField));
        if (!schema.isEmpty()) {
            ASchema->SetToken(schema);
            ASchema->SetCaseSensitive(cs);
        }
    }
    if (ADatabaseField) {
        const QString database = TrimName(textOf(ADatabaseField));
        if (!database.isEmpty()) {
            // The default may have put parts here already, and AddName would add to them instead
            // of replacing them.
            ADatabase->Clear();
            ADatabase->AddName(database, cs);
        }
    }
}

void TvxMetadataRelationsFetcherFromDataset::GetPrimaryObject(TSQLQualifiedName *ADatabase,
                                                              TastTokenIdentifier *ASchema, TastTokenIdentifier *AName)
{
    TvxBaseMetadataRelationsFetcher::GetPrimaryObject(ADatabase, ASchema, AName);
    ReadSide(fPkDatabase, fPkSchema, fPkName, ADatabase, ASchema, AName);
}

void TvxMetadataRelationsFetcherFromDataset::GetChildObject(TSQLQualifiedName *ADatabase, TastTokenIdentifier *ASchema,
                                                            TastTokenIdentifier *AName)
{
    TvxBaseMetadataRelationsFetcher::GetChildObject(ADatabase, ASchema, AName);
    ReadSide(fFkDatabase, fFkSchema, fFkName, ADatabase, ASchema, AName);
}

void TvxMetadataRelationsFetcherFromDataset::BeginRelation(TvxMetadataObject *, TvxMetadataRelation *)
{
    // Lower than the ordinals a source numbers its fields with, so the first row of a relation is
    // accepted. With a field separator the negative value instead means "no pairs" until
    // FirstFieldPair sets 0.
    fCurrentOrdinal = INT_MIN + 1;
    // Remembers which foreign key the relation started with; its pairs end at the first row with a
    // different id.
    fCurrentForeignKeyId = fForeignKeyId && !DatasetEof(fDataset) ? textOf(fForeignKeyId) : QString();
}

namespace {

// Empty parts are kept, so "A;;B" gives three entries and the key and child lists still pair up by
// position.
QStringList splitFieldList(const QString &AText)
{
    QStringList result;
    // Only trailing padding is dropped: a leading blank belongs to the name.
    for (const QString &part : AText.split(QLatin1Char(';')))
        result.append(TvxBaseMetadataProvider::TrimName(part, true, false));
    return result;
}

} // namespace

void TvxMetadataRelationsFetcherFromDataset::FirstFieldPair(TvxMetadataObject *AObject,
                                                            TvxMetadataRelation *ARelation)
{
    // One row per pair needs no preparation, as the row itself is the first pair. With a separator
    // but no row left, the ordinal stays negative and FieldPairsEof answers that there are no
    // pairs.
    if (FieldsSeparator.isEmpty() || !fPkField || !fFkField || DatasetEof(fDataset))
        return;
    Q_UNUSED(AObject);
    Q_UNUSED(ARelation);
    // With a separator this is an index into the two lists below, not a value read from the
    // ordinal column.
    fCurrentOrdinal = 0;
    fKeyFields = splitFieldList(TrimName(textOf(fPkField)));
    fChildFields = splitFieldList(TrimName(textOf(fFkField)));
}

// Gives the pair from the two split lists, or from the current row when no separator is set. A
// blank field adds nothing, and the still empty name is how LoadRows notices a missing primary
// field.
void TvxMetadataRelationsFetcherFromDataset::GetFieldPair(TvxMetadataObject *, TvxMetadataRelation *,
                                                          TSQLQualifiedName *APrimaryField,
                                                          TSQLQualifiedName *AForeignField)
{
    const bool cs = CaseSensitive();
    auto append = [cs](TSQLQualifiedName *ATarget, const QString &AText) {
        if (ATarget && !AText.isEmpty())
            ATarget->AddName(AText, cs);
    };
    if (!FieldsSeparator.isEmpty()) {
        if (fCurrentOrdinal >= 0 && fCurrentOrdinal < fKeyFields.size() && fCurrentOrdinal < fChildFields.size()) {
            append(APrimaryField, fKeyFields[fCurrentOrdinal]);
            append(AForeignField, fChildFields[fCurrentOrdinal]);
        }
        return;
    }
    append(APrimaryField, TrimName(textOf(fPkField)));
    append(AForeignField, TrimName(textOf(fFkField)));
    // Kept so that FieldPairsEof can compare it with the ordinal of the next row.
    if (fOrdinal)
        fCurrentOrdinal = fOrdinal->AsInteger();
}

// Tells whether the current relation has no more pairs. With a separator, the shorter of the two
// lists sets the end: "A;B" against "X" gives one pair.
bool TvxMetadataRelationsFetcherFromDataset::FieldPairsEof(TvxMetadataObject *, TvxMetadataRelation *)
{
    if (!FieldsSeparator.isEmpty())
        return DatasetEof(fDataset) || fCurrentOrdinal < 0 || fCurrentOrdinal >= fKeyFields.size()
               || fCurrentOrdinal >= fChildFields.size();
    if (DatasetEof(fDataset))
        return true;
    // An ordinal that does not rise starts a new relation. For the rows 1, 2, 1 the first two are
    // read as one relation; at the third, 2 >= 1 ends it. The ordinal takes precedence over the
    // foreign key id.
    if (fOrdinal)
        return fCurrentOrdinal >= fOrdinal->AsInteger();
    if (fForeignKeyId)
        return textOf(fForeignKeyId) != fCurrentForeignKeyId;
    // With neither an ordinal nor an id there is no sign of a new relation, so the pairs run to
    // the end of the dataset.
    return false;
}

// With one row per pair this moves the dataset, and so stops on the first row of the next
// relation. With a separator only the index goes up and the row stays.
void TvxMetadataRelationsFetcherFromDataset::NextFieldPair(TvxMetadataObject *, TvxMetadataRelation *)
{
    if (FieldsSeparator.isEmpty()) {
        if (fDataset)
            fDataset->Next();
    } else if (fCurrentOrdinal < fKeyFields.size() && fCurrentOrdinal < fChildFields.size()) {
        ++fCurrentOrdinal;
    }
}

// Moves on only when one row holds a whole relation. Otherwise reading the pairs has already
// reached the next relation, and another step would lose its first field.
void TvxMetadataRelationsFetcherFromDataset::NextRelation()
{
    if (!FieldsSeparator.isEmpty() && fDataset)
        fDataset->Next();
}

TvxMetadataRelationsFetcherFromQuery::~TvxMetadataRelationsFetcherFromQuery() = default;

void TvxMetadataRelationsFetcherFromQuery::CreateDataset()
{
    TvxBaseMetadataProvider *provider = RequireSQLProvider();
    DestroyDataset();
    AdoptDataset(provider->ExecSQLDatasetUR(Connection(), Query, nullptr));
}

// ---------------------------------------------------------------------------
// Fields

TvxBaseMetadataFieldsFetcher::TvxBaseMetadataFieldsFetcher(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
    : TvxBaseFetcher(ASQLContext, AConnection)
{
}

void TvxBaseMetadataFieldsFetcher::GetName(TSQLQualifiedName *AName)
{
    AName->Clear();
}

// Merges the rows into the list: a field already there by name is updated, a new one is added, and
// fields the source does not mention stay. An attribute the source does not supply keeps its
// value.
void TvxBaseMetadataFieldsFetcher::LoadFields(TvxMetadataFieldsList *AFields)
{
    VX_ASSERT(AFields != nullptr);
    Prepare();
    TvxAtExit done([this] { Done(); });
    TvxUpdateScope scope(AFields);
    First();
    TNamePtr name(TSQLQualifiedName::Create(SQLContext()));
    for (; !Eof(); Next()) {
        name->Clear();
        GetName(name.get());
        if (IsQualifiedNameEmpty(name.get()))
            continue;
        const int index = AFields->FindFieldByName(name.get());
        TvxMetadataField *field = nullptr;
        if (index >= 0)
            field = AFields->Items(index);
        else {
            field = AFields->Add();
            field->SetName(name.get());
        }
        TvxUpdateScope fieldScope(field);
        // Descriptions are filled in only where they are empty, so text already on the field wins;
        // the attributes below are overwritten by the source.
        if (field->ShortDescription().isEmpty() && HasShortDescription())
            field->SetShortDescription(GetShortDescription());
        if (field->LongDescription().isEmpty() && HasLongDescription())
            field->SetLongDescription(GetLongDescription());
        if (HasServerType()) {
            const QString type = GetServerType();
            // Only the bare type name is kept: "varchar(50)" becomes "varchar" and "numeric (10,
            // 2)" becomes "numeric". Size, precision and scale come from their own getters.
            const qsizetype bracket = type.indexOf(QLatin1Char('('));
            field->SetFieldTypeName((bracket < 0 ? type : type.left(bracket)).trimmed());
        }
        if (HasSize())
            field->SetSize(GetSize());
        if (HasPrecision())
            field->SetPrecision(GetPrecision());
        if (HasScale())
            field->SetScale(GetScale());
        if (HasPrimaryKey())
            field->SetPrimaryKey(GetPrimaryKey());
        if (HasNullable())
            field->SetNullable(GetNullable());
        if (HasReadOnly())
            field->SetReadOnly(GetReadOnly());
    }
}

namespace {

// The Boolean a read value stands for, by the configured values: AYes (or,
// without it, everything but ANo) is true; without both, the value itself.
bool matchFlag(const QVariant &AValue, const QVariant &AYes, const QVariant &ANo, bool ADefault, bool AUseBoolean)
{
    // An unset value means the column is absent, so the caller's default holds; a NULL from a
    // column goes on to the rules below.
    if (vxplatform::VarIsEmpty(AValue))
        return ADefault;
    const bool isNull = vxplatform::VarIsNull(AValue);
    // When allowed, a true Boolean is taken at its word, before the configured values are looked
    // at.
    if (AUseBoolean && AValue.metaType().id() == QMetaType::Bool)
        return AValue.toBool();
    // With a "yes" value configured, anything else is false, NULL included, and the "no" value is
    // not consulted.
    if (AYes.isValid())
        return !isNull && VarMatches(AValue, AYes);
    // With only a "no" value configured, anything else is true, and here that includes NULL.
    if (ANo.isValid())
        return isNull || !VarMatches(AValue, ANo);
    if (isNull)
        return ADefault;
    if (AValue.metaType().id() == QMetaType::Bool)
        return AValue.toBool();
    // Numbers, and text that reads as a number, are true unless zero: "1" gives true and "0"
    // false. Text such as "true" fails the conversion and falls through to the words below.
    if (AValue.canConvert<double>()) {
        bool ok = false;
        const double d = AValue.toDouble(&ok);
        if (ok)
            return d != 0;
    }
    const QString text = AValue.toString().trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Unrecognised text, such as "Y" with no configured values, says nothing, so the default
    // stands.
    return ADefault;
}

} // namespace

// A field is not a key unless the source says so; a Boolean column is used directly even when
// match values are configured.
bool TvxBaseMetadataFieldsFetcherVariants::GetPrimaryKey()
{
    return matchFlag(GetPrimaryKeyValue(), PrimaryValue, NonPrimaryValue, false, true);
}

// Fields count as nullable unless the source says otherwise. A Boolean is used directly only when
// neither match value is set, so that configured values can turn its meaning round for a column
// that states "not null".
bool TvxBaseMetadataFieldsFetcherVariants::GetNullable()
{
    const bool noValues = !NullableValue.isValid() && !NonNullableValue.isValid();
    return matchFlag(GetNullableValue(), NullableValue, NonNullableValue, true, noValues);
}

bool TvxBaseMetadataFieldsFetcherVariants::GetReadOnly()
{
    return matchFlag(GetReadOnlyValue(), ReadOnlyValue, NonReadOnlyValue, false, true);
}

// The name column is required both as a setting and in the dataset; the others are optional, and
// the readers give an empty or zero value for an unbound one.
void TvxMetadataFieldsFetcherFromDataset::Prepare()
{
    VX_ASSERT(fDataset != nullptr);
    VX_ASSERT(!NameFieldName.isEmpty());
    fName = &fDataset->FieldByName(NameFieldName);
    fPrimary = BindOptional(fDataset, PrimaryFieldName);
    fNullable = BindOptional(fDataset, NullableFieldName);
    fReadOnly = BindOptional(fDataset, ReadOnlyFieldName);
    fServerType = BindOptional(fDataset, ServerTypeFieldName);
    fSize = BindOptional(fDataset, SizeFieldName);
    fPrecision = BindOptional(fDataset, PrecisionFieldName);
    fScale = BindOptional(fDataset, ScaleFieldName);
    fDefaultValue = BindOptional(fDataset, DefaultValueFieldName);
    fShortDescription = BindOptional(fDataset, ShortDescriptionFieldName);
    fLongDescription = BindOptional(fDataset, LongDescriptionFieldName);
}

void TvxMetadataFieldsFetcherFromDataset::First()
{
    if (fDataset && fDataset->Active())
        fDataset->First();
}

bool TvxMetadataFieldsFetcherFromDataset::Eof()
{
    return DatasetEof(fDataset);
}

void TvxMetadataFieldsFetcherFromDataset::Next()
{
    if (fDataset)
        fDataset->Next();
}

// A blank name adds no part, and LoadFields skips the row because the name is still empty.
void TvxMetadataFieldsFetcherFromDataset::GetName(TSQLQualifiedName *AName)
{
    const QString name = TrimName(textOf(fName));
    if (!name.isEmpty())
        AName->AddName(name, CaseSensitive());
}

QString TvxMetadataFieldsFetcherFromDataset::GetServerType()
{
    return TrimName(textOf(fServerType));
}

QString TvxMetadataFieldsFetcherFromDataset::GetDefaultValue()
{
    return TrimName(textOf(fDefaultValue));
}

QString TvxMetadataFieldsFetcherFromDataset::GetShortDescription()
{
    return textOf(fShortDescription);
}

QString TvxMetadataFieldsFetcherFromDataset::GetLongDescription()
{
    return textOf(fLongDescription);
}

// An absent column, NULL, blank text and text that is no number all give 0, so an unreadable size
// does not stop the load.
int TvxMetadataFieldsFetcherFromDataset::IntOf(TField *AField)
{
    if (!AField)
        return 0;
    const QVariant v = AField->Value();
    if (vxplatform::VarIsEmptyOrNull(v) || v.toString().trimmed().isEmpty())
        return 0;
    return VarToIntDef(v, 0);
}

// An absent column gives an unset variant, which matchFlag answers with the flag's default.
QVariant TvxMetadataFieldsFetcherFromDataset::GetPrimaryKeyValue()
{
    return fPrimary ? fPrimary->Value() : QVariant();
}

QVariant TvxMetadataFieldsFetcherFromDataset::GetNullableValue()
{
    return fNullable ? fNullable->Value() : QVariant();
}

QVariant TvxMetadataFieldsFetcherFromDataset::GetReadOnlyValue()
{
    return fReadOnly ? fReadOnly->Value() : QVariant();
}

TvxMetadataFieldsFetcherFromQuery::~TvxMetadataFieldsFetcherFromQuery() = default;

// Unlike the other query fetchers here, this one runs its query with parameters, which must be set
// before the dataset is created.
void TvxMetadataFieldsFetcherFromQuery::CreateDataset()
{
    TvxBaseMetadataProvider *provider = RequireSQLProvider();
    DestroyDataset();
    AdoptDataset(provider->ExecSQLDatasetUR(Connection(), Query, &fParams));
}

// ---------------------------------------------------------------------------
// Qualified names

void TvxBaseQualifiedNamesFetcher::GetName(TSQLQualifiedName *AName)
{
    AName->Clear();
}

// Appends the names to the list in row order, without testing for duplicates. A failure is logged
// and raised again; the names added before it stay in the list.
void TvxBaseQualifiedNamesFetcher::Load(TSQLQualifiedNamesList *AQualifiedNames)
{
    VX_ASSERT(AQualifiedNames != nullptr);
    const QString place = QStringLiteral("TvxBaseQualifiedNamesFetcher.Load");
    TvxLogHelper &log = ContextLog();
    log.Debug(place + QStringLiteral(": begin loading names"));
    try {
        Prepare();
        TvxAtExit done([this] { Done(); });
        First();
        for (; !Eof(); Next()) {
            // A new name is made for each row because the list takes it over; a skipped empty one
            // is freed at the end of the step.
            TNamePtr name(TSQLQualifiedName::Create(SQLContext()));
            GetName(name.get());
            if (IsQualifiedNameEmpty(name.get()))
                continue;
            // Must stand before the release below, after which the pointer is null.
            log.DebugFmt(place + QStringLiteral(": name loaded: %s"), name->QualifiedName());
            AQualifiedNames->Add(name.release());
        }
    } catch (const std::exception &e) {
        log.Exception(place, e);
        throw;
    }
    log.Debug(place + QStringLiteral(": end loading names"));
}

void TvxQualifiedNamesFetcherFromDataset::Prepare()
{
    VX_ASSERT(fDataset != nullptr);
    // Without a column name nothing is bound; the rows then read as blank names and none is added.
    fName = NameFieldName.isEmpty() ? nullptr : &fDataset->FieldByName(NameFieldName);
}

void TvxQualifiedNamesFetcherFromDataset::First()
{
    if (fDataset && fDataset->Active())
        fDataset->First();
}

bool TvxQualifiedNamesFetcherFromDataset::Eof()
{
    return DatasetEof(fDataset);
}

void TvxQualifiedNamesFetcherFromDataset::Next()
{
    if (fDataset)
        fDataset->Next();
}

void TvxQualifiedNamesFetcherFromDataset::GetName(TSQLQualifiedName *AName)
{
    const QString name = TrimName(textOf(fName));
    if (!name.isEmpty())
        AName->AddName(name, CaseSensitive());
}

TvxQualifiedNamesFetcherFromQuery::~TvxQualifiedNamesFetcherFromQuery() = default;

void TvxQualifiedNamesFetcherFromQuery::CreateDataset()
{
    TvxBaseMetadataProvider *provider = RequireSQLProvider();
    DestroyDataset();
    // An empty query is an error here, while the identifiers fetcher below accepts one and loads
    // nothing.
    if (Query.isEmpty())
        throw Exception(QStringLiteral("TvxQualifiedNamesFetcherFromQuery.CreateDataset: query is empty!"));
    AdoptDataset(provider->ExecSQLDatasetUR(Connection(), Query, nullptr));
}

// The entry becomes one name part as it stands, without trimming or parsing.
void TvxQualifiedNamesFetcherFromStringList::GetName(TSQLQualifiedName *AName)
{
    const QString name = Databases[fIndex];
    if (!name.isEmpty())
        AName->AddName(name, CaseSensitive());
}

// ---------------------------------------------------------------------------
// Identifiers

void TvxBaseIdentifiersFetcher::GetIdentifier(TastTokenIdentifier *AIdentifier)
{
    AIdentifier->Clear();
}

// Adds the identifiers that the list does not already hold, so loading into a filled list merges.
// A failure is logged and raised again, and what was added before it stays.
void TvxBaseIdentifiersFetcher::Load(TSQLIdentifiersCollection *AIdentifiers)
{
    VX_ASSERT(AIdentifiers != nullptr);
    const QString place = QStringLiteral("TvxBaseIdentifiersFetcher.Load");
    TvxLogHelper &log = ContextLog();
    log.Debug(place + QStringLiteral(": begin loading names"));
    try {
        Prepare();
        TvxAtExit done([this] { Done(); });
        First();
        TIdPtr id = newId(SQLContext(), CaseSensitive());
        for (; !Eof(); Next()) {
            resetId(id.get(), CaseSensitive());
            GetIdentifier(id.get());
            log.DebugFmt(place + QStringLiteral(": name loaded: %s"), id->Token());
            // Whether two names are the same is left to the collection. A copy is stored, since
            // the one identifier is reused for each row.
            if (!AIdentifiers->ContainsSameId(id.get()))
                AIdentifiers->Add()->Assign(id.get());
        }
    } catch (const std::exception &e) {
        log.Exception(place, e);
        throw;
    }
    log.Debug(place + QStringLiteral(": end loading names"));
}

// Accepts a null dataset, which the other dataset readers here assert against: nothing is bound
// and Eof ends the load at once.
void TvxIdentifiersFetcherFromDataset::Prepare()
{
    fName = (fDataset && !NameFieldName.isEmpty()) ? &fDataset->FieldByName(NameFieldName) : nullptr;
}

void TvxIdentifiersFetcherFromDataset::First()
{
    if (fDataset && fDataset->Active())
        fDataset->First();
}

bool TvxIdentifiersFetcherFromDataset::Eof()
{
    return DatasetEof(fDataset);
}

void TvxIdentifiersFetcherFromDataset::Next()
{
    if (fDataset)
        fDataset->Next();
}

void TvxIdentifiersFetcherFromDataset::GetIdentifier(TastTokenIdentifier *AIdentifier)
{
    AIdentifier->SetToken(TrimName(textOf(fName)));
}

TvxIdentifiersFetcherFromQuery::~TvxIdentifiersFetcherFromQuery() = default;

// The provider is required even when the query is empty. In that case the old dataset is dropped
// and no new one made, and the load ends without names instead of raising.
void TvxIdentifiersFetcherFromQuery::CreateDataset()
{
    TvxBaseMetadataProvider *provider = RequireSQLProvider();
    DestroyDataset();
    if (Query.isEmpty())
        return;
    AdoptDataset(provider->ExecSQLDatasetUR(Connection(), Query, nullptr));
}

// The text is used as it stands, untrimmed; the case rule is the one Load set on the identifier
// before this call.
void TvxIdentifiersFetcherFromStringList::GetIdentifier(TastTokenIdentifier *AIdentifier)
{
    AIdentifier->SetToken(Schemas[fIndex]);
}
