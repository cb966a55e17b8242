/*
 * Reaches databases through the ODBC C API and turns their results into QVariant rows and
 * TFieldDef lists. TOdbcConnection owns the environment and connection handles and answers schema
 * requests by running catalog functions on short-lived statements and copying the rows into
 * in-memory datasets. TOdbcQuery sends SQL through Run, which binds the parameters, executes and
 * describes the columns; an opened dataset keeps that statement and fetches row by row, while
 * describing and executing drop it at once. Both classes share the column readers and check, which
 * turns a failed return code into EDatabaseError. A mutex guards the running handle so that
 * another thread can cancel it.
 */
#include "platform/OdbcDataSet.h"
#include "platform/ConnectionStrings.h"

#include <QDate>
#include <QDateTime>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

namespace vxplatform {

// The reinterpret_casts between SQLWCHAR and char16_t below, and the division of byte counts by
// sizeof(SQLWCHAR), rely on this; a driver manager with 4-byte characters fails to build here.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

namespace {

// The text of a driver's diagnostic records.
QString diagnostics(SQLSMALLINT AHandleType, SQLHANDLE AHandle)
{
    // Records are numbered from 1 and read until the driver has no more, ten at most. A null
    // handle skips the loop and yields the generic text. One record becomes a line such as "Login
    // failed (28000)", the message followed by its SQLSTATE.
    QStringList lines;
    for (SQLSMALLINT i = 1; AHandle && i <= 10; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024];
        SQLSMALLINT length = 0;
        const SQLRETURN r = SQLGetDiagRecW(AHandleType, AHandle, i, state, &native, text, 1024, &length);
        if (!SQL_SUCCEEDED(r))
            break;
        // The reported length is that of the whole message, even when it did not fit, so it is
        // capped at the 1023 characters that the buffer holds before its terminator.
        QString message = QString::fromUtf16(reinterpret_cast<const char16_t *>(text), qMin<int>(length, 1023));
        lines.append(message.trimmed() + QStringLiteral(" (") +
                     QString::fromUtf16(reinterpret_cast<const char16_t *>(state), 5) + QLatin1Char(')'));
    }
    return lines.isEmpty() ? QStringLiteral("ODBC call failed") : lines.join(QLatin1Char('\n'));
}

// Throws EDatabaseError for a failed call, with AWhat as a prefix when given. SQL_NO_DATA passes
// as success: an UPDATE or DELETE that touches no row may return it. Call it straight after the
// ODBC call it tests, because the next call on the same handle discards the diagnostic records.
void check(SQLRETURN AResult, SQLSMALLINT AHandleType, SQLHANDLE AHandle, const QString &AWhat = QString())
{
    if (SQL_SUCCEEDED(AResult) || AResult == SQL_NO_DATA)
        return;
    const QString text = diagnostics(AHandleType, AHandle);
    throw EDatabaseError(AWhat.isEmpty() ? text : AWhat + QStringLiteral(": ") + text);
}

// A UTF-16 copy that stays alive while the call runs.
struct TWide
{
    // Data() is the non-const pointer that the ODBC prototypes ask for. Calling it detaches Text
    // from the QString it was copied from, so the caller's string is not shared with the driver.
    // Length() counts UTF-16 units, not bytes.
    explicit TWide(const QString &AText) : Text(AText) {}
    SQLWCHAR *Data() { return reinterpret_cast<SQLWCHAR *>(Text.data()); }
    SQLSMALLINT Length() const { return SQLSMALLINT(Text.size()); }
    QString Text;
};

// An optional catalog-function argument: nil (no restriction) for a null text.
struct TArg
{
    // Null-ness is taken from the QString itself, so null and empty differ: a null text gives
    // nullptr, an empty one still gives a pointer, with length 0.
    explicit TArg(const QString &AText) : Null(AText.isNull()), Wide(AText) {}
    SQLWCHAR *Data() { return Null ? nullptr : Wide.Data(); }
    SQLSMALLINT Length() { return Null ? 0 : Wide.Length(); }
    bool Null;
    TWide Wide;
};

// A statement handle freed on every exit.
struct TStmtHandle
{
    // When the allocation fails, the reason is recorded on the connection handle, not on the
    // statement, so that is where check looks. The throw leaves nothing to free.
    explicit TStmtHandle(SQLHDBC ADbc)
    {
        check(SQLAllocHandle(SQL_HANDLE_STMT, ADbc, &Handle), SQL_HANDLE_DBC, ADbc);
    }
    ~TStmtHandle()
    {
        if (Handle)
            SQLFreeHandle(SQL_HANDLE_STMT, Handle);
    }
    // A copy would free the same handle a second time, so copying is ruled out.
    TStmtHandle(const TStmtHandle &) = delete;
    TStmtHandle &operator=(const TStmtHandle &) = delete;
    SQLHSTMT Handle = nullptr;
};

// Maps an ODBC type code to a field type. The older date and time codes (SQL_DATE, SQL_TIME,
// SQL_TIMESTAMP) are accepted next to the SQL_TYPE_ ones, since a driver may report either.
// readValue has its own switch over the same codes, so a new type usually needs an entry in both.
TFieldType fieldTypeOf(SQLSMALLINT ASqlType)
{
    switch (ASqlType) {
    case SQL_CHAR:
    case SQL_WCHAR: return ftFixedWideChar;
    case SQL_VARCHAR:
    case SQL_WVARCHAR: return ftWideString;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR: return ftWideMemo;
    case SQL_BIT: return ftBoolean;
    case SQL_TINYINT: return ftShortint;
    case SQL_SMALLINT: return ftSmallint;
    case SQL_INTEGER: return ftInteger;
    case SQL_BIGINT: return ftLargeint;
    case SQL_REAL: return ftSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE: return ftFloat;
    case SQL_DECIMAL:
    case SQL_NUMERIC: return ftFMTBcd;
    case SQL_TYPE_DATE:
    case SQL_DATE: return ftDate;
    case SQL_TYPE_TIME:
    case SQL_TIME: return ftTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: return ftDateTime;
    case SQL_BINARY:
    case SQL_VARBINARY: return ftVarBytes;
    case SQL_LONGVARBINARY: return ftBlob;
    case SQL_GUID: return ftGuid;
    default: return ftUnknown;
    }
}

// Reads a character column of any length piece by piece: each SQLGetData call on the same column
// continues where the last one stopped. ANull tells a NULL from an empty text.
QString readText(SQLHSTMT AStmt, SQLUSMALLINT AColumn, bool &ANull)
{
    QString result;
    ANull = false;
    constexpr SQLLEN kChars = 2048;
    SQLWCHAR buffer[kChars];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(AStmt, AColumn, SQL_C_WCHAR, buffer, sizeof(buffer), &indicator);
        if (r == SQL_NO_DATA)
            break;
        check(r, SQL_HANDLE_STMT, AStmt);
        if (indicator == SQL_NULL_DATA) {
            ANull = true;
            return QString();
        }
        // The driver ends each piece with a null character, so a full buffer carries 2047
        // characters. The indicator holds the bytes that were left before this call, or
        // SQL_NO_TOTAL. For 5000 characters it reads 10000, 5906 and 1812 bytes, and the pieces
        // taken are 2047, 2047 and 906 characters.
        qsizetype chars = kChars - 1;
        if (indicator != SQL_NO_TOTAL && indicator / SQLLEN(sizeof(SQLWCHAR)) < chars)
            chars = indicator / SQLLEN(sizeof(SQLWCHAR));
        result.append(QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer), chars));
        // A piece that was cut short returns SQL_SUCCESS_WITH_INFO; plain SQL_SUCCESS marks the
        // last one.
        if (r == SQL_SUCCESS)
            break;
    }
    return result;
}

