/*
 * Gives the query builder its access to a database: it opens and closes a connection, runs SQL on
 * it and turns the driver's column definitions into metadata fields. Running SQL takes one path:
 * the connection is opened if needed, a dataset is made by an event handler or by the built-in
 * factory, text and then parameters are set, and the dataset is opened. Errors raised while the
 * statement runs are rewrapped with the SQL text, with a lost connection kept as its own exception
 * class so callers can tell it apart. Field loading asks the driver to describe a query and either
 * merges the result into an object's fields or replaces a query's field list, which can also be
 * answered from a mutex-guarded cache. The base catalog methods supply no names or objects
 * themselves.
 */
#include "metadata/vxMetadataProvider.h"

#include "core/vxASTLists.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxIdentifiers.h"
#include "core/vxQBHelper.h"
#include "core/vxQBTexts.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "core/vxUpdatable.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxTask.h"
#include "platform/Exception.h"
#include "platform/SqlDataSet.h"

#include <QDateTime>
#include <QMutexLocker>

using namespace vxplatform;

using vxplatform::TCustomConnection;
using vxplatform::TFieldDef;
using vxplatform::TFieldDefs;

namespace {

QString boolText(bool AValue)
{
    return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

// Turns the loosely typed QObject the provider passes around into a connection. Null and a wrong
// class are separate assertions, because the second message reads the class name through the
// pointer.
TCustomConnection *asConnection(QObject *AConnection)
{
    VX_ASSERT_MSG(AConnection != nullptr, QStringLiteral("No connection"));
    auto *connection = qobject_cast<TCustomConnection *>(AConnection);
    VX_ASSERT_MSG(connection != nullptr,
                  QStringLiteral("%1 is not a connection").arg(QString::fromLatin1(AConnection->metaObject()->className())));
    return connection;
}

// Decides which parameter values paramValueText prints in the fixed date format; a type not listed
// here is printed by VarToStr.
bool isDateTimeType(TFieldType AType)
{
    switch (AType) {
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
    case ftOraTimeStamp:
    case ftOraInterval:
    case ftTimeStampOffset: return true;
    default: return false;
    }
}

// Gives the log text of a parameter value. Null and empty values skip the date branch even for
// date types, so they are not printed as an invalid date.
QString paramValueText(const vxplatform::TParam &AParam)
{
    const QVariant &v = AParam.Value();
    if (isDateTimeType(AParam.DataType()) && !vxplatform::VarIsEmptyOrNull(v)) {
        QDateTime dt = v.toDateTime();
        // A value that holds only a time does not convert to a QDateTime, so it is put on a fixed
        // base day: 08:30 is logged as "1899-12-30 08:30:00.000".
        if (!dt.isValid() && v.canConvert<QTime>())
            dt = QDateTime(QDate(1899, 12, 30), v.toTime());
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
    }
    return vxplatform::VarToStr(v);
}

// The dialect's quoted form of a name read from the driver, closing quotes
// doubled, so that any column name parses back as that one identifier.
// A name of one exact identifier, as the server spells it.
std::unique_ptr<TSQLQualifiedName> exactName(TvxBaseSQLContext *AContext, const QString &AName)
{
    std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(AContext));
    // An empty name adds no part, so the result is a name object without parts rather than one
    // with an empty identifier.
    if (!AName.isEmpty())
        name->AddName(AName, true);
    return name;
}

} // namespace

QString TvxDatasetCreationParams::ToString() const
{
    return QStringLiteral("TvxDatasetCreationParams{ ReadOnly: ") + boolText(ReadOnly) +
           QStringLiteral(", UniDirectional: ") + boolText(UniDirectional) + QStringLiteral(", ParseParams: ") +
           boolText(ParseParams) + QStringLiteral("}");
}

QString ErrorExecutingQueryText(const QString &AMessage, const QString &ASQL)
{
    // The resource text itself, not a translation: hosts parse these lines.
    return QStringLiteral("Error executing query:") + vxLineEnd + AMessage + vxLineEnd + QStringLiteral("SQL:") +
           vxLineEnd + ASQL;
}

// The cast also matches classes derived from EDatabaseConnectionLost.
bool IsConnectionLost(const std::exception &AError)
{
    return dynamic_cast<const vxplatform::EDatabaseConnectionLost *>(&AError) != nullptr;
}

// Returns normally for other errors, so a catch block can call this first and then go on with its
// own handling. It throws a copy with the original message, without adding the SQL text as
// throwExecError does.
void RethrowIfConnectionLost(const std::exception &AError)
{
    if (auto *e = dynamic_cast<const vxplatform::EDatabaseConnectionLost *>(&AError))
        throw vxplatform::EDatabaseConnectionLost(*e);
}

namespace {

// The failure of running ASQL as the provider reports it: a lost connection
// keeps its class.
[[noreturn]] void throwExecError(const std::exception &AError, const QString &ASQL)
{
    // Built once before the class is chosen, so both kinds of exception carry the same message and
    // SQL.
    const QString text = ErrorExecutingQueryText(vxExceptionMessage(AError), ASQL);
    if (IsConnectionLost(AError))
        throw vxplatform::EDatabaseConnectionLost(text);
    throw EvxQueryBuilderError(text);
}

} // namespace

