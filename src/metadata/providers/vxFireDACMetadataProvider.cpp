/*
 * Serves metadata requests from a Qt Sql connection: the connection supplies plain lists of names,
 * and fetcher objects turn those lists into databases, schemas or metadata objects for the caller.
 * The list and load methods begin with Connect, which picks the connection and opens it, so none
 * of them depends on another having run first. An object load makes one pass per object class, and
 * each pass works out the catalog, asks for user and system names separately and hands both lists
 * to a fetcher together with the whole filter. Key fields and procedure parameters are read later,
 * for one object at a time. The command timeout and the two load switches are the provider's own
 * state.
 */
#include "metadata/providers/vxFireDACMetadataProvider.h"

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataFetchers.h"
#include "metadata/vxMetadataFilter.h"
#include "metadata/vxMetadataObjects.h"
#include "platform/SqlDataSet.h"

#include <QHash>

using namespace vxplatform;

namespace {

// An empty name becomes an empty string, which the name lists receive as "no catalog given".
// LoadObjectsOfKinds compares this text with the unquoted one to decide whether a second query is
// worthwhile.
QString quotedText(TSQLQualifiedName *AName)
{
    return IsQualifiedNameEmpty(AName) ? QString() : AName->QualifiedName();
}

// A null filter and a filter without items both mean "load everything". The prefilter helpers read
// the filter without a null check, so this test has to come before them.
bool filterIsEmpty(TvxMetadataFilter *AFilter)
{
    return !AFilter || AFilter->Count() == 0;
}

// The field type of a server's type name as the catalogs spell it.
TFieldType fieldTypeOfName(const QString &ATypeName)
{
    // The keys of the table are lower-case and hold no size, so the name is brought to that form
    // first. " VARCHAR(20) " becomes "varchar(20)", is cut at index 7 to "varchar" and gives
    // ftWideString.
    QString name = ATypeName.trimmed().toLower();
    // Everything from the first bracket on is dropped, words after the closing bracket included:
    // "time(3) without time zone" is looked up as "time" and still gives ftTime.
    const qsizetype bracket = name.indexOf(QLatin1Char('('));
    if (bracket >= 0)
        name = name.left(bracket).trimmed();
    // Built once, on the first call, and shared by later calls. A new key must be lower-case and
    // without brackets, or the look-up cannot reach it.
    static const QHash<QString, TFieldType> types = {
        {QStringLiteral("smallint"), ftSmallint},
        {QStringLiteral("integer"), ftInteger},
        {QStringLiteral("int"), ftInteger},
        {QStringLiteral("mediumint"), ftInteger},
        {QStringLiteral("tinyint"), ftShortint},
        {QStringLiteral("bigint"), ftLargeint},
        {QStringLiteral("numeric"), ftFMTBcd},
        {QStringLiteral("decimal"), ftFMTBcd},
        {QStringLiteral("real"), ftSingle},
        {QStringLiteral("float"), ftFloat},
        {QStringLiteral("double"), ftFloat},
        {QStringLiteral("double precision"), ftFloat},
        {QStringLiteral("boolean"), ftBoolean},
        {QStringLiteral("bit"), ftBoolean},
        {QStringLiteral("char"), ftFixedWideChar},
        {QStringLiteral("character"), ftFixedWideChar},
        {QStringLiteral("varchar"), ftWideString},
        {QStringLiteral("character varying"), ftWideString},
        {QStringLiteral("text"), ftWideMemo},
        {QStringLiteral("blob"), ftBlob},
        {QStringLiteral("bytea"), ftBlob},
        {QStringLiteral("date"), ftDate},
        {QStringLiteral("time"), ftTime},
        {QStringLiteral("time without time zone"), ftTime},
        {QStringLiteral("timestamp"), ftDateTime},
        {QStringLiteral("timestamp without time zone"), ftDateTime},
        {QStringLiteral("datetime"), ftDateTime},
        {QStringLiteral("uuid"), ftGuid},
    };
    // A type name that is not in the table gives ftUnknown; the parameter it belongs to is still
    // added.
    return types.value(name, ftUnknown);
}

} // namespace