// Works like readText for binary data, in pieces of up to 8192 bytes.
QByteArray readBytes(SQLHSTMT AStmt, SQLUSMALLINT AColumn, bool &ANull)
{
    QByteArray result;
    ANull = false;
    char buffer[8192];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN r = SQLGetData(AStmt, AColumn, SQL_C_BINARY, buffer, sizeof(buffer), &indicator);
        if (r == SQL_NO_DATA)
            break;
        check(r, SQL_HANDLE_STMT, AStmt);
        if (indicator == SQL_NULL_DATA) {
            ANull = true;
            return QByteArray();
        }
        // Binary pieces have no terminator, so the whole buffer counts. 20000 bytes arrive as
        // 8192, 8192 and 3616.
        SQLLEN bytes = sizeof(buffer);
        if (indicator != SQL_NO_TOTAL && indicator < bytes)
            bytes = indicator;
        result.append(buffer, bytes);
        if (r == SQL_SUCCESS)
            break;
    }
    return result;
}

// Reads a fixed-size value in a single call and returns false for NULL, in which case AValue must
// not be used. T has to be the C type that ACType names, because the driver writes that type's
// layout into it.
template <class T>
bool readFixed(SQLHSTMT AStmt, SQLUSMALLINT AColumn, SQLSMALLINT ACType, T &AValue)
{
    SQLLEN indicator = 0;
    check(SQLGetData(AStmt, AColumn, ACType, &AValue, sizeof(T), &indicator), SQL_HANDLE_STMT, AStmt);
    return indicator != SQL_NULL_DATA;
}

// One column of the current row; VarNull() for NULL.
QVariant readValue(SQLHSTMT AStmt, SQLUSMALLINT AColumn, SQLSMALLINT ASqlType)
{
    // Only the two variable-length readers use this flag; the fixed-size cases get NULL from
    // readFixed's result. Callers read the columns from left to right, since many drivers refuse
    // SQLGetData on a column before the last one read.
    bool isNull = false;
    switch (ASqlType) {
    case SQL_BIT: {
        SQLCHAR v = 0;
        return readFixed(AStmt, AColumn, SQL_C_BIT, v) ? QVariant(v != 0) : VarNull();
    }
    // The driver widens all three to 32 bits, so one buffer type serves them.
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER: {
        SQLINTEGER v = 0;
        return readFixed(AStmt, AColumn, SQL_C_SLONG, v) ? QVariant(int(v)) : VarNull();
    }
    case SQL_BIGINT: {
        SQLBIGINT v = 0;
        return readFixed(AStmt, AColumn, SQL_C_SBIGINT, v) ? QVariant(qlonglong(v)) : VarNull();
    }
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_DECIMAL:
    case SQL_NUMERIC: {
        SQLDOUBLE v = 0;
        return readFixed(AStmt, AColumn, SQL_C_DOUBLE, v) ? QVariant(double(v)) : VarNull();
    }
    case SQL_TYPE_DATE:
    case SQL_DATE: {
        SQL_DATE_STRUCT v{};
        return readFixed(AStmt, AColumn, SQL_C_TYPE_DATE, v) ? QVariant(QDate(v.year, v.month, v.day)) : VarNull();
    }
    case SQL_TYPE_TIME:
    case SQL_TIME: {
        SQL_TIME_STRUCT v{};
        return readFixed(AStmt, AColumn, SQL_C_TYPE_TIME, v) ? QVariant(QTime(v.hour, v.minute, v.second))
                                                              : VarNull();
    }
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP: {
        SQL_TIMESTAMP_STRUCT v{};
        if (!readFixed(AStmt, AColumn, SQL_C_TYPE_TIMESTAMP, v))
            return VarNull();
        // The fraction is in nanoseconds and QTime holds milliseconds: 123456789 becomes 123, the
        // rest is cut off.
        return QDateTime(QDate(v.year, v.month, v.day),
                         QTime(v.hour, v.minute, v.second, int(v.fraction / 1000000)));
    }
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: {
        const QByteArray bytes = readBytes(AStmt, AColumn, isNull);
        return isNull ? VarNull() : QVariant(bytes);
    }
    // Character types end here, and so does everything without a case of its own, such as
    // SQL_GUID: the driver is asked to convert the value to text.
    default: {
        const QString text = readText(AStmt, AColumn, isNull);
        return isNull ? VarNull() : QVariant(text);
    }
    }
}

// What SQLDescribeCol tells about one result column. Size is the length for character and binary
// types and the total number of digits for decimals; Digits is the scale.
struct TColumn
{
    QString Name;
    SQLSMALLINT SqlType = 0;
    SQLULEN Size = 0;
    SQLSMALLINT Digits = 0;
    SQLSMALLINT Nullable = SQL_NULLABLE_UNKNOWN;
};

// Lists the result columns in order, so that list index i is ODBC column i + 1. A statement
// without a result set, such as an INSERT, has a count of 0 and gives an empty list, which DoFetch
// relies on.
QList<TColumn> describeColumns(SQLHSTMT AStmt)
{
    QList<TColumn> columns;
    SQLSMALLINT count = 0;
    check(SQLNumResultCols(AStmt, &count), SQL_HANDLE_STMT, AStmt);
    for (SQLUSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[512];
        SQLSMALLINT nameLength = 0;
        TColumn c;
        check(SQLDescribeColW(AStmt, i, name, 512, &nameLength, &c.SqlType, &c.Size, &c.Digits, &c.Nullable),
              SQL_HANDLE_STMT, AStmt);
        // A name too long for the buffer is cut, yet its full length is reported, hence the cap at
        // 511.
        c.Name = QString::fromUtf16(reinterpret_cast<const char16_t *>(name), qMin<int>(nameLength, 511));
        columns.append(c);
    }
    return columns;
}