// ---------------------------------------------------------------------------
// Life

TvxBaseMetadataProvider::TvxBaseMetadataProvider(QObject *AOwner)
    : QObject(AOwner), fOnDestroyEvent(std::make_unique<TvxNotificationEvent>())
{
}

// Virtual calls made during construction or destruction resolve to the class being built or torn
// down, so metaObject() can change over the object's life. Comparing it with the class last used
// rebuilds the context on such a change and costs one pointer comparison otherwise.
TvxLogHelper &TvxBaseMetadataProvider::Log()
{
    // Set on first use, when the most derived class is known.
    if (fLogContextClass != metaObject()) {
        fLogContextClass = metaObject();
        fLog.SetContext(TvxLogHelper::MakeContext(QString::fromLatin1(metaObject()->className()), this));
    }
    return fLog;
}

// Derived parts are already gone when this runs, so virtual calls from here reach this class's
// versions. The connection is let go before the event fires, while the event object itself still
// lives, since members are destroyed after this body.
TvxBaseMetadataProvider::~TvxBaseMetadataProvider()
{
    SetConnection(nullptr);
    fOnDestroyEvent->Fire(this);
}

// ---------------------------------------------------------------------------
// Connection

bool TvxBaseMetadataProvider::Connected() const
{
    // A connection that is set decides the answer by its own state; fConnected counts only while
    // there is none. The const_cast is needed because the query method is not const.
    if (fConnection)
        return const_cast<TvxBaseMetadataProvider *>(this)->IsConnectionConnected(fConnection);
    return fConnected;
}

// Compared with the real state from Connected(), so setting the present value again fires no
// events.
void TvxBaseMetadataProvider::SetConnected(bool AValue)
{
    if (AValue == Connected())
        return;
    if (AValue)
        Connect();
    else
        Disconnect();
}

void TvxBaseMetadataProvider::Connect()
{
    if (Connected())
        return;
    // Runs before the check for a connection, so a handler can still assign one here.
    if (OnBeforeConnect)
        OnBeforeConnect(this);
    fConnected = true;
    // Must come before OpenConnection, which asserts on a null connection; this check raises the
    // readable message instead.
    CheckConnectionSet();
    OpenConnection(fConnection);
    if (OnAfterConnect)
        OnAfterConnect(this);
}

// Mirrors Connect(): nothing happens when already disconnected, and OnAfterDisconnect fires only
// if closing did not throw.
void TvxBaseMetadataProvider::Disconnect()
{
    if (!Connected())
        return;
    if (OnBeforeDisconnect)
        OnBeforeDisconnect(this);
    fConnected = false;
    CheckConnectionSet();
    CloseConnection(fConnection);
    if (OnAfterDisconnect)
        OnAfterDisconnect(this);
}

void TvxBaseMetadataProvider::CheckConnectionSet() const
{
    if (!fConnection)
        throw Exception(Format(vxQBMsg::NoConnectionObject(), {QStringLiteral("Connection")}));
}

// Returns null when there is no connection to copy. Otherwise the handler may adjust the clone
// before the caller receives it; this method does not open it.
QObject *TvxBaseMetadataProvider::CreateConnectionCopy()
{
    if (!fConnection)
        return nullptr;
    QObject *copy = CloneConnectionComponent(fConnection.data(), nullptr);
    if (OnCustomizeConnectionCopy)
        OnCustomizeConnectionCopy(this, copy);
    return copy;
}

// Destroys the object outright, so it must not have another owner that will delete it too. Null is
// harmless to delete.
void TvxBaseMetadataProvider::FreeConnection(QObject *AConnection)
{
    delete AConnection;
}

bool TvxBaseMetadataProvider::IsConnectionConnected(QObject *AConnection)
{
    return asConnection(AConnection)->Connected();
}

void TvxBaseMetadataProvider::OpenConnection(QObject *AConnection)
{
    TCustomConnection *connection = asConnection(AConnection);
    Log().InfoFmt(QStringLiteral("TvxBaseMetadataProvider.OpenConnection: opening connection %s"),
                 QString::fromLatin1(connection->metaObject()->className()));
    // Logged before opening, so the record exists even when Open() throws.
    Log().Component(connection);
    connection->Open();
    // Fires for each connection opened through this method, including the provider's own one from
    // Connect(), not only for copies. It is skipped when Open() throws.
    if (OnConnectionCopyConnected)
        OnConnectionCopyConnected(this, AConnection);
}

void TvxBaseMetadataProvider::CloseConnection(QObject *AConnection)
{
    asConnection(AConnection)->Close();
}

QString TvxBaseMetadataProvider::GetConnectionDescription() const
{
    return QString::fromLatin1(metaObject()->className());
}

// The base version creates and binds nothing; it only drops the internal objects held so far.
void TvxBaseMetadataProvider::CreateAndBindInternalConnectionObj()
{
    ClearInternalConnectionObjects();
}

QObject *TvxBaseMetadataProvider::CreateConnectionEditFrame(QObject *AOwner)
{
    Q_UNUSED(AOwner);
    return nullptr;
}

void TvxBaseMetadataProvider::AddInternalConnectionObject(QObject *AObject)
{
    fInternalConnectionObjects.emplace_back(AObject);
}

