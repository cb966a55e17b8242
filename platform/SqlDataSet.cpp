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
#include <sys/socket.h>

#include <chrono>
#include <condition_variable>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// fb_cancel_operation with fb_cancel_abort: the client closes its side of
// the attachment, so that a wait on a server that does not answer ends.
std::function<void()> firebirdAbort(unsigned int AAttachment)
{
    using TCancel = intptr_t (*)(intptr_t *, unsigned int *, unsigned short);
    static const auto cancel = reinterpret_cast<TCancel>(loadedSymbol({"libfbclient.so.2"}, "fb_cancel_operation"));
    if (!AAttachment || !cancel)
        return {};
    return [AAttachment] {
        intptr_t status[20] = {};
        unsigned int handle = AAttachment;
        cancel(status, &handle, 4 /* fb_cancel_abort */);
    };
}

std::function<bool()> odbcCancel(void *AStatement)
{
    if (!AStatement)
        return {};
    return [AStatement] {
        return SQL_SUCCEEDED(SQLCancel(AStatement));
    };
}

// --- the command timeout of the server drivers --------------------------------------

// One thread watches the deadlines of the statements that run with a command
// timeout. At a statement's deadline it starts the driver's cancel on a
// thread of its own (the cancel may itself wait on a server that does not
// answer); when the statement still runs after a grace of its own, it
// abandons the connection: the connection's socket is shut down, so that the
// client library's wait ends with an error. The watching thread runs only
// while statements are watched: removing the last one stops and joins it, and
// removing a statement joins the cancels started for it, so that no cancel
// reaches a connection that has been closed and no thread is left at exit.
class TStatementWatch
{
public:
    using TClock = std::chrono::steady_clock;
    // What the watch did to the current run.
    enum TStage : int { wsNone = 0, wsCancelled = 1, wsAbandoned = 2 };
    static constexpr std::chrono::seconds Grace{2};

    static TStatementWatch &Instance()
    {
        // Never destroyed (a statement may be removed during exit); it holds
        // no thread while nothing is watched.
        static TStatementWatch *watch = new TStatementWatch;
        return *watch;
    }

    // A watched entry, idle until Start.
    quint64 Add(std::function<void()> ACancel, std::function<void()> AAbandon)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fLoop.joinable()) {
            // A loop that a removal has just let go sees the new generation
            // and ends.
            const quint64 generation = ++fGeneration;
            fLoop = std::thread([this, generation] { Loop(generation); });
        }
        const quint64 id = ++fLastId;
        TEntry &e = fEntries[id];
        e.Cancel = std::move(ACancel);
        e.Abandon = std::move(AAbandon);
        return id;
    }
    void Start(quint64 AId, int ASeconds)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto it = fEntries.find(AId);
        if (it == fEntries.end())
            return;
        it->second.Due = TClock::now() + std::chrono::seconds(ASeconds);
        it->second.Stage = wsNone;
        if (it->second.Due < fWakeAt)
            fWake.notify_all();
    }
    // Ends the current run; what the watch did to it. Waits while the
    // connection is being abandoned, so that the caller may close it after.
    TStage Stop(quint64 AId)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        auto it = fEntries.find(AId);
        if (it == fEntries.end())
            return wsNone;
        fIdle.wait(lock, [&] { return !it->second.Busy; });
        const TStage stage = it->second.Stage;
        it->second.Due = TClock::time_point::max();
        it->second.Stage = wsNone;
        return stage;
    }
    // Waits for the cancels started for the entry, and for the watching
    // thread when no entry is left.
    void Remove(quint64 AId)
    {
        std::vector<std::thread> cancels;
        std::thread loop;
        {
            std::unique_lock<std::mutex> lock(fMutex);
            auto it = fEntries.find(AId);
            if (it == fEntries.end())
                return;
            fIdle.wait(lock, [&] { return !it->second.Busy; });
            cancels = std::move(it->second.Cancels);
            fEntries.erase(it);
            if (fEntries.empty() && fLoop.joinable()) {
                ++fGeneration;
                loop = std::move(fLoop);
                fWake.notify_all();
            }
        }
        for (std::thread &cancel : cancels)
            cancel.join();
        if (loop.joinable())
            loop.join();
    }

