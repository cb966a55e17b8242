/*
 * Keeps named database connections in an ini file and turns a stored one into a connected metadata
 * provider for the query builder. One factory per kind of connection holds its entries in sections
 * named by a common prefix, and ConnectionFactories() builds the factories on first use over one
 * shared file. Creating or editing runs a dialog, checks the name, erases the old entry and writes
 * the new one, with passwords going to the secret service when it accepts them. Setting up reads
 * the entry back, settles the login, builds a provider and passes it to HandOver. The zkdconn
 * functions below do the reading and rewriting of connection strings that these steps rely on.
 * SetConnectionsFile and FreeConnectionFactories destroy the factories, so pointers taken from the
 * list before such a call must not be used after it.
 */
#include "demo/CommonClasses.h"

#include "builder/vxQueryBuilder.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "demo/fuZKDEditConnection.h"
#include "demo/fuZKDEditODBCConnection.h"
#include "demo/uDialectCodes.h"
#include "demo/uSecretStore.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxDialogLaunchers.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/ConnectionStrings.h"
#include "platform/IniFile.h"
#include "platform/OdbcDataSet.h"
#include "platform/SqlDataSet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sql.h>
#include <sqlext.h>

namespace {

// A folder needs the execute right as well, or its owner could not open the files inside it.
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
    QFileDevice::WriteUser | QFileDevice::ExeUser;
// The same rights without execute, for the connections file itself.
constexpr QFileDevice::Permissions kOwnerOnlyFile =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// These are the key names inside a connection's section. Changing one makes the values already
// stored under it unreadable.
const QString kConnectionString = QStringLiteral("ConnectionString");
const QString kSavePassword = QStringLiteral("SavePassword");
const QString kPassword = QStringLiteral("Password");
// A key's reference to the secret service: "<key>Store=SecretService".
const QString kStoreSuffix = QStringLiteral("Store");
// ReadSecretValue and DeleteConnection compare with this mark exactly, so any other text in a
// "Store" key counts as not kept in the service.
const QString kSecretService = QStringLiteral("SecretService");

// --- connection string pairs -------------------------------------------------

using TPair = vxplatform::TConnectionStringPart;
using vxplatform::SplitConnectionString;

// Keys match in any case, so "pwd" and "PWD" name the same pair.
bool sameKey(const QString &A, const QString &B)
{
    return A.compare(B, Qt::CaseInsensitive) == 0;
}

// Braces a value that would otherwise break the pair syntax: one with outer blanks or with any of
// the four special characters. For example "a;b}c" becomes "{a;b}}c}", while "abc" and an empty
// value come back as they are.
QString quoted(const QString &AValue)
{
    static const QString special = QStringLiteral(";{}=");
    bool needs = AValue != AValue.trimmed();
    for (QChar c : AValue)
        needs = needs || special.contains(c);
    if (!needs)
        return AValue;
    QString escaped = AValue;
    // A closing brace is doubled, since a single one would end the braced value early.
    escaped.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + escaped + QLatin1Char('}');
}

// The order of AKeys decides, not the order in the text: for "Password=a;PWD=b" and the keys PWD,
// Password the result is "b". A key that is present with an empty value ends the search too, so
// the result does not tell an empty value from a missing key.
QString firstValue(const QString &AText, std::initializer_list<const char *> AKeys)
{
    const QList<TPair> pairs = SplitConnectionString(AText);
    for (const char *key : AKeys)
        for (const TPair &p : pairs)
            if (sameKey(p.Key, QLatin1String(key)))
                return p.Value;
    return QString();
}

// The text must end in a zero, as no length is passed; the bytes are read as UTF-8.
QString fromSqlChars(const SQLCHAR *AText)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(AText));
}

// The ODBC environment for the listing calls.
class TOdbcEnvironment
{
public:
    // The version has to be set before the environment is used: the driver manager refuses the
    // listing calls on an environment without one. A failed allocation leaves the handle null,
    // which callers test through Handle().
    TOdbcEnvironment()
    {
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &fEnv)))
            fEnv = nullptr;
        else
            SQLSetEnvAttr(fEnv, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    }
    ~TOdbcEnvironment()
    {
        if (fEnv)
            SQLFreeHandle(SQL_HANDLE_ENV, fEnv);
    }
    SQLHENV Handle() const { return fEnv; }

private:
    SQLHENV fEnv = nullptr;
};

// The data sources with their drivers.
QList<std::pair<QString, QString>> dataSources()
{
    // Returns pairs of source name and driver description, or an empty list when there is no ODBC
    // environment.
    QList<std::pair<QString, QString>> result;
    TOdbcEnvironment env;
    if (!env.Handle())
        return result;
    SQLCHAR name[SQL_MAX_DSN_LENGTH + 1];
    SQLCHAR description[512];
    SQLSMALLINT nameLength = 0, descriptionLength = 0;
    // The first call asks for the first entry and the later ones for the next. Leaving the
    // direction at SQL_FETCH_FIRST would return the same entry without end.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    // The loop ends on the "no data" result as well as on an error, so a failure midway gives the
    // sources read so far. A description cut to the buffer's size still counts as success and is
    // listed.
    while (SQL_SUCCEEDED(SQLDataSources(env.Handle(), direction, name, sizeof(name), &nameLength, description,
                                        sizeof(description), &descriptionLength))) {
        result.append({fromSqlChars(name), fromSqlChars(description)});
        direction = SQL_FETCH_NEXT;
    }
    return result;
}

// The handler lives in a function-local static, so it is constructed at first use and can be set
// from code that runs early in the program.
TZKDLoginPromptHandler &loginPromptHandler()
{
    static TZKDLoginPromptHandler handler;
    return handler;
}