void TvxBaseMetadataProvider::ClearInternalConnectionObjects()
{
    fInternalConnectionObjects.clear();
}

// ---------------------------------------------------------------------------
// Datasets

TvxBaseMetadataProvider::TDataSetPtr
TvxBaseMetadataProvider::CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams)
{
    // Chooses the dataset class by the kind of connection and returns null for a kind it does not
    // know. Callers have to handle that null.
    TDataSetPtr dataset;
    if (qobject_cast<vxplatform::TSqlConnection *>(AConnection))
        dataset = std::make_unique<vxplatform::TSqlQuery>();
    else if (qobject_cast<vxplatform::TMemConnection *>(AConnection))
        dataset = std::make_unique<vxplatform::TMemDataSet>();
    else
        return nullptr;
    dataset->SetConnection(qobject_cast<TCustomConnection *>(AConnection));
    dataset->SetUniDirectional(AParams.UniDirectional);
    dataset->SetReadOnly(AParams.ReadOnly);
    // This flag matters again later: DoSetSQLDatasetParams reads it to choose between merging
    // values into the existing parameters and replacing the whole list.
    dataset->SetParamCheck(AParams.ParseParams);
    return dataset;
}

TvxBaseMetadataProvider::TDataSetPtr
TvxBaseMetadataProvider::DoCreateSQLDataset(QObject *AConnection, const TvxDatasetCreationParams &AParams)
{
    TDataSetPtr dataset;
    // The handler has the first chance to supply a dataset and gets the wanted settings with it. A
    // dataset made by the handler is returned as it is; AParams is applied only to the one built
    // below.
    if (OnDatasetCreate)
        OnDatasetCreate(this, dataset, AConnection, AParams);
    if (!dataset)
        dataset = CreateSQLDatasetInternal(AConnection, AParams);
    return dataset;
}

TvxBaseMetadataProvider::TDataSetPtr TvxBaseMetadataProvider::CreateSQLDataset(bool AUniDirectional, bool AReadOnly)
{
    // Raises when no connection is set, before the overload below is given a null one.
    CheckConnectionSet();
    return CreateSQLDataset(fConnection, AUniDirectional, AReadOnly);
}

TvxBaseMetadataProvider::TDataSetPtr TvxBaseMetadataProvider::CreateSQLDataset(QObject *AConnection,
                                                                              bool AUniDirectional, bool AReadOnly)
{
    Log().DebugFmt(QStringLiteral("CreateSQLDataset: UniDirectional: %s; ReadOnly: %s"), boolText(AUniDirectional),
                  boolText(AReadOnly));
    const TvxDatasetCreationParams params(AUniDirectional, AReadOnly);
    TDataSetPtr dataset = DoCreateSQLDataset(AConnection, params);
    Log().DebugFmt(QStringLiteral("CreateSQLDataset: Result: %p"), static_cast<const void *>(dataset.get()));
    // Also called when no dataset was made, so a handler must be ready for a null pointer.
    if (OnDatasetCreated)
        OnDatasetCreated(this, dataset.get());
    return dataset;
}

TvxBaseMetadataProvider::TDataSetPtr
TvxBaseMetadataProvider::CreateSQLDataset(QObject *AConnection, const TvxDatasetCreationParams &AParams)
{
    Log().DebugFmt(QStringLiteral("CreateSQLDataset: AParams: %s"), AParams.ToString());
    TDataSetPtr dataset = DoCreateSQLDataset(AConnection, AParams);
    Log().DebugFmt(QStringLiteral("CreateSQLDataset: Result: %p"), static_cast<const void *>(dataset.get()));
    if (OnDatasetCreated)
        OnDatasetCreated(this, dataset.get());
    return dataset;
}

QString TvxBaseMetadataProvider::GetSQLDatasetCommand(TDataSet *ADataset) const
{
    VX_ASSERT(ADataset != nullptr);
    return ADataset->CommandText();
}

const vxplatform::TParams &TvxBaseMetadataProvider::GetSQLDatasetParams(TDataSet *ADataset) const
{
    VX_ASSERT(ADataset != nullptr);
    return ADataset->Params();
}

void TvxBaseMetadataProvider::DoSetSQLDatasetCommand(TDataSet *ADataset, const QString &ASQL)
{
    VX_ASSERT(ADataset != nullptr);
    // An open dataset still belongs to the old text, so it is closed before the text changes.
    ADataset->Close();
    ADataset->SetCommandText(ASQL);
}

// Binds the given values. The command text has to be set before this, as ExecSQLDataset does,
// because with ParamCheck the values are matched by name against the parameters the dataset
// already has.
void TvxBaseMetadataProvider::DoSetSQLDatasetParams(TDataSet *ADataset, const TParams &AParams)
{
    VX_ASSERT(ADataset != nullptr);
    ADataset->Close();
    if (ADataset->ParamCheck()) {
        // The parameters the text uses take the given values.
        ADataset->Params().AssignValues(AParams);
        // Given parameters the dataset does not know are appended, so none is dropped. With a
        // dataset that knows A and a list of A and B, A takes its value and B is added.
        for (const vxplatform::TParam &p : AParams.List())
            if (!ADataset->Params().FindParam(p.Name()))
                ADataset->Params().Add(p);
    } else {
        ADataset->SetParams(AParams);
    }
}