// Turns a described column into a field definition. Only types whose size varies get one:
// DECIMAL(10,2) has precision 10 and size 2, while an integer column keeps the defaults.
TFieldDef fieldDefOf(const TColumn &AColumn)
{
    TFieldDef def(AColumn.Name, fieldTypeOf(AColumn.SqlType));
    switch (def.DataType()) {
    case ftFixedWideChar:
    case ftWideString:
    // Size is unsigned and can be wider than int, so it is capped before the cast: 4294967295
    // becomes 2147483647 and not a negative number.
    case ftVarBytes: def.SetSize(int(qMin<SQLULEN>(AColumn.Size, 0x7fffffff))); break;
    case ftFMTBcd:
        def.SetPrecision(int(AColumn.Size));
        def.SetSize(AColumn.Digits);
        break;
    default: break;
    }
    // Only a definite "no nulls" makes the field required; SQL_NULLABLE_UNKNOWN leaves it
    // optional.
    if (AColumn.Nullable == SQL_NO_NULLS)
        def.SetRequired(true);
    return def;
}

// Every row of an executed catalog function, columns by position.
QList<QVariantList> readAll(SQLHSTMT AStmt)
{
    // The types are needed before the first fetch, as readValue picks its reader by them. List
    // index n holds ODBC column n + 1, so the third column, the table name in most catalog
    // results, is at(row, 2).
    const QList<TColumn> columns = describeColumns(AStmt);
    QList<QVariantList> rows;
    for (;;) {
        const SQLRETURN r = SQLFetch(AStmt);
        if (r == SQL_NO_DATA)
            break;
        check(r, SQL_HANDLE_STMT, AStmt);
        QVariantList row;
        for (int i = 0; i < columns.size(); ++i)
            row.append(readValue(AStmt, SQLUSMALLINT(i + 1), columns[i].SqlType));
        rows.append(row);
    }
    return rows;
}

// Gives NULL for a column beyond the end of the row, so a driver whose catalog result has fewer
// columns than expected does not cause an out-of-range access.
QVariant at(const QVariantList &ARow, int AColumn)
{
    return AColumn < ARow.size() ? ARow[AColumn] : VarNull();
}

// The restriction at AIndex as text; a null QString when it does not restrict.
QString restriction(const QVariant &ARestrictions, int AIndex)
{
    // Restrictions come as an array by position, or as one plain value that stands for position 0.
    // A position past the end, a NULL and an empty text all count as no restriction.
    QVariant v;
    if (VarIsArray(ARestrictions)) {
        const QVariantList list = ARestrictions.toList();
        if (AIndex < list.size())
            v = list[AIndex];
    } else if (AIndex == 0) {
        v = ARestrictions;
    }
    if (VarIsEmptyOrNull(v))
        return QString();
    const QString text = v.toString();
    return text.isEmpty() ? QString() : text;
}

// Decides whether a column's size is reported as CHARACTER_MAXIMUM_LENGTH. Binary types are
// included, so a VARBINARY(16) shows 16 there.
bool isCharacterType(int ASqlType)
{
    switch (ASqlType) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_LONGVARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
    case SQL_WLONGVARCHAR:
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY: return true;
    default: return false;
    }
}

// Decides whether size and decimal digits are reported as NUMERIC_PRECISION and NUMERIC_SCALE. It
// has no type in common with isCharacterType, so a size lands in one column or the other, and for
// dates in neither.
bool isNumericType(int ASqlType)
{
    switch (ASqlType) {
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE: return true;
    default: return false;
    }
}

// Wraps finished rows in an opened in-memory dataset that the caller owns. The values in each row
// must stand in the order of ADefs, since nothing but position ties them together.
std::unique_ptr<TDataSet> rowset(const QList<TFieldDef> &ADefs, const QList<QVariantList> &ARows)
{
    TFieldDefs defs;
    for (const TFieldDef &d : ADefs)
        defs.Add(d);
    auto dataset = std::make_unique<TMemDataSet>();
    dataset->SetData(defs, ARows);
    dataset->Open();
    return dataset;
}

TFieldDef textColumn(const char *AName)
{
    return TFieldDef(QString::fromLatin1(AName), ftWideString);
}

TFieldDef intColumn(const char *AName)
{
    return TFieldDef(QString::fromLatin1(AName), ftInteger);
}

// Keeps NULL as NULL; a bare toInt() would turn it into 0, which is a legitimate scale or
// position.
QVariant intOrNull(const QVariant &AValue)
{
    return VarIsEmptyOrNull(AValue) ? VarNull() : QVariant(AValue.toInt());
}

// Tells by its name whether a key's value must be masked, ignoring case. "pass", "secret" and
// "token" match anywhere in the name, "key" only at its end: AccountKey is masked, KeySpace is
// not. The expression is compiled once and reused.
bool isSecretKey(const QString &AKey)
{
    static const QRegularExpression secret(QStringLiteral("^(pwd|password)$|pass|secret|token|key$"),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(AKey).hasMatch();
}

} // namespace

// Public form of fieldTypeOf for codes held as int, as in the DATA_TYPE column that OpenSchema
// returns.
TFieldType OdbcFieldTypeOf(int ASqlType)
{
    return fieldTypeOf(static_cast<SQLSMALLINT>(ASqlType));
}

// Replaces the values of secret keys with "***" and leaves the rest of the text as it was written.
QString MaskConnectionString(const QString &AConnectionString)
{
    QString result = AConnectionString;
    const QList<TConnectionStringPart> pairs = SplitConnectionString(AConnectionString);
    // Runs from the last pair to the first because the offsets refer to the original text. Masking
    // a 10-character value shortens the text by 7, which would shift the offsets of every later
    // pair; going backwards, only text already dealt with moves. This needs the pairs to be listed
    // in text order.
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it)
        if (it->HasValue && isSecretKey(it->Key))
            result.replace(it->ValueStart, it->ValueEnd - it->ValueStart, QStringLiteral("***"));
    return result;
}

// Finds a key without regard to case. The first match wins when a key is repeated, parts without a
// value are passed over, and a missing key gives a null QString.
QString ConnectionStringValue(const QString &AConnectionString, const QString &AKey)
{
    for (const TConnectionStringPart &p : SplitConnectionString(AConnectionString))
        if (p.HasValue && p.Key.compare(AKey, Qt::CaseInsensitive) == 0)
            return p.Value;
    return QString();
}

// --- TOdbcConnection ------------------------------------------------------------------------

TOdbcConnection::TOdbcConnection(QObject *AOwner) : TCustomConnection(AOwner) {}

// Closes while this class's part of the object still exists. An exception leaving a destructor
// would end the program, so a failure to close is swallowed.
TOdbcConnection::~TOdbcConnection()
{
    try {
        Close();
    } catch (...) {
    }
}

// The open handles were made from the old text, so the connection is closed first and the new one
// is used at the next open.
void TOdbcConnection::SetConnectionString(const QString &AValue)
{
    Close();
    fConnectionString = AValue;
}

void TOdbcConnection::SetPassword(const QString &AValue)
{
    Close();
    fPassword = AValue;
}