// The user name and password of a connection as it opens: the stored ones,
// asked when APrompt is set or when a user is named without a stored
// password. False: the person cancelled.
bool resolveLogin(const QString &AConnName, bool APrompt, QString &AUserName, QString &APassword)
{
    // With APrompt off, a user "bob" without a password leads to the question, "bob" with a
    // password does not, and an empty user name does not either, which lets sources without a
    // login open directly.
    if (!APrompt && !(APassword.isEmpty() && !AUserName.isEmpty()))
        return true;
    // The prompt starts with an empty password, not the stored one, and APassword changes only
    // once the login was confirmed. AUserName is handed over directly, so the prompt may change
    // it.
    QString password;
    if (!AskLogin(AConnName, AUserName, password))
        return false;
    APassword = password;
    return true;
}

} // namespace

// --- settings -------------------------------------------------------------------

QString GetSettingsFolder()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.config");
    // The path ends in a slash because callers append a bare file name to it.
    const QString folder = base + QStringLiteral("/Quorvel/ZKDDemo/");
    // mkpath also succeeds for a folder that exists, so the rights are narrowed again on every
    // call.
    if (QDir().mkpath(folder))
        QFile::setPermissions(folder, kOwnerOnlyFolder);
    return folder;
}

QString GetConnectionsFileName()
{
    return GetSettingsFolder() + QStringLiteral("connections.ini");
}