void TvxBaseMetadataProvider::SetSQLDatasetCommand(TDataSet *ADataset, const QString &ASQL)
{
    Log().DebugFmt(QStringLiteral("SetSQLDatasetCommand: Dataset: %p SQL: %s"), static_cast<const void *>(ADataset),
                  ASQL);
    // The handler runs before the command is set, so any text it puts on the dataset itself is
    // replaced by ASQL afterwards.
    if (OnDatasetSetSql)
        OnDatasetSetSql(this, ADataset, ASQL);
    DoSetSQLDatasetCommand(ADataset, ASQL);
}

void TvxBaseMetadataProvider::SetSQLDatasetParams(TDataSet *ADataset, const TParams *AParams)
{
    Log().DebugFmt(QStringLiteral("SetSQLDatasetParams: Dataset: %p Params: %p"), static_cast<const void *>(ADataset),
                  static_cast<const void *>(AParams));
    // Values are turned into text only while the log is active, which spares that work on ordinary
    // runs. With the log active, parameter values appear in it in plain form.
    if (AParams && Log().IsActive()) {
        Log().DebugFmt(QStringLiteral("SetSQLDatasetParams: Params.Count: %d"), AParams->Count());
        for (int i = 0; i < AParams->Count(); ++i) {
            const vxplatform::TParam &p = AParams->Items(i);
            Log().DebugFmt(QStringLiteral("SetSQLDatasetParams: Params[%d]: Name=%s; ParamType=%s; DataType=%s; Value=%s"),
                          i, p.Name(), vxplatform::ParamTypeIdentifier(p.ParamType()),
                          FieldTypeIdentifier(p.DataType()), paramValueText(p));
        }
    }
    // Called even for a null or empty list, so a handler has to check AParams before using it.
    if (OnDatasetSetParams)
        OnDatasetSetParams(this, ADataset, AParams);
    // A null or empty list leaves the dataset's own parameters untouched instead of clearing them.
    if (AParams && AParams->Count() > 0)
        DoSetSQLDatasetParams(ADataset, *AParams);
}

void TvxBaseMetadataProvider::OpenDataset(TDataSet *ADataset)
{
    VX_ASSERT(ADataset != nullptr);
    ADataset->Open();
}

// Returns an open dataset owned by the caller, or throws; it does not return null. Opening the
// connection and making the dataset happen outside the try block, so their errors reach the caller
// without the SQL text added.
TvxBaseMetadataProvider::TDataSetPtr TvxBaseMetadataProvider::ExecSQLDataset(
    QObject *AConnection, const TvxDatasetCreationParams &ADatasetParams, const QString &ASQL, const TParams *AParams)
{
    Log().Debug(QStringLiteral("ExecSQLDataset: ") + ASQL);
    // The provider's own connection must be set even when AConnection is a different one.
    CheckConnectionSet();
    if (!IsConnectionConnected(AConnection))
        OpenConnection(AConnection);
    TDataSetPtr dataset = CreateSQLDataset(AConnection, ADatasetParams);
    VX_ASSERT_MSG(dataset != nullptr, QStringLiteral("ExecSQLDataset: no dataset was made"));
    try {
        SetSQLDatasetCommand(dataset.get(), ASQL);
        SetSQLDatasetParams(dataset.get(), AParams);
        OpenDataset(dataset.get());
    } catch (const EAssertionFailed &) {
        // Failed assertions mark programming errors, so they pass on unchanged rather than being
        // reported as a failed query.
        throw;
    } catch (const std::exception &e) {
        Log().Exception(QStringLiteral("ExecSQLDataset"), e);
        // Releases the dataset before the new exception leaves. The caught exception stays valid,
        // since the handler keeps it alive until it ends.
        dataset.reset();
        throwExecError(e, ASQL);
    }
    return dataset;
}

TvxBaseMetadataProvider::TDataSetPtr TvxBaseMetadataProvider::ExecSQLDatasetUR(QObject *AConnection,
                                                                              const QString &ASQL,
                                                                              const TParams *AParams)
{
    // Read-only and forward-only. Parameter parsing is turned on only when there are values to
    // bind, so a text without any runs with parsing off.
    const TvxDatasetCreationParams params(true, true, AParams && AParams->Count() > 0);
    return ExecSQLDataset(AConnection, params, ASQL, AParams);
}

TvxBaseMetadataProvider::TDataSetPtr TvxBaseMetadataProvider::ExecSQLDatasetUR(const QString &ASQL,
                                                                              const TParams *AParams)
{
    // Passes the provider's connection unchecked, because ExecSQLDataset checks it before any use.
    return ExecSQLDatasetUR(fConnection, ASQL, AParams);
}

void TvxBaseMetadataProvider::ExecSQL(const QString &ASQL, const TParams *AParams)
{
    ExecSQL(fConnection, ASQL, AParams);
}