private:
    struct TEntry
    {
        TClock::time_point Due = TClock::time_point::max();
        std::function<void()> Cancel;
        std::function<void()> Abandon;
        TStage Stage = wsNone;
        bool Busy = false;
        // The cancels started at this entry's deadlines, joined by Remove.
        std::vector<std::thread> Cancels;
    };

    void Loop(quint64 AGeneration)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        for (;;) {
            if (fGeneration != AGeneration)
                return;
            auto next = fEntries.end();
            for (auto it = fEntries.begin(); it != fEntries.end(); ++it)
                if (it->second.Stage != wsAbandoned && (next == fEntries.end() || it->second.Due < next->second.Due))
                    next = it;
            const TClock::time_point now = TClock::now();
            if (next == fEntries.end() || next->second.Due > now) {
                fWakeAt = next == fEntries.end() ? TClock::time_point::max() : next->second.Due;
                if (fWakeAt == TClock::time_point::max())
                    fWake.wait(lock);
                else
                    fWake.wait_until(lock, fWakeAt);
                // (A loop let go leaves the wake time to the one that runs.)
                if (fGeneration != AGeneration)
                    return;
                fWakeAt = TClock::time_point::min();
                continue;
            }
            TEntry &e = next->second;
            if (e.Stage == wsNone) {
                e.Stage = wsCancelled;
                e.Due = now + Grace;
                if (e.Cancel)
                    e.Cancels.emplace_back(e.Cancel);
            } else {
                e.Stage = wsAbandoned;
                e.Due = TClock::time_point::max();
                e.Busy = true;
                std::function<void()> abandon = e.Abandon;
                lock.unlock();
                if (abandon)
                    abandon();
                lock.lock();
                e.Busy = false; // entries are not erased while busy
                fIdle.notify_all();
            }
        }
    }

    std::mutex fMutex;
    std::condition_variable fWake;
    std::condition_variable fIdle;
    std::map<quint64, TEntry> fEntries;
    quint64 fLastId = 0;
    // The watching thread, and the generation that the running one serves.
    std::thread fLoop;
    quint64 fGeneration = 0;
    // When the loop wakes by itself (min while it is awake).
    TClock::time_point fWakeAt = TClock::time_point::min();
};

// The socket of a connection shut down: a read or write that waits on it
// ends with an error, and the client library calls the connection broken.
std::function<void()> shutdownSocket(int ASocket)
{
    if (ASocket < 0)
        return {};
    return [ASocket] {
        ::shutdown(ASocket, SHUT_RDWR);
    };
}

// KILL QUERY for a thread id on a connection of its own, through the client
// library alone (the command timeout's cancel runs on a thread that may
// outlive Qt). Connect, read and write wait ATimeout seconds at most.
std::function<void()> mysqlKillQuery(void *AConnection, const TSqlConnection &ASettings, unsigned ATimeout)
{
    using TThreadId = unsigned long (*)(void *);
    using TInit = void *(*)(void *);
    using TOptions = int (*)(void *, int, const void *);
    using TConnect = void *(*)(void *, const char *, const char *, const char *, const char *, unsigned int,
                               const char *, unsigned long);
    using TQuery = int (*)(void *, const char *, unsigned long);
    using TClose = void (*)(void *);
    const std::initializer_list<const char *> libs = {"libmariadb.so.3", "libmysqlclient.so.21"};
    static const auto threadId = reinterpret_cast<TThreadId>(loadedSymbol(libs, "mysql_thread_id"));
    static const auto init = reinterpret_cast<TInit>(loadedSymbol(libs, "mysql_init"));
    static const auto options = reinterpret_cast<TOptions>(loadedSymbol(libs, "mysql_options"));
    static const auto connect = reinterpret_cast<TConnect>(loadedSymbol(libs, "mysql_real_connect"));
    static const auto query = reinterpret_cast<TQuery>(loadedSymbol(libs, "mysql_real_query"));
    static const auto close = reinterpret_cast<TClose>(loadedSymbol(libs, "mysql_close"));
    if (!AConnection || !threadId || !init || !options || !connect || !query || !close)
        return {};
    const std::string kill = "KILL QUERY " + std::to_string(threadId(AConnection));
    const std::string host = ASettings.HostName().toStdString(), user = ASettings.UserName().toStdString(),
                      password = ASettings.Password().toStdString(), database = ASettings.DatabaseName().toStdString();
    const unsigned port = ASettings.Port() > 0 ? unsigned(ASettings.Port()) : 0;
    return [=] {
        void *m = init(nullptr);
        if (!m)
            return;
        // MYSQL_OPT_CONNECT_TIMEOUT, MYSQL_OPT_READ_TIMEOUT, MYSQL_OPT_WRITE_TIMEOUT
        for (int option : {0, 11, 12})
            options(m, option, &ATimeout);
        if (connect(m, host.empty() ? nullptr : host.c_str(), user.c_str(), password.c_str(),
                    database.empty() ? nullptr : database.c_str(), port, nullptr, 0))
            query(m, kill.data(), (unsigned long)kill.size());
        close(m);
    };
}

