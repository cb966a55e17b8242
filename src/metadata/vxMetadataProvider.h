#pragma once
// The metadata provider: the component between the catalog and one data
// access technology. It holds the connection, makes datasets of the data-set
// layer (platform/DataSet.h) and runs SQL through them, loads the fields of
// catalog objects and queries from the driver (caching the columns of each
// query text), and offers the catalog operations that concrete providers
// fill in. A failure to run SQL raises EvxQueryBuilderError with
// ErrorExecutingQueryText. Registered classes are created by name through
// MetadataProviders() (core/vxProviderRegistries.h).

#include "core/vxLog.h"
#include "core/vxSQLContext.h"
#include "platform/DataSet.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QThread;
class IvxAsyncSql;
class TvxTask;
class TvxBaseSQLContext;
class TvxMetadataContainer;
class TvxMetadataFilter;
class TvxMetadataFieldsList;
class TvxMetadataParametersList;
class TvxMetadataField;
class TvxNotificationEvent;
class TSQLQualifiedName;
class TSQLQualifiedNamesList;
class TSQLIdentifiersCollection;
class TvxMetadataObject;
class TvxMetadataTable;
class TvxMetadataView;
class TvxMetadataProcedure;
class TvxMetadataSynonym;

// One new column name: the query model keeps these as the new names of the
// columns of a data source that it wraps into a derived table, keyed by the
// old names, and hands them to reference replacement.
class TvxNewFieldName
{
public:
    explicit TvxNewFieldName(const QString &ANewFieldName) : fNewFieldName(ANewFieldName) {}
    const QString &NewFieldName() const { return fNewFieldName; }

private:
    QString fNewFieldName;
};

// What a new SQL dataset must be.
class TvxDatasetCreationParams
{
public:
    TvxDatasetCreationParams() = default;
    TvxDatasetCreationParams(bool AUniDirectional, bool AReadOnly, bool AParseParams = true)
        : UniDirectional(AUniDirectional), ReadOnly(AReadOnly), ParseParams(AParseParams)
    {
    }
    bool UniDirectional = false;
    bool ReadOnly = false;
    // The dataset is to find the parameters in its SQL text.
    bool ParseParams = true;

    QString ToString() const;
};

// A task's notify event; the sender is the task (metadata/vxTask.h).
using TvxTaskNotifyEvent = std::function<void(TvxTask *ASender)>;

// The line end of texts shown to people and written to terminals.
inline const QString vxLineEnd = QStringLiteral("\n");

// The text of the error that replaces a failure to run SQL: four lines,
// "Error executing query:", the failure's message, "SQL:" and the SQL text,
// joined with vxLineEnd.
QString ErrorExecutingQueryText(const QString &AMessage, const QString &ASQL);

// Whether the failure is a lost connection: vxplatform::EDatabaseConnectionLost,
// the one class a lost connection raises (the provider's statement errors
// keep it). Catalog loading stops at the first one instead of going on
// object by object.
bool IsConnectionLost(const std::exception &AError);
// Raises the failure again as it stands when it is a lost connection.
void RethrowIfConnectionLost(const std::exception &AError);

class TvxBaseMetadataProvider : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool TrimSpaces READ TrimSpaces WRITE SetTrimSpaces)
    Q_PROPERTY(bool TrimQuotes READ TrimQuotes WRITE SetTrimQuotes)