// Runs a statement that hands back no rows. Only AConnection has to be non-null here; unlike in
// ExecSQLDataset, the provider's own connection is not checked.
void TvxBaseMetadataProvider::ExecSQL(QObject *AConnection, const QString &ASQL, const TParams *AParams)
{
    Log().Debug(QStringLiteral("ExecSQL: ") + ASQL);
    VX_ASSERT(AConnection != nullptr);
    // Stands outside the try block, so a failure to open is not reported as a failure of this
    // statement.
    if (!IsConnectionConnected(AConnection))
        OpenConnection(AConnection);
    try {
        ExecSQLStatement(AConnection, ASQL, AParams);
    } catch (const EAssertionFailed &) {
        throw;
    } catch (const std::exception &e) {
        Log().Exception(QStringLiteral("ExecSQL"), e);
        throwExecError(e, ASQL);
    }
}

// Does the bare work for ExecSQL, which adds the error handling. The dataset lives only for this
// call, and a null AParams is passed on as an empty list.
void TvxBaseMetadataProvider::ExecSQLStatement(QObject *AConnection, const QString &ASQL, const TParams *AParams)
{
    TDataSetPtr dataset = CreateSQLDataset(AConnection, true, true);
    // Datasets can come from an event handler, so support for direct statements is tested before
    // use rather than assumed.
    VX_ASSERT(dataset != nullptr && dataset->IsSQLSupported());
    dataset->ExecuteStatement(ASQL, AParams ? *AParams : TParams());
}

bool TvxBaseMetadataProvider::CancelSQLDatasetAsync(QObject *, TDataSet *ADataset)
{
    VX_ASSERT(ADataset != nullptr);
    return ADataset->Cancel();
}

// Makes the task and gives it the thread handlers but does not start it; the caller sets the text
// and calls Run(), as ExecSQLDatasetURAsync does.
std::shared_ptr<IvxAsyncSql> TvxBaseMetadataProvider::CreateSqlAsync(QObject *ATag)
{
    std::shared_ptr<TvxAsyncSql> task = TvxTask::New<TvxAsyncSql>(ATag, this);
    task->SetOnInitThread(OnSqlAsyncInitThread);
    task->SetOnExecuteThread(OnExecuteThread);
    return task;
}

std::shared_ptr<IvxAsyncSql> TvxBaseMetadataProvider::CreateSqlAsync(QObject *AConnection, QObject *ATag)
{
    std::shared_ptr<TvxAsyncSql> task = TvxTask::New<TvxAsyncSql>(ATag, this, AConnection);
    task->SetOnInitThread(OnSqlAsyncInitThread);
    task->SetOnExecuteThread(OnExecuteThread);
    return task;
}

std::shared_ptr<IvxAsyncSql> TvxBaseMetadataProvider::ExecSQLDatasetURAsync(const QString &ASQL,
                                                                           const TParams *AParams)
{
    // A missing connection is raised here in the calling thread, before a task exists.
    CheckConnectionSet();
    std::shared_ptr<IvxAsyncSql> task = CreateSqlAsync(nullptr);
    task->SetSql(ASQL);
    if (AParams)
        task->SetParams(*AParams);
    // Started only after text and parameters are in place, because the task may begin its work at
    // once.
    task->Run();
    return task;
}

// ---------------------------------------------------------------------------
// Catalog

void TvxBaseMetadataProvider::GetServersList(TvxBaseSQLContext *, QObject *, TSQLQualifiedNamesList *AServersList)
{
    // The base has no catalog to read, so this and the list methods below empty the list rather
    // than leave names from an earlier call in it. A null list is ignored.
    if (AServersList)
        AServersList->Clear();
}

void TvxBaseMetadataProvider::GetDatabasesList(TvxBaseSQLContext *, QObject *, TSQLQualifiedNamesList *ADatabasesList,
                                               TSQLQualifiedName *)
{
    if (ADatabasesList)
        ADatabasesList->Clear();
}

void TvxBaseMetadataProvider::GetSchemasList(TvxBaseSQLContext *, QObject *, TSQLIdentifiersCollection *ASchemasList,
                                             TSQLQualifiedName *)
{
    if (ASchemasList)
        ASchemasList->Clear();
}

// Ends in an exception on either path, so a provider that can read a catalog has to replace this
// method. The message names the database when one was asked for.
void TvxBaseMetadataProvider::LoadMetadataObjects(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *,
                                                  TvxMetadataFilter *, TSQLQualifiedName *ADatabase)
{
    const QString className = QString::fromLatin1(metaObject()->className());
    if (!IsQualifiedNameEmpty(ADatabase))
        throw Exception(
            VXQB_MSG("vxQBAutoLoadingNotSupportedForDatabase",
                     "Automatic loading of metadata is not supported for database %1 by metadata provider %2")
                .arg(ADatabase->QualifiedName(), className));
    throw Exception(VXQB_MSG("vxQBAutoLoadingNotSupported", "Automatic loading of metadata is not supported by metadata provider %1")
                        .arg(className));
}

// Does nothing and raises nothing, unlike LoadMetadataObjects: missing relations are not treated
// as an error.
void TvxBaseMetadataProvider::LoadMetadataRelations(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *,
                                                    TvxMetadataFilter *, TSQLQualifiedName *)
{
}

TSQLQualifiedName *TvxBaseMetadataProvider::GetDefaultDatabaseName(TvxBaseSQLContext *, QObject *)
{
    // Null tells the caller that no default database is known.
    return nullptr;
}

void TvxBaseMetadataProvider::GetDefaultSchemaNames(TvxBaseSQLContext *, QObject *,
                                                    TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    if (ADefaultSchemaNames)
        ADefaultSchemaNames->Clear();
}