TvxFireDACMetadataProvider::TvxFireDACMetadataProvider(QObject *AOwner) : TvxBaseMetadataProvider(AOwner) {}

TvxFireDACMetadataProvider::~TvxFireDACMetadataProvider() = default;

// With nothing bound the result is null rather than an error, and the connection is not opened.
// Connect is the counterpart that insists on a connection and opens it.
TSqlConnection *TvxFireDACMetadataProvider::SqlConnection() const
{
    QObject *connection = Connection();
    if (!connection)
        return nullptr;
    auto *sql = qobject_cast<TSqlConnection *>(connection);
    VX_ASSERT_MSG(sql != nullptr, QStringLiteral("%1 is not a Qt Sql connection")
                                      .arg(QString::fromLatin1(connection->metaObject()->className())));
    return sql;
}

// A connection passed in wins over the bound one; when both are missing, or the object is of
// another class, the call raises. The result is borrowed, not owned by the caller.
TSqlConnection *TvxFireDACMetadataProvider::Connect(QObject *AConnection)
{
    QObject *connection = AConnection ? AConnection : Connection();
    // Checked before the cast because a null would fail the cast too, and the message of that
    // check reads the class name from the object.
    VX_ASSERT_MSG(connection != nullptr, QStringLiteral("No connection"));
    auto *sql = qobject_cast<TSqlConnection *>(connection);
    VX_ASSERT_MSG(sql != nullptr, QStringLiteral("%1 is not a Qt Sql connection")
                                      .arg(QString::fromLatin1(connection->metaObject()->className())));
    sql->Open();
    return sql;
}

QString TvxFireDACMetadataProvider::GetConnectionDescription() const
{
    return QStringLiteral("FireDAC Connection");
}

// A null connection is accepted here and gives a query that is not attached to one, and a given
// connection is not opened. The caller owns the returned dataset.
TvxBaseMetadataProvider::TDataSetPtr
TvxFireDACMetadataProvider::CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams)
{
    auto query = std::make_unique<TSqlQuery>();
    if (AConnection) {
        auto *sql = qobject_cast<TSqlConnection *>(AConnection);
        VX_ASSERT_MSG(sql != nullptr, QStringLiteral("%1 is not a Qt Sql connection")
                                          .arg(QString::fromLatin1(AConnection->metaObject()->className())));
        query->SetConnection(sql);
    }
    query->SetUniDirectional(AParams.UniDirectional);
    query->SetReadOnly(AParams.ReadOnly);
    query->SetParamCheck(AParams.ParseParams);
    // Taken over when the dataset is made, so a later SetCommandTimeout affects the datasets
    // created after it. The setter has already turned negative values into 0.
    query->SetCommandTimeout(fCommandTimeout);
    return query;
}

// The connection argument is ignored because the cancel goes to the query itself. A null dataset
// fails the cast and gives false.
bool TvxFireDACMetadataProvider::CancelSQLDatasetAsync(QObject *, TDataSet *ADataset)
{
    auto *query = qobject_cast<TSqlQuery *>(ADataset);
    return query && query->Cancel();
}

void TvxFireDACMetadataProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    TSqlConnection *connection = Connect(AConnection);
    // The inherited call runs ahead of the server test, so whatever it adds is in the list for a
    // named server as well.
    TvxBaseMetadataProvider::GetDatabasesList(ASQLContext, AConnection, ADatabasesList, AServer);
    // The catalog names below come from this one connection and say nothing about another server,
    // so a named server ends the work here.
    if (!IsQualifiedNameEmpty(AServer))
        return;
    TvxQualifiedNamesFetcherFromStringList fetcher(ASQLContext, connection);
    fetcher.Databases = connection->GetCatalogNames(QString());
    fetcher.Load(ADatabasesList);
}

void TvxFireDACMetadataProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TSQLIdentifiersCollection *ASchemasList,
                                                TSQLQualifiedName *AFromDatabase)
{
    // The schemas are asked for within one catalog: the database given, else the dialect's default
    // database if the dialect supports databases, else an empty catalog name.
    TSqlConnection *connection = Connect(AConnection);
    QString catalog = quotedText(AFromDatabase);
    if (IsQualifiedNameEmpty(AFromDatabase) && ASQLContext && ASQLContext->SyntaxProvider() &&
        ASQLContext->SyntaxProvider()->IsSupportDatabases()) {
        // The dialect hands over a new name object; the unique_ptr frees it once its text has been
        // taken.
        std::unique_ptr<TSQLQualifiedName> name(
            ASQLContext->SyntaxProvider()->GetDefaultDatabaseName(ASQLContext, connection));
        catalog = quotedText(name.get());
    }
    TvxIdentifiersFetcherFromStringList fetcher(ASQLContext, connection);
    fetcher.Schemas = connection->GetSchemaNames(catalog, QString());
    fetcher.Load(ASchemasList);
}

// The caller owns the returned name and must delete it. Until release the unique_ptr holds it, so
// an exception on the way does not leak it.
TSQLQualifiedName *TvxFireDACMetadataProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext,
                                                                     QObject *AConnection)
{
    TSqlConnection *connection = Connect(AConnection);
    const QString current = connection->CurrentCatalog();
    std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(ASQLContext));
    // Without this test an empty catalog would be added as a name part; skipping it leaves a name
    // with no parts.
    if (!current.isEmpty())
        name->AddName(current);
    return name.release();
}

void TvxFireDACMetadataProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    TSqlConnection *connection = Connect(AConnection);
    // The inherited call comes first, so the names it adds stand before the connection's current
    // schema in the list.
    TvxBaseMetadataProvider::GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames);
    const QString current = connection->CurrentSchema();
    if (!current.isEmpty() && ADefaultSchemaNames)
        ADefaultSchemaNames->AddIdentifier(current);
}

void TvxFireDACMetadataProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                     TvxMetadataContainer *AMetadataContainer,
                                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    // Connects once and then runs one pass per object class, because a fetcher gives every name in
    // its lists the same default class. A pass that fails stops those after it, and objects added
    // by earlier passes are not taken back here.
    TSqlConnection *connection = Connect(AConnection);
    Log().Info(QStringLiteral("LoadMetadataObjects: Loading objects from connection"));
    try {
        Log().Debug(QStringLiteral("LoadMetadataObjects: Loading tables"));
        // Ordinary and local tables share a pass since both become TvxMetadataTable objects.
        LoadObjectsOfKinds(ASQLContext, connection, AMetadataContainer, AMetadataFilter, ADatabase,
                           TSqlConnection::tkTable | TSqlConnection::tkLocalTable, &TvxMetadataTable::StaticClass());
        Log().Debug(QStringLiteral("LoadMetadataObjects: Loading views"));
        LoadObjectsOfKinds(ASQLContext, connection, AMetadataContainer, AMetadataFilter, ADatabase,
                           TSqlConnection::tkView, &TvxMetadataView::StaticClass());
        Log().Debug(QStringLiteral("LoadMetadataObjects: Loading synonyms"));
        LoadObjectsOfKinds(ASQLContext, connection, AMetadataContainer, AMetadataFilter, ADatabase,
                           TSqlConnection::tkSynonym, &TvxMetadataSynonym::StaticClass());
        // Off unless LoadStoredProcedures was set, so by default a load brings no procedures.
        if (fLoadStoredProcedures) {
            Log().Debug(QStringLiteral("LoadMetadataObjects: Loading stored procs"));
            LoadStoredProcs(ASQLContext, connection, AMetadataContainer, AMetadataFilter, ADatabase);
        }
    } catch (const EAssertionFailed &) {
        // Passes on without a log entry. Catch clauses are tried in order, so this one has to
        // stand before the general handler.
        throw;
    } catch (const std::exception &e) {
        // Logged and thrown again: the caller still learns that the load is incomplete.
        Log().Exception(QStringLiteral("LoadMetadataObjects"), e);
        throw;
    }
}

