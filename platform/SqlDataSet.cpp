#include "platform/SqlDataSet.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringDecoder>

#include <dlfcn.h>
#include <sql.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <mutex>
#include <thread>

namespace vxplatform {

namespace {

QAtomicInteger<quint64> gConnectionCounter;

QString errorText(const QSqlError &AError)
{
    QString text = AError.databaseText();
    if (text.isEmpty())
        text = AError.text();
    if (text.isEmpty())
        text = AError.driverText();
    text = text.trimmed();
    if (text.isEmpty() && !AError.nativeErrorCode().isEmpty())
        text = QStringLiteral("error %1").arg(AError.nativeErrorCode());
    if (text.isEmpty())
        text = QStringLiteral("the driver gave no reason");
    return text;
}

// sqlite3_interrupt of the SQLite library that the QSQLITE driver loaded;
// looked up once, without linking the library into the program.
using TSqliteInterrupt = void (*)(void *);
TSqliteInterrupt sqliteInterrupt()
{
    static const TSqliteInterrupt fn = []() -> TSqliteInterrupt {
        void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return nullptr;
        auto *symbol = reinterpret_cast<TSqliteInterrupt>(dlsym(lib, "sqlite3_interrupt"));
        dlclose(lib);  // the driver keeps the library loaded
        return symbol;
    }();
    return fn;
}

// sqlite3_progress_handler of the same library: the command timeout.
using TSqliteProgressCallback = int (*)(void *);
using TSqliteProgressHandler = void (*)(void *, int, TSqliteProgressCallback, void *);
TSqliteProgressHandler sqliteProgressHandler()
{
    static const TSqliteProgressHandler fn = []() -> TSqliteProgressHandler {
        void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return nullptr;
        auto *symbol = reinterpret_cast<TSqliteProgressHandler>(dlsym(lib, "sqlite3_progress_handler"));
        dlclose(lib);
        return symbol;
    }();
    return fn;
}

// Asked by SQLite every few virtual-machine steps: non-zero stops the
// statement ("interrupted") once the deadline has passed.
int sqliteDeadlineReached(void *ADeadline)
{
    return static_cast<QDeadlineTimer *>(ADeadline)->hasExpired() ? 1 : 0;
}

// sqlite3_column_name of the same library: the QSQLITE driver drops double
// quotes from column names, so a column a"b would be reported as ab.
using TSqliteColumnName = const char *(*)(void *, int);
TSqliteColumnName sqliteColumnName()
{
    static const TSqliteColumnName fn = []() -> TSqliteColumnName {
        void *lib = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            return nullptr;
        auto *symbol = reinterpret_cast<TSqliteColumnName>(dlsym(lib, "sqlite3_column_name"));
        dlclose(lib);
        return symbol;
    }();
    return fn;
}

// The native statement of a QSQLITE result, or nil.
void *sqliteStatement(const QSqlQuery &AQuery)
{
    if (!AQuery.result())
        return nullptr;
    const QVariant v = AQuery.result()->handle();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<void *const *>(v.constData());
}

QVariant boundValue(const TParam &AParam)
{
    if (AParam.IsNull())
        return QVariant(QMetaType::fromType<QString>());  // a NULL of some type
    return AParam.Value();
}

// A symbol of a client library that a Qt Sql driver has loaded; nil when the
// library is not loaded.
void *loadedSymbol(std::initializer_list<const char *> ALibraries, const char *ASymbol)
{
    for (const char *name : ALibraries) {
        void *lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (!lib)
            continue;
        void *symbol = dlsym(lib, ASymbol);
        dlclose(lib);  // the driver keeps the library loaded
        if (symbol)
            return symbol;
    }
    return nullptr;
}

// PQcancel: asks the server, on a connection of its own, to stop what the
// connection runs. The cancel object is made here, in the query's thread.
std::function<bool()> postgresCancel(void *AConnection)
{
    using TGetCancel = void *(*)(void *);
    using TFreeCancel = void (*)(void *);
    using TCancel = int (*)(void *, char *, int);
    static const auto getCancel = reinterpret_cast<TGetCancel>(loadedSymbol({"libpq.so.5"}, "PQgetCancel"));
    static const auto freeCancel = reinterpret_cast<TFreeCancel>(loadedSymbol({"libpq.so.5"}, "PQfreeCancel"));
    static const auto cancel = reinterpret_cast<TCancel>(loadedSymbol({"libpq.so.5"}, "PQcancel"));
    if (!AConnection || !getCancel || !freeCancel || !cancel)
        return {};
    std::shared_ptr<void> handle(getCancel(AConnection), [](void *p) {
        if (p)
            freeCancel(p);
    });
    if (!handle)
        return {};
    return [handle] {
        char error[256];
        return cancel(handle.get(), error, int(sizeof(error))) == 1;
    };
}

// KILL QUERY for the connection's thread id, sent on a connection of its own
// with the same settings (MariaDB's client library has no cancel call).
std::function<bool()> mysqlCancel(void *AConnection, const TSqlConnection &ASettings)
{
    using TThreadId = unsigned long (*)(void *);
    static const auto threadId =
        reinterpret_cast<TThreadId>(loadedSymbol({"libmariadb.so.3", "libmysqlclient.so.21"}, "mysql_thread_id"));
    if (!AConnection || !threadId)
        return {};
    const unsigned long id = threadId(AConnection);
    const QString host = ASettings.HostName(), user = ASettings.UserName(), password = ASettings.Password(),
                  database = ASettings.DatabaseName(), options = ASettings.ConnectOptions();
    const int port = ASettings.Port();
    return [=] {
        const QString name = QStringLiteral("vxqb-cancel-%1").arg(++gConnectionCounter);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            db.setHostName(host);
            if (port > 0)
                db.setPort(port);
            db.setUserName(user);
            db.setPassword(password);
            db.setDatabaseName(database);
            db.setConnectOptions(options);
            if (db.open()) {
                QSqlQuery kill(db);
                ok = kill.exec(QStringLiteral("KILL QUERY %1").arg(id));
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    };
}

// fb_cancel_operation with fb_cancel_raise: the running request of the
// attachment fails with "operation was cancelled".
std::function<bool()> firebirdCancel(unsigned int AAttachment)
{
    using TCancel = intptr_t (*)(intptr_t *, unsigned int *, unsigned short);
    static const auto cancel = reinterpret_cast<TCancel>(loadedSymbol({"libfbclient.so.2"}, "fb_cancel_operation"));
    if (!AAttachment || !cancel)
        return {};
    return [AAttachment] {
        intptr_t status[20] = {};
        unsigned int handle = AAttachment;
        cancel(status, &handle, 3 /* fb_cancel_raise */);
        return status[1] == 0;
    };
}

std::function<bool()> odbcCancel(void *AStatement)
{
    if (!AStatement)
        return {};
    return [AStatement] { return SQL_SUCCEEDED(SQLCancel(AStatement)); };
}

// Whether the failure of a statement came from a connection that no longer
// works: asked of the client library where it can tell (PQstatus), else read
// from the error codes that mean a broken connection.
bool connectionLost(const QSqlDatabase &ADatabase, const QSqlError &AError)
{
    if (!ADatabase.isOpen())
        return true;
    const QString driver = ADatabase.driverName();
    const QString code = AError.nativeErrorCode();
    if (driver == QLatin1String("QPSQL")) {
        // Connection exceptions, and the server ending the session (an
        // administrator's command, a crash, a shutdown): libpq may still call
        // the connection good until it next reads from it.
        if (code.startsWith(QLatin1String("08")) || code == QLatin1String("57P01") ||
            code == QLatin1String("57P02") || code == QLatin1String("57P03"))
            return true;
        using TStatus = int (*)(const void *);
        static const auto status = reinterpret_cast<TStatus>(loadedSymbol({"libpq.so.5"}, "PQstatus"));
        const QVariant v = ADatabase.driver() ? ADatabase.driver()->handle() : QVariant();
        if (status && v.isValid() && v.metaType().sizeOf() == sizeof(void *))
            if (void *conn = *static_cast<void *const *>(v.constData()))
                return status(conn) != 0;  // CONNECTION_OK
        return false;
    }
    if (driver == QLatin1String("QMYSQL")) {
        // CR_SERVER_GONE_ERROR, CR_SERVER_LOST, CR_SERVER_LOST_EXTENDED,
        // ER_CONNECTION_KILLED
        static const QStringList codes = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                          QStringLiteral("1927")};
        return codes.contains(code);
    }
    if (driver == QLatin1String("QIBASE")) {
        // isc_network_error, isc_net_read_err, isc_net_write_err,
        // isc_lost_db_connection, isc_att_shutdown, isc_shutdown
        static const QStringList codes = {QStringLiteral("335544721"), QStringLiteral("335544726"),
                                          QStringLiteral("335544727"), QStringLiteral("335544741"),
                                          QStringLiteral("335544856"), QStringLiteral("335544528")};
        return codes.contains(code);
    }
    if (driver == QLatin1String("QODBC"))
        return code.startsWith(QLatin1String("08"));
    return false;
}

// A name the Firebird driver read as Latin-1 although the connection talks
// UTF-8: the bytes decoded again; a name that is no valid UTF-8 stays.
QString firebirdName(const QString &AName)
{
    bool ascii = true;
    for (QChar c : AName) {
        if (c.unicode() > 0xFF)
            return AName;
        if (c.unicode() > 0x7F)
            ascii = false;
    }
    if (ascii)
        return AName;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder(AName.toLatin1());
    return decoder.hasError() ? AName : decoded;
}

// The connect options with the connect timeout added where the driver takes
// one and the options do not set it already.
QString optionsWithTimeout(const QString &ADriver, const QString &AOptions, int ASeconds)
{
    if (ASeconds <= 0)
        return AOptions;
    QString key;
    if (ADriver == QLatin1String("QPSQL"))
        key = QStringLiteral("connect_timeout");
    else if (ADriver == QLatin1String("QMYSQL"))
        key = QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT");
    else if (ADriver == QLatin1String("QODBC"))
        key = QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT");
    if (key.isEmpty() || AOptions.contains(key, Qt::CaseInsensitive))
        return AOptions;
    QString result = AOptions.trimmed();
    if (!result.isEmpty() && !result.endsWith(QLatin1Char(';')))
        result += QLatin1Char(';');
    return result + key + QLatin1Char('=') + QString::number(ASeconds);
}

// Whether a Firebird connection goes over the network: a host name, or a
// database name of the form host:path or host/port:path (not a drive letter).
bool firebirdRemote(const QString &AHost, const QString &ADatabase)
{
    if (!AHost.isEmpty())
        return true;
    const qsizetype colon = ADatabase.indexOf(QLatin1Char(':'));
    return colon > 1 && !ADatabase.left(colon).contains(QLatin1Char('\\')) &&
           !ADatabase.left(colon).startsWith(QLatin1Char('/'));
}

// Qt's Firebird driver takes no connect timeout, and its client library waits
// minutes for a server that accepted the connection but does not answer. The
// server is therefore first reached by a throw-away connection on a worker
// thread, given up on after ASeconds; the worker ends alone when the client
// library gives up too. Returns the driver's error (null when the server let
// the probe in); raises when the server did not answer in time.
QString probeFirebird(const QString &ADescription, const QString &ADatabase, const QString &AHost, int APort,
                      const QString &AUser, const QString &APassword, const QString &AOptions, int ASeconds)
{
    struct TProbe
    {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        QString Error;
    };
    auto probe = std::make_shared<TProbe>();
    const QString name = QStringLiteral("vxqb-probe-%1").arg(++gConnectionCounter);
    std::thread([=] {
        QString error;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), name);
            db.setDatabaseName(ADatabase);
            db.setHostName(AHost);
            if (APort > 0)
                db.setPort(APort);
            db.setUserName(AUser);
            db.setPassword(APassword);
            db.setConnectOptions(AOptions);
            if (!db.open())
                error = errorText(db.lastError());
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        std::lock_guard<std::mutex> lock(probe->Mutex);
        probe->Finished = true;
        probe->Error = error;
        probe->Done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(probe->Mutex);
    if (!probe->Done.wait_for(lock, std::chrono::seconds(ASeconds), [&] { return probe->Finished; }))
        throw EDatabaseError(QStringLiteral("Cannot open %1: the server did not answer within %2 seconds")
                                 .arg(ADescription)
                                 .arg(ASeconds));
    return probe->Error;
}

} // namespace

// --- TSqlConnection -----------------------------------------------------------------

TSqlConnection::TSqlConnection(QObject *AOwner) : TCustomConnection(AOwner) {}

TSqlConnection::~TSqlConnection()
{
    try {
        Close();
    } catch (...) {
    }
}

void TSqlConnection::CloseForChange()
{
    Close();
}

void TSqlConnection::SetDriverName(const QString &AValue)
{
    CloseForChange();
    fDriverName = AValue;
}

void TSqlConnection::SetDatabaseName(const QString &AValue)
{
    CloseForChange();
    fDatabaseName = AValue;
}

void TSqlConnection::SetHostName(const QString &AValue)
{
    CloseForChange();
    fHostName = AValue;
}

void TSqlConnection::SetPort(int AValue)
{
    CloseForChange();
    fPort = AValue;
}

void TSqlConnection::SetUserName(const QString &AValue)
{
    CloseForChange();
    fUserName = AValue;
}

void TSqlConnection::SetPassword(const QString &AValue)
{
    CloseForChange();
    fPassword = AValue;
}

void TSqlConnection::SetConnectOptions(const QString &AValue)
{
    CloseForChange();
    fConnectOptions = AValue;
}

void TSqlConnection::SetConnectTimeout(int AValue)
{
    CloseForChange();
    fConnectTimeout = qMax(0, AValue);
}

void TSqlConnection::SetCreateDatabase(bool AValue)
{
    CloseForChange();
    fCreateDatabase = AValue;
}

QString TSqlConnection::Description() const
{
    if (fHostName.isEmpty() && fUserName.isEmpty())
        return fDriverName + QLatin1Char(' ') + fDatabaseName;
    QString text = fDriverName + QLatin1Char(' ');
    if (!fUserName.isEmpty())
        text += fUserName + QLatin1Char('@');
    text += fHostName;
    if (fPort > 0)
        text += QLatin1Char(':') + QString::number(fPort);
    return text + QLatin1Char('/') + fDatabaseName;
}

QSqlDatabase TSqlConnection::Database() const
{
    if (!GetConnected())
        throw EDatabaseError(QStringLiteral("Connection %1 is not open").arg(Description()));
    if (QThread::currentThread() != fThread)
        throw EDatabaseError(QStringLiteral("Connection %1 was opened by another thread; "
                                            "open a copy of it in this thread")
                                 .arg(Description()));
    return QSqlDatabase::database(fConnectionName, false);
}

void TSqlConnection::DoConnect()
{
    if (!QSqlDatabase::isDriverAvailable(fDriverName))
        throw EDatabaseError(QStringLiteral("The database driver %1 is not available").arg(fDriverName));
    if (fDriverName == QLatin1String("QSQLITE") && !fCreateDatabase && !fDatabaseName.isEmpty() &&
        fDatabaseName != QLatin1String(":memory:") && !fConnectOptions.contains(QLatin1String("QSQLITE_OPEN_URI")) &&
        !QFileInfo::exists(fDatabaseName))
        throw EDatabaseError(QStringLiteral("Cannot open %1: the file does not exist").arg(Description()));
    if (fDriverName == QLatin1String("QIBASE") && fConnectTimeout > 0 && firebirdRemote(fHostName, fDatabaseName)) {
        const QString error = probeFirebird(Description(), fDatabaseName, fHostName, fPort, fUserName, fPassword,
                                            fConnectOptions, fConnectTimeout);
        if (!error.isNull())
            throw EDatabaseError(QStringLiteral("Cannot open %1: %2").arg(Description(), error));
    }
    const QString name = QStringLiteral("vxqb-%1").arg(++gConnectionCounter);
    QString error;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(fDriverName, name);
        db.setDatabaseName(fDatabaseName);
        db.setHostName(fHostName);
        if (fPort > 0)
            db.setPort(fPort);
        db.setUserName(fUserName);
        db.setPassword(fPassword);
        db.setConnectOptions(optionsWithTimeout(fDriverName, fConnectOptions, fConnectTimeout));
        if (!db.open())
            error = errorText(db.lastError());
    }
    if (!error.isNull()) {
        QSqlDatabase::removeDatabase(name);
        throw EDatabaseError(QStringLiteral("Cannot open %1: %2").arg(Description(), error));
    }
    fConnectionName = name;
    fThread = QThread::currentThread();
}