// ---------------------------------------------------------------------------
// Object details

void TvxBaseMetadataProvider::LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                   TvxMetadataTable *AMetadataTable)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataTable != nullptr);
    // Without the ability to run SQL the fields stay as they are and no error is raised; the view,
    // procedure and synonym loaders behave the same way.
    if (CanExecSQL())
        LoadFieldsForTableFromDriver(ASQLContext, AConnection, AMetadataTable);
}

void TvxBaseMetadataProvider::LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataView *AMetadataView)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataView != nullptr);
    if (CanExecSQL())
        LoadFieldsForViewFromDriver(ASQLContext, AConnection, AMetadataView);
}

void TvxBaseMetadataProvider::LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TvxMetadataProcedure *AMetadataProcedure)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataProcedure != nullptr);
    if (!CanExecSQL())
        return;
    // One scope covers parameters and fields, so both loads belong to a single update of the
    // procedure. It is closed by its destructor even when a load throws.
    TvxUpdateScope scope(AMetadataProcedure);
    LoadParamsForProcedureFromDriver(ASQLContext, AConnection, AMetadataProcedure);
    LoadFieldsForProcedureFromDriver(ASQLContext, AConnection, AMetadataProcedure);
}

void TvxBaseMetadataProvider::LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                     TvxMetadataSynonym *AMetadataSynonym)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataSynonym != nullptr);
    if (CanExecSQL())
        LoadFieldsForSynonymFromDriver(ASQLContext, AConnection, AMetadataSynonym);
}

// Cleans a name as a driver reports it. With both options on, "ORDERS" followed by blanks becomes
// ORDERS, and a quoted name with blanks on both sides loses blanks and quotes. An unquoted name
// with a leading blank keeps it.
QString TvxBaseMetadataProvider::TrimName(const QString &AName, bool ATrimSpaces, bool ATrimQuotes)
{
    QString result = AName;
    // Only the padding that fixed-width name columns add at the end: a blank
    // at the start belongs to the name (a column " lead").
    if (ATrimSpaces) {
        qsizetype e = result.size();
        // Compares code values, so tabs and other control characters at the end go as well as
        // spaces. A name made only of such characters becomes empty.
        while (e > 0 && result[e - 1].unicode() <= 0x20)
            --e;
        result.truncate(e);
    }
    if (ATrimQuotes) {
        // Blanks before a quoted name stand outside the name.
        qsizetype b = 0;
        if (ATrimSpaces)
            while (b < result.size() && result[b].unicode() <= 0x20)
                ++b;
        // At least two characters must remain, or a lone quote would count as both the opening and
        // the closing one. If the test fails, leading blanks stay, because b only marks a position
        // and nothing has been cut.
        if (result.size() - b >= 2 && result[b] == QLatin1Char('"') && result.endsWith(QLatin1Char('"')))
            result = UnquoteIdentText(result.mid(b), QStringLiteral("\""), QStringLiteral("\""));
    }
    return result;
}

// Copies a driver definition into a field. With ANew the name is set too; otherwise AName is
// ignored and what the catalog already knows mostly wins, with the driver filling gaps. The field
// type is the exception and is overwritten either way.
void TvxBaseMetadataProvider::FillFieldFromDef(TvxBaseSQLContext *ASQLContext, TvxMetadataField *AField,
                                               const TFieldDef &ADef, const QString &AName, bool ANew)
{
    TvxUpdateScope scope(AField);
    if (ANew)
        AField->SetName(exactName(ASQLContext, AName).get());
    AField->SetFieldType(ADef.DataType());
    // Zero stands for not known yet. A field with size 20 keeps it when the driver reports 80,
    // while one with size 0 takes the 80; precision below follows the same rule.
    if (AField->Size() == 0)
        AField->SetSize(ADef.Size());
    if (AField->Precision() == 0)
        AField->SetPrecision(ADef.Precision());
    // For a known field this can only tighten: nullable may become not nullable, but a field
    // already marked as not nullable stays so whatever the driver says.
    if (ANew || AField->Nullable())
        AField->SetNullable(!ADef.Required());
    // The same one-way rule in the other direction: a known read-only field is not made writable
    // by the driver's answer.
    if (ANew || !AField->ReadOnly())
        AField->SetReadOnly(ADef.ReadOnly());
}