namespace {

// The catalog to ask for: the database given, or the dialect's default one.
void catalogOf(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedName *ADatabase, QString &AQuoted,
               QString &AUnquoted)
{
    // Gives the same name in two spellings, with and without quotes. If no database is given and
    // the dialect has none to offer, both outputs stay untouched, so callers must pass in empty
    // strings.
    if (!IsQualifiedNameEmpty(ADatabase)) {
        AQuoted = quotedText(ADatabase);
        AUnquoted = QualifiedNameTextWithoutQuotes(ADatabase);
        return;
    }
    TvxBaseSyntaxProvider *syntax = ASQLContext ? ASQLContext->SyntaxProvider() : nullptr;
    if (syntax && syntax->IsSupportDatabases()) {
        // The default comes from the dialect, not from this provider's own GetDefaultDatabaseName,
        // and the returned object is freed here.
        std::unique_ptr<TSQLQualifiedName> name(syntax->GetDefaultDatabaseName(ASQLContext, AConnection));
        AQuoted = quotedText(name.get());
        AUnquoted = QualifiedNameTextWithoutQuotes(name.get());
    }
}

// The schema masks of the include items that prefilter a load: case-sensitive
// masks other than "%".
QStringList prefilterMasks(TvxMetadataFilter *AFilter)
{
    // The filter must not be null; the loaders come this way only after filterIsEmpty has answered
    // false.
    QStringList masks;
    for (int i = 0; i < AFilter->Count(); ++i) {
        TvxMetadataFilterItem *item = AFilter->Items(i);
        if (!item->Exclude() && item->SchemaMaskCaseSensitive() && item->SchemaMask() != QLatin1String("%"))
            masks.append(item->SchemaMask());
    }
    return masks;
}

// Makes the pattern for the log lines; the queries build their own. "HR" gives "HR%", while "HR%"
// is left as it is.
QString withWildcard(const QString &AMask)
{
    return AMask.contains(QLatin1Char('%')) ? AMask : AMask + QLatin1Char('%');
}

} // namespace

void TvxFireDACMetadataProvider::PrefilterByMasks(TvxMetadataFilter *AMetadataFilter, const QString &AWhat,
                                                  QStringList &AUserNames, QStringList &ASystemNames,
                                                  const std::function<QStringList(const QString &, int)> &AList)
{
    // User objects in the schemas the mask starts, system objects in the
    // schema it names.
    for (const QString &mask : prefilterMasks(AMetadataFilter)) {
        Log().DebugFmt(QStringLiteral("LoadMetadataObjectsFireDac: load USER %s with schemaMask: %s"), AWhat,
                       withWildcard(mask));
        // The mask works as a prefix for user objects: "HR" asks for the pattern "HR%", which
        // takes in the schemas HR and HRM alike.
        QStringList found = AList(mask + QLatin1Char('%'), TSqlConnection::osMy | TSqlConnection::osOther);
        Log().DebugFmt(QStringLiteral("LoadMetadataObjectsFireDac: %s found: %d"), AWhat, int(found.size()));
        // Results are appended mask by mask and not compared with earlier ones, so a name reached
        // through two masks, such as "HR" and "HRM", is listed twice.
        AUserNames += found;
        Log().DebugFmt(QStringLiteral("LoadMetadataObjectsFireDac: load SYSTEM %s with schemaMask: %s"), AWhat,
                       withWildcard(mask));
        // System objects are asked for with the mask as written, so "HR" does not reach into HRM
        // here.
        found = AList(mask, TSqlConnection::osSystem);
        Log().DebugFmt(QStringLiteral("LoadMetadataObjectsFireDac: %s found: %d"), AWhat, int(found.size()));
        ASystemNames += found;
    }
}