QString FindDemoDataFile(const QString &AName)
{
    // Beside the program, then in the data folder of an installed program
    // (<prefix>/bin -> <prefix>/share/vxqb), then up the build tree.
    const QDir exeDir(QCoreApplication::applicationDirPath());
    // The second candidate resolves the built-in data folder against the program's folder; if that
    // setting is an absolute path, QDir takes it unchanged.
    const QString candidates[] = {exeDir.filePath(AName),
                                  QDir(exeDir.filePath(QStringLiteral(VXQB_DEMO_DATA_DIR))).filePath(AName)};
    for (const QString &candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
    // The walk starts at the parent of the program's folder and adds one level per round, so the
    // six rounds cover the parent up to the sixth ancestor.
    QString up = exeDir.path() + QStringLiteral("/..");
    for (int i = 0; i < 6; ++i) {
        const QString candidate = up + QLatin1Char('/') + AName;
        if (QFileInfo(candidate).isFile())
            return QFileInfo(candidate).absoluteFilePath();
        up += QStringLiteral("/..");
    }
    // An empty result means the file was found nowhere; callers have to expect it.
    return QString();
}

QString FindSampleMetadataFile()
{
    return FindDemoDataFile(QStringLiteral("Northwind.xml"));
}

// An empty handler brings the built-in dialog back, since AskLogin tests the handler before it
// uses it.
void SetLoginPromptHandler(TZKDLoginPromptHandler AHandler)
{
    loginPromptHandler() = std::move(AHandler);
}

// An installed handler replaces the dialog entirely, which lets a login be answered without a
// window. False means the login was cancelled, and the SetupQueryBuilder methods pass that on as
// their own false.
bool AskLogin(const QString &AConnName, QString &AUserName, QString &APassword)
{
    if (loginPromptHandler())
        return loginPromptHandler()(AConnName, AUserName, APassword);
    return ShowLoginDialog(AConnName, AUserName, APassword);
}

// --- connection strings -----------------------------------------------------------

namespace zkdconn {

// The first pair with the key wins when it occurs more than once; a missing key gives an empty
// string.
QString Value(const QString &AConnectionString, const QString &AKey)
{
    for (const TPair &p : SplitConnectionString(AConnectionString))
        if (sameKey(p.Key, AKey))
            return p.Value;
    return QString();
}

// Removes every pair with the key and leaves the text of the others as written, instead of
// composing the string anew.
QString RemoveKey(const QString &AConnectionString, const QString &AKey)
{
    QString result = AConnectionString;
    const QList<TPair> pairs = SplitConnectionString(AConnectionString);
    // Start and End are offsets into the original text. Going from the last pair to the first
    // keeps the offsets of the pairs still to come valid.
    for (auto it = pairs.crbegin(); it != pairs.crend(); ++it)
        if (sameKey(it->Key, AKey))
            result.remove(it->Start, it->End - it->Start);
    // A trailing ";" left by the last pair's removal goes too.
    while (result.endsWith(QLatin1Char(';')) && !AConnectionString.trimmed().endsWith(QLatin1Char(';')))
        result.chop(1);
    // Example: "Server=h;PWD=x" without PWD leaves "Server=h;", and the loop above then drops the
    // semicolon because the input did not end in one. An input that ended in a semicolon keeps it.
    return result.trimmed();
}

// Changes the first pair with the key in place, or appends a new pair when there is none. Setting
// UID to "a;b" in "Server=h" gives "Server=h;UID={a;b}". Later duplicates of the key are left as
// they are.
QString SetValue(const QString &AConnectionString, const QString &AKey, const QString &AValue)
{
    const QString pair = AKey + QLatin1Char('=') + quoted(AValue);
    for (const TPair &p : SplitConnectionString(AConnectionString))
        if (sameKey(p.Key, AKey)) {
            QString result = AConnectionString;
            // A pair's range may take in its closing semicolon. It has to be put back after the
            // replacement, or the new value would run into the next key.
            const bool hadSemicolon = p.End > p.Start && p.End <= result.size() && result[p.End - 1] == QLatin1Char(';');
            result.replace(p.Start, p.End - p.Start, pair + (hadSemicolon ? QStringLiteral(";") : QString()));
            return result;
        }
    QString result = AConnectionString.trimmed();
    if (!result.isEmpty() && !result.endsWith(QLatin1Char(';')))
        result += QLatin1Char(';');
    return result + pair;
}

// PWD is preferred to Password when both are present.
QString PasswordOf(const QString &AConnectionString)
{
    return firstValue(AConnectionString, {"PWD", "Password"});
}

// Both spellings are removed, as PasswordOf would otherwise find the one left over.
QString RemovePassword(const QString &AConnectionString)
{
    return RemoveKey(RemoveKey(AConnectionString, QStringLiteral("PWD")), QStringLiteral("Password"));
}

// The spellings are tried in this order: the ODBC one first, then the two that NewSqlConnection
// reads.
QString UserNameOf(const QString &AConnectionString)
{
    return firstValue(AConnectionString, {"UID", "User_Name", "User"});
}

// Gives the Qt driver name for a definition: DriverID goes before Driver, case and outer blanks
// are ignored, and a known alias is translated, so "Driver=pg" gives "QPSQL". A name outside the
// table comes back in upper case, which is how "MSSQL" reaches the FireDAC factory's
// DialectCodeOf. Without either key the result is empty.
QString DriverOf(const QString &ADefinition)
{
    const QString driver = firstValue(ADefinition, {"DriverID", "Driver"}).trimmed().toUpper();
    static const QList<std::pair<QString, QString>> aliases = {
        {QStringLiteral("PG"), QStringLiteral("QPSQL")},         {QStringLiteral("POSTGRESQL"), QStringLiteral("QPSQL")},
        {QStringLiteral("MYSQL"), QStringLiteral("QMYSQL")},     {QStringLiteral("MARIADB"), QStringLiteral("QMYSQL")},
        {QStringLiteral("SQLITE"), QStringLiteral("QSQLITE")},   {QStringLiteral("FB"), QStringLiteral("QIBASE")},
        {QStringLiteral("FIREBIRD"), QStringLiteral("QIBASE")},  {QStringLiteral("IB"), QStringLiteral("QIBASE")},
        {QStringLiteral("ODBC"), QStringLiteral("QODBC")},       {QStringLiteral("ORA"), QStringLiteral("QOCI")},
    };
    for (const auto &[alias, name] : aliases)
        if (driver == alias)
            return name;
    return driver;
}

// The lookup ignores case and outer blanks. A driver without an entry is returned as it was given,
// with no parentheses, and DriverOfCaption passes such a name through.
QString DriverCaption(const QString &ADriver)
{
    static const QHash<QString, QString> names = {
        {QStringLiteral("QPSQL"), QStringLiteral("PostgreSQL")},
        {QStringLiteral("QMARIADB"), QStringLiteral("MariaDB / MySQL")},
        {QStringLiteral("QMYSQL"), QStringLiteral("MariaDB / MySQL")},
        {QStringLiteral("QSQLITE"), QStringLiteral("SQLite")},
        {QStringLiteral("QIBASE"), QStringLiteral("Firebird / InterBase")},
        {QStringLiteral("QODBC"), QStringLiteral("ODBC")},
    };
    const QString name = names.value(ADriver.trimmed().toUpper());
    return name.isEmpty() ? ADriver : QStringLiteral("%1 (%2)").arg(name, ADriver.trimmed());
}

QString DriverOfCaption(const QString &ACaption)
{
    // "PostgreSQL (QPSQL)" gives "QPSQL"; a typed driver name stays as typed.
    static const QRegularExpression captioned(QStringLiteral("^.*\\((Q[A-Za-z0-9_]+)\\)\\s*$"));
    // Only a name in parentheses at the very end that starts with a capital Q is taken, so other
    // parentheses in a typed text do not count.
    const QRegularExpressionMatch match = captioned.match(ACaption);
    return match.hasMatch() ? match.captured(1) : ACaption.trimmed();
}

// Builds the connection from a definition without opening it. AOwner is its QObject parent and so
// destroys it. Login values found in the definition are set here, and a caller that has asked for
// a login overwrites them afterwards.
vxplatform::TSqlConnection *NewSqlConnection(const QString &ADefinition, QObject *AOwner)
{
    auto *connection = new vxplatform::TSqlConnection(AOwner);
    const QString driver = DriverOf(ADefinition);
    if (!driver.isEmpty())
        connection->SetDriverName(driver);
    connection->SetDatabaseName(firstValue(ADefinition, {"Database"}));
    connection->SetHostName(firstValue(ADefinition, {"Server", "Host"}));
    bool ok = false;
    // A port that is missing, not a number, zero or negative leaves the connection's own default
    // in place.
    const int port = firstValue(ADefinition, {"Port"}).toInt(&ok);
    if (ok && port > 0)
        connection->SetPort(port);
    connection->SetUserName(firstValue(ADefinition, {"User_Name", "User"}));
    connection->SetPassword(PasswordOf(ADefinition));
    connection->SetConnectOptions(firstValue(ADefinition, {"Options"}));
    return connection;
}

QStringList OdbcDataSources()
{
    QStringList names;
    for (const auto &[name, driver] : dataSources())
        names << name;
    return names;
}

// Runs the same first-then-next loop as dataSources, but over the installed drivers. The
// attributes are fetched because the call delivers them with the name, and are not used.
QStringList OdbcDrivers()
{
    QStringList names;
    TOdbcEnvironment env;
    if (!env.Handle())
        return names;
    SQLCHAR name[512];
    SQLCHAR attributes[2048];
    SQLSMALLINT nameLength = 0, attributesLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(SQLDrivers(env.Handle(), direction, name, sizeof(name), &nameLength, attributes,
                                    sizeof(attributes), &attributesLength))) {
        names << fromSqlChars(name);
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

// Finds the driver description of a data source, ignoring case in its name. DialectCodeOf uses it
// to recognise the database behind a DSN; an unknown source gives an empty string.
QString OdbcDataSourceDriver(const QString &ADataSource)
{
    for (const auto &[name, driver] : dataSources())
        if (sameKey(name, ADataSource))
            return driver;
    return QString();
}

} // namespace zkdconn

// --- TZKDBaseConnectionFactory ----------------------------------------------------

TZKDBaseConnectionFactory::TZKDBaseConnectionFactory(const QString &AFileName, QObject *AOwner)
    : QObject(AOwner), fIniFile(std::make_unique<vxplatform::TIniFile>(AFileName))
{
}

// Destroying the unique_ptr member needs the complete TIniFile type, which this file includes.
TZKDBaseConnectionFactory::~TZKDBaseConnectionFactory() = default;

// Example: the connection "Sales" of the ADO factory is in the section "ADO Connections\Sales".
// The backslash is the separator, which is why CheckConnectionName refuses it in a name.
QString TZKDBaseConnectionFactory::SectionOf(const QString &AConnName) const
{
    return fSection + QLatin1Char('\\') + AConnName;
}

QString TZKDBaseConnectionFactory::FileName() const
{
    return fIniFile->FileName();
}

// Fills AItems with the names of this factory's connections, dropping whatever the list held. The
// other factories' sections are in the same file and are filtered out by the prefix.
void TZKDBaseConnectionFactory::GetConnections(QStringList &AItems)
{
    AItems.clear();
    for (const QString &section : fIniFile->ReadSections()) {
        // The length test comes first because it keeps the index into the section name in range;
        // it also drops a section with nothing after the backslash. The backslash test rejects
        // longer prefixes that merely begin the same way.
        if (section.size() <= fSection.size() + 1 || !section.startsWith(fSection, Qt::CaseInsensitive) ||
            section[fSection.size()] != QLatin1Char('\\'))
            continue;
        const QString name = section.mid(fSection.size() + 1);
        // A further backslash means a section nested below a connection, which is not a connection
        // itself.
        if (!name.contains(QLatin1Char('\\')))
            AItems << name;
    }
}

QStringList TZKDBaseConnectionFactory::Connections()
{
    QStringList items;
    GetConnections(items);
    return items;
}

bool TZKDBaseConnectionFactory::ConnectionExists(const QString &AConnName) const
{
    return fIniFile->SectionExists(SectionOf(AConnName));
}

// Returns an empty string for a usable name and otherwise the message to show. AOldName is the
// name under edit, or empty for a new connection.
QString TZKDBaseConnectionFactory::CheckConnectionName(const QString &ANewName, const QString &AOldName) const
{
    const QString name = ANewName.trimmed();
    if (name.isEmpty())
        return VXQB_TEXT("TZKDConnectionFactory", "msgEmptyName", "Enter a name for the connection.");
    // Brackets delimit section headers in an ini file and a backslash separates prefix and name,
    // so either would make the section unreadable under this name. Control characters include the
    // line breaks that SecretKeyOf uses as separators.
    for (QChar c : name)
        if (c == QLatin1Char('\\') || c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control)
            return VXQB_TEXT("TZKDConnectionFactory", "msgBadName",
                             "A connection name may not contain \"\\\", \"[\", \"]\" or line breaks.");
    // An edited connection may keep its name, although that name of course exists already. This
    // test must come before the one for existing names, or saving without renaming would be
    // refused.
    if (name == AOldName.trimmed() && !AOldName.isEmpty())
        return QString();
    if (ConnectionExists(name))
        return VXQB_TEXT("TZKDConnectionFactory", "msgNameExists", "A connection named \"%1\" already exists.")
            .arg(name);
    return QString();
}

// The default sets nothing up and reports success. The factories below replace it; for them false
// means that the login was cancelled, while a failed connection arrives as an exception.
bool TZKDBaseConnectionFactory::SetupQueryBuilder(TvxQueryBuilderCore *, const QString &, bool)
{
    return true;
}

// Forwards to the overload for the core, so a factory has to implement just that one.
bool TZKDBaseConnectionFactory::SetupQueryBuilder(TvxQueryBuilder *AQueryBuilder, const QString &AConnName,
                                                  bool APrompt)
{
    return SetupQueryBuilder(AQueryBuilder->Core(), AConnName, APrompt);
}

int TZKDBaseConnectionFactory::GetDialectCode(const QString &)
{
    return 0;
}

// False tells the caller that no connection was made and the name is unchanged.
bool TZKDBaseConnectionFactory::CreateConnection(QString &, QWidget *)
{
    return false;
}

bool TZKDBaseConnectionFactory::EditConnection(QString &, QWidget *)
{
    return false;
}

// Removes a connection together with its entries in the secret service. The editing functions also
// call it for a name that may not be stored yet.
void TZKDBaseConnectionFactory::DeleteConnection(const QString &AConnName)
{
    // The marks that tell which secrets exist are in the section itself, so they have to be read
    // before the section is erased; afterwards the service entries could no longer be found.
    for (const QString &key : {kConnectionString, kPassword})
        if (ReadValue(AConnName, key + kStoreSuffix) == kSecretService)
            zkdsecrets::Remove(SecretKeyOf(AConnName, key));
    fIniFile->EraseSection(SectionOf(AConnName));
}

// A missing entry counts as false. storeConnectionString depends on this, as it writes the key
// only when the password is kept.
bool TZKDBaseConnectionFactory::SavePassword(const QString &AConnName) const
{
    return fIniFile->ReadBool(SectionOf(AConnName), kSavePassword, false);
}

QString TZKDBaseConnectionFactory::ReadValue(const QString &AConnName, const QString &AKey) const
{
    return fIniFile->ReadString(SectionOf(AConnName), AKey);
}

// Writes one value and keeps the file readable by its owner alone, both when it creates the file
// and when it finds an existing one.
void TZKDBaseConnectionFactory::WriteValue(const QString &AConnName, const QString &AKey, const QString &AValue)
{
    const QString fileName = fIniFile->FileName();
    if (!QFileInfo::exists(fileName)) {
        // Made empty and private first: the writes that follow keep its permissions.
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        QFile file(fileName);
        if (file.open(QIODevice::WriteOnly))
            file.close();
    }
    // An existing file may have wider rights from before; they are narrowed before the value goes
    // in.
    QFile::setPermissions(fileName, kOwnerOnlyFile);
    fIniFile->WriteString(SectionOf(AConnName), AKey, AValue);
    // Set once more in case the write itself changed the file's rights.
    QFile::setPermissions(fileName, kOwnerOnlyFile);
}

void TZKDBaseConnectionFactory::DeleteValue(const QString &AConnName, const QString &AKey)
{
    fIniFile->DeleteKey(SectionOf(AConnName), AKey);
}

// The key joins the absolute file path, the section and the value's name, one to a line, so equal
// connection names in two files or two factories do not share a secret. It also means that secrets
// are no longer found once the ini file is moved or the section prefix changes.
QString TZKDBaseConnectionFactory::SecretKeyOf(const QString &AConnName, const QString &AKey) const
{
    return QFileInfo(FileName()).absoluteFilePath() + QLatin1Char('\n') + SectionOf(AConnName) +
           QLatin1Char('\n') + AKey;
}

// The "Store" mark decides where to look. Without it, the value in the file is the whole value.
QString TZKDBaseConnectionFactory::ReadSecretValue(const QString &AConnName, const QString &AKey) const
{
    if (ReadValue(AConnName, AKey + kStoreSuffix) == kSecretService) {
        // Where the service does not answer now, the file's value less its
        // secret: the login then asks for the password.
        if (const std::optional<QString> secret = zkdsecrets::Read(SecretKeyOf(AConnName, AKey)))
            return *secret;
    }
    return ReadValue(AConnName, AKey);
}

// Stores a value that contains a secret. ASecretValue is the full value, and APublicValue is what
// the file holds when the service has taken the full one, for example the connection string
// without its password.
void TZKDBaseConnectionFactory::WriteSecretValue(const QString &AConnName, const QString &AKey,
                                                 const QString &ASecretValue, const QString &APublicValue)
{
    // The service is written first, so the mark is set only for a secret that was really stored.
    // If the service refuses, the full value goes into the file instead.
    if (zkdsecrets::Write(SecretKeyOf(AConnName, AKey), ASecretValue)) {
        WriteValue(AConnName, AKey, APublicValue);
        WriteValue(AConnName, AKey + kStoreSuffix, kSecretService);
    } else {
        WriteValue(AConnName, AKey, ASecretValue);
        // An old mark has to go, or ReadSecretValue would go on asking the service and could
        // return an outdated secret in place of the value just written.
        DeleteValue(AConnName, AKey + kStoreSuffix);
    }
}

// Takes over AProvider: on success the builder uses it, and on an exception it is deleted here and
// the exception passed on, so the caller must not touch it after a failure.
void TZKDBaseConnectionFactory::HandOver(TvxQueryBuilderCore *AQueryBuilder, TvxBaseMetadataProvider *AProvider)
{
    try {
        // Connecting comes before the assignment, so a failed connection leaves the builder with
        // the provider it had.
        AProvider->Connect();
        AQueryBuilder->SetMetadataProvider(AProvider);
        // A provider that is not connected after Connect() puts the builder into offline work.
        AQueryBuilder->SetWorkOffline(!AProvider->Connected());
    } catch (...) {
        // If the failure came after the assignment, the builder must let go of the provider before
        // it is deleted, or it would keep a dangling pointer.
        if (AQueryBuilder->MetadataProvider() == AProvider)
            AQueryBuilder->SetMetadataProvider(nullptr);
        delete AProvider;
        throw;
    }
}

namespace {

// The ADO and Qt Sql editing dialog: on OK the name and string it holds.
bool runEditDialog(TZKDBaseConnectionFactory *AFactory, QWidget *AParent, TvxConnectionType AType,
                   const QString &AOldName, QString &AConnName, QString &AConnectionString, bool &ASavePassword)
{
    TfmZKDEditConnection dialog(AParent, AType);
    // Gives the dialog the factory's own name check, with the old name bound in so that an
    // unchanged name passes.
    dialog.OnCheckName = [AFactory, AOldName](const QString &AName) {
        return AFactory->CheckConnectionName(AName, AOldName);
    };
    dialog.editName->setText(AConnName);
    dialog.SetConnectionString(AConnectionString);
    dialog.cbSavePassword->setChecked(ASavePassword);
    // The caller's variables are assigned only after this test, so a cancelled dialog leaves them
    // as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    AConnName = dialog.editName->text().trimmed();
    AConnectionString = dialog.ConnectionString();
    ASavePassword = dialog.cbSavePassword->isChecked();
    return true;
}

} // namespace

namespace {

// Stores a connection string, leaving its password out unless asked to keep it.
void storeConnectionString(TZKDBaseConnectionFactory *AFactory, const QString &AConnName,
                                  const QString &AConnectionString, bool ASavePassword)
{
    if (ASavePassword)
        AFactory->WriteSecretValue(AConnName, kConnectionString, AConnectionString,
                                   zkdconn::RemovePassword(AConnectionString));
    else
        AFactory->WriteValue(AConnName, kConnectionString, zkdconn::RemovePassword(AConnectionString));
    // The key is written only for true. That is enough because the caller has deleted the entry
    // beforehand, so no older "1" can remain.
    if (ASavePassword)
        AFactory->WriteValue(AConnName, kSavePassword, QStringLiteral("1"));
}

// Creates or edits an ADO or Qt Sql connection.
bool editStringConnection(TZKDBaseConnectionFactory *AFactory, QWidget *AParent, QString &AConnName,
                                 bool AExisting)
{
    // An empty old name makes CheckConnectionName treat the entry as new, so a name already in use
    // is refused.
    const QString oldName = AExisting ? AConnName : QString();
    QString name = AConnName;
    // The full string is read back, with its password if one was kept, so that saving again does
    // not lose it.
    QString text = AExisting ? AFactory->ReadSecretValue(AConnName, kConnectionString) : QString();
    bool save = AExisting && AFactory->SavePassword(AConnName);
    if (!runEditDialog(AFactory, AParent, AFactory->ConnectionType(), oldName, name, text, save))
        return false;
    // The name is checked here whatever the dialog did, and before anything is deleted: a refusal
    // throws and leaves the stored connection intact.
    const QString refusal = AFactory->CheckConnectionName(name, oldName);
    if (!refusal.isEmpty())
        throw EZKDConnectionError(refusal);
    if (AExisting)
        AFactory->DeleteConnection(oldName);
    // Clears what may be left under the new name, secrets included, so that the writes below start
    // from an empty section. For an edit without renaming it repeats the deletion above.
    AFactory->DeleteConnection(name);
    storeConnectionString(AFactory, name, text, save);
    // Reports the final name, which may differ from the one passed in.
    AConnName = name;
    return true;
}

} // namespace

// --- ADO --------------------------------------------------------------------------

TZKDADOConnectionFactory::TZKDADOConnectionFactory(const QString &AFileName, QObject *AOwner)
    : TZKDBaseConnectionFactory(AFileName, AOwner)
{
    // This prefix is part of every stored section name and secret key, so changing it hides the
    // connections already saved.
    fSection = QStringLiteral("ADO Connections");
    fName = QStringLiteral("ADO");
    fIsSupportMultiQueries = true;
}

bool TZKDADOConnectionFactory::SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName,
                                                 bool APrompt)
{
    const QString stored = ReadSecretValue(AConnName, kConnectionString);
    // An entry without a connection string has nothing to open; this counts as success and leaves
    // the builder alone.
    if (stored.trimmed().isEmpty())
        return true;
    QString user = zkdconn::UserNameOf(stored);
    // Unless the password was to be kept, it is treated as missing, and resolveLogin then asks if
    // the string names a user.
    QString password = SavePassword(AConnName) ? zkdconn::PasswordOf(stored) : QString();
    const QString givenUser = user;
    if (!resolveLogin(AConnName, APrompt, user, password))
        return false;
    // The password leaves the string and is given to the connection separately below.
    QString text = zkdconn::RemovePassword(stored);
    // The string is touched only when the login changed the user. All three spellings are removed
    // before UID is set, or an old name could stay beside the new one: "Server=h;User=bob" with
    // "ann" entered becomes "Server=h;UID=ann". A cleared name leaves no user in the string.
    if (user != givenUser) {
        text = zkdconn::RemoveKey(zkdconn::RemoveKey(zkdconn::RemoveKey(text, QStringLiteral("UID")),
                                                     QStringLiteral("User_Name")),
                                  QStringLiteral("User"));
        if (!user.isEmpty())
            text = zkdconn::SetValue(text, QStringLiteral("UID"), user);
    }
    // The factory owns the provider and the provider owns the connection, so deleting the provider
    // in HandOver removes both.
    auto *provider = new TvxADOMetadataProvider(this);
    auto *connection = new vxplatform::TOdbcConnection(provider);
    connection->SetConnectionString(text);
    connection->SetPassword(password);
    connection->SetConnectTimeout(vxplatform::TSqlConnection::DefaultConnectTimeout);
    provider->SetConnection(connection);
    HandOver(AQueryBuilder, provider);
    return true;
}

// Finds the dialect code by looking for known fragments in the upper-case provider or driver name.
// The first match wins, and 4 is the answer for an empty string or an unknown name.
int TZKDADOConnectionFactory::DialectCodeOf(const QString &AConnectionString)
{
    if (AConnectionString.trimmed().isEmpty())
        return 4;
    // This connection only takes the string apart and is not opened.
    vxplatform::TOdbcConnection connection;
    connection.SetConnectionString(AConnectionString);
    QString provider = connection.Provider().toUpper();
    if (provider.contains(QLatin1String("SQLOLEDB")) || provider.contains(QLatin1String("SQLNCLI")))
        return 17;
    if (provider.contains(QLatin1String("JET")))
        return 75;
    if (provider.contains(QLatin1String("ORA")))
        return 56;
    if (provider.contains(QLatin1String("MYSQLPROV")))
        return 24;
    // No OLE DB provider here: the ODBC driver, that of the data source when one is named.
    if (provider.isEmpty()) {
        // With "DSN=Sales" whose driver is described as "PostgreSQL Unicode", the name becomes
        // "POSTGRESQL UNICODE" and the test for POSTGRES below returns 30.
        const QString dsn = zkdconn::Value(AConnectionString, QStringLiteral("DSN"));
        if (!dsn.isEmpty())
            provider = zkdconn::OdbcDataSourceDriver(dsn).toUpper();
    }
    if (provider.contains(QLatin1String("POSTGRES")))
        return 30;
    if (provider.contains(QLatin1String("MYSQL")) || provider.contains(QLatin1String("MARIADB")))
        return 24;
    if (provider.contains(QLatin1String("SQLITE")))
        return 40;
    if (provider.contains(QLatin1String("SQL SERVER")))
        return 17;
    return 4;
}

int TZKDADOConnectionFactory::GetDialectCode(const QString &AConnName)
{
    // The value in the file is enough, since the password has no bearing on the dialect; the
    // secret service is not asked.
    return DialectCodeOf(ReadValue(AConnName, kConnectionString));
}

bool TZKDADOConnectionFactory::CreateConnection(QString &AConnName, QWidget *AParent)
{
    return editStringConnection(this, AParent, AConnName, false);
}

bool TZKDADOConnectionFactory::EditConnection(QString &AConnName, QWidget *AParent)
{
    return editStringConnection(this, AParent, AConnName, true);
}

// --- FireDAC (Qt Sql) -----------------------------------------------------------------

TZKDFireDACConnectionFactory::TZKDFireDACConnectionFactory(const QString &AFileName, QObject *AOwner)
    : TZKDBaseConnectionFactory(AFileName, AOwner)
{
    fSection = QStringLiteral("FireDAC Connections");
    fName = QStringLiteral("FireDAC");
    fIsSupportMultiQueries = true;
}

// Follows the ADO steps, but the login is set on the connection object, so the user name in the
// string needs no rewriting.
bool TZKDFireDACConnectionFactory::SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName,
                                                     bool APrompt)
{
    const QString stored = ReadSecretValue(AConnName, kConnectionString);
    if (stored.trimmed().isEmpty())
        return true;
    QString user = zkdconn::UserNameOf(stored);
    QString password = SavePassword(AConnName) ? zkdconn::PasswordOf(stored) : QString();
    if (!resolveLogin(AConnName, APrompt, user, password))
        return false;
    auto *provider = new TvxFireDACMetadataProvider(this);
    vxplatform::TSqlConnection *connection = zkdconn::NewSqlConnection(zkdconn::RemovePassword(stored), provider);
    // Replaces the user NewSqlConnection took from the definition with the outcome of the login.
    // It also covers a name given as UID, which NewSqlConnection does not read.
    connection->SetUserName(user);
    connection->SetPassword(password);
    provider->SetConnection(connection);
    HandOver(AQueryBuilder, provider);
    return true;
}