// Describes the whole object with one query and merges the columns into its fields. If that fails
// and fields are already loaded, each is described by its own query instead. It throws only when
// neither way gave a result, and a lost connection ends it at once.
void TvxBaseMetadataProvider::LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                            TvxMetadataObject *AMetadataObject)
{
    VX_ASSERT(ASQLContext != nullptr && AMetadataObject != nullptr);
    VX_ASSERT(CanExecSQL());
    TvxMetadataFieldsList *fields = AMetadataObject->Fields();
    TvxUpdateScope scope(fields);
    const QString place = QStringLiteral("TvxBaseMetadataProvider.LoadFieldsForObjectFromDriver");
    const QString fullName = AMetadataObject->FullNameStr();

    // The columns are described completely before the catalog is touched, so a
    // failure leaves the field list as it was.
    QString failure;
    // An empty argument asks for the query over all fields; the fallback below passes a single
    // field name instead.
    QString query = AMetadataObject->GetQueryToLoadFields(QString());
    if (query.isEmpty())
        failure = QStringLiteral("no query to load the fields");
    else {
        TDataSetPtr dataset = CreateSQLDataset(AConnection, true, true);
        // No dataset for this kind of connection means there is nothing to ask, so the fields stay
        // as they are and no error is raised.
        if (!dataset)
            return;
        SetSQLDatasetCommand(dataset.get(), query);
        TFieldDefs defs;
        try {
            Log().DebugFmt(place + QStringLiteral(": load FIELDS from DRIVER: %s: %s"), fullName, query);
            // Old definitions are dropped first, so that what is read afterwards comes from this
            // query alone.
            dataset->FieldDefs().Clear();
            dataset->UpdateFieldDefs();
            defs = dataset->FieldDefs();
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const std::exception &e) {
            // Has to come before the failure is noted: with the connection gone, the
            // field-by-field attempts would only fail one after another.
            RethrowIfConnectionLost(e);
            Log().Exception(place, e);
            failure = vxExceptionMessage(e);
        }
        // Tests for null rather than empty, so an error whose message is empty but not null still
        // counts as a failure.
        if (failure.isNull()) {
            for (int i = 0; i < defs.Count(); ++i) {
                const QString name = TrimName(defs[i].Name());
                // Compared as an exact identifier: no parser runs per field.
                const int index = name.isEmpty() ? -1 : fields->FindFieldByName(exactName(ASQLContext, name).get());
                // An unnamed column gives -1 and is added as a new field. Fields the driver does
                // not report are not removed, since this merges rather than replaces.
                if (index < 0)
                    FillFieldFromDef(ASQLContext, fields->Add(), defs[i], name, true);
                else
                    FillFieldFromDef(ASQLContext, fields->Items(index), defs[i], name, false);
            }
            fields->SetLoaded(true);
            return;
        }
    }

    // Field by field, for fields the catalog knows already.
    if (fields->Loaded() && fields->Count() > 0) {
        Log().DebugFmt(place + QStringLiteral(": load FIELDS from DRIVER separately: %s"), fullName);
        int loaded = 0;
        for (int i = 0; i < fields->Count(); ++i) {
            TvxMetadataField *field = fields->Items(i);
            const QString fieldQuery = AMetadataObject->GetQueryToLoadFields(field->Name()->QualifiedNameForServer());
            if (fieldQuery.isEmpty())
                continue;
            // Each field has its own try block, so one column the server cannot describe does not
            // stop the others.
            try {
                TDataSetPtr dataset = CreateSQLDataset(AConnection, true, true);
                if (!dataset)
                    continue;
                SetSQLDatasetCommand(dataset.get(), fieldQuery);
                Log().DebugFmt(place + QStringLiteral(": load FIELDS from DRIVER separately: %s: %s"), fullName,
                              fieldQuery);
                dataset->FieldDefs().Clear();
                dataset->UpdateFieldDefs();
                if (dataset->FieldDefs().Count() > 0) {
                    // The query asks for one field, so only the first definition is used. The name
                    // can be empty because it is not read when ANew is false.
                    FillFieldFromDef(ASQLContext, field, dataset->FieldDefs()[0], QString(), false);
                    ++loaded;
                }
            } catch (const EAssertionFailed &) {
                throw;
            } catch (const std::exception &e) {
                RethrowIfConnectionLost(e);
                Log().Exception(place, e);
            }
        }
        // One described field is enough to count as success; those that failed keep their earlier
        // values and are only noted in the log.
        if (loaded > 0)
            return;
    }
    // Reports the error of the whole-object query, not those of the single fields, which went to
    // the log.
    throw EvxQueryBuilderError(ErrorExecutingQueryText(failure, query));
}

void TvxBaseMetadataProvider::LoadFieldsForTableFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                           TvxMetadataTable *AMetadataTable)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataTable);
}

void TvxBaseMetadataProvider::LoadFieldsForViewFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                          TvxMetadataView *AMetadataView)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataView);
}

void TvxBaseMetadataProvider::LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *,
                                                               TvxMetadataProcedure *AMetadataProcedure)
{
    // The base reads no parameters from the driver, so the procedure's list stays as it was.
    VX_ASSERT(ASQLContext != nullptr && AMetadataProcedure != nullptr);
}

// Appends one parameter, for use when a procedure's parameters are read. Each call adds a new
// entry without looking for an existing one of the same name.
void TvxBaseMetadataProvider::AddProcedureParameter(TvxBaseSQLContext *ASQLContext, TvxMetadataParametersList *AList,
                                                    const QString &AName, int ADirection, vxplatform::TFieldType AType,
                                                    int ASize, int APrecision, int AScale, const QString &ADescription)
{
    TvxMetadataParameter *param = AList->Add();
    // The token is owned here and freed on return; SetName receives only a raw pointer to it.
    std::unique_ptr<TastTokenIdentifier> name(TastTokenIdentifier::Create(ASQLContext, AName, false));
    param->SetName(name.get());
    // Note the order: 2 is input and output, 3 is output only. A number outside 1 to 4, such as 0,
    // gives ptUnknown rather than an error. The leading :: prefers the globally declared
    // enumerators over any that the using directive brings in from vxplatform.
    switch (ADirection) {
    case 1: param->SetParamType(::ptInput); break;
    case 2: param->SetParamType(::ptInputOutput); break;
    case 3: param->SetParamType(::ptOutput); break;
    case 4: param->SetParamType(::ptResult); break;
    default: param->SetParamType(::ptUnknown); break;
    }
    param->SetFieldType(AType);
    param->SetSize(ASize);
    param->SetPrecision(APrecision);
    param->SetScale(AScale);
    param->SetLongDescription(ADescription);
}