void TSqlConnection::DoDisconnect()
{
    const QString name = fConnectionName;
    const bool ownThread = fThread == QThread::currentThread();
    fConnectionName.clear();
    fThread = nullptr;
    // Another thread (a worker that has ended) cannot reach the database by
    // name; dropping it closes it when the driver is freed.
    if (ownThread) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// --- TSqlQuery ------------------------------------------------------------------------

TSqlQuery::TSqlQuery(QObject *AOwner) : TDataSet(AOwner) {}

TSqlQuery::~TSqlQuery()
{
    Close();
}

void TSqlQuery::SetRunning(TSqlConnection *AConnection, const QSqlQuery &AQuery)
{
    const QSqlDatabase db = AConnection->Database();
    const QString driver = db.driverName();
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    std::function<bool()> cancel;
    if (driver == QLatin1String("QSQLITE") && v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
        void *handle = *static_cast<void *const *>(v.constData());
        if (handle && CommandTimeout() > 0)
            if (TSqliteProgressHandler progress = sqliteProgressHandler()) {
                fDeadline = QDeadlineTimer(qint64(CommandTimeout()) * 1000);
                progress(handle, 1000, &sqliteDeadlineReached, &fDeadline);
                fTimeoutHandle = handle;
            }
        if (handle)
            if (TSqliteInterrupt interrupt = sqliteInterrupt())
                cancel = [interrupt, handle] {
                    interrupt(handle);
                    return true;
                };
    } else if (driver == QLatin1String("QPSQL") && v.isValid()) {
        cancel = postgresCancel(*static_cast<void *const *>(v.constData()));
    } else if (driver == QLatin1String("QMYSQL") && v.isValid()) {
        cancel = mysqlCancel(*static_cast<void *const *>(v.constData()), *AConnection);
    } else if (driver == QLatin1String("QIBASE") && v.isValid() && v.metaType().sizeOf() == sizeof(unsigned int)) {
        cancel = firebirdCancel(*static_cast<const unsigned int *>(v.constData()));
    } else if (driver == QLatin1String("QODBC") && AQuery.result()) {
        const QVariant statement = AQuery.result()->handle();
        if (statement.isValid() && statement.metaType().sizeOf() == sizeof(void *))
            cancel = odbcCancel(*static_cast<void *const *>(statement.constData()));
    }
    QMutexLocker lock(&fCancelLock);
    fCancel = std::move(cancel);
}

void TSqlQuery::ClearRunning()
{
    if (fTimeoutHandle) {
        sqliteProgressHandler()(fTimeoutHandle, 0, nullptr, nullptr);
        fTimeoutHandle = nullptr;
    }
    std::function<bool()> cancel;
    QMutexLocker lock(&fCancelLock);
    std::swap(cancel, fCancel);
    lock.unlock();
}

std::unique_ptr<QSqlQuery> TSqlQuery::Run(const QString &ASQL, const TParams &AParams, bool AForwardOnly,
                                          bool AKeepCancellable)
{
    auto *connection = qobject_cast<TSqlConnection *>(RequireConnection());
    if (!connection)
        throw EDatabaseError(QStringLiteral("TSqlQuery: the connection is not a Qt Sql connection"));
    const QSqlDatabase db = connection->Database();
    auto fail = [&](const QSqlError &AError) -> void {
        const QString text = errorText(AError);
        if (connectionLost(db, AError))
            throw EDatabaseConnectionLost(
                QStringLiteral("The connection to %1 was lost: %2").arg(connection->Description(), text));
        throw EDatabaseError(text);
    };
    if (!db.isOpen())
        fail(db.lastError());
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(AForwardOnly);
    const TParsedSQL parsed = ParseSQLParams(ASQL);
    // Without parameters the text runs as it stands: a prepared statement
    // takes more round trips and the server refuses to prepare SET, BEGIN,
    // DO or several statements. ODBC prepares anyway, so that its statement
    // handle exists for Cancel before the statement runs.
    const bool direct = parsed.Occurrences.isEmpty() && db.driverName() != QLatin1String("QODBC");
    if (!direct) {
        if (!query->prepare(parsed.Occurrences.isEmpty() ? ASQL : parsed.PositionalText))
            fail(query->lastError());
        for (const QString &name : parsed.Occurrences) {
            const TParam *param = AParams.FindParam(name);
            if (!param)
                throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
            query->addBindValue(boundValue(*param));
        }
    }
    SetRunning(connection, *query);
    const bool ok = direct ? query->exec(ASQL) : query->exec();
    if (!ok || !AKeepCancellable)
        ClearRunning();
    if (!ok)
        fail(query->lastError());
    return query;
}

void TSqlQuery::Describe(const QSqlQuery &AQuery, const QString &ADatabaseOptions, TFieldDefs &ADefs)
{
    const QSqlRecord record = AQuery.record();
    void *statement = sqliteStatement(AQuery);
    TSqliteColumnName columnName = statement ? sqliteColumnName() : nullptr;
    // The Firebird driver decodes names as Latin-1; its connections talk
    // UTF-8 unless the options choose another character set.
    const bool firebird = AQuery.driver() && AQuery.driver()->dbmsType() == QSqlDriver::Interbase &&
                          !ADatabaseOptions.contains(QLatin1String("ISC_DPB_LC_CTYPE"), Qt::CaseInsensitive);
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        QString name = f.name();
        if (columnName)
            if (const char *native = columnName(statement, i))
                name = QString::fromUtf8(native);
        if (firebird)
            name = firebirdName(name);
        TFieldDef def(name, FieldTypeOfMetaType(f.metaType().id()));
        if (def.DataType() == ftWideString || def.DataType() == ftBlob)
            def.SetSize(qMax(0, int(f.length())));
        else if (f.precision() > 0)
            def.SetPrecision(f.precision());
        if (f.requiredStatus() == QSqlField::Required)
            def.SetRequired(true);
        if (f.isReadOnly() || f.isAutoValue())
            def.SetReadOnly(true);
        ADefs.Add(def);
    }
}