public:
    using TDataSet = vxplatform::TDataSet;
    using TParams = vxplatform::TParams;
    using TDataSetPtr = std::unique_ptr<vxplatform::TDataSet>;
    using TNotifyEvent = std::function<void(QObject *ASender)>;
    using TvxConnectionEvent = std::function<void(QObject *ASender, QObject *AConnection)>;
    using TvxDatasetEvent = std::function<void(QObject *ASender, TDataSet *ADataset)>;
    using TvxCreateDatasetEvent = std::function<void(QObject *ASender, TDataSetPtr &ADataset, QObject *AConnection,
                                                     const TvxDatasetCreationParams &AParams)>;
    using TvxDatasetSetSqlEvent = std::function<void(QObject *ASender, TDataSet *ADataset, const QString &ASql)>;
    using TvxDatasetSetParamsEvent =
        std::function<void(QObject *ASender, TDataSet *ADataset, const TParams *AParams)>;
    using TvxExecuteThreadEvent = std::function<void(QObject *ASender, QThread *AThread)>;

    Q_INVOKABLE explicit TvxBaseMetadataProvider(QObject *AOwner = nullptr);
    ~TvxBaseMetadataProvider() override;

    // The bound connection component (cleared when it is destroyed). It must
    // be a vxplatform::TCustomConnection wherever it is opened, closed or tested.
    QObject *Connection() const { return fConnection.data(); }
    void SetConnection(QObject *AValue) { fConnection = AValue; }

    // Whether the provider can run SQL; true in the base.
    virtual bool CanExecSQL() const { return true; }

    // --- connection
    bool Connected() const;
    // Equal value: nothing; true: Connect; false: Disconnect.
    void SetConnected(bool AValue);
    void Connect();
    void Disconnect();
    // Raises "Connection object is not specified ..." without a connection.
    virtual void CheckConnectionSet() const;
    // A closed clone of the bound connection without a login prompt (nil
    // without one), after OnCustomizeConnectionCopy; the caller owns it.
    virtual QObject *CreateConnectionCopy();
    virtual void FreeConnection(QObject *AConnection);
    virtual bool IsConnectionConnected(QObject *AConnection);
    virtual void OpenConnection(QObject *AConnection);
    virtual void CloseConnection(QObject *AConnection);
    // The provider's class name in the base; never a secret.
    virtual QString GetConnectionDescription() const;
    virtual bool CanCreateInternalConnection() const { return false; }
    // Empties the internal connection-object list.
    virtual void CreateAndBindInternalConnectionObj();
    bool ConnectionObjectsCreated() const { return !fInternalConnectionObjects.empty(); }
    // A new settings frame for the connection, owned by AOwner, or nil when
    // the provider offers none (the base). Frames are widgets: a provider
    // that has one gets its maker from the widget library at start-up.
    virtual QObject *CreateConnectionEditFrame(QObject *AOwner);

    // --- datasets (the caller owns what is returned)
    TDataSetPtr CreateSQLDataset(bool AUniDirectional, bool AReadOnly);
    TDataSetPtr CreateSQLDataset(QObject *AConnection, bool AUniDirectional, bool AReadOnly);
    TDataSetPtr CreateSQLDataset(QObject *AConnection, const TvxDatasetCreationParams &AParams);
    QString GetSQLDatasetCommand(TDataSet *ADataset) const;
    void SetSQLDatasetCommand(TDataSet *ADataset, const QString &ASQL);
    const TParams &GetSQLDatasetParams(TDataSet *ADataset) const;
    void SetSQLDatasetParams(TDataSet *ADataset, const TParams *AParams);
    // An open dataset with the SQL's result; a failure raises
    // EvxQueryBuilderError with ErrorExecutingQueryText.
    TDataSetPtr ExecSQLDataset(QObject *AConnection, const TvxDatasetCreationParams &ADatasetParams,
                               const QString &ASQL, const TParams *AParams);
    // One-way, read-only; parameters are looked for only when some are given.
    virtual TDataSetPtr ExecSQLDatasetUR(QObject *AConnection, const QString &ASQL, const TParams *AParams);
    TDataSetPtr ExecSQLDatasetUR(const QString &ASQL, const TParams *AParams);
    // A statement without a result set.
    void ExecSQL(const QString &ASQL, const TParams *AParams);
    void ExecSQL(QObject *AConnection, const QString &ASQL, const TParams *AParams);
    virtual void OpenDataset(TDataSet *ADataset);
    virtual bool SupportAsyncExecSql() const { return true; }
    // Whether a running dataset can be stopped from another thread. The base
    // passes the request to the data-set layer, whose backends use the
    // driver's own cancel (TDataSet::Cancel); a backend without one refuses.
    virtual bool SupportCancelAsyncExecSql() const { return true; }
    // Called from a cancel thread while another thread opens ADataset; true
    // when the request reached the driver.
    virtual bool CancelSQLDatasetAsync(QObject *AConnection, TDataSet *ADataset);

    // --- background SQL (metadata/vxTask.h)
    // A task on a closed copy of the provider's connection, or on AConnection
    // itself; it gets OnSqlAsyncInitThread and OnExecuteThread.
    std::shared_ptr<IvxAsyncSql> CreateSqlAsync(QObject *ATag);
    std::shared_ptr<IvxAsyncSql> CreateSqlAsync(QObject *AConnection, QObject *ATag);
    // Runs ASQL as a background task with the parameters (nil: those found
    // in the text) and returns the running task.
    virtual std::shared_ptr<IvxAsyncSql> ExecSQLDatasetURAsync(const QString &ASQL, const TParams *AParams);

    // --- catalog
    virtual void GetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLQualifiedNamesList *AServersList);
    virtual void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer);
    virtual void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TSQLIdentifiersCollection *ASchemasList, TSQLQualifiedName *AFromDatabase);
    // Raises: the base cannot load a catalog by itself.
    virtual void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                     TSQLQualifiedName *ADatabase);
    virtual void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                       TSQLQualifiedName *ADatabase);
    // A new name the caller owns, or nil.
    virtual TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    virtual void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TSQLIdentifiersCollection *ADefaultSchemaNames);

    // One object's details: when CanExecSQL, the kind's driver loader.
    virtual void LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                      TvxMetadataTable *AMetadataTable);
    virtual void LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataView *AMetadataView);
    // Parameters, then fields, inside one update of the procedure.
    virtual void LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                        TvxMetadataSynonym *AMetadataSynonym);

    // Driver loaders; the base object loader fetches nothing.
    virtual void LoadFieldsForObjectFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                               TvxMetadataObject *AMetadataObject);
    virtual void LoadFieldsForTableFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                              TvxMetadataTable *AMetadataTable);
    virtual void LoadFieldsForViewFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                             TvxMetadataView *AMetadataView);
    virtual void LoadParamsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadFieldsForProcedureFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TvxMetadataProcedure *AMetadataProcedure);
    virtual void LoadFieldsForSynonymFromDriver(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                TvxMetadataSynonym *AMetadataSynonym);
    // The result columns of a query into the list (a failure leaves what was
    // appended before it and is not reported).
    virtual void LoadFieldsForQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection, const QString &AQuery,
                                    TvxMetadataFieldsList *AFieldsList);
    // The same through the per-query cache: a text runs once while it loads.
    void LoadFieldsForQueryCache(TvxBaseSQLContext *ASQLContext, QObject *AConnection, const QString &AQuery,
                                 TvxMetadataFieldsList *AFieldsList);

    // --- names read from the driver
    bool TrimSpaces() const { return fTrimSpaces; }
    void SetTrimSpaces(bool AValue) { fTrimSpaces = AValue; }
    bool TrimQuotes() const { return fTrimQuotes; }
    void SetTrimQuotes(bool AValue) { fTrimQuotes = AValue; }
    // Blanks and control characters off the end (ATrimSpaces: the padding of
    // fixed-width name columns; leading blanks are part of a name unless a
    // quoted name follows them), then the surrounding double quotes off
    // (ATrimQuotes), doubled ones collapsed.
    static QString TrimName(const QString &AName, bool ATrimSpaces, bool ATrimQuotes);
    QString TrimName(const QString &AName) const { return TrimName(AName, fTrimSpaces, fTrimQuotes); }

    // --- logging
    TvxLogHelper &Log();
    const std::shared_ptr<IvxLogger> &Logger() const { return fLog.Logger(); }
    void SetLogger(std::shared_ptr<IvxLogger> AValue) { fLog.SetLogger(std::move(AValue)); }

    TvxNotificationEvent *OnDestroyEvent() const { return fOnDestroyEvent.get(); }

    // --- events
    TNotifyEvent OnBeforeConnect, OnAfterConnect, OnBeforeDisconnect, OnAfterDisconnect;
    TvxConnectionEvent OnCustomizeConnectionCopy;
    TvxConnectionEvent OnConnectionCopyConnected;
    TvxCreateDatasetEvent OnDatasetCreate;
    TvxDatasetEvent OnDatasetCreated;
    TvxDatasetSetSqlEvent OnDatasetSetSql;
    TvxDatasetSetParamsEvent OnDatasetSetParams;
    // Handed to background SQL tasks: the first runs on the task's worker
    // thread before the work, the second on every thread that works for it.
    TvxTaskNotifyEvent OnSqlAsyncInitThread;
    TvxExecuteThreadEvent OnExecuteThread;

