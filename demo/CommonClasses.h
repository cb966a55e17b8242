#pragma once
// The demo's connection factories and its connections file.
//
// A connection factory knows one kind of connection: it lists the saved
// connections of its kind, lets the person create, edit and delete them,
// keeps them in the per-user connections file "connections.ini", names the
// dialect code of a connection and prepares a query builder for one. Four
// factories exist, in this order (the order of the pages of the connection
// dialog):
//
//   "ADO"      an ODBC connection string, through the ODBC metadata provider
//              (TvxADOMetadataProvider over vxplatform::TOdbcConnection)
//   "FireDAC"  a Qt Sql connection definition, through the Qt Sql metadata
//              provider (TvxFireDACMetadataProvider over vxplatform::TSqlConnection)
//   "ODBC"     an ODBC connection string with a user name, through the ODBC
//              metadata provider
//   "XML"      an offline catalog: a metadata XML file
//
// The file holds one section per connection, named by the factory's section
// and the connection's name ("ADO Connections\Sales"). Every write reaches
// the file at once, so the four factories see each other's changes.
//
// Passwords are not kept in the file unless the person asks for it
// ("SavePassword=1" in the connection's section): they are asked when the
// connection opens. The settings folder is made 0700 and the file 0600.
// Passwords never appear in error texts.
//
//     const auto &factories = ConnectionFactories();
//     TZKDBaseConnectionFactory *factory = factories.at(1);
//     if (factory->SetupQueryBuilder(builder, QStringLiteral("Sales"), false))
//         ... ApplyDialectCode(factory->GetDialectCode(QStringLiteral("Sales"))) ...

#include "platform/Exception.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;
class TvxBaseMetadataProvider;
class TvxQueryBuilder;
class TvxQueryBuilderCore;

namespace vxplatform {
class TIniFile;
class TOdbcConnection;
class TSqlConnection;
} // namespace vxplatform

// The kinds of connection the editing dialog serves.
enum TvxConnectionType { ctUnknown, ctADO, ctFireDAC, ctOBDC, ctXML };

// Raised for a refused connection name or a connection that cannot be used.
class EZKDConnectionError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EZKDConnectionError"); }
};

// The settings folder: the generic configuration folder of the user
// ($XDG_CONFIG_HOME, else ~/.config) followed by "Quorvel/ZKDDemo/"; it ends
// with a "/". The folder and its parents are made when missing, the folder
// itself with the permissions 0700; a failure is not reported here (writing
// the connections file fails instead).
QString GetSettingsFolder();
// The settings folder followed by "connections.ini".
QString GetConnectionsFileName();
// The full path of one of the demo's data files (the sample database, the
// sample metadata file), or an empty text: looked for in the program's
// folder, then in the data folder of the installed program ("share/vxqb"
// beside its "bin"), then in the first to the sixth folder above the
// program's (a build tree).
QString FindDemoDataFile(const QString &AName);
// FindDemoDataFile of the sample metadata file "Northwind.xml".
QString FindSampleMetadataFile();

// Asks for the user name and password of a connection as it opens (the
// user name comes filled in, the password empty); false: the person
// cancelled. Unset: the demo's login dialog (TfmZKDLogin).
using TZKDLoginPromptHandler =
    std::function<bool(const QString &AConnName, QString &AUserName, QString &APassword)>;
void SetLoginPromptHandler(TZKDLoginPromptHandler AHandler);
bool AskLogin(const QString &AConnName, QString &AUserName, QString &APassword);

// --- connection strings -----------------------------------------------------
// "Key=value;..." texts; a value may be in braces, where "}}" stands for "}".
namespace zkdconn {
// The value of the first key of that name (compared without regard to case).
QString Value(const QString &AConnectionString, const QString &AKey);
// AConnectionString with every pair of that key removed.
QString RemoveKey(const QString &AConnectionString, const QString &AKey);
// AConnectionString with the key set to AValue (braced when it needs it):
// the first pair of that key replaced, else one appended.
QString SetValue(const QString &AConnectionString, const QString &AKey, const QString &AValue);
// The password of an ODBC connection string ("PWD", "Password") or of a Qt
// Sql definition ("Password").
QString PasswordOf(const QString &AConnectionString);
// AConnectionString without its password pairs.
QString RemovePassword(const QString &AConnectionString);
// The user name of an ODBC connection string ("UID", "User", "User_Name") or
// of a Qt Sql definition ("User_Name", "User").
QString UserNameOf(const QString &AConnectionString);
// A Qt Sql connection from a definition string: "DriverID" (a Qt driver
// name, QPSQL, QMYSQL, QSQLITE, QIBASE, QODBC, ..., or one of the aliases PG,
// MySQL, MariaDB, SQLite, FB, Firebird, IB, ODBC, MSSQL, Ora), "Database",
// "Server" (or "Host"), "Port", "User_Name" (or "User"), "Password" and
// "Options" (Qt's connect options). Not opened; owned by AOwner.
vxplatform::TSqlConnection *NewSqlConnection(const QString &ADefinition, QObject *AOwner = nullptr);
// The Qt driver name a definition string names (aliases resolved,
// upper-cased); empty when it names none.
QString DriverOf(const QString &ADefinition);
// What the connection dialogs show for a Qt driver name: the database's
// name with the driver name in brackets ("PostgreSQL (QPSQL)"); a driver of
// no known database as it is.
QString DriverCaption(const QString &ADriver);
// The driver name of such a caption; a text typed in its place as it is.
QString DriverOfCaption(const QString &ACaption);
// The ODBC data sources the system knows (user and system ones), by name.
QStringList OdbcDataSources();
// The ODBC drivers installed.
QStringList OdbcDrivers();
// The driver of an ODBC data source; empty when it is not known.
QString OdbcDataSourceDriver(const QString &ADataSource);
} // namespace zkdconn

