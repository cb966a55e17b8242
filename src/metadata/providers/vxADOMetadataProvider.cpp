/*
 * Implements a metadata provider over an ODBC connection: it reads databases, schemas, objects,
 * relations, fields and procedure parameters from the driver's schema rowsets and feeds them to
 * fetchers that fill the caller's lists. Each loader turns the given QObject into a
 * TOdbcConnection through AsOdbc, calls OpenSchema, and tells a fetcher which columns and type
 * values to look at. An Access dialect, recognised by probes registered at run time, takes another
 * path when no database is named: a catalog made by ADOXCatalogFactory is walked by an index
 * instead of a rowset. The probe list and the edit frame factory are shared by the whole process,
 * each behind its own mutex. The object and relation loaders may switch the connection's default
 * database for a while, so they also handle putting it back.
 */
#include "metadata/providers/vxADOMetadataProvider.h"

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "platform/Format.h"
#include "platform/OdbcDataSet.h"

#include <QMutex>
#include <QMutexLocker>

#include <exception>

using namespace vxplatform;

// ---------------------------------------------------------------------------
// The dialect

namespace {

// Guards the list behind probes(). That function does not lock by itself, so its callers hold this
// mutex while they touch the list.
QMutex gProbesLock;

// The list is a function-local static, built on the first call, so a registration made while other
// static objects are still being constructed finds it ready.
std::vector<TvxADOAccessDialectProbe> &probes()
{
    static std::vector<TvxADOAccessDialectProbe> list;
    return list;
}

// An empty name becomes Null and still takes up its place in a restriction array. An object T
// without database and schema gives [Null, Null, "T"], so the name stays in the third position.
QVariant textOrNull(const QString &AText)
{
    return AText.isEmpty() ? VarNull() : QVariant(AText);
}

} // namespace

// Appends without looking for duplicates. The order of registration matters, because
// ADOAccessDialectOf asks the last entry first.
void RegisterADOAccessDialectProbe(TvxADOAccessDialectProbe AProbe)
{
    QMutexLocker lock(&gProbesLock);
    probes().push_back(std::move(AProbe));
}

// Asks the probes one by one and returns the answer of the first that accepts the provider. A null
// provider, or one that no probe accepts, gets a default-constructed result, which
// LoadMetadataObjects then examines through IsAccess.
TvxADOAccessDialect ADOAccessDialectOf(TvxBaseSyntaxProvider *ASyntaxProvider)
{
    TvxADOAccessDialect result;
    if (!ASyntaxProvider)
        return result;
    // The probes run on a copy, after the lock is released. QMutex is not recursive by default, so
    // a probe that registered another one, or asked for a dialect itself, would deadlock if it
    // were called under the lock.
    std::vector<TvxADOAccessDialectProbe> list;
    {
        QMutexLocker lock(&gProbesLock);
        list = probes();
    }
    // The latest registration first: a more specific dialect registers later.
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        const TvxADOAccessDialectProbe &probe = *it;
        // A fresh answer for each probe: what a probe wrote before returning false does not leak
        // into the next one or into the default result.
        TvxADOAccessDialect answer;
        if (probe(ASyntaxProvider, answer))
            return answer;
    }
    return result;
}

// ---------------------------------------------------------------------------
// ADOX objects

TvxMetadataObjectFetcherFromADOX::TvxMetadataObjectFetcherFromADOX(TvxBaseSQLContext *ASQLContext,
                                                                   QObject *AConnection)
    : TvxBaseMetadataObjectsFetcherVariants(ASQLContext, AConnection)
{
    // A row whose type no value set names (a linked table where those are
    // not loaded, a procedure without ProcedureType) is skipped.
    SetDefaultObjectClass(nullptr);
}

TvxMetadataObjectFetcherFromADOX::~TvxMetadataObjectFetcherFromADOX() = default;

// Tables and procedures share one running index, tables first. With 5 tables, indexes 0 to 4 are
// tables, and index 5 is procedure 0 because GetSchemaAndName subtracts the table count.
bool TvxMetadataObjectFetcherFromADOX::IsProcedure() const
{
    return fIndex >= fCatalog->TableCount();
}