// Falls back to the Driver key when Provider is missing or empty.
QString TOdbcConnection::Provider() const
{
    const QString provider = ConnectionStringValue(fConnectionString, QStringLiteral("Provider"));
    return provider.isEmpty() ? ConnectionStringValue(fConnectionString, QStringLiteral("Driver")) : provider;
}

// This text goes into the connection error messages, which is why the string is masked; fPassword
// is not part of it.
QString TOdbcConnection::Description() const
{
    return QStringLiteral("ODBC ") + MaskConnectionString(fConnectionString);
}

// While disconnected, this is the name set by SetDefaultDatabase; once connected, the driver is
// asked, so a switch made through SQL shows up too. A driver that cannot tell gives a null
// QString, which OpenSchema treats as no catalog restriction.
QString TOdbcConnection::DefaultDatabase() const
{
    if (!fDbc)
        return fDefaultDatabase;
    SQLWCHAR buffer[512];
    SQLINTEGER length = 0;
    const SQLRETURN r = SQLGetConnectAttrW(fDbc, SQL_ATTR_CURRENT_CATALOG, buffer, sizeof(buffer), &length);
    if (!SQL_SUCCEEDED(r) || length <= 0)
        return QString();
    // Unlike a column name's length, this one is in bytes: 12 means 6 characters. The cap leaves
    // out the terminator.
    return QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer),
                              qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 511));
}

// Remembers the name even when disconnected, so that DoConnect can apply it, and otherwise
// switches at once. An empty name leaves the current database alone, as does one that is already
// current. DoConnect passes fDefaultDatabase itself, so AValue may be the very member assigned
// here.
void TOdbcConnection::SetDefaultDatabase(const QString &AValue)
{
    fDefaultDatabase = AValue;
    if (!fDbc || AValue.isEmpty() || AValue == DefaultDatabase())
        return;
    // Null-terminated, with room to spare: some drivers read the text in blocks.
    std::vector<SQLWCHAR> name(AValue.size() + 16, 0);
    memcpy(name.data(), AValue.utf16(), AValue.size() * sizeof(SQLWCHAR));
    check(SQLSetConnectAttrW(fDbc, SQL_ATTR_CURRENT_CATALOG, name.data(), SQL_NTS),
          SQL_HANDLE_DBC, fDbc, QStringLiteral("Cannot switch to database %1").arg(AValue));
}

// Works on local handles and stores them in the members only after the driver has connected, so a
// failed attempt leaves the object disconnected. Each failure path reads the diagnostics first and
// then calls release, as the records vanish with the handle.
void TOdbcConnection::DoConnect()
{
    SQLHENV env = nullptr;
    SQLHDBC dbc = nullptr;
    // The connection handle belongs to the environment, so it has to go first.
    auto release = [&] {
        if (dbc)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    };
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw EDatabaseError(QStringLiteral("Cannot open %1: no ODBC environment").arg(Description()));
    // The version must be set before a connection handle can be allocated from the environment.
    // Version 3 behaviour also decides which date codes and SQLSTATEs come back.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        const QString text = diagnostics(SQL_HANDLE_ENV, env);
        release();
        throw EDatabaseError(QStringLiteral("Cannot open %1: %2").arg(Description(), text));
    }
    // The login timeout only has an effect when set before connecting. Zero or less keeps the
    // driver's own default.
    if (fConnectTimeout > 0)
        SQLSetConnectAttrW(dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(intptr_t(fConnectTimeout)), 0);
    QString text = fConnectionString;
    // The password is added as a PWD entry, after a semicolon when the text does not already end
    // with one. Braces allow characters such as ';' inside the value, and a closing brace is
    // doubled so that it does not end the value early: a}b;c becomes PWD={a}}b;c}.
    if (!fPassword.isEmpty()) {
        if (!text.isEmpty() && !text.trimmed().endsWith(QLatin1Char(';')))
            text += QLatin1Char(';');
        QString escaped = fPassword;
        escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
        text += QStringLiteral("PWD={") + escaped + QLatin1Char('}');
    }
    TWide wide(text);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT keeps the driver from opening a dialog; whatever it needs must be in the
    // string.
    const SQLRETURN r = SQLDriverConnectW(dbc, nullptr, wide.Data(), SQLSMALLINT(wide.Length()), out, 1024,
                                          &outLength, SQL_DRIVER_NOPROMPT);
    // The copies that held the password are blanked.
    wide.Text.fill(QLatin1Char(' '));
    text.fill(QLatin1Char(' '));
    if (!SQL_SUCCEEDED(r)) {
        const QString diag = diagnostics(SQL_HANDLE_DBC, dbc);
        release();
        throw EDatabaseError(QStringLiteral("Cannot open %1: %2").arg(Description(), diag));
    }
    fEnv = env;
    fDbc = dbc;
    // Another driver may have another escape character, so SearchPatternEscape has to ask again
    // for this connection.
    fEscapeRead = false;
    if (!fDefaultDatabase.isEmpty()) {
        // SetDefaultDatabase needs fDbc, so it can run only now. If the switch fails, the
        // connection is taken down again, so the caller does not end up connected to the wrong
        // database.
        try {
            SetDefaultDatabase(fDefaultDatabase);
        } catch (...) {
            DoDisconnect();
            throw;
        }
    }
}

// ODBC wants this order: disconnect, free the connection, then free the environment. The null
// tests and the reset to nullptr make a repeated call do nothing.
void TOdbcConnection::DoDisconnect()
{
    if (fDbc) {
        SQLDisconnect(fDbc);
        SQLFreeHandle(SQL_HANDLE_DBC, fDbc);
    }
    if (fEnv)
        SQLFreeHandle(SQL_HANDLE_ENV, fEnv);
    fDbc = nullptr;
    fEnv = nullptr;
}

// Asks the driver on first use and keeps the answer until the next connect. The flag, not the
// text, marks it as known, because a driver without an escape character answers with an empty
// text. The length is in bytes, as in DefaultDatabase.
QString TOdbcConnection::SearchPatternEscape()
{
    if (!fEscapeRead && fDbc) {
        SQLWCHAR buffer[8] = {};
        SQLSMALLINT length = 0;
        if (SQL_SUCCEEDED(SQLGetInfoW(fDbc, SQL_SEARCH_PATTERN_ESCAPE, buffer, sizeof(buffer), &length)))
            fEscape = QString::fromUtf16(reinterpret_cast<const char16_t *>(buffer),
                                         qMin<qsizetype>(length / qsizetype(sizeof(SQLWCHAR)), 7));
        fEscapeRead = true;
    }
    return fEscape;
}

// Makes a name match literally where a catalog function expects a search pattern. With a backslash
// as the escape, my_table becomes my\_table; unescaped, the underscore would also match myXtable.
// The escape character itself is escaped as well. A null name stays null so that it still means no
// restriction, and without an escape character the name is returned unchanged.
QString TOdbcConnection::EscapePattern(const QString &AName)
{
    const QString escape = SearchPatternEscape();
    if (AName.isNull() || escape.isEmpty())
        return AName;
    QString result;
    result.reserve(AName.size() + 4);
    for (const QChar c : AName) {
        if (c == QLatin1Char('_') || c == QLatin1Char('%') || escape == c)
            result += escape;
        result += c;
    }
    return result;
}