// --- factories ----------------------------------------------------------------

class TZKDBaseConnectionFactory : public QObject
{
    Q_OBJECT

public:
    // Works on the connections file AFileName.
    explicit TZKDBaseConnectionFactory(const QString &AFileName, QObject *AOwner = nullptr);
    ~TZKDBaseConnectionFactory() override;

    // The caption of the factory's page in the connection dialog.
    const QString &Name() const { return fName; }
    void SetName(const QString &AValue) { fName = AValue; }
    // Whether connections of this kind run several queries at once.
    bool IsSupportMultiQueries() const { return fIsSupportMultiQueries; }
    void SetIsSupportMultiQueries(bool AValue) { fIsSupportMultiQueries = AValue; }
    // The factory's section name in the file ("ADO Connections").
    const QString &Section() const { return fSection; }
    // The section of a connection: the factory's section, "\" and the name.
    QString SectionOf(const QString &AConnName) const;
    QString FileName() const;
    vxplatform::TIniFile *IniFile() const { return fIniFile.get(); }
    // The dialog's connection type of this factory.
    virtual TvxConnectionType ConnectionType() const { return ctUnknown; }

    // AItems becomes the names of the saved connections, in file order.
    virtual void GetConnections(QStringList &AItems);
    QStringList Connections();
    bool ConnectionExists(const QString &AConnName) const;
    // Empty when ANewName may name a connection (being renamed from
    // AOldName, or new when AOldName is empty), else the reason it may not:
    // empty, holding "\", "[", "]" or a line break, or the name of another
    // connection of this factory.
    QString CheckConnectionName(const QString &ANewName, const QString &AOldName = QString()) const;

    // Prepares the query builder for the named connection: a metadata
    // provider with an open connection (owned by the factory until the
    // builder's window takes it), or a catalog loaded from a file. A
    // connection that is not set up leaves the builder as it was. APrompt
    // asks the user name and password even when a password is stored.
    // False when the person cancelled the login; a connection error
    // propagates after the provider has been freed.
    virtual bool SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName, bool APrompt);
    bool SetupQueryBuilder(TvxQueryBuilder *AQueryBuilder, const QString &AConnName, bool APrompt);
    // The dialect code of the connection (the query window's code table); 4
    // when it is not set up.
    virtual int GetDialectCode(const QString &AConnName);
    // Lets the person define a new connection, proposing AConnName; on true
    // AConnName is the name it was stored under. AParent: the dialogs' owner.
    virtual bool CreateConnection(QString &AConnName, QWidget *AParent = nullptr);
    // Lets the person change the named connection; on true AConnName is its
    // (possibly new) name. A new name that another connection has is refused.
    virtual bool EditConnection(QString &AConnName, QWidget *AParent = nullptr);
    // Erases the connection's section with all its keys.
    virtual void DeleteConnection(const QString &AConnName);

    // Whether the connection keeps its password in the file.
    bool SavePassword(const QString &AConnName) const;

    // A key of a connection's section, read from the file anew.
    QString ReadValue(const QString &AConnName, const QString &AKey) const;
    // Writes a key of a connection's section at once; the file is made 0600
    // (before its first write) in a 0700 folder.
    void WriteValue(const QString &AConnName, const QString &AKey, const QString &AValue);
    void DeleteValue(const QString &AConnName, const QString &AKey);
    // A key whose value may hold a secret (a saved password, or a connection
    // string with one): the value the desktop's secret service keeps where
    // the file refers to it and the service answers, else the file's own.
    QString ReadSecretValue(const QString &AConnName, const QString &AKey) const;
    // Where a secret service runs, ASecretValue goes there and the file keeps
    // APublicValue (the value less its secret) and a reference ("<AKey>Store");
    // else the file keeps ASecretValue, as WriteValue writes it.
    void WriteSecretValue(const QString &AConnName, const QString &AKey, const QString &ASecretValue,
                          const QString &APublicValue);

protected:
    // The provider that SetupQueryBuilder made for a builder: hands it over
    // (WorkOffline follows its Connected); frees it when that raises.
    void HandOver(TvxQueryBuilderCore *AQueryBuilder, TvxBaseMetadataProvider *AProvider);

    QString fSection;
    QString fName;
    bool fIsSupportMultiQueries = false;

private:
    // The secret service's key of a connection's value: the file, the section and the key.
    QString SecretKeyOf(const QString &AConnName, const QString &AKey) const;

    std::unique_ptr<vxplatform::TIniFile> fIniFile;
};