void TSqlQuery::DoOpen(TFieldDefs &ADefs)
{
    // Cancellable until closed: fetching rows runs the statement on.
    fQuery = Run(CommandText(), Params(), UniDirectional(), true);
    Describe(*fQuery, DatabaseOptions(), ADefs);
    fColumns = ADefs.Count();
}

bool TSqlQuery::DoFetch(QVariantList &ARow)
{
    if (!fQuery || fColumns == 0)
        return false;
    if (!fQuery->next()) {
        // The end of the rows, or a failure while they were read (a broken
        // connection): the latter must not look like the end.
        const QSqlError error = fQuery->lastError();
        if (error.isValid() && error.type() != QSqlError::NoError) {
            auto *connection = qobject_cast<TSqlConnection *>(Connection());
            const QString text = errorText(error);
            if (connection && connection->Connected() && connectionLost(connection->Database(), error))
                throw EDatabaseConnectionLost(
                    QStringLiteral("The connection to %1 was lost: %2").arg(connection->Description(), text));
            throw EDatabaseError(text);
        }
        return false;
    }
    ARow.clear();
    for (int i = 0; i < fColumns; ++i)
        ARow.append(fQuery->isNull(i) ? VarNull() : fQuery->value(i));
    return true;
}

bool TSqlQuery::DoRewind()
{
    if (!fQuery || fQuery->isForwardOnly())
        return false;
    fQuery->seek(QSql::BeforeFirstRow);
    return true;
}

void TSqlQuery::DoClose()
{
    ClearRunning();
    fQuery.reset();
    fColumns = 0;
}

void TSqlQuery::DoDescribe(TFieldDefs &ADefs)
{
    // The driver describes the columns once the statement has run; no row is
    // read here.
    std::unique_ptr<QSqlQuery> query = Run(CommandText(), Params(), true, false);
    Describe(*query, DatabaseOptions(), ADefs);
}

int TSqlQuery::DoExecute(const QString &ASQL, const TParams &AParams)
{
    std::unique_ptr<QSqlQuery> query = Run(ASQL, AParams, true, false);
    return query->numRowsAffected();
}

QString TSqlQuery::DatabaseOptions() const
{
    auto *connection = qobject_cast<TSqlConnection *>(Connection());
    return connection ? connection->ConnectOptions() : QString();
}

bool TSqlQuery::DoCancel()
{
    QMutexLocker lock(&fCancelLock);
    return fCancel && fCancel();
}

} // namespace vxplatform