// Each case runs one or more catalog functions and rearranges their rows into a fixed set of
// columns. The indexes passed to at() are the ODBC column numbers minus one, and each appended row
// must match the column list given to rowset.
std::unique_ptr<TDataSet> TOdbcConnection::OpenSchema(TSchemaInfo ASchema, const QVariant &ARestrictions)
{
    Open();
    SQLHDBC dbc = fDbc;
    // Every call gets its own statement, which is freed as soon as all rows are in memory. No
    // cursor is therefore left open on the connection, even when a case makes many calls or goes
    // through OpenSchema again.
    auto call = [&](auto ACall) {
        TStmtHandle stmt(dbc);
        check(ACall(stmt.Handle), SQL_HANDLE_STMT, stmt.Handle);
        return readAll(stmt.Handle);
    };
    auto r = [&](int AIndex) { return restriction(ARestrictions, AIndex); };
    // The catalog is always passed: some drivers (MariaDB) list every
    // database's objects without one.
    auto catalogOr = [&](const QString &ACatalog) { return ACatalog.isNull() ? DefaultDatabase() : ACatalog; };
    auto pattern = [&](const QString &AName) { return EscapePattern(AName); };

    switch (ASchema) {
    case siCatalogs: {
        // SQL_ALL_CATALOGS is a special form of SQLTables that lists catalogs in place of tables.
        // It takes no further filter, so the restriction is applied to the rows below, as an
        // exact, case-sensitive comparison.
        const QList<QVariantList> rows = call([](SQLHSTMT s) {
            TWide all(QStringLiteral(SQL_ALL_CATALOGS)), empty(QStringLiteral(""));
            return SQLTablesW(s, all.Data(), all.Length(), empty.Data(), 0, empty.Data(), 0, empty.Data(), 0);
        });
        QList<QVariantList> result;
        const QString only = r(0);
        for (const QVariantList &row : rows)
            if (!VarIsEmptyOrNull(at(row, 0)) && (only.isNull() || at(row, 0).toString() == only))
                result.append({at(row, 0), VarNull()});
        return rowset({textColumn("CATALOG_NAME"), textColumn("DESCRIPTION")}, result);
    }
    case siSchemata: {
        const QList<QVariantList> rows = call([](SQLHSTMT s) {
            TWide all(QStringLiteral(SQL_ALL_SCHEMAS)), empty(QStringLiteral(""));
            return SQLTablesW(s, empty.Data(), 0, all.Data(), all.Length(), empty.Data(), 0, empty.Data(), 0);
        });
        QList<QVariantList> result;
        const QString catalog = r(0), schema = r(1);
        for (const QVariantList &row : rows) {
            const QString rowCatalog = at(row, 0).toString();
            // In this special form many drivers leave the catalog column NULL. Such a row cannot
            // be compared, so it passes the catalog restriction.
            if (!catalog.isNull() && !rowCatalog.isEmpty() && rowCatalog != catalog)
                continue;
            if (!schema.isNull() && at(row, 1).toString() != schema)
                continue;
            if (VarIsEmptyOrNull(at(row, 1)))
                continue;
            result.append({at(row, 0), at(row, 1), VarNull()});
        }
        return rowset({textColumn("CATALOG_NAME"), textColumn("SCHEMA_NAME"), textColumn("SCHEMA_OWNER")}, result);
    }
    case siTables: {
        // The catalog of SQLTables is a search pattern too.
        TArg catalog(pattern(catalogOr(r(0)))), schema(pattern(r(1))), table(pattern(r(2))), type(r(3));
        const QList<QVariantList> rows = call([&](SQLHSTMT s) {
            return SQLTablesW(s, catalog.Data(), catalog.Length(), schema.Data(), schema.Length(), table.Data(),
                              table.Length(), type.Data(), type.Length());
        });
        QList<QVariantList> result;
        for (const QVariantList &row : rows)
            result.append({at(row, 0), at(row, 1), at(row, 2), at(row, 3), at(row, 4)});
        return rowset({textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                       textColumn("TABLE_TYPE"), textColumn("DESCRIPTION")},
                      result);
    }
    case siColumns: {
        // Here the catalog is an ordinary argument, not a pattern: escaping my_db would ask for a
        // catalog whose name contains the escape character. The other three are patterns.
        TArg catalog(catalogOr(r(0))), schema(pattern(r(1))), table(pattern(r(2))), column(pattern(r(3)));
        const QList<QVariantList> rows = call([&](SQLHSTMT s) {
            return SQLColumnsW(s, catalog.Data(), catalog.Length(), schema.Data(), schema.Length(), table.Data(),
                               table.Length(), column.Data(), column.Length());
        });
        QList<QVariantList> result;
        int ordinal = 0;
        for (const QVariantList &row : rows) {
            const int sqlType = at(row, 4).toInt();
            // Drivers give a negative size (SQL_NO_TOTAL) where there is no limit.
            QVariant size = intOrNull(at(row, 6));
            if (!VarIsNull(size) && size.toInt() < 0)
                size = VarNull();
            QVariant position = intOrNull(at(row, 16));
            ++ordinal;
            if (VarIsNull(position))
                position = ordinal;
            const QVariant nullable = at(row, 10);
            // One size from the driver feeds two columns: VARCHAR(50) gives length 50 with NULL
            // precision and scale, DECIMAL(10,2) gives NULL length, precision 10 and scale 2.
            // IS_NULLABLE is false only when the driver says so; unknown counts as nullable.
            result.append({at(row, 0), at(row, 1), at(row, 2), at(row, 3), position, at(row, 12),
                           QVariant(VarIsEmptyOrNull(nullable) || nullable.toInt() != SQL_NO_NULLS),
                           QVariant(sqlType), at(row, 5), isCharacterType(sqlType) ? size : VarNull(),
                           isNumericType(sqlType) ? size : VarNull(),
                           isNumericType(sqlType) ? intOrNull(at(row, 8)) : VarNull(), at(row, 11)});
        }
        return rowset({textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                       textColumn("COLUMN_NAME"), intColumn("ORDINAL_POSITION"), textColumn("COLUMN_DEFAULT"),
                       TFieldDef(QStringLiteral("IS_NULLABLE"), ftBoolean), intColumn("DATA_TYPE"),
                       textColumn("TYPE_NAME"), intColumn("CHARACTER_MAXIMUM_LENGTH"),
                       intColumn("NUMERIC_PRECISION"), intColumn("NUMERIC_SCALE"), textColumn("DESCRIPTION")},
                      result);
    }
    case siPrimaryKeys: {
        const QString catalogText = catalogOr(r(0));
        QList<QVariantList> tables;
        // SQLPrimaryKeys handles one table per call. Without a table name, all tables of the
        // catalog and schema are listed first and asked one by one. The names go in unescaped,
        // because this function takes no patterns.
        if (r(2).isNull()) {
            auto all = OpenSchema(siTables, VarArrayOf({catalogText, r(1), VarNull(), QStringLiteral("TABLE")}));
            for (; !all->Eof(); all->Next())
                tables.append({all->Fields()[0].Value(), all->Fields()[1].Value(), all->Fields()[2].Value()});
        } else {
            tables.append({catalogText, r(1), r(2)});
        }
        QList<QVariantList> result;
        for (const QVariantList &t : tables) {
            // A missing catalog or schema must become a null QString, so that TArg passes nullptr
            // for it.
            TArg catalog(VarIsEmptyOrNull(t[0]) ? QString() : t[0].toString()),
                schema(VarIsEmptyOrNull(t[1]) ? QString() : t[1].toString()), table(t[2].toString());
            const QList<QVariantList> rows = call([&](SQLHSTMT s) {
                return SQLPrimaryKeysW(s, catalog.Data(), catalog.Length(), schema.Data(), schema.Length(),
                                       table.Data(), table.Length());
            });
            for (const QVariantList &row : rows)
                result.append({at(row, 0), at(row, 1), at(row, 2), at(row, 3), intOrNull(at(row, 4)), at(row, 5)});
        }
        return rowset({textColumn("TABLE_CATALOG"), textColumn("TABLE_SCHEMA"), textColumn("TABLE_NAME"),
                       textColumn("COLUMN_NAME"), intColumn("ORDINAL"), textColumn("PK_NAME")},
                      result);
    }
    case siForeignKeys: {
        // Restrictions: PK catalog, schema, table, FK catalog, schema, table.
        struct TCall
        {
            QString PkCatalog, PkSchema, PkTable, FkCatalog, FkSchema, FkTable;
        };
        QList<TCall> calls;
        // SQLForeignKeys needs at least one table. With the primary key table it lists the keys
        // that refer to it, with the foreign key table the keys that this table holds, with both
        // the keys between them. When neither is named, every table is asked in turn as the
        // foreign key side.
        if (!r(2).isNull() || !r(5).isNull()) {
            calls.append({catalogOr(r(0)), r(1), r(2), catalogOr(r(3)), r(4), r(5)});
        } else {
            auto all = OpenSchema(siTables, VarArrayOf({catalogOr(r(3)), r(4), VarNull(), QStringLiteral("TABLE")}));
            for (; !all->Eof(); all->Next())
                calls.append({QString(), QString(), QString(), all->Fields()[0].AsString(),
                              all->Fields()[1].IsNull() ? QString() : all->Fields()[1].AsString(),
                              all->Fields()[2].AsString()});
        }
        QList<QVariantList> result;
        for (const TCall &c : calls) {
            TArg pkCatalog(c.PkCatalog), pkSchema(c.PkSchema), pkTable(c.PkTable), fkCatalog(c.FkCatalog),
                fkSchema(c.FkSchema), fkTable(c.FkTable);
            const QList<QVariantList> rows = call([&](SQLHSTMT s) {
                return SQLForeignKeysW(s, pkCatalog.Data(), pkCatalog.Length(), pkSchema.Data(), pkSchema.Length(),
                                       pkTable.Data(), pkTable.Length(), fkCatalog.Data(), fkCatalog.Length(),
                                       fkSchema.Data(), fkSchema.Length(), fkTable.Data(), fkTable.Length());
            });
            for (const QVariantList &row : rows)
                result.append({at(row, 0), at(row, 1), at(row, 2), at(row, 3), at(row, 4), at(row, 5), at(row, 6),
                               at(row, 7), intOrNull(at(row, 8)), at(row, 12), at(row, 11)});
        }
        return rowset({textColumn("PK_TABLE_CATALOG"), textColumn("PK_TABLE_SCHEMA"), textColumn("PK_TABLE_NAME"),
                       textColumn("PK_COLUMN_NAME"), textColumn("FK_TABLE_CATALOG"), textColumn("FK_TABLE_SCHEMA"),
                       textColumn("FK_TABLE_NAME"), textColumn("FK_COLUMN_NAME"), intColumn("ORDINAL"),
                       textColumn("PK_NAME"), textColumn("FK_NAME")},
                      result);
    }
    case siProcedures: {
        TArg catalog(catalogOr(r(0))), schema(pattern(r(1))), name(pattern(r(2)));
        const QList<QVariantList> rows = call([&](SQLHSTMT s) {
            return SQLProceduresW(s, catalog.Data(), catalog.Length(), schema.Data(), schema.Length(), name.Data(),
                                  name.Length());
        });
        QList<QVariantList> result;
        for (const QVariantList &row : rows)
            result.append({at(row, 0), at(row, 1), at(row, 2), intOrNull(at(row, 7)), at(row, 6)});
        return rowset({textColumn("PROCEDURE_CATALOG"), textColumn("PROCEDURE_SCHEMA"), textColumn("PROCEDURE_NAME"),
                       intColumn("PROCEDURE_TYPE"), textColumn("DESCRIPTION")},
                      result);
    }
    case siProcedureParameters: {
        TArg catalog(catalogOr(r(0))), schema(pattern(r(1))), name(pattern(r(2))), column(pattern(r(3)));
        const QList<QVariantList> rows = call([&](SQLHSTMT s) {
            return SQLProcedureColumnsW(s, catalog.Data(), catalog.Length(), schema.Data(), schema.Length(),
                                        name.Data(), name.Length(), column.Data(), column.Length());
        });
        QList<QVariantList> result;
        int ordinal = 0;
        for (const QVariantList &row : rows) {
            // The ODBC codes are renumbered to 1 input, 2 input/output, 3 output, 4 return value.
            // SQL_PARAM_OUTPUT, 4 in ODBC, becomes 3 and SQL_RETURN_VALUE, 5 in ODBC, becomes 4.
            // What stays 0 is not a parameter and is dropped.
            int direction = 0;
            switch (at(row, 4).toInt()) {
            case SQL_PARAM_INPUT: direction = 1; break;
            case SQL_PARAM_INPUT_OUTPUT: direction = 2; break;
            case SQL_PARAM_OUTPUT: direction = 3; break;
            case SQL_RETURN_VALUE: direction = 4; break;
            default: break; // result-set columns and unknown kinds
            }
            if (direction == 0)
                continue;
            const int sqlType = at(row, 5).toInt();
            QVariant size = intOrNull(at(row, 7));
            if (!VarIsNull(size) && size.toInt() < 0)
                size = VarNull();
            QVariant position = intOrNull(at(row, 17));
            // Counted after the skip above, so that result-set columns do not use up numbers. The
            // count serves only drivers that report no position of their own.
            ++ordinal;
            if (VarIsNull(position))
                position = ordinal;
            result.append({at(row, 0), at(row, 1), at(row, 2), at(row, 3), position, QVariant(direction),
                           QVariant(sqlType), at(row, 6), isCharacterType(sqlType) ? size : VarNull(),
                           isNumericType(sqlType) ? size : VarNull(),
                           isNumericType(sqlType) ? intOrNull(at(row, 9)) : VarNull(), at(row, 12)});
        }
        return rowset({textColumn("PROCEDURE_CATALOG"), textColumn("PROCEDURE_SCHEMA"),
                       textColumn("PROCEDURE_NAME"), textColumn("PARAMETER_NAME"), intColumn("ORDINAL_POSITION"),
                       intColumn("PARAMETER_TYPE"), intColumn("DATA_TYPE"), textColumn("TYPE_NAME"),
                       intColumn("CHARACTER_MAXIMUM_LENGTH"), intColumn("NUMERIC_PRECISION"),
                       intColumn("NUMERIC_SCALE"), textColumn("DESCRIPTION")},
                      result);
    }
    }
    // Reached only for a value without a case above, since every case returns.
    throw EDatabaseError(QStringLiteral("Unknown schema rowset %1").arg(int(ASchema)));
}