int TZKDFireDACConnectionFactory::DialectCodeOf(const QString &ADefinition)
{
    if (ADefinition.trimmed().isEmpty())
        return 4;
    const QString driver = zkdconn::DriverOf(ADefinition);
    // DriverOf has no alias for this name and passes it through, so it is handled before the
    // lookup by Qt driver name.
    if (driver == QLatin1String("MSSQL"))
        return 17;
    return zkddemo::DialectCodeOfQtDriver(driver);
}

int TZKDFireDACConnectionFactory::GetDialectCode(const QString &AConnName)
{
    return DialectCodeOf(ReadValue(AConnName, kConnectionString));
}

bool TZKDFireDACConnectionFactory::CreateConnection(QString &AConnName, QWidget *AParent)
{
    return editStringConnection(this, AParent, AConnName, false);
}

bool TZKDFireDACConnectionFactory::EditConnection(QString &AConnName, QWidget *AParent)
{
    return editStringConnection(this, AParent, AConnName, true);
}

// --- ODBC -------------------------------------------------------------------------

TZKDODBCConnectionFactory::TZKDODBCConnectionFactory(const QString &AFileName, QObject *AOwner)
    : TZKDBaseConnectionFactory(AFileName, AOwner)
{
    fSection = QStringLiteral("ODBC Connections");
    fName = QStringLiteral("ODBC");
    fIsSupportMultiQueries = false;
}

