#pragma once
// What the provider tests share: connections to the test servers through the
// ODBC drivers and the Qt Sql drivers, and the fixture's expected catalog.
// A server that did not start fails the test with its name.

#include <gtest/gtest.h>

#include "common/server_settings.h"
#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/OdbcDataSet.h"
#include "platform/SqlDataSet.h"

#include <QString>
#include <QStringList>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace providerstest {

struct TServer {
    const char *Name;
    const char *Prefix;     // VXQB_<prefix>_...
    const char *QtDriver;   // Qt Sql driver
    const char *OdbcDriver; // ODBC driver name; nil where there is none
};

inline const TServer kPostgreSQL{"PostgreSQL", "PG", "QPSQL", "PostgreSQL Unicode"};
inline const TServer kMariaDB{"MariaDB", "MYSQL", "QMYSQL", "MariaDB Unicode"};
inline const TServer kFirebird{"Firebird", "FB", "QIBASE", nullptr};
inline const TServer kSQLite{"SQLite", "SQLITE", "QSQLITE", "SQLite3"};

inline QString Setting(const TServer &AServer, const char *AKey)
{
    return vxqbtest::ServerSetting(QStringLiteral("VXQB_%1_%2").arg(QLatin1String(AServer.Prefix), QLatin1String(AKey)));
}

// Fails (fatally) when the server's settings are missing.
inline void RequireServer(const TServer &AServer)
{
    ASSERT_FALSE(Setting(AServer, "DATABASE").isEmpty())
        << AServer.Name << " test server is not running: start it with scripts/test-servers start (no VXQB_"
        << AServer.Prefix << "_DATABASE)";
}

// A DSN-less ODBC connection string without the password.
inline QString OdbcConnectionString(const TServer &AServer)
{
    const QString driver = QLatin1String(AServer.OdbcDriver);
    if (QLatin1String(AServer.Prefix) == QLatin1String("SQLITE"))
        return QStringLiteral("Driver={%1};Database=%2").arg(driver, Setting(AServer, "DATABASE"));
    return QStringLiteral("Driver={%1};Server=%2;Port=%3;Database=%4;Uid=%5")
        .arg(driver, Setting(AServer, "HOST"), Setting(AServer, "PORT"), Setting(AServer, "DATABASE"),
             Setting(AServer, "USER"));
}

inline void SetUpOdbc(const TServer &AServer, vxplatform::TOdbcConnection &AConnection)
{
    AConnection.SetConnectionString(OdbcConnectionString(AServer));
    if (QLatin1String(AServer.Prefix) != QLatin1String("SQLITE"))
        AConnection.SetPassword(Setting(AServer, "PASSWORD"));
}

inline void SetUpQt(const TServer &AServer, vxplatform::TSqlConnection &AConnection)
{
    AConnection.SetDriverName(QLatin1String(AServer.QtDriver));
    AConnection.SetDatabaseName(Setting(AServer, "DATABASE"));
    if (QLatin1String(AServer.Prefix) != QLatin1String("SQLITE")) {
        AConnection.SetHostName(Setting(AServer, "HOST"));
        AConnection.SetPort(Setting(AServer, "PORT").toInt());
        AConnection.SetUserName(Setting(AServer, "USER"));
        AConnection.SetPassword(Setting(AServer, "PASSWORD"));
    }
}

// The rows of a dataset, one "a|b|c" line each (NULL as "<null>").
inline QStringList Rows(vxplatform::TDataSet &ADataset, const QStringList &AColumns)
{
    QStringList rows;
    for (; !ADataset.Eof(); ADataset.Next()) {
        QStringList values;
        for (const QString &c : AColumns) {
            vxplatform::TField &f = ADataset.FieldByName(c);
            values.append(f.IsNull() ? QStringLiteral("<null>") : f.AsString());
        }
        rows.append(values.join(QLatin1Char('|')));
    }
    return rows;
}

// The context reads through AProvider with the generic dialect fixed on one
// server type; UnbindDialect undoes it before the three go.
inline void BindDialect(TvxBaseSQLContext &AContext, TvxUniversalSyntaxProvider &ASyntax,
                        TvxBaseMetadataProvider *AProvider, TvxUniversalSyntaxServerType AType)
{
    ASyntax.SetAutoDetectServer(false);
    ASyntax.SetPreferredServer(AType);
    ASyntax.SetUsedServer(AType);
    AContext.SetSyntaxProvider(&ASyntax);
    AContext.SetMetadataProvider(AProvider);
}

inline void UnbindDialect(TvxBaseSQLContext &AContext)
{
    AContext.SetMetadataProvider(nullptr);
    AContext.SetSyntaxProvider(nullptr);
}

inline std::string J(const QStringList &AList)
{
    return AList.join(QLatin1Char('\n')).toStdString();
}

// Runs a statement that returns no rows, within ATimeout seconds (0: no limit).
inline void Exec(vxplatform::TSqlConnection &AConnection, const QString &ASQL, int ATimeout = 0)
{
    vxplatform::TSqlQuery query;
    query.SetConnection(&AConnection);
    query.SetCommandTimeout(ATimeout);
    query.ExecuteStatement(ASQL, vxplatform::TParams());
}

// A TCP port that accepts connections (the kernel completes the handshake)
// but never sends a byte: a server that hangs.
class TSilentPort
{
public:
    TSilentPort()
    {
        fSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (fSocket < 0 || bind(fSocket, reinterpret_cast<sockaddr *>(&address), length) != 0 ||
            listen(fSocket, 16) != 0 || getsockname(fSocket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        fPort = ntohs(address.sin_port);
    }
    ~TSilentPort()
    {
        if (fSocket >= 0)
            close(fSocket);
    }
    int Port() const { return fPort; }

private:
    int fSocket = -1;
    int fPort = 0;
};

} // namespace providerstest