// Whether the connection has a transaction open: 1 yes, 0 no, -1 the driver
// cannot tell. Asked before a statement runs (no round trip), so that a
// connection lost during the statement can say whether work was lost.
int transactionOpen(const QSqlDatabase &ADatabase, const TSqlConnection &ASettings)
{
    const QVariant v = ADatabase.driver() ? ADatabase.driver()->handle() : QVariant();
    if (!v.isValid() || v.metaType().sizeOf() != sizeof(void *))
        return -1;
    void *handle = *static_cast<void *const *>(v.constData());
    if (!handle)
        return -1;
    const QString driver = ADatabase.driverName();
    if (driver == QLatin1String("QPSQL")) {
        using TStatus = int (*)(const void *);
        static const auto status = reinterpret_cast<TStatus>(loadedSymbol({"libpq.so.5"}, "PQtransactionStatus"));
        if (!status)
            return -1;
        const int s = status(handle); // PQTRANS_IDLE, _ACTIVE, _INTRANS, _INERROR, _UNKNOWN
        return s == 2 || s == 3 ? 1 : s == 4 ? -1 : 0;
    }
    if (driver == QLatin1String("QMYSQL")) {
        // mariadb_get_infov: MARIADB_CONNECTION_SERVER_STATUS, whose number
        // is checked through MARIADB_CONNECTION_USER beside it.
        using TInfo = int (*)(void *, int, void *, ...);
        static const auto info = reinterpret_cast<TInfo>(loadedSymbol({"libmariadb.so.3"}, "mariadb_get_infov"));
        const char *user = nullptr;
        unsigned int status = 0;
        if (!info || info(handle, 27, &user) != 0 || !user || ASettings.UserName() != QString::fromUtf8(user) ||
            info(handle, 30, &status) != 0)
            return -1;
        return (status & 1) ? 1 : 0; // SERVER_STATUS_IN_TRANS
    }
    return -1;
}