// Unlike the ADO factory, the user name and password come from keys of their own, not from the
// connection string.
bool TZKDODBCConnectionFactory::SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName,
                                                  bool APrompt)
{
    const QString stored = ReadSecretValue(AConnName, kConnectionString);
    if (stored.trimmed().isEmpty())
        return true;
    QString user = ReadValue(AConnName, QStringLiteral("Username"));
    QString password = SavePassword(AConnName) ? ReadSecretValue(AConnName, kPassword) : QString();
    if (!resolveLogin(AConnName, APrompt, user, password))
        return false;
    QString text = zkdconn::RemovePassword(stored);
    // A user name replaces the UID in the string or adds one. Without a user name, a UID already
    // in the string stays in force.
    if (!user.isEmpty())
        text = zkdconn::SetValue(text, QStringLiteral("UID"), user);
    auto *provider = new TvxADOMetadataProvider(this);
    auto *connection = new vxplatform::TOdbcConnection(provider);
    connection->SetConnectionString(text);
    connection->SetPassword(password);
    connection->SetConnectTimeout(vxplatform::TSqlConnection::DefaultConnectTimeout);
    provider->SetConnection(connection);
    HandOver(AQueryBuilder, provider);
    return true;
}

static bool editOdbcConnection(TZKDBaseConnectionFactory *AFactory, QWidget *AParent, QString &AConnName,
                               bool AExisting)
{
    const QString oldName = AExisting ? AConnName : QString();
    TfmZKDEditODBCConnection dialog(AParent);
    // The old name is captured by value and is empty for a new connection, as in
    // editStringConnection.
    dialog.OnCheckName = [AFactory, oldName](const QString &AName) {
        return AFactory->CheckConnectionName(AName, oldName);
    };
    dialog.editName->setText(AConnName);
    if (AExisting) {
        dialog.SetConnectionString(AFactory->ReadSecretValue(AConnName, kConnectionString));
        dialog.edLogin->setText(AFactory->ReadValue(AConnName, QStringLiteral("Username")));
        const bool save = AFactory->SavePassword(AConnName);
        dialog.cbSavePassword->setChecked(save);
        // The password field is filled only if the password was to be kept; otherwise it starts
        // empty.
        if (save)
            dialog.edPassword->setText(AFactory->ReadSecretValue(AConnName, kPassword));
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const QString name = dialog.editName->text().trimmed();
    // As with the other kinds, the refusal comes before the deletions, so a bad name costs nothing
    // that is stored.
    const QString refusal = AFactory->CheckConnectionName(name, oldName);
    if (!refusal.isEmpty())
        throw EZKDConnectionError(refusal);
    const bool save = dialog.cbSavePassword->isChecked();
    if (AExisting)
        AFactory->DeleteConnection(oldName);
    AFactory->DeleteConnection(name);
    // The string is read from the dialog, not from the file, so the deletions above do not affect
    // it. With the password kept, the comparison below sends the string to the secret service only
    // if removing the password changes it.
    const QString text = dialog.ConnectionString();
    // A password written into the string itself is a secret like the other.
    if (save && text != zkdconn::RemovePassword(text))
        AFactory->WriteSecretValue(name, kConnectionString, text, zkdconn::RemovePassword(text));
    else
        AFactory->WriteValue(name, kConnectionString, zkdconn::RemovePassword(text));
    AFactory->WriteValue(name, QStringLiteral("Username"), dialog.edLogin->text());
    if (save) {
        // The file's share of the password is an empty string. If the service does not answer
        // later, the password reads as empty and resolveLogin asks for it when a user is named.
        AFactory->WriteSecretValue(name, kPassword, dialog.edPassword->text(), QString());
        AFactory->WriteValue(name, kSavePassword, QStringLiteral("1"));
    }
    AConnName = name;
    return true;
}

bool TZKDODBCConnectionFactory::CreateConnection(QString &AConnName, QWidget *AParent)
{
    return editOdbcConnection(this, AParent, AConnName, false);
}

bool TZKDODBCConnectionFactory::EditConnection(QString &AConnName, QWidget *AParent)
{
    return editOdbcConnection(this, AParent, AConnName, true);
}

// --- XML --------------------------------------------------------------------------

TZKDXMLConnectionFactory::TZKDXMLConnectionFactory(const QString &AFileName, QObject *AOwner)
    : TZKDBaseConnectionFactory(AFileName, AOwner)
{
    fSection = QStringLiteral("XML Connections");
    fName = QStringLiteral("XML");
    fIsSupportMultiQueries = false;
    const QString sampleName = QStringLiteral("Northwind.xml");
    const QString found = FindSampleMetadataFile();
    // Registers the sample file as a connection, and writes only when its path differs, so the ini
    // file is not rewritten at each start. After the program has moved, the entry follows to the
    // new place.
    if (ReadValue(sampleName, QStringLiteral("FilePath")) != found)
        WriteValue(sampleName, QStringLiteral("FilePath"), found);
}

// Loads the metadata straight from the file into the container and sets the builder to offline
// work, as there is no database behind it. There is no login, so the prompt flag has no use here.
bool TZKDXMLConnectionFactory::SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName, bool)
{
    const QString path = ReadValue(AConnName, QStringLiteral("FilePath"));
    if (path.isEmpty())
        return true;
    AQueryBuilder->MetadataContainer()->LoadFromXMLFile(path);
    AQueryBuilder->SetWorkOffline(true);
    return true;
}