void TvxBaseMetadataProvider::LoadFieldsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                               TvxMetadataProcedure *AMetadataProcedure)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataProcedure);
}

void TvxBaseMetadataProvider::LoadFieldsForSynonymFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                             TvxMetadataSynonym *AMetadataSynonym)
{
    LoadFieldsForObjectFromDriver(ASQLContext, AConnection, AMetadataSynonym);
}

// ---------------------------------------------------------------------------
// Query fields

void TvxBaseMetadataProvider::LoadFieldsForQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                 const QString &AQuery, TvxMetadataFieldsList *AFieldsList)
{
    VX_ASSERT(ASQLContext != nullptr && AFieldsList != nullptr);
    // With nothing to run, the list is emptied, so fields of an earlier query are not taken for
    // those of this one. SetLoaded is not called on this path.
    if (!CanExecSQL() || AQuery.isEmpty()) {
        TvxUpdateScope scope(AFieldsList);
        AFieldsList->Clear();
        return;
    }
    // Described first: a query that fails leaves the list as it was.
    TFieldDefs defs;
    {
        // The inner block ends the dataset's life before the list is changed; only the copied
        // definitions are needed after it.
        TDataSetPtr dataset = CreateSQLDataset(AConnection, true, true);
        if (!dataset) {
            TvxUpdateScope scope(AFieldsList);
            AFieldsList->Clear();
            return;
        }
        try {
            SetSQLDatasetCommand(dataset.get(), AQuery);
            dataset->UpdateFieldDefs();
            defs = dataset->FieldDefs();
        } catch (const EAssertionFailed &) {
            throw;
        } catch (const std::exception &e) {
            Log().Exception(QStringLiteral("TvxBaseMetadataProvider.LoadFieldsForQuery"), e);
            // Does not return, so the code after the block runs only with a complete set of
            // definitions.
            throwExecError(e, AQuery);
        }
    }
    // Unlike the loading for objects, this replaces the whole list, as a query has no catalog
    // knowledge to keep.
    TvxUpdateScope scope(AFieldsList);
    AFieldsList->Clear();
    for (const TFieldDef &def : defs.List())
        AFieldsList->AddField(def);
    AFieldsList->SetLoaded(true);
}

// Answers a repeated query from stored definitions without touching the database. The key is the
// exact text, so a difference in spacing or letter case makes another entry.
void TvxBaseMetadataProvider::LoadFieldsForQueryCache(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                      const QString &AQuery, TvxMetadataFieldsList *AFieldsList)
{
    VX_ASSERT(ASQLContext != nullptr && AFieldsList != nullptr);
    std::shared_ptr<const TFieldDefs> stored;
    {
        // The lock covers only the lookup. The copied shared pointer keeps the definitions alive
        // afterwards, so the list is filled without holding up other threads.
        QMutexLocker lock(&fQueryFieldsCacheLock);
        if (fQueryFieldsCache)
            stored = fQueryFieldsCache->value(AQuery);
    }
    if (stored) {
        TvxUpdateScope scope(AFieldsList);
        AFieldsList->Clear();
        for (const TFieldDef &def : stored->List())
            AFieldsList->AddField(def);
        AFieldsList->SetLoaded(true);
        return;
    }
    // A failure raises here and stores nothing, so the text runs again next time.
    LoadFieldsForQuery(ASQLContext, AConnection, AQuery, AFieldsList);
    std::shared_ptr<TFieldDefs> defs;
    if (AFieldsList->Loaded()) {
        defs = std::make_shared<TFieldDefs>();
        for (int i = 0; i < AFieldsList->Count(); ++i) {
            TvxMetadataField *field = AFieldsList->Items(i);
            // The entry is rebuilt from the fields just loaded, using the unquoted name, so a
            // later hit passes plain names to AddField as the driver path does.
            TFieldDef def(field->NameStrNotQuoted(), field->FieldType(), field->Size(), 0, field->Precision());
            // Required is the inverse of nullable, matching the conversion in FillFieldFromDef.
            def.SetRequired(!field->Nullable());
            def.SetReadOnly(field->ReadOnly());
            defs->Add(def);
        }
    }
    // The lock was not held while the query ran, so two threads may both miss and both run the
    // same text. The test before the insert settles which result is kept.
    QMutexLocker lock(&fQueryFieldsCacheLock);
    if (!fQueryFieldsCache)
        fQueryFieldsCache = std::make_unique<QHash<QString, std::shared_ptr<const TFieldDefs>>>();
    // The first store of a text wins and stays while the provider lives, so
    // lists read after the lock is released are never changed under a reader.
    if (!fQueryFieldsCache->contains(AQuery))
        fQueryFieldsCache->insert(AQuery, defs);
}