// The sentence a lost connection's error ends with.
QString lostWorkText(int ATransactionOpen)
{
    if (ATransactionOpen > 0)
        return QStringLiteral(" The open transaction was lost: its changes were rolled back.");
    if (ATransactionOpen < 0)
        return QStringLiteral(" Any transaction that was open on it was lost.");
    return QString();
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

// The Firebird client library, for the connect probe: loaded on first use
// (the QIBASE driver loads the same library) and never unloaded.
struct TFirebirdClient
{
    using TStatus = intptr_t;
    using TAttach = TStatus (*)(TStatus *, short, const char *, unsigned int *, short, const char *);
    using TDetach = TStatus (*)(TStatus *, unsigned int *);
    using TInterpret = TStatus (*)(char *, unsigned int, const TStatus **);
    TAttach Attach = nullptr;
    TDetach Detach = nullptr;
    TInterpret Interpret = nullptr;

    static const TFirebirdClient *Get()
    {
        static const TFirebirdClient client = [] {
            TFirebirdClient c;
            if (void *lib = dlopen("libfbclient.so.2", RTLD_NOW)) {
                c.Attach = reinterpret_cast<TAttach>(dlsym(lib, "isc_attach_database"));
                c.Detach = reinterpret_cast<TDetach>(dlsym(lib, "isc_detach_database"));
                c.Interpret = reinterpret_cast<TInterpret>(dlsym(lib, "fb_interpret"));
            }
            return c;
        }();
        return client.Attach && client.Detach && client.Interpret ? &client : nullptr;
    }
};

// Qt's Firebird driver takes no connect timeout, and its client library waits
// minutes (the client's ConnectTimeout, 180 s by default) for a server that
// accepted the connection but does not answer. The server is therefore first
// reached by a throw-away attachment on a worker thread, given up on after
// ASeconds. The attachment asks the client library for the same timeout
// (isc_dpb_connect_timeout), so the worker ends soon after too. A worker that
// has not ended when the wait is given up on is left in AProbe, which the
// connection joins before it opens again and when it is freed; the worker
// works on the client library and the standard library alone, never on Qt.
// Returns the client's error (null when the server let the probe in); raises
// when the server did not answer in time.
QString probeFirebird(std::thread &AProbe, const QString &ADescription, const QString &ADatabase,
                      const QString &AHost, int APort, const QString &AUser, const QString &APassword, int ASeconds)
{
    const TFirebirdClient *client = TFirebirdClient::Get();
    if (!client)
        return QString(); // the driver reports a missing client itself
    struct TProbe
    {
        std::mutex Mutex;
        std::condition_variable Done;
        bool Finished = false;
        std::string Error;
        bool Failed = false;
    };
    auto probe = std::make_shared<TProbe>();
    // As the QIBASE driver names the database: host/port:path.
    QByteArray target = ADatabase.toUtf8();
    if (!AHost.isEmpty())
        target = AHost.toUtf8() + (APort > 0 ? "/" + QByteArray::number(APort) : QByteArray()) + ':' + target;
    std::string dpb(1, char(1)); // isc_dpb_version1
    auto add = [&dpb](char ATag, const QByteArray &AValue) {
        dpb += ATag;
        dpb += char(qMin<qsizetype>(AValue.size(), 255));
        dpb.append(AValue.constData(), size_t(qMin<qsizetype>(AValue.size(), 255)));
    };
    add(28, AUser.toUtf8());                                // isc_dpb_user_name
    add(29, APassword.toUtf8());                            // isc_dpb_password
    add(57, QByteArray(1, char(qBound(1, ASeconds, 255)))); // isc_dpb_connect_timeout
    std::string name(target.constData(), size_t(target.size()));
    AProbe = std::thread([probe, client, name = std::move(name), dpb = std::move(dpb)] {
        TFirebirdClient::TStatus status[20] = {};
        unsigned int handle = 0;
        client->Attach(status, short(qMin<size_t>(name.size(), 32767)), name.data(), &handle, short(dpb.size()),
                       dpb.data());
        std::string error;
        const bool failed = status[0] == 1 && status[1] != 0;
        if (failed) {
            const TFirebirdClient::TStatus *vector = status;
            char line[512];
            while (client->Interpret(line, sizeof(line), &vector) > 0) {
                if (!error.empty())
                    error += ' ';
                error += line;
            }
            if (error.empty())
                error = "error " + std::to_string(status[1]);
        }
        if (handle) {
            TFirebirdClient::TStatus detach[20] = {};
            client->Detach(detach, &handle);
        }
        std::lock_guard<std::mutex> lock(probe->Mutex);
        probe->Finished = true;
        probe->Failed = failed;
        probe->Error = std::move(error);
        probe->Done.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(probe->Mutex);
        if (!probe->Done.wait_for(lock, std::chrono::seconds(ASeconds), [&] { return probe->Finished; }))
            throw EDatabaseError(QStringLiteral("Cannot open %1: the server did not answer within %2 seconds")
                                     .arg(ADescription)
                                     .arg(ASeconds));
    }
    AProbe.join();
    return probe->Failed ? QString::fromUtf8(probe->Error.data(), qsizetype(probe->Error.size())) : QString();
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
    if (fProbe.joinable())
        fProbe.join();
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
    // (The probe of an earlier open that was given up on ends soon after.)
    if (fProbe.joinable())
        fProbe.join();
    if (fDriverName == QLatin1String("QIBASE") && fConnectTimeout > 0 && firebirdRemote(fHostName, fDatabaseName)) {
        const QString error = probeFirebird(fProbe, Description(), fDatabaseName, fHostName, fPort, fUserName,
                                            fPassword, fConnectTimeout);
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
    void *handle =
        v.isValid() && v.metaType().sizeOf() == sizeof(void *) ? *static_cast<void *const *>(v.constData()) : nullptr;
    std::function<bool()> cancel;
    // The command timeout of the server drivers: their cancel, then the
    // connection abandoned (TStatementWatch).
    std::function<void()> timeoutCancel, abandon;
    if (driver == QLatin1String("QSQLITE") && v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0) {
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
    } else if (driver == QLatin1String("QPSQL") && handle) {
        cancel = postgresCancel(handle);
        if (CommandTimeout() > 0) {
            using TSocket = int (*)(const void *);
            static const auto socketOf = reinterpret_cast<TSocket>(loadedSymbol({"libpq.so.5"}, "PQsocket"));
            if (cancel)
                timeoutCancel = [cancel] {
                    cancel();
                };
            if (socketOf)
                abandon = shutdownSocket(socketOf(handle));
        }
    } else if (driver == QLatin1String("QMYSQL") && handle) {
        cancel = mysqlCancel(handle, *AConnection);
        if (CommandTimeout() > 0) {
            using TSocket = int (*)(void *);
            static const auto socketOf = reinterpret_cast<TSocket>(
                loadedSymbol({"libmariadb.so.3", "libmysqlclient.so.21"}, "mysql_get_socket"));
            timeoutCancel = mysqlKillQuery(handle, *AConnection, unsigned(TStatementWatch::Grace.count()));
            if (socketOf)
                abandon = shutdownSocket(socketOf(handle));
        }
    } else if (driver == QLatin1String("QIBASE") && v.isValid() && v.metaType().sizeOf() == sizeof(unsigned int)) {
        const unsigned int attachment = *static_cast<const unsigned int *>(v.constData());
        cancel = firebirdCancel(attachment);
        if (CommandTimeout() > 0) {
            if (cancel)
                timeoutCancel = [cancel] {
                    cancel();
                };
            abandon = firebirdAbort(attachment);
        }
    } else if (driver == QLatin1String("QODBC") && AQuery.result()) {
        const QVariant statement = AQuery.result()->handle();
        if (statement.isValid() && statement.metaType().sizeOf() == sizeof(void *))
            cancel = odbcCancel(*static_cast<void *const *>(statement.constData()));
    }
    if (fWatch) {
        TStatementWatch::Instance().Remove(fWatch);
        fWatch = 0;
    }
    if (timeoutCancel || abandon)
        fWatch = TStatementWatch::Instance().Add(std::move(timeoutCancel), std::move(abandon));
    QMutexLocker lock(&fCancelLock);
    fCancel = std::move(cancel);
}

void TSqlQuery::ClearRunning()
{
    if (fTimeoutHandle) {
        sqliteProgressHandler()(fTimeoutHandle, 0, nullptr, nullptr);
        fTimeoutHandle = nullptr;
    }
    if (fWatch) {
        TStatementWatch::Instance().Remove(fWatch);
        fWatch = 0;
    }
    std::function<bool()> cancel;
    QMutexLocker lock(&fCancelLock);
    std::swap(cancel, fCancel);
    lock.unlock();
}

void TSqlQuery::StartWatch()
{
    if (fWatch)
        TStatementWatch::Instance().Start(fWatch, CommandTimeout());
}

int TSqlQuery::StopWatch()
{
    return fWatch ? TStatementWatch::Instance().Stop(fWatch) : TStatementWatch::wsNone;
}

QString TSqlQuery::LostText(TSqlConnection *AConnection, const QString &AReason) const
{
    QString reason = AReason;
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return QStringLiteral("The connection to %1 was lost: %2. It opens again on the next statement; "
                          "the statement was not run again.")
               .arg(AConnection->Description(), reason) +
           lostWorkText(fTransactionOpen);
}

// The statement outlived the command timeout (what the watch did to it:
// AStage), or failed on its own. Raises in either case.
void TSqlQuery::Fail(TSqlConnection *AConnection, const QSqlError &AError, int AStage)
{
    const QString text = errorText(AError);
    if (AStage == TStatementWatch::wsAbandoned)
        throw EDatabaseConnectionLost(LostText(
            AConnection, QStringLiteral("the statement timed out (it ran longer than %1 seconds) and did not stop "
                                        "when cancelled, so the connection was closed")
                             .arg(CommandTimeout())));
    if (AStage == TStatementWatch::wsCancelled)
        throw EDatabaseError(QStringLiteral("The statement timed out: it ran longer than %1 seconds and was cancelled")
                                 .arg(CommandTimeout()) +
                             (AError.type() == QSqlError::NoError ? QString() : QStringLiteral(" (%1)").arg(text)));
    const QSqlDatabase db = AConnection->Database();
    if (connectionLost(db, AError))
        throw EDatabaseConnectionLost(LostText(AConnection, text));
    throw EDatabaseError(text);
}

std::unique_ptr<QSqlQuery> TSqlQuery::Run(const QString &ASQL, const TParams &AParams, bool AForwardOnly,
                                          bool AKeepCancellable)
{
    auto *connection = qobject_cast<TSqlConnection *>(RequireConnection());
    if (!connection)
        throw EDatabaseError(QStringLiteral("TSqlQuery: the connection is not a Qt Sql connection"));
    try {
        // The queries are gone when a lost connection is closed below.
        return [&]() -> std::unique_ptr<QSqlQuery> {
    const QSqlDatabase db = connection->Database();
    if (!db.isOpen())
                Fail(connection, db.lastError(), TStatementWatch::wsNone);
    auto query = std::make_unique<QSqlQuery>(db);
    query->setForwardOnly(AForwardOnly);
    const TParsedSQL parsed = ParseSQLParams(ASQL);
            // Without parameters the text runs as it stands: a prepared
            // statement takes more round trips and the server refuses to
            // prepare SET, BEGIN, DO or several statements. ODBC prepares
            // anyway, so that its statement handle exists for Cancel before
            // the statement runs.
    const bool direct = parsed.Occurrences.isEmpty() && db.driverName() != QLatin1String("QODBC");
            fTransactionOpen = transactionOpen(db, *connection);
    if (!direct) {
        if (!query->prepare(parsed.Occurrences.isEmpty() ? ASQL : parsed.PositionalText))
                    Fail(connection, query->lastError(), TStatementWatch::wsNone);
        for (const QString &name : parsed.Occurrences) {
            const TParam *param = AParams.FindParam(name);
            if (!param)
                throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
            query->addBindValue(boundValue(*param));
        }
    }
    SetRunning(connection, *query);
            StartWatch();
    const bool ok = direct ? query->exec(ASQL) : query->exec();
            const int stage = StopWatch();
            // Cancelled at the timeout: a statement that then ended without
            // an error may have been cut short (MariaDB ends SLEEP so).
            if (!ok || !AKeepCancellable || stage != TStatementWatch::wsNone)
        ClearRunning();
            if (!ok || stage != TStatementWatch::wsNone)
                Fail(connection, query->lastError(), stage);
    return query;
        }();
    } catch (const EDatabaseConnectionLost &) {
        // Closed, so that the next statement opens it again.
        ClearRunning();
        connection->Close();
        throw;
    }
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
    // Reading a row may wait on the server like running the statement
    // (Firebird computes as it fetches; PostgreSQL streams forward-only
    // results).
    StartWatch();
    const bool more = fQuery->next();
    const int stage = StopWatch();
    if (!more || stage != TStatementWatch::wsNone) {
        // The end of the rows, or a failure while they were read (a broken
        // connection): the latter must not look like the end.
        const QSqlError error = fQuery->lastError();
        if (stage != TStatementWatch::wsNone || (error.isValid() && error.type() != QSqlError::NoError)) {
            auto *connection = qobject_cast<TSqlConnection *>(Connection());
            if (!connection || !connection->Connected())
                throw EDatabaseError(errorText(error));
            try {
                Fail(connection, error, stage);
            } catch (const EDatabaseConnectionLost &) {
                // Closed (this dataset with it), so that the next statement
                // opens it again.
                ClearRunning();
                fQuery.reset();
                connection->Close();
                throw;
            }
        }
        return false;
    }
    ARow.clear();
    ARow.reserve(fColumns);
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