// With 5 tables and 2 procedures the end is at index 7, or at 5 when procedures are not processed.
// ProcedureCount is asked only under that flag, since LoadObjectsFromADOX clears it for a catalog
// whose ProcedureCount throws. The catalog must be set before the first call.
bool TvxMetadataObjectFetcherFromADOX::Eof()
{
    VX_ASSERT(fCatalog != nullptr);
    int count = fCatalog->TableCount();
    if (fProcessProcedures)
        count += fCatalog->ProcedureCount();
    return fIndex >= count;
}

// The catalog supplies no schema, so the schema token is left as it came and only the name is set.
void TvxMetadataObjectFetcherFromADOX::GetSchemaAndName(TastTokenIdentifier *, TastTokenIdentifier *AName)
{
    const QString name = IsProcedure() ? fCatalog->ProcedureName(fIndex - fCatalog->TableCount())
                                       : fCatalog->TableName(fIndex);
    AName->SetToken(TrimName(name));
}

// Procedures get the fixed type "procedure" instead of one read from the catalog. It must stay
// equal to the ProcedureType value in LoadObjectsFromADOX, or procedures match no class and are
// skipped.
QVariant TvxMetadataObjectFetcherFromADOX::GetTypeValue()
{
    return IsProcedure() ? QVariant(QStringLiteral("procedure")) : QVariant(fCatalog->TableType(fIndex));
}

// ---------------------------------------------------------------------------
// The provider

TvxADOMetadataProvider::TvxADOMetadataProvider(QObject *AOwner) : TvxBaseMetadataProvider(AOwner) {}

TvxADOMetadataProvider::~TvxADOMetadataProvider() = default;

// Null means the provider's own connection. Both the presence and the class of the object are
// asserted here, so the loaders use the result without checking it again.
TOdbcConnection *TvxADOMetadataProvider::AsOdbc(QObject *AConnection) const
{
    QObject *connection = AConnection ? AConnection : Connection();
    VX_ASSERT_MSG(connection != nullptr, QStringLiteral("No connection"));
    auto *odbc = qobject_cast<TOdbcConnection *>(connection);
    VX_ASSERT_MSG(odbc != nullptr, QStringLiteral("%1 is not an ODBC connection")
                                       .arg(QString::fromLatin1(connection->metaObject()->className())));
    return odbc;
}

// Returns null when the provider has no connection, where AsOdbc(nullptr) would raise an
// assertion.
TOdbcConnection *TvxADOMetadataProvider::OdbcConnection() const
{
    return Connection() ? AsOdbc(Connection()) : nullptr;
}

QString TvxADOMetadataProvider::GetConnectionDescription() const
{
    return QStringLiteral("ADO Connection");
}

void TvxADOMetadataProvider::CreateAndBindInternalConnectionObj()
{
    TvxBaseMetadataProvider::CreateAndBindInternalConnectionObj();
    auto *connection = new TOdbcConnection();
    AddInternalConnectionObject(connection);
    SetConnection(connection);
}

namespace {

// Keeps the factory together with the mutex that guards it. FrameMaker() holds the single
// instance, so one factory serves all the providers in the process.
struct TFrameMaker
{
    QMutex Lock;
    TvxADOMetadataProvider::TvxConnectionEditFrameMaker Maker;
};

TFrameMaker &FrameMaker()
{
    static TFrameMaker maker;
    return maker;
}

} // namespace

// Replaces the factory set before. An empty one switches the feature off:
// CreateConnectionEditFrame then returns null.
void TvxADOMetadataProvider::SetConnectionEditFrameMaker(TvxConnectionEditFrameMaker AMaker)
{
    TFrameMaker &maker = FrameMaker();
    QMutexLocker lock(&maker.Lock);
    maker.Maker = std::move(AMaker);
}

QObject *TvxADOMetadataProvider::CreateConnectionEditFrame(QObject *AOwner)
{
    // The factory is copied under the lock and called outside it, so it can take its time building
    // a frame, or set another factory, without blocking or deadlocking on the mutex.
    TvxConnectionEditFrameMaker make;
    {
        TFrameMaker &maker = FrameMaker();
        QMutexLocker lock(&maker.Lock);
        make = maker.Maker;
    }
    return make ? make(this, AOwner) : nullptr;
}

// Only configures the query. The command text and the parameter values come afterwards through
// DoSetSQLDatasetCommand and DoSetSQLDatasetParams, so the parameter check setting is in place
// before there is any text.
TvxBaseMetadataProvider::TDataSetPtr
TvxADOMetadataProvider::CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams)
{
    auto query = std::make_unique<TOdbcQuery>();
    query->SetConnection(AsOdbc(AConnection));
    query->SetReadOnly(AParams.ReadOnly);
    query->SetUniDirectional(AParams.UniDirectional);
    query->SetParamCheck(AParams.ParseParams);
    query->SetCommandTimeout(fCommandTimeout);
    return query;
}

