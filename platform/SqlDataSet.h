#pragma once
// The Qt Sql backend of the data-set layer.
//
// A QSqlDatabase may be used only in the thread that opened it. TSqlConnection
// is therefore a descriptor (driver, database, host, user, options) that can
// be made, set up and cloned anywhere; its real connection is made when it is
// opened, in the opening thread, and a dataset makes its query only in open,
// on that same thread. Another thread opens a clone (CloneClosed) of its own.

#include "platform/DataSet.h"

#include <QDeadlineTimer>
#include <QSqlDatabase>
#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class QSqlError;
class QSqlQuery;

namespace vxplatform {

class TSqlConnection : public TCustomConnection
{
    Q_OBJECT
    Q_PROPERTY(QString DriverName READ DriverName WRITE SetDriverName)
    Q_PROPERTY(QString DatabaseName READ DatabaseName WRITE SetDatabaseName)
    Q_PROPERTY(QString HostName READ HostName WRITE SetHostName)
    Q_PROPERTY(int Port READ Port WRITE SetPort)
    Q_PROPERTY(QString UserName READ UserName WRITE SetUserName)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(QString ConnectOptions READ ConnectOptions WRITE SetConnectOptions)
    Q_PROPERTY(int ConnectTimeout READ ConnectTimeout WRITE SetConnectTimeout)
    Q_PROPERTY(bool CreateDatabase READ CreateDatabase WRITE SetCreateDatabase)

public:
    Q_INVOKABLE explicit TSqlConnection(QObject *AOwner = nullptr);
    ~TSqlConnection() override;

    // A Qt Sql driver name; "QSQLITE" by default. Changing any of these
    // closes the connection.
    const QString &DriverName() const { return fDriverName; }
    void SetDriverName(const QString &AValue);
    const QString &DatabaseName() const { return fDatabaseName; }
    void SetDatabaseName(const QString &AValue);
    const QString &HostName() const { return fHostName; }
    void SetHostName(const QString &AValue);
    // -1: the driver's default.
    int Port() const { return fPort; }
    void SetPort(int AValue);
    const QString &UserName() const { return fUserName; }
    void SetUserName(const QString &AValue);
    const QString &Password() const { return fPassword; }
    void SetPassword(const QString &AValue);
    const QString &ConnectOptions() const { return fConnectOptions; }
    void SetConnectOptions(const QString &AValue);
    // Seconds that opening waits for the server to answer (connect and log
    // in) before it gives up; 0 leaves the driver's own wait, which may have
    // no limit. Applied where the driver has such a setting (QPSQL, QMYSQL,
    // QODBC) unless ConnectOptions set one already.
    int ConnectTimeout() const { return fConnectTimeout; }
    void SetConnectTimeout(int AValue);
    // QSQLITE: whether opening a file that does not exist creates it; false
    // refuses, so that a mistyped path is an error and not a new, empty
    // database.
    bool CreateDatabase() const { return fCreateDatabase; }
    void SetCreateDatabase(bool AValue);
    static constexpr int DefaultConnectTimeout = 15;

    // "QSQLITE /path/file.db" or "QPSQL user@host:port/database": no password,
    // no options (they may hold secrets).
    QString Description() const override;

    // The open database. Raises when the connection is closed or was opened
    // by another thread.
    QSqlDatabase Database() const;
    // The thread that opened the connection (nil while closed).
    QThread *OwnerThread() const { return fThread; }

    // --- name lists (SqlCatalog.cpp): what Qt Sql lists, and per-driver
    // catalog SQL where it has no call. They open the connection when needed.
    // Object scopes and table kinds, combined as bit sets.
    enum TObjectScope : int { osMy = 1, osOther = 2, osSystem = 4 };
    enum TTableKind : int { tkSynonym = 1, tkTable = 2, tkView = 4, tkTempTable = 8, tkLocalTable = 16 };
    // Patterns are LIKE patterns ("%", "_"); an empty one matches every name.
    // Full names are the parts the name needs below the catalog ("schema.name"
    // where the server has schemas), each quoted when it is no plain
    // identifier.
    virtual QStringList GetCatalogNames(const QString &APattern);
    virtual QStringList GetSchemaNames(const QString &ACatalog, const QString &APattern);
    // ASchema: a LIKE pattern of schemas (servers without schemas ignore it);
    // ACatalog: the catalog (database) where the server lists others than
    // the current one; empty: the current one.
    virtual QStringList GetTableNames(const QString &ACatalog, const QString &ASchema, const QString &APattern,
                                      int AScopes, int AKinds, bool AFullName = true);
    virtual QStringList GetStoredProcNames(const QString &ACatalog, const QString &ASchema, const QString &APackage,
                                           const QString &APattern, int AScopes, bool AFullName = true);
    // One parameter of a stored procedure or function.
    struct TProcParam
    {
        QString Name;
        // 1 input, 2 input and output, 3 output, 4 the result of a function.
        int Direction = 1;
        // The server's type name, lower case ("integer", "numeric", ...).
        QString TypeName;
        int Size = 0;
        int Precision = 0;
        int Scale = 0;
    };
    // The parameters of a procedure or function in call order (the result
    // of a function last). An empty schema or catalog is the current one;
    // a name that the server overloads lists the parameters of its first
    // definition.
    virtual QList<TProcParam> GetStoredProcParams(const QString &ACatalog, const QString &ASchema,
                                                  const QString &AName);
    // The primary-key columns of a table, in key order.
    virtual QStringList GetKeyFieldNames(const QString &ACatalog, const QString &ASchema, const QString &ATable,
                                         const QString &APattern);
    // The current catalog and schema of the open connection ("" where the
    // server has none).
    virtual QString CurrentCatalog();
    virtual QString CurrentSchema();

protected:
    bool GetConnected() const override { return fConnectionName.size() > 0; }
    void DoConnect() override;
    void DoDisconnect() override;

private:
    void CloseForChange();