// --- TOdbcQuery -------------------------------------------------------------------------------

// A running statement: its handle, its result columns and the buffers of its
// bound parameters, which must live while it runs.
struct TOdbcQuery::TStatement
{
    explicit TStatement(SQLHDBC ADbc) : Handle(ADbc) {}
    TStmtHandle Handle;
    QList<TColumn> Columns;
    std::vector<std::vector<char>> Buffers;
    std::vector<SQLLEN> Indicators;
};

TOdbcQuery::TOdbcQuery(QObject *AOwner) : TDataSet(AOwner) {}

// Closes here so that the statement is freed and fRunning cleared while the members they use still
// exist.
TOdbcQuery::~TOdbcQuery()
{
    Close();
}

// For an opened dataset this remains true until it is closed, even after the last row has been
// fetched, because DoOpen leaves the handle registered.
bool TOdbcQuery::Executing() const
{
    QMutexLocker lock(&fCancelLock);
    return fRunning != nullptr;
}

// Registers the handle that DoCancel may act on, or clears it with nullptr. It must be cleared
// before the statement is freed; waiting for the lock here also waits for a cancel that is in
// progress.
void TOdbcQuery::SetRunning(void *AStatement)
{
    QMutexLocker lock(&fCancelLock);
    fRunning = AStatement;
}