bool TZKDXMLConnectionFactory::CreateConnection(QString &AConnName, QWidget *AParent)
{
    QString path;
    // The path comes from the first source available: the LoadMetadataWizard hook, then the
    // registered wizard, then a plain file dialog.
    if (LoadMetadataWizard)
        path = LoadMetadataWizard(AParent);
    else if (IsLoadMetadataWizardRegistered()) {
        // The builder's loading wizard: connects, loads and saves the file.
        if (!ShowLoadMetadataWizard(path))
            return false;
    } else
        path = QFileDialog::getOpenFileName(
            AParent, VXQB_TEXT("TZKDConnectionFactory", "msgOpenMetadata", "Open a metadata file"), QString(),
            VXQB_TEXT("TZKDConnectionFactory", "msgMetadataFiles", "Metadata XML files (*.xml);;All files (*)"));
    // A cancelled file dialog or a hook that returns nothing ends here, with nothing written.
    if (path.isEmpty())
        return false;
    // The bare file name serves as the connection name, so a second "orders.xml" from another
    // folder is refused as already existing.
    const QString name = QFileInfo(path).fileName();
    const QString refusal = CheckConnectionName(name);
    if (!refusal.isEmpty())
        throw EZKDConnectionError(refusal);
    // The path is stored as absolute, so the entry does not depend on the current folder of a
    // later run.
    WriteValue(name, QStringLiteral("FilePath"), QFileInfo(path).absoluteFilePath());
    AConnName = name;
    return true;
}