// ADO: "ConnectionString" (an ODBC connection string; "Provider=" names an
// OLE DB provider, "Driver=" or "DSN=" an ODBC driver or data source).
class TZKDADOConnectionFactory : public TZKDBaseConnectionFactory
{
    Q_OBJECT
public:
    explicit TZKDADOConnectionFactory(const QString &AFileName, QObject *AOwner = nullptr);
    TvxConnectionType ConnectionType() const override { return ctADO; }
    bool SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName, bool APrompt) override;
    using TZKDBaseConnectionFactory::SetupQueryBuilder;
    // By the provider the string names (upper-cased): "SQLOLEDB" or
    // "SQLNCLI" 17, "JET" 75, "ORA" 56, "MYSQLPROV" 24; else by the ODBC
    // driver (that of the data source for "DSN="): PostgreSQL 30, MySQL or
    // MariaDB 24, SQLite 40, SQL Server 17, Oracle 56; else 4.
    int GetDialectCode(const QString &AConnName) override;
    bool CreateConnection(QString &AConnName, QWidget *AParent = nullptr) override;
    bool EditConnection(QString &AConnName, QWidget *AParent = nullptr) override;
    // The code of a connection string, as above.
    static int DialectCodeOf(const QString &AConnectionString);
};

// FireDAC: "ConnectionString", a Qt Sql definition (zkdconn::NewSqlConnection).
class TZKDFireDACConnectionFactory : public TZKDBaseConnectionFactory
{
    Q_OBJECT
public:
    explicit TZKDFireDACConnectionFactory(const QString &AFileName, QObject *AOwner = nullptr);
    TvxConnectionType ConnectionType() const override { return ctFireDAC; }
    bool SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName, bool APrompt) override;
    using TZKDBaseConnectionFactory::SetupQueryBuilder;
    // By the driver: MSSQL (QTDS) 17, MySQL (QMYSQL, QMARIADB) 24, Oracle
    // (QOCI) 53, PostgreSQL (QPSQL) 30, SQLite (QSQLITE) 40; any other 4.
    int GetDialectCode(const QString &AConnName) override;
    bool CreateConnection(QString &AConnName, QWidget *AParent = nullptr) override;
    bool EditConnection(QString &AConnName, QWidget *AParent = nullptr) override;
    static int DialectCodeOf(const QString &ADefinition);
};

// ODBC: "ConnectionString" ("DSN=" and a data source name when chosen by
// name), "Username" and, only when saved, "Password".
class TZKDODBCConnectionFactory : public TZKDBaseConnectionFactory
{
    Q_OBJECT
public:
    explicit TZKDODBCConnectionFactory(const QString &AFileName, QObject *AOwner = nullptr);
    TvxConnectionType ConnectionType() const override { return ctOBDC; }
    bool SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName, bool APrompt) override;
    using TZKDBaseConnectionFactory::SetupQueryBuilder;
    int GetDialectCode(const QString &AConnName) override { return 4; }
    bool CreateConnection(QString &AConnName, QWidget *AParent = nullptr) override;
    bool EditConnection(QString &AConnName, QWidget *AParent = nullptr) override;
};

// XML: "FilePath", the full path of a metadata XML file. The connection
// "Northwind.xml" is kept pointing at the sample file.
class TZKDXMLConnectionFactory : public TZKDBaseConnectionFactory
{
    Q_OBJECT
public:
    explicit TZKDXMLConnectionFactory(const QString &AFileName, QObject *AOwner = nullptr);
    TvxConnectionType ConnectionType() const override { return ctXML; }
    bool SetupQueryBuilder(TvxQueryBuilderCore *AQueryBuilder, const QString &AConnName, bool APrompt) override;
    using TZKDBaseConnectionFactory::SetupQueryBuilder;
    int GetDialectCode(const QString &AConnName) override { return 4; }
    // Runs the metadata wizard; the connection is named by the file's name
    // (extension kept). A name another connection has is refused.
    bool CreateConnection(QString &AConnName, QWidget *AParent = nullptr) override;
    // Edits the file's catalog in the metadata container editor and saves it
    // back on OK; the name does not change.
    bool EditConnection(QString &AConnName, QWidget *AParent = nullptr) override;

    // The metadata wizard: writes a metadata XML file and gives its full
    // path, or an empty text when cancelled. Unset: the person picks an
    // existing metadata XML file.
    std::function<QString(QWidget *AParent)> LoadMetadataWizard;
};

// The process-wide factories: ADO, FireDAC, ODBC and XML, each over
// GetConnectionsFileName(). Made at the first call; freed by
// FreeConnectionFactories (also when the application ends), after which the
// next call makes them anew (tests point the settings folder elsewhere in
// between).
const QList<TZKDBaseConnectionFactory *> &ConnectionFactories();
void FreeConnectionFactories();
// Points the factories at another connections file (empty: back to
// GetConnectionsFileName()); frees them, so the next ConnectionFactories()
// makes them over that file.
void SetConnectionsFile(const QString &AFileName);