void TvxADOMetadataProvider::DoSetSQLDatasetCommand(TDataSet *ADataset, const QString &ASQL)
{
    VX_ASSERT(ADataset != nullptr);
    ADataset->SetCommandText(ASQL);
}

// Matches parameters by name without regard to case. Parameters of the dataset that AParams does
// not mention keep their values.
void TvxADOMetadataProvider::DoSetSQLDatasetParams(TDataSet *ADataset, const TParams &AParams)
{
    VX_ASSERT(ADataset != nullptr);
    for (const TParam &p : AParams.List()) {
        bool matched = false;
        TParams &own = ADataset->Params();
        // The loop goes on after a match, so a name that the dataset lists twice gets the value in
        // both places.
        for (int i = 0; i < own.Count(); ++i)
            if (own[i].Name().compare(p.Name(), Qt::CaseInsensitive) == 0) {
                own[i].SetDataType(p.DataType());
                own[i].SetValue(p.Value());
                matched = true;
            }
        // A parameter the dataset does not know is added, with an unknown direction taken as
        // input. Since the list is searched anew for each entry, a second entry of the same name
        // in AParams finds the added one and overwrites its value.
        if (!matched) {
            TParam added(p.Name(), p.DataType(), p.ParamType() == vxplatform::ptUnknown ? vxplatform::ptInput : p.ParamType());
            added.SetValue(p.Value());
            own.Add(added);
        }
    }
}

// Cancels only a TOdbcQuery that is executing at the moment. The result is true in the other cases
// too, so it does not tell whether a statement was interrupted.
bool TvxADOMetadataProvider::CancelSQLDatasetAsync(QObject *, TDataSet *ADataset)
{
    if (auto *query = qobject_cast<TOdbcQuery *>(ADataset))
        if (query->Executing())
            query->Cancel();
    return true;
}

void TvxADOMetadataProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    // Catalogs are listed for the current connection only; when a server is named, the list is
    // left as it is.
    if (!IsQualifiedNameEmpty(AServer))
        return;
    try {
        TOdbcConnection *connection = AsOdbc(AConnection);
        Log().Debug(QStringLiteral("ADOMetadataProvider.GetDatabasesList: call ADOConnection.OpenSchema(siCatalogs, ...)"));
        std::unique_ptr<TDataSet> rowset = connection->OpenSchema(siCatalogs);
        TvxQualifiedNamesFetcherFromDataset fetcher(ASQLContext, connection);
        fetcher.SetDataset(rowset.get());
        fetcher.NameFieldName = QStringLiteral("CATALOG_NAME");
        fetcher.Load(ADatabasesList);
    } catch (const EAssertionFailed &) {
        // A failed assertion is passed on to the caller, while other standard exceptions are only
        // logged. After a driver error the caller therefore sees a normal return, with a list that
        // may be empty or partly filled. GetSchemasList follows the same rule.
        throw;
    } catch (const std::exception &e) {
        Log().Exception(QStringLiteral("ADOMetadataProvider.GetDatabasesList"), e);
    }
}

void TvxADOMetadataProvider::GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                            TSQLIdentifiersCollection *ASchemasList, TSQLQualifiedName *AFromDatabase)
{
    try {
        TOdbcConnection *connection = AsOdbc(AConnection);
        const QString database = QualifiedNameTextWithoutQuotes(AFromDatabase);
        // An invalid QVariant stands for no restriction. The database is handed over as a
        // restriction here, so the connection's default database is not switched as it is in the
        // object and relation loaders.
        const QVariant restriction = database.isEmpty() ? QVariant() : QVariant(database);
        Log().Debug(QStringLiteral("ADOMetadataProvider.GetSchemasList: call ADOConnection.OpenSchema(siSchemata, \"") +
                    database + QStringLiteral("\")"));
        std::unique_ptr<TDataSet> rowset = connection->OpenSchema(siSchemata, restriction);
        TvxIdentifiersFetcherFromDataset fetcher(ASQLContext, connection);
        fetcher.SetDataset(rowset.get());
        fetcher.NameFieldName = QStringLiteral("SCHEMA_NAME");
        fetcher.SetTrimSpaces(TrimSpaces());
        fetcher.SetTrimQuotes(TrimQuotes());
        fetcher.Load(ASchemasList);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        Log().Exception(QStringLiteral("ADOMetadataProvider.GetSchemasList"), e);
    }
}