    QString fDriverName = QStringLiteral("QSQLITE");
    QString fDatabaseName;
    QString fHostName;
    int fPort = -1;
    QString fUserName;
    QString fPassword;
    QString fConnectOptions;
    int fConnectTimeout = DefaultConnectTimeout;
    bool fCreateDatabase = true;
    QString fConnectionName;
    QThread *fThread = nullptr;
    // The Firebird server probe of an open that gave up waiting for it
    // (joined before the next open and by the destructor).
    std::thread fProbe;
};

// A query over a TSqlConnection. Parameters (":name") are bound by position;
// a text without parameters runs as it stands, without a prepare on the
// server (so SET, BEGIN, DO and texts of several statements run too). A
// failure because the connection broke raises EDatabaseConnectionLost and
// closes the connection, so that the next statement opens it again (the
// failed one is not run again).
// Cancel stops the running statement through the driver's own call:
// sqlite3_interrupt (QSQLITE), PQcancel (QPSQL), KILL QUERY on a connection
// of its own (QMYSQL), fb_cancel_operation (QIBASE), SQLCancel (QODBC).
// CommandTimeout limits how long a statement runs and how long reading a
// row waits: SQLite stops it itself; on PostgreSQL, MariaDB and Firebird the
// driver's cancel goes out at the timeout (the error says the statement
// timed out), and a statement that has not ended 2 seconds later has its
// connection abandoned: closed, with EDatabaseConnectionLost saying so.
class TSqlQuery : public TDataSet
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TSqlQuery(QObject *AOwner = nullptr);
    ~TSqlQuery() override;

protected:
    void DoOpen(TFieldDefs &ADefs) override;
    bool DoFetch(QVariantList &ARow) override;
    bool DoRewind() override;
    void DoClose() override;
    void DoDescribe(TFieldDefs &ADefs) override;
    int DoExecute(const QString &ASQL, const TParams &AParams) override;
    bool DoCancel() override;

private:
    // A prepared and executed query of the connection, parameters bound.
    // AKeepCancellable: Cancel still reaches the statement after it ran.
    std::unique_ptr<QSqlQuery> Run(const QString &ASQL, const TParams &AParams, bool AForwardOnly,
                                   bool AKeepCancellable);
    static void Describe(const QSqlQuery &AQuery, const QString &ADatabaseOptions, TFieldDefs &ADefs);
    QString DatabaseOptions() const;
    void SetRunning(TSqlConnection *AConnection, const QSqlQuery &AQuery);
    void ClearRunning();
    // The command timeout's watch over one run or one row (owner thread).
    void StartWatch();
    int StopWatch();
    [[noreturn]] void Fail(TSqlConnection *AConnection, const QSqlError &AError, int AStage);
    QString LostText(TSqlConnection *AConnection, const QString &AReason) const;

    std::unique_ptr<QSqlQuery> fQuery;
    int fColumns = 0;
    // The driver's cancel of what runs now, for Cancel from another thread.
    QMutex fCancelLock;
    std::function<bool()> fCancel;
    // The command timeout of SQLite: a progress handler on the connection
    // while this query runs (owner thread only).
    QDeadlineTimer fDeadline;
    void *fTimeoutHandle = nullptr;
    // The command timeout of the server drivers: the watch's entry while a
    // statement of this query can run (0 without one).
    quint64 fWatch = 0;
    // Whether a transaction was open when the last statement started (1, 0,
    // -1 unknown): a lost connection says so.
    int fTransactionOpen = 0;
};

} // namespace vxplatform