protected:
    // The technology's query dataset bound to the connection. The base makes
    // the data-set layer's dataset for the connection's backend (a Qt Sql or
    // an in-memory connection); nil for any other connection.
    virtual TDataSetPtr CreateSQLDatasetInternal(QObject *AConnection, const TvxDatasetCreationParams &AParams);
    virtual TDataSetPtr DoCreateSQLDataset(QObject *AConnection, const TvxDatasetCreationParams &AParams);
    virtual void DoSetSQLDatasetCommand(TDataSet *ADataset, const QString &ASQL);
    virtual void DoSetSQLDatasetParams(TDataSet *ADataset, const TParams &AParams);
    virtual void ExecSQLStatement(QObject *AConnection, const QString &ASQL, const TParams *AParams);

    // One parameter read from a driver's catalog appended to AList. The
    // direction: 1 input, 2 input and output, 3 output, 4 a function's
    // result; anything else is unknown.
    static void AddProcedureParameter(TvxBaseSQLContext *ASQLContext, TvxMetadataParametersList *AList,
                                      const QString &AName, int ADirection, vxplatform::TFieldType AType, int ASize,
                                      int APrecision, int AScale, const QString &ADescription = QString());

    // The provider then owns the object.
    void AddInternalConnectionObject(QObject *AObject);
    void ClearInternalConnectionObjects();

private:
    // Fills a field from a driver's field definition (new or known field).
    void FillFieldFromDef(TvxBaseSQLContext *ASQLContext, TvxMetadataField *AField,
                          const vxplatform::TFieldDef &ADef, const QString &AName, bool ANew);

    QPointer<QObject> fConnection;
    bool fConnected = false;
    bool fTrimSpaces = true;
    bool fTrimQuotes = true;
    std::vector<std::unique_ptr<QObject>> fInternalConnectionObjects;
    TvxLogHelper fLog;
    const QMetaObject *fLogContextClass = nullptr;
    std::unique_ptr<TvxNotificationEvent> fOnDestroyEvent;
    // Query text -> its columns; a null entry marks a text whose load failed.
    QMutex fQueryFieldsCacheLock;
    std::unique_ptr<QHash<QString, std::shared_ptr<const vxplatform::TFieldDefs>>> fQueryFieldsCache;
};
