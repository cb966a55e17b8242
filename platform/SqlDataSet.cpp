#include "platform/SqlDataSet.h"

#include <QAtomicInteger>
#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>

#include <dlfcn.h>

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
    return text.trimmed();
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
        db.setConnectOptions(fConnectOptions);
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

void TSqlQuery::SetRunning(TSqlConnection *AConnection)
{
    void *handle = nullptr;
    const QSqlDatabase db = AConnection->Database();
    if (db.driver()) {
        const QVariant v = db.driver()->handle();
        if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
            handle = *static_cast<void *const *>(v.constData());
    }
    if (handle && CommandTimeout() > 0)
        if (TSqliteProgressHandler progress = sqliteProgressHandler()) {
            fDeadline = QDeadlineTimer(qint64(CommandTimeout()) * 1000);
            progress(handle, 1000, &sqliteDeadlineReached, &fDeadline);
            fTimeoutHandle = handle;
        }
    QMutexLocker lock(&fCancelLock);
    fSqliteHandle = handle;
}

void TSqlQuery::ClearRunning()
{
    if (fTimeoutHandle) {
        sqliteProgressHandler()(fTimeoutHandle, 0, nullptr, nullptr);
        fTimeoutHandle = nullptr;
    }
    QMutexLocker lock(&fCancelLock);
    fSqliteHandle = nullptr;
}

std::unique_ptr<QSqlQuery> TSqlQuery::Run(const QString &ASQL, const TParams &AParams, bool AForwardOnly,
                                          bool AKeepCancellable)
{
    auto *connection = qobject_cast<TSqlConnection *>(RequireConnection());
    if (!connection)
        throw EDatabaseError(QStringLiteral("TSqlQuery: the connection is not a Qt Sql connection"));
    auto query = std::make_unique<QSqlQuery>(connection->Database());
    query->setForwardOnly(AForwardOnly);
    const TParsedSQL parsed = ParseSQLParams(ASQL);
    if (!query->prepare(parsed.Occurrences.isEmpty() ? ASQL : parsed.PositionalText))
        throw EDatabaseError(errorText(query->lastError()));
    for (const QString &name : parsed.Occurrences) {
        const TParam *param = AParams.FindParam(name);
        if (!param)
            throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
        query->addBindValue(boundValue(*param));
    }
    SetRunning(connection);
    const bool ok = query->exec();
    if (!ok || !AKeepCancellable)
        ClearRunning();
    if (!ok)
        throw EDatabaseError(errorText(query->lastError()));
    return query;
}

void TSqlQuery::Describe(const QSqlQuery &AQuery, TFieldDefs &ADefs)
{
    const QSqlRecord record = AQuery.record();
    void *statement = sqliteStatement(AQuery);
    TSqliteColumnName columnName = statement ? sqliteColumnName() : nullptr;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        QString name = f.name();
        if (columnName)
            if (const char *native = columnName(statement, i))
                name = QString::fromUtf8(native);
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
    Describe(*fQuery, ADefs);
    fColumns = ADefs.Count();
}

bool TSqlQuery::DoFetch(QVariantList &ARow)
{
    if (!fQuery || fColumns == 0 || !fQuery->next())
        return false;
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
    Describe(*query, ADefs);
}

int TSqlQuery::DoExecute(const QString &ASQL, const TParams &AParams)
{
    std::unique_ptr<QSqlQuery> query = Run(ASQL, AParams, true, false);
    return query->numRowsAffected();
}

bool TSqlQuery::DoCancel()
{
    QMutexLocker lock(&fCancelLock);
    if (!fSqliteHandle)
        return false;
    TSqliteInterrupt interrupt = sqliteInterrupt();
    if (!interrupt)
        return false;
    interrupt(fSqliteHandle);
    return true;
}

} // namespace vxplatform