// Loads in two steps: collect names from the connection, then let the fetcher create the objects.
// A non-empty filter is used twice, first for its schema masks to narrow the queries and then as a
// whole in LoadMetadata.
void TvxFireDACMetadataProvider::LoadObjectsOfKinds(TvxBaseSQLContext *ASQLContext, TSqlConnection *AConnection,
                                                    TvxMetadataContainer *AMetadataContainer,
                                                    TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase,
                                                    int AKinds, const TvxMetadataClass *AClass)
{
    // Scopes are bit flags, so the objects of the connected user and of other users come in one
    // query. System objects need their own query because the name lists do not tell the two groups
    // apart.
    const int user = TSqlConnection::osMy | TSqlConnection::osOther;
    const int system = TSqlConnection::osSystem;
    QString catalog, unquoted;
    catalogOf(ASQLContext, AConnection, ADatabase, catalog, unquoted);
    TvxMetadataObjectsFetcherFromStringLists fetcher(ASQLContext, AConnection);
    if (filterIsEmpty(AMetadataFilter)) {
        Log().Info(QStringLiteral("LoadMetadataObjectsFireDac: MetadataFilter is empty, load all objects"));
        fetcher.UserObjects = AConnection->GetTableNames(catalog, QString(), QString(), user, AKinds);
        fetcher.SystemObjects = AConnection->GetTableNames(catalog, QString(), QString(), system, AKinds);
        // Some connections may know a catalog only by its bare name. If the quoted spelling finds
        // no user objects, both lists are read again with the unquoted one; when the two spellings
        // are equal, the same question would be repeated, so it is skipped.
        if (fetcher.UserObjects.isEmpty() && unquoted != catalog) {
            fetcher.UserObjects = AConnection->GetTableNames(unquoted, QString(), QString(), user, AKinds);
            fetcher.SystemObjects = AConnection->GetTableNames(unquoted, QString(), QString(), system, AKinds);
        }
    } else {
        Log().Debug(QStringLiteral("LoadMetadataObjectsFireDac: MetadataFilter is NOT empty, use it to prefilter objects"));
        // The lambda captures local variables by reference, which holds because PrefilterByMasks
        // calls it before returning and does not keep it.
        PrefilterByMasks(AMetadataFilter, QStringLiteral("objects"), fetcher.UserObjects, fetcher.SystemObjects,
                         [&](const QString &ASchema, int AScopes) {
                             return AConnection->GetTableNames(catalog, ASchema, QString(), AScopes, AKinds);
                         });
    }
    // The names carry no type of their own, so the class must be set before LoadMetadata creates
    // the objects.
    fetcher.SetDefaultObjectClass(AClass);
    fetcher.LoadMetadata(AMetadataContainer, AMetadataFilter, ADatabase);
}

// Follows the steps of LoadObjectsOfKinds with the procedure lists. The difference is the second
// attempt, which drops the catalog instead of its quotes.
void TvxFireDACMetadataProvider::LoadStoredProcs(TvxBaseSQLContext *ASQLContext, TSqlConnection *AConnection,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    const int user = TSqlConnection::osMy | TSqlConnection::osOther;
    const int system = TSqlConnection::osSystem;
    QString catalog, unquoted;
    catalogOf(ASQLContext, AConnection, ADatabase, catalog, unquoted);
    TvxMetadataObjectsFetcherFromStringLists fetcher(ASQLContext, AConnection);
    if (filterIsEmpty(AMetadataFilter)) {
        Log().Info(QStringLiteral("LoadMetadataObjectsFireDac: MetadataFilter is empty, load all stored procs"));
        fetcher.UserObjects = AConnection->GetStoredProcNames(catalog, QString(), QString(), QString(), user);
        fetcher.SystemObjects = AConnection->GetStoredProcNames(catalog, QString(), QString(), QString(), system);
        // With no database named by the caller, the catalog was merely the dialect's default, so
        // an empty result is tried again without one. A database the caller did name is respected,
        // and an empty result stands. The system list is kept from the first query.
        if (fetcher.UserObjects.isEmpty() && IsQualifiedNameEmpty(ADatabase))
            fetcher.UserObjects = AConnection->GetStoredProcNames(QString(), QString(), QString(), QString(), user);
    } else {
        Log().Debug(QStringLiteral("LoadMetadataObjectsFireDac: MetadataFilter is NOT empty, use it to prefilter objects"));
        PrefilterByMasks(AMetadataFilter, QStringLiteral("stored procs"), fetcher.UserObjects, fetcher.SystemObjects,
                         [&](const QString &ASchema, int AScopes) {
                             return AConnection->GetStoredProcNames(catalog, ASchema, QString(), QString(), AScopes);
                         });
    }
    fetcher.SetDefaultObjectClass(&TvxMetadataProcedure::StaticClass());
    fetcher.LoadMetadata(AMetadataContainer, AMetadataFilter, ADatabase);
}