// Edits the contents of the metadata file itself; the connection's name and path stay the same.
bool TZKDXMLConnectionFactory::EditConnection(QString &AConnName, QWidget *)
{
    const QString path = ReadValue(AConnName, QStringLiteral("FilePath"));
    if (path.isEmpty())
        return false;
    // The container needs a context with a syntax to work in. These are local to the call and
    // separate from any open query builder.
    TvxUniversalSyntaxProvider syntax;
    TvxBaseSQLContext context;
    context.SetSyntaxProvider(&syntax);
    TvxMetadataContainer container(nullptr, &context);
    context.SetMetadataContainer(&container);
    // Locals are destroyed in reverse order, so the container goes before the context. This guard,
    // declared last, runs first and takes the container out of the context, which would otherwise
    // hold a pointer to a destroyed object. It does so on an exception from loading or saving as
    // well.
    struct TUnbind
    {
        TvxBaseSQLContext &Context;
        ~TUnbind() { Context.SetMetadataContainer(nullptr); }
    } unbind{context};
    container.LoadFromXMLFile(path);
    // Changes were made to the container in memory, so cancelling leaves the file as it was.
    if (!ShowMetadataContainerEditor(&container, false, nullptr))
        return false;
    container.SaveToXMLFile(path);
    return true;
}