namespace {

// Copies a plain value byte for byte into a buffer that can outlive it. T must be a type that
// memcpy may copy, like the ODBC structs and numbers used below.
template <class T>
std::vector<char> bytesOf(const T &AValue)
{
    std::vector<char> bytes(sizeof(T));
    memcpy(bytes.data(), &AValue, sizeof(T));
    return bytes;
}

} // namespace

// Shared by DoOpen, DoDescribe and DoExecute: binds, executes and describes, then hands the
// statement to the caller. On success the handle is still registered as running, and the caller
// has to clear it before the statement goes away.
std::unique_ptr<TOdbcQuery::TStatement> TOdbcQuery::Run(const QString &ASQL, const TParams &AParams,
                                                         TFieldDefs *ADefs)
{
    auto *connection = qobject_cast<TOdbcConnection *>(RequireConnection());
    if (!connection)
        throw EDatabaseError(QStringLiteral("TOdbcQuery: the connection is not an ODBC connection"));
    auto statement = std::make_unique<TStatement>(connection->fDbc);
    SQLHSTMT h = statement->Handle.Handle;
    // Has to be set before execution. Zero leaves the driver's default in place.
    if (CommandTimeout() > 0)
        SQLSetStmtAttr(h, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(CommandTimeout())), 0);

    // Occurrences names the parameter for each placeholder, and entry i is bound as ODBC parameter
    // i + 1, so a name that is listed twice is bound twice. SQL without parameters goes out
    // exactly as written.
    const TParsedSQL parsed = ParseSQLParams(ASQL);
    const QString text = parsed.Occurrences.isEmpty() ? ASQL : parsed.PositionalText;
    statement->Buffers.reserve(parsed.Occurrences.size());
    // The driver keeps the address of each indicator until execution, so the vector gets its full
    // size now; growing it inside the loop would move the elements away from the bound addresses.
    statement->Indicators.resize(parsed.Occurrences.size());
    for (int i = 0; i < parsed.Occurrences.size(); ++i) {
        const TParam *param = AParams.FindParam(parsed.Occurrences[i]);
        if (!param)
            throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(parsed.Occurrences[i]));
        const QVariant &v = param->Value();
        SQLSMALLINT cType = SQL_C_WCHAR, sqlType = SQL_WVARCHAR;
        SQLULEN columnSize = 1;
        SQLSMALLINT digits = 0;
        SQLLEN &indicator = statement->Indicators[i];
        std::vector<char> bytes;
        // A NULL is bound as a one-character text. The driver sees SQL_NULL_DATA and does not look
        // at the buffer, which exists only so that there is an address to pass.
        if (param->IsNull()) {
            bytes.resize(sizeof(SQLWCHAR));
            indicator = SQL_NULL_DATA;
        } else {
            switch (v.metaType().id()) {
            case QMetaType::Bool:
                cType = SQL_C_BIT;
                sqlType = SQL_BIT;
                bytes = bytesOf<SQLCHAR>(v.toBool() ? 1 : 0);
                break;
            // Integers travel as signed 64-bit values. ULongLong is not in the list, so such a
            // value is sent as text by the default case.
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULong:
                cType = SQL_C_SBIGINT;
                sqlType = SQL_BIGINT;
                bytes = bytesOf<SQLBIGINT>(v.toLongLong());
                break;
            case QMetaType::Float:
            case QMetaType::Double:
                cType = SQL_C_DOUBLE;
                sqlType = SQL_DOUBLE;
                bytes = bytesOf<SQLDOUBLE>(v.toDouble());
                break;
            case QMetaType::QDate: {
                const QDate d = v.toDate();
                cType = SQL_C_TYPE_DATE;
                sqlType = SQL_TYPE_DATE;
                bytes = bytesOf(SQL_DATE_STRUCT{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()), SQLUSMALLINT(d.day())});
                break;
            }
            case QMetaType::QTime: {
                const QTime t = v.toTime();
                cType = SQL_C_TYPE_TIME;
                sqlType = SQL_TYPE_TIME;
                bytes = bytesOf(SQL_TIME_STRUCT{SQLUSMALLINT(t.hour()), SQLUSMALLINT(t.minute()),
                                                SQLUSMALLINT(t.second())});
                break;
            }
            case QMetaType::QDateTime: {
                const QDateTime dt = v.toDateTime();
                const QDate d = dt.date();
                const QTime t = dt.time();
                cType = SQL_C_TYPE_TIMESTAMP;
                sqlType = SQL_TYPE_TIMESTAMP;
                // The size is the length of the written form: "yyyy-mm-dd hh:mm:ss" has 19
                // characters, and a point with three decimals makes 23. Digits matches those three
                // decimals.
                columnSize = 23;
                digits = 3;
                // Milliseconds are converted to the nanoseconds of the struct: 250 becomes
                // 250000000.
                bytes = bytesOf(SQL_TIMESTAMP_STRUCT{SQLSMALLINT(d.year()), SQLUSMALLINT(d.month()),
                                                     SQLUSMALLINT(d.day()), SQLUSMALLINT(t.hour()),
                                                     SQLUSMALLINT(t.minute()), SQLUSMALLINT(t.second()),
                                                     SQLUINTEGER(t.msec()) * 1000000u});
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                cType = SQL_C_BINARY;
                sqlType = SQL_VARBINARY;
                bytes.assign(b.begin(), b.end());
                // An empty vector may have no address to bind, so one byte is allocated. The
                // indicator below remains 0, so no byte is sent. The column size is raised to 1
                // because drivers may reject a size of 0.
                if (bytes.empty())
                    bytes.resize(1);
                columnSize = qMax<SQLULEN>(1, b.size());
                indicator = b.size();
                break;
            }
            // Text and all remaining types are sent as UTF-16. The extra character is the
            // terminator, already zero from resize, and the indicator leaves it out: "abc" has an
            // 8-byte buffer, indicator 6 and column size 3.
            default: {
                const QString s = v.toString();
                bytes.resize((s.size() + 1) * sizeof(SQLWCHAR));
                memcpy(bytes.data(), s.utf16(), s.size() * sizeof(SQLWCHAR));
                columnSize = qMax<SQLULEN>(1, s.size());
                indicator = SQLLEN(s.size() * sizeof(SQLWCHAR));
                break;
            }
            }
            // The fixed-size types fill their buffer exactly; text and binary have set their own
            // lengths above.
            if (cType != SQL_C_WCHAR && cType != SQL_C_BINARY)
                indicator = SQLLEN(bytes.size());
        }
        // The address is taken from the stored vector, not from the local one, because the driver
        // reads it only when the statement executes.
        statement->Buffers.push_back(std::move(bytes));
        std::vector<char> &buffer = statement->Buffers.back();
        check(SQLBindParameter(h, SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, cType, sqlType, columnSize, digits,
                               buffer.data(), SQLLEN(buffer.size()), &indicator),
              SQL_HANDLE_STMT, h);
    }

    TWide wide(text);
    // Registered before the call, since SQLExecDirect can block for a long time and DoCancel must
    // be able to find the handle meanwhile.
    SetRunning(h);
    SQLRETURN r = SQLExecDirectW(h, wide.Data(), SQLINTEGER(wide.Length()));
    try {
        check(r, SQL_HANDLE_STMT, h);
        statement->Columns = describeColumns(h);
    } catch (...) {
        // Rethrowing frees the statement, so the handle is withdrawn first; otherwise a cancel
        // could reach a freed handle.
        SetRunning(nullptr);
        throw;
    }
    if (ADefs)
        for (const TColumn &c : statement->Columns)
            ADefs->Add(fieldDefOf(c));
    return statement;
}