// Loads objects through the Access catalog. LoadMetadataObjects comes here only when no database
// is given, and errors that leave this method pass through its restore step.
void TvxADOMetadataProvider::LoadObjectsFromADOX(TvxBaseSQLContext *ASQLContext, TOdbcConnection *AConnection,
                                                 const TvxADOAccessDialect &ADialect,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    Log().Debug(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects: syntax is Access, use ADOX to fetch database objects"));
    if (!ADOXCatalogFactory)
        throw Exception(Format(VXQB_MSG("vxQBNoADOXCatalog", "No Access catalog is available for %s"),
                               {AConnection->Description()}));
    std::unique_ptr<IvxADOXCatalog> catalog = ADOXCatalogFactory(AConnection);
    VX_ASSERT(catalog != nullptr);
    // Declared after the catalog and so destroyed before it. The fetcher gets a plain pointer
    // while the unique_ptr keeps ownership, so this order must be kept.
    TvxMetadataObjectFetcherFromADOX fetcher(ASQLContext, AConnection);
    fetcher.SetADOXCatalog(catalog.get());
    bool procedures = false;
    try {
        // The count itself is not used; the call only finds out whether the catalog can list
        // procedures. If it throws, the load goes on with tables and views alone instead of
        // failing as a whole.
        catalog->ProcedureCount();
        procedures = true;
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &) {
    }
    fetcher.SetProcessProcedures(procedures);
    // The type values decide what is loaded. Without LoadLinkedTables, a row of type "LINK" or
    // "PASS-THROUGH" matches no value, gets no default class and is skipped.
    if (ADialect.LoadLinkedTables)
        fetcher.TableType = VarArrayOf({QStringLiteral("TABLE"), QStringLiteral("LINK"), QStringLiteral("PASS-THROUGH"),
                                        QStringLiteral("SYNONYM")});
    else
        fetcher.TableType = VarArrayOf({QStringLiteral("TABLE"), QStringLiteral("SYNONYM")});
    fetcher.SystemTableType = VarArrayOf({QStringLiteral("SYSTEM TABLE"), QStringLiteral("ACCESS TABLE")});
    fetcher.ViewType = QStringLiteral("VIEW");
    fetcher.SystemViewType = QStringLiteral("SYSTEM VIEW");
    // Left unset otherwise, which makes the fetcher skip the rows that GetTypeValue reports as
    // "procedure".
    if (ADialect.LoadQueriesWithParameters)
        fetcher.ProcedureType = QStringLiteral("procedure");
    fetcher.SetTrimSpaces(TrimSpaces());
    fetcher.SetTrimQuotes(TrimQuotes());
    fetcher.LoadMetadata(AMetadataContainer, AMetadataFilter, ADatabase);
}

// Loads tables, views and synonyms, with the default database switched to ADatabase for the
// duration if it differs. Unlike the list methods, it lets a failed load reach the caller, after
// the restore step has run.
void TvxADOMetadataProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 TvxMetadataContainer *AMetadataContainer,
                                                 TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    TOdbcConnection *connection = AsOdbc(AConnection);
    connection->Open();
    const QString database = QualifiedNameTextWithoutQuotes(ADatabase);
    // The connection switched is the one restored, whichever the provider holds.
    bool switched = false;
    QString previous;
    // Does nothing unless a switch succeeded. It also runs inside the catch (...) block below, so
    // a driver error during the restore is logged and not thrown; otherwise it would take the
    // place of the error that ended the load.
    auto restore = [&] {
        if (!switched)
            return;
        Log().Debug(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects: restore ADOConnection.DefaultDatabase to \"") +
                    previous + QStringLiteral("\""));
        try {
            connection->SetDefaultDatabase(previous);
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const std::exception &e) {
            Log().Exception(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects"), e);
        }
    };
    try {
        if (!database.isEmpty()) {
            Log().Debug(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects: temporary switch ADOConnection.DefaultDatabase to \"") +
                        database + QStringLiteral("\")"));
            try {
                const QString current = connection->DefaultDatabase();
                if (database != current) {
                    // The switch comes before the bookkeeping. With current "A" and requested "B",
                    // a refusal throws here, switched stays false and restore leaves the
                    // connection alone; on success previous holds "A". A refusal is only logged,
                    // and loading continues.
                    connection->SetDefaultDatabase(database);
                    previous = current;
                    switched = true;
                }
            } catch (const EAssertionFailed &) {
                throw;
            } catch (const std::exception &e) {
                Log().Exception(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects"), e);
            }
        }
        const TvxADOAccessDialect dialect =
            ADOAccessDialectOf(ASQLContext ? ASQLContext->SyntaxProvider() : nullptr);
        // A named database goes to the schema rowset even for Access, because OpenSchema can be
        // restricted to it.
        if (database.isEmpty() && dialect.IsAccess) {
            LoadObjectsFromADOX(ASQLContext, connection, dialect, AMetadataContainer, AMetadataFilter, ADatabase);
        } else {
            Log().Debug(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects: call ADOConnection.OpenSchema(siTables, ...)"));
            try {
                // The database, when given, is the catalog asked for as well:
                // a switch the driver refused does not list another database.
                std::unique_ptr<TDataSet> rowset =
                    connection->OpenSchema(siTables, database.isEmpty() ? QVariant() : QVariant(database));
                if (!rowset->IsEmpty()) {
                    TvxMetadataObjectFetcherFromDataset fetcher(ASQLContext, connection);
                    fetcher.SetDataset(rowset.get());
                    fetcher.SchemaFieldName = QStringLiteral("TABLE_SCHEMA");
                    fetcher.NameFieldName = QStringLiteral("TABLE_NAME");
                    fetcher.TypeFieldName = QStringLiteral("TABLE_TYPE");
                    fetcher.TableType = QStringLiteral("TABLE");
                    fetcher.SystemTableType = QStringLiteral("SYSTEM TABLE");
                    fetcher.ViewType = QStringLiteral("VIEW");
                    fetcher.SystemViewType = QStringLiteral("SYSTEM VIEW");
                    // A type value may be an array when drivers use several words for one class:
                    // both "SYNONYM" and "ALIAS" are listed for synonyms.
                    fetcher.SynonymType = VarArrayOf({QStringLiteral("SYNONYM"), QStringLiteral("ALIAS")});
                    fetcher.SystemSynonymType =
                        VarArrayOf({QStringLiteral("SYSTEM SYNONYM"), QStringLiteral("SYSTEM ALIAS")});
                    fetcher.SetTrimSpaces(TrimSpaces());
                    fetcher.SetTrimQuotes(TrimQuotes());
                    fetcher.LoadMetadata(AMetadataContainer, AMetadataFilter, ADatabase);
                }
            } catch (const EAssertionFailed &) {
                throw;
            } catch (const std::exception &e) {
                Log().Exception(QStringLiteral("ADOMetadataProvider.LoadMetadataObjects"), e);
                // Thrown again after logging, so that a failed listing is not taken for a database
                // without objects. The outer handler restores the default database first.
                throw;
            }
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// Loads foreign keys. Driver errors are logged and do not reach the caller, so relations may be
// missing after a normal return.
void TvxADOMetadataProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataContainer *AMetadataContainer,
                                                   TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    TOdbcConnection *connection = AsOdbc(AConnection);
    const QString place = QStringLiteral("ADOMetadataProvider.LoadMetadataRelations");
    QString remembered;
    bool opened = false;
    try {
        connection->Open();
        remembered = connection->DefaultDatabase();
        // Set only once the connection is open and its default database is known. Without this
        // flag, a failed Open would leave remembered empty, and the code at the end would try to
        // switch to a database with an empty name.
        opened = true;
        const QString database = QualifiedNameTextWithoutQuotes(ADatabase);
        if (!database.isEmpty()) {
            Log().Debug(place + QStringLiteral(": temporary switch default database to ") + database);
            // OpenSchema gets no catalog restriction below, so the switch alone selects the
            // database. If the driver refuses it, the exception skips the load, and foreign keys
            // of another database are not read by mistake.
            connection->SetDefaultDatabase(database);
        }
        Log().Debug(place + QStringLiteral(": exec ADOConnection.OpenSchema(siForeignKeys)"));
        std::unique_ptr<TDataSet> rowset = connection->OpenSchema(siForeignKeys);
        TvxMetadataRelationsFetcherFromDataset fetcher(ASQLContext, connection);
        fetcher.SetDataset(rowset.get());
        fetcher.PkSchemaFieldName = QStringLiteral("PK_TABLE_SCHEMA");
        fetcher.PkNameFieldName = QStringLiteral("PK_TABLE_NAME");
        fetcher.PkFieldName = QStringLiteral("PK_COLUMN_NAME");
        fetcher.FkSchemaFieldName = QStringLiteral("FK_TABLE_SCHEMA");
        fetcher.FkNameFieldName = QStringLiteral("FK_TABLE_NAME");
        fetcher.FkFieldName = QStringLiteral("FK_COLUMN_NAME");
        fetcher.OrdinalFieldName = QStringLiteral("ORDINAL");
        fetcher.SetTrimSpaces(TrimSpaces());
        fetcher.SetTrimQuotes(TrimQuotes());
        fetcher.LoadMetadata(AMetadataContainer, AMetadataFilter, ADatabase);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        Log().Exception(place, e);
    }
    if (!opened)
        return;
    try {
        // Compares the actual state instead of keeping a flag, so nothing is set when no database
        // was given or the requested one was already current.
        if (connection->DefaultDatabase() != remembered) {
            Log().Debug(place + QStringLiteral(": restore ADOConnection.DefaultDatabase to ") + remembered);
            connection->SetDefaultDatabase(remembered);
        }
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        Log().Exception(place, e);
    }
}

// Loads columns, then primary keys, into the same field list, and finally runs the base class
// method. A driver error does not stop that last step: it is kept and thrown once the base class
// is done.
void TvxADOMetadataProvider::LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(AMetadataObject != nullptr);
    TOdbcConnection *connection = AsOdbc(AConnection);
    const QString place = QStringLiteral("ADOMetadataProvider.LoadFieldsForObjectFromDriver");
    std::exception_ptr failure;
    try {
        const QString database = QualifiedNameTextWithoutQuotes(AMetadataObject->Database());
        const QString schema = AMetadataObject->Schema() ? AMetadataObject->Schema()->Token() : QString();
        const QString name = AMetadataObject->NameStrNotQuoted();
        // Columns and primary keys are asked for with the same three values, in the order
        // database, schema, name. The name is passed as it is, while an empty database or schema
        // becomes Null.
        const QVariant restrictions = VarArrayOf({textOrNull(database), textOrNull(schema), name});
        const QString listed = QStringLiteral("[\"%1\", \"%2\", \"%3\"])").arg(database, schema, name);

        Log().Debug(place + QStringLiteral(": exec ADOConnection.OpenSchema(siColumns, ") + listed);
        std::unique_ptr<TDataSet> columns = connection->OpenSchema(siColumns, restrictions);
        if (!columns->IsEmpty()) {
            // The rowset is read into memory in ORDINAL_POSITION order.
            Log().Debug(place + QStringLiteral(": order fields by ORDINAL_POSITION"));
            TvxMetadataFieldsFetcherFromDataset fetcher(ASQLContext, connection);
            fetcher.SetDataset(columns.get());
            fetcher.NameFieldName = QStringLiteral("COLUMN_NAME");
            fetcher.NullableFieldName = QStringLiteral("IS_NULLABLE");
            fetcher.NullableValue = true;
            fetcher.SizeFieldName = QStringLiteral("CHARACTER_MAXIMUM_LENGTH");
            fetcher.PrecisionFieldName = QStringLiteral("NUMERIC_PRECISION");
            fetcher.ScaleFieldName = QStringLiteral("NUMERIC_SCALE");
            fetcher.DefaultValueFieldName = QStringLiteral("COLUMN_DEFAULT");
            fetcher.LongDescriptionFieldName = QStringLiteral("DESCRIPTION");
            fetcher.LoadFields(AMetadataObject->Fields());
        }

        Log().Debug(place + QStringLiteral(": exec ADOConnection.OpenSchema(siPrimaryKeys, ") + listed);
        std::unique_ptr<TDataSet> keys = connection->OpenSchema(siPrimaryKeys, restrictions);
        if (!keys->IsEmpty()) {
            TvxMetadataFieldsFetcherFromDataset fetcher(ASQLContext, connection);
            fetcher.SetDataset(keys.get());
            fetcher.NameFieldName = QStringLiteral("COLUMN_NAME");
            // The rowset holds key columns only, so the column name doubles as the key mark: a
            // name such as "ID" differs from the Null set as the non-primary value.
            fetcher.PrimaryFieldName = QStringLiteral("COLUMN_NAME");
            fetcher.NonPrimaryValue = VarNull();
            fetcher.LoadFields(AMetadataObject->Fields());
        }
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        Log().Exception(place, e);
        // Keeps the error for the end of the method. An error while reading the columns also skips
        // the primary keys, since both are read in one try block.
        failure = std::current_exception();
    }
    // Gets the resolved connection and not AConnection, which may be null.
    TvxBaseMetadataProvider::LoadFieldsForObjectFromDriver(ASQLContext, connection, AMetadataObject);
    if (failure)
        std::rethrow_exception(failure);
}

// Reads the rows into two lists first and fills the procedure afterwards. Driver errors are not
// caught here, so an error leaves before SetLoaded and the list is not marked as loaded by this
// call. A procedure without rows ends up with no added parameters but is marked as loaded.
void TvxADOMetadataProvider::LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                              TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(AMetadataProcedure != nullptr);
    TOdbcConnection *connection = AsOdbc(AConnection);
    const QString place = QStringLiteral("ADOMetadataProvider.LoadParamsForProcedureFromDriver");
    const QString database = QualifiedNameTextWithoutQuotes(AMetadataProcedure->Database());
    const QString schema = AMetadataProcedure->Schema() ? AMetadataProcedure->Schema()->Token() : QString();
    const QString name = AMetadataProcedure->NameStrNotQuoted();
    Log().Debug(place + QStringLiteral(": exec ADOConnection.OpenSchema(siProcedureParameters, [\"%1\", \"%2\", \"%3\"])")
                            .arg(database, schema, name));
    std::unique_ptr<TDataSet> rows =
        connection->OpenSchema(siProcedureParameters, VarArrayOf({textOrNull(database), textOrNull(schema), name}));
    // The parameters in call order, a function's result last (drivers list
    // it first). A driver that lists an overloaded name more than once
    // starts each definition again at the first position: the first one is
    // taken.
    TvxMetadataParametersList *params = AMetadataProcedure->Parameters();
    TvxUpdateScope scope(params);
    // One row as the driver reports it. Direction and DataType hold the raw numbers; DataType is
    // converted by OdbcFieldTypeOf only when the parameter is added.
    struct TRow
    {
        QString Name, Description;
        int Direction, DataType, Size, Precision, Scale;
    };
    QList<TRow> arguments, results;
    int lastPosition = 0;
    for (; !rows->Eof(); rows->Next()) {
        // Reads a number from the current row, with Null as 0. Columns that do not apply to a
        // type, such as a scale for text, thus need no special case.
        auto number = [&](const char *AColumn) {
            TField &field = rows->FieldByName(QLatin1String(AColumn));
            return field.IsNull() ? 0 : field.AsInteger();
        };
        TField &description = rows->FieldByName(QStringLiteral("DESCRIPTION"));
        const TRow row{rows->FieldByName(QStringLiteral("PARAMETER_NAME")).AsString(),
                       description.IsNull() ? QString() : description.AsString(),
                       number("PARAMETER_TYPE"),
                       number("DATA_TYPE"),
                       number("CHARACTER_MAXIMUM_LENGTH"),
                       number("NUMERIC_PRECISION"),
                       number("NUMERIC_SCALE")};
        // Direction 4 marks the result row. Only the first is kept, and the row skips the position
        // check, so a result listed first with position 0 or repeated for another overload does
        // not disturb the sequence.
        if (row.Direction == 4) {
            if (results.isEmpty())
                results.append(row);
            continue;
        }
        const int position = number("ORDINAL_POSITION");
        // Positions 1, 2, 3, 1, 2 stop at the second 1, leaving three arguments. The test for
        // lastPosition above 0 keeps drivers that give no positions working: with 0, 0, 0 no row
        // ends the loop and all are taken.
        if (lastPosition > 0 && position <= lastPosition)
            break;
        lastPosition = position;
        arguments.append(row);
    }
    // Rows read as result, A, B are added as A, B, result.
    for (const TRow &row : arguments + results)
        AddProcedureParameter(ASQLContext, params, row.Name, row.Direction, OdbcFieldTypeOf(row.DataType), row.Size,
                              row.Precision, row.Scale, row.Description);
    params->SetLoaded(true);
}