// --- the process-wide list ------------------------------------------------------------

namespace {

// Empty means that the default file in the settings folder is used.
QString &connectionsFileOverride()
{
    static QString fileName;
    return fileName;
}

QList<TZKDBaseConnectionFactory *> &factoryList()
{
    static QList<TZKDBaseConnectionFactory *> list;
    return list;
}

} // namespace

// Returns the shared list and builds it when it is empty, at first use or after
// FreeConnectionFactories. The list owns the factories; callers must not delete them.
const QList<TZKDBaseConnectionFactory *> &ConnectionFactories()
{
    QList<TZKDBaseConnectionFactory *> &list = factoryList();
    if (list.isEmpty()) {
        const QString fileName =
            connectionsFileOverride().isEmpty() ? GetConnectionsFileName() : connectionsFileOverride();
        list << new TZKDADOConnectionFactory(fileName) << new TZKDFireDACConnectionFactory(fileName)
             << new TZKDODBCConnectionFactory(fileName);
        // The XML factory may write the sample entry as it is constructed and can therefore throw.
        // Freeing the three factories already listed makes the next call start over; otherwise it
        // would find a list that is not empty and return it without the fourth.
        try {
            list << new TZKDXMLConnectionFactory(fileName);
        } catch (...) {
            FreeConnectionFactories();
            throw;
        }
        static bool routineAdded = false;
        // The routine runs as the application object is destroyed, so the factories, being
        // QObjects, do not outlive it. It is registered once per process, which also covers lists
        // built later because it frees whatever the list holds at that time. Without an
        // application object the next rebuild tries again.
        if (!routineAdded && QCoreApplication::instance()) {
            routineAdded = true;
            qAddPostRoutine(FreeConnectionFactories);
        }
    }
    return list;
}

void FreeConnectionFactories()
{
    QList<TZKDBaseConnectionFactory *> list;
    // The shared list is emptied before the factories are destroyed, so code that runs during
    // their destruction does not meet half-deleted entries. Calling this on an empty list does
    // nothing.
    list.swap(factoryList());
    qDeleteAll(list);
}

void SetConnectionsFile(const QString &AFileName)
{
    // The existing factories are bound to the old file, so they have to go; the next
    // ConnectionFactories() call builds new ones on AFileName. An empty name returns to the
    // default file.
    FreeConnectionFactories();
    connectionsFileOverride() = AFileName;
}