void TvxFireDACMetadataProvider::LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                               TvxMetadataObject *AMetadataObject)
{
    TSqlConnection *connection = Connect(AConnection);
    // The fields have to be loaded before the keys are read, since the keys are matched against
    // this list. Standing outside the try block, a failed field load still reaches the caller.
    TvxBaseMetadataProvider::LoadFieldsForObjectFromDriver(ASQLContext, connection, AMetadataObject);
    if (!fLoadPkFieldsFromDriver)
        return;
    try {
        const QString schema = AMetadataObject->Schema() ? AMetadataObject->Schema()->Token() : QString();
        const QStringList keys = connection->GetKeyFieldNames(QualifiedNameTextWithoutQuotes(AMetadataObject->Database()), schema,
                                                              AMetadataObject->NameStrNotQuoted(), QString());
        TvxMetadataFieldsList *fields = AMetadataObject->Fields();
        // The driver spells the names as the catalog stores them: the exact
        // name first, else one that differs in letter case only.
        for (const QString &key : keys) {
            // With fields "ID" and "id", the key "id" marks the second one; with "ID" alone, the
            // pass that ignores case finds it. Each key marks one field at most, and a key of
            // several columns marks several.
            TvxMetadataField *found = nullptr;
            for (int i = 0; i < fields->Count() && !found; ++i)
                if (fields->Items(i)->NameStrNotQuoted() == key)
                    found = fields->Items(i);
            for (int i = 0; i < fields->Count() && !found; ++i)
                if (fields->Items(i)->NameStrNotQuoted().compare(key, Qt::CaseInsensitive) == 0)
                    found = fields->Items(i);
            // A key without a matching field is passed over. Flags are set here but not cleared.
            if (found)
                found->SetPrimaryKey(true);
        }
    } catch (const EAssertionFailed &) {
        // Assertion failures are kept out of the silent handler below, so they still reach the
        // caller.
        throw;
    } catch (const std::exception &) {
        // Key fields are a bonus: a driver that cannot list them leaves the flags.
    }
}

void TvxFireDACMetadataProvider::LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                                  TvxMetadataProcedure *AMetadataProcedure)
{
    // The procedure is read right away for its schema and name, so a null is refused before the
    // connection is opened.
    VX_ASSERT(AMetadataProcedure != nullptr);
    TSqlConnection *connection = Connect(AConnection);
    const QString schema = AMetadataProcedure->Schema() ? AMetadataProcedure->Schema()->Token() : QString();
    const QString name = AMetadataProcedure->NameStrNotQuoted();
    Log().DebugFmt(QStringLiteral("LoadParamsForProcedureFromDriver: %s"), AMetadataProcedure->FullNameStr());
    const QList<TSqlConnection::TProcParam> found =
        connection->GetStoredProcParams(QualifiedNameTextWithoutQuotes(AMetadataProcedure->Database()), schema, name);
    TvxMetadataParametersList *params = AMetadataProcedure->Parameters();
    TvxUpdateScope scope(params);
    // A parameter whose type name is not recognised is added with ftUnknown instead of being
    // dropped, which keeps the number and order of the parameters as the server lists them.
    for (const TSqlConnection::TProcParam &param : found)
        AddProcedureParameter(ASQLContext, params, param.Name, param.Direction, fieldTypeOfName(param.TypeName),
                              param.Size, param.Precision, param.Scale);
    // Set for an empty list too, so a procedure without parameters counts as loaded. An exception
    // before this line leaves the flag as it was.
    params->SetLoaded(true);
}