// Starts with an empty row cache and keeps the executed statement for DoFetch. The column
// definitions come from the same execution.
void TOdbcQuery::DoOpen(TFieldDefs &ADefs)
{
    fRows.clear();
    fNext = 0;
    fFetchedAll = false;
    // Cancellable until closed: fetching rows runs the statement on.
    fStatement = Run(CommandText(), Params(), &ADefs);
}

// Serves rows from the cache first and from the driver after that. If three rows have been read
// and DoRewind sets fNext to 0, the next three calls replay fRows[0] to fRows[2], and the fourth
// fetches a new row.
bool TOdbcQuery::DoFetch(QVariantList &ARow)
{
    if (fNext < fRows.size()) {
        ARow = fRows[fNext++];
        return true;
    }
    // A statement without result columns has no cursor, and SQLFetch on it would be an error; it
    // simply has no rows. After the end was reached, the driver is not asked again.
    if (!fStatement || fFetchedAll || fStatement->Columns.isEmpty())
        return false;
    SQLHSTMT h = fStatement->Handle.Handle;
    const SQLRETURN r = SQLFetch(h);
    if (r == SQL_NO_DATA) {
        fFetchedAll = true;
        return false;
    }
    check(r, SQL_HANDLE_STMT, h);
    ARow.clear();
    for (int i = 0; i < fStatement->Columns.size(); ++i)
        ARow.append(readValue(h, SQLUSMALLINT(i + 1), fStatement->Columns[i].SqlType));
    // Both lines go together: fNext has to equal fRows.size() while reading new rows, or the next
    // call would replay this one. A unidirectional dataset caches nothing, so its memory use does
    // not grow with the rows read.
    if (!UniDirectional()) {
        fRows.append(ARow);
        ++fNext;
    }
    return true;
}

// Going back only resets the index into the cache; the statement is not run again. Without a
// cache, for a unidirectional dataset, it is refused.
bool TOdbcQuery::DoRewind()
{
    if (UniDirectional())
        return false;
    fNext = 0;
    return true;
}

// The handle is withdrawn before anything is closed, so a cancel from another thread cannot hit it
// half-way. After that the cursor is closed and the statement freed, along with its parameter
// buffers.
void TOdbcQuery::DoClose()
{
    SetRunning(nullptr);
    if (fStatement)
        SQLCloseCursor(fStatement->Handle.Handle);
    fStatement.reset();
    fRows.clear();
    fNext = 0;
    fFetchedAll = false;
}

// The columns are learned by executing the statement, not by preparing it. No row is fetched, and
// the statement is freed on return, after its handle has been withdrawn.
void TOdbcQuery::DoDescribe(TFieldDefs &ADefs)
{
    std::unique_ptr<TStatement> statement = Run(CommandText(), Params(), &ADefs);
    SetRunning(nullptr);
}

// Returns the number of affected rows, or -1 when the driver does not know it. The count is read
// while the statement still exists; any result set is dropped with it.
int TOdbcQuery::DoExecute(const QString &ASQL, const TParams &AParams)
{
    std::unique_ptr<TStatement> statement = Run(ASQL, AParams, nullptr);
    SetRunning(nullptr);
    SQLLEN count = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(statement->Handle.Handle, &count)))
        count = -1;
    return int(count);
}

// Meant to be called while another thread is inside Run or DoFetch; SQLCancel is an ODBC call that
// allows this. The interrupted call then fails there and is reported through check.
bool TOdbcQuery::DoCancel()
{
    // Held during SQLCancel as well: the owning thread must pass SetRunning(nullptr) before
    // freeing the statement, so the handle stays valid until the cancel has returned.
    QMutexLocker lock(&fCancelLock);
    if (!fRunning)
        return false;
    return SQL_SUCCEEDED(SQLCancel(fRunning));
}

} // namespace vxplatform
