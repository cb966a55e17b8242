// load_catalog --driver QPSQL|QMYSQL|QIBASE|QSQLITE [--host H] [--port P]
//              [--user U] --database D [--dialect NAME] [--xml FILE]
//              [--provider ado|firedac] [--syntax NAME]
//
// Connects through the Qt Sql driver (or, with --provider ado, through the
// server's ODBC driver: PostgreSQL Unicode, MariaDB Unicode, SQLite3; there is
// none for Firebird), runs every query through the chosen metadata provider
// (without --provider: the provider base class), detects the server with the generic
// dialect's server descriptors and loads every object, the fields of every
// table and view, and every relation through the catalog SQL. Prints the
// detected server and its version, the counts and the time of each step
// (detect, objects, fields, relations); with --xml it saves the catalog as
// metadata XML. NAME picks the server instead of detecting it: a server type
// of the generic dialect (PostgreSQL, MySQL, Firebird, SQLite, ... or
// ustPostgreSQL, ...). --syntax loads through the named syntax provider:
// universal (the default), sql92, sql2003, sql89, auto or a registered server
// dialect (postgresql, ...); the server is detected with the generic dialect
// either way. Fields are loaded set-wise where the dialect's catalog SQL
// allows. The password is read from the environment variable
// VXQB_DB_PASSWORD, never from the command line. An SQLite file must exist.
// Exits with 1 and the error on any failure (a lost connection stops the
// load), with 2 on a usage error.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaEnum>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>

#include "core/vxProviderRegistries.h"
#include "core/vxSQLContext.h"
#include "dialects/auto/vxAutoSynProvider.h"
#include "dialects/vxStartup.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "metadata/providers/vxADOMetadataProvider.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "platform/OdbcDataSet.h"
#include "platform/Properties.h"
#include "platform/SqlDataSet.h"

namespace {

int Usage(const char *AError)
{
    std::fprintf(stderr,
                 "load_catalog: %s\nusage: load_catalog --driver QPSQL|QMYSQL|QIBASE|QSQLITE [--host H] [--port P] "
                 "[--user U] --database D [--dialect NAME] [--xml FILE] [--provider ado|firedac] [--syntax NAME]\n"
                 "(the password comes from VXQB_DB_PASSWORD)\n",
                 AError);
    return 2;
}

bool ServerTypeByName(const QString &AName, TvxUniversalSyntaxServerType &AType)
{
    const QMetaEnum e = QMetaEnum::fromType<TvxUniversalSyntaxServerType>();
    for (int i = 0; i < e.keyCount(); ++i) {
        const QString key = QString::fromLatin1(e.key(i));
        if (key.compare(AName, Qt::CaseInsensitive) == 0 || key.mid(3).compare(AName, Qt::CaseInsensitive) == 0) {
            AType = static_cast<TvxUniversalSyntaxServerType>(e.value(i));
            return true;
        }
    }
    return false;
}

// A syntax provider by its short name: "universal", "sql92", "auto", or any
// registered Tvx<NAME>SyntaxProvider; nil when there is none.
std::unique_ptr<TvxBaseSyntaxProvider> SyntaxByName(const QString &AName)
{
    if (AName.compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0)
        return std::make_unique<TvxAutoSyntaxProvider>();
    const QString className = QStringLiteral("Tvx%1SyntaxProvider").arg(AName);
    TvxSyntaxProvidersList *registry = SyntaxProviders();
    for (int i = 0; i < registry->Count(); ++i) {
        const QMetaObject *meta = registry->Items(i);
        if (QString::fromLatin1(meta->className()).compare(className, Qt::CaseInsensitive) != 0)
            continue;
        auto *syntax = qobject_cast<TvxBaseSyntaxProvider *>(vxplatform::CreateComponent(meta, nullptr));
        if (!syntax)
            return nullptr;
        // The standard dialects read the catalog through INFORMATION_SCHEMA.
        if (meta->indexOfProperty("UseInformationSchema") >= 0)
            syntax->setProperty("UseInformationSchema", true);
        return std::unique_ptr<TvxBaseSyntaxProvider>(syntax);
    }
    return nullptr;
}

// A value of an ODBC connection string: in braces, closing braces doubled,
// when it holds a character that could end it or start another key (";",
// braces, "=", blanks at either end); as it stands otherwise, since some
// drivers keep the braces of a plain value (psqlODBC's Server).
QString OdbcValue(const QString &AValue)
{
    const bool plain = !AValue.isEmpty() && AValue.trimmed() == AValue &&
                       !AValue.contains(QLatin1Char(';')) && !AValue.contains(QLatin1Char('{')) &&
                       !AValue.contains(QLatin1Char('}')) && !AValue.contains(QLatin1Char('='));
    if (plain)
        return AValue;
    QString text = AValue;
    text.replace(QLatin1Char('}'), QStringLiteral("}}"));
    return QLatin1Char('{') + text + QLatin1Char('}');
}

double Seconds(const QElapsedTimer &ATimer)
{
    return ATimer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString driver, host, user, database, dialect, xml, providerName, syntaxName = QStringLiteral("universal");
    int port = 0;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        auto value = [&](QString &AValue) {
            if (i + 1 >= args.size())
                return false;
            AValue = args[++i];
            return true;
        };
        QString portText;
        bool ok = true;
        if (a == QLatin1String("--driver"))
            ok = value(driver);
        else if (a == QLatin1String("--host"))
            ok = value(host);
        else if (a == QLatin1String("--port")) {
            ok = value(portText);
            port = portText.toInt(&ok);
        } else if (a == QLatin1String("--user"))
            ok = value(user);
        else if (a == QLatin1String("--database"))
            ok = value(database);
        else if (a == QLatin1String("--dialect"))
            ok = value(dialect);
        else if (a == QLatin1String("--xml"))
            ok = value(xml);
        else if (a == QLatin1String("--provider"))
            ok = value(providerName);
        else if (a == QLatin1String("--syntax"))
            ok = value(syntaxName);
        else if (a == QLatin1String("--password"))
            return Usage("the password is read from VXQB_DB_PASSWORD only");
        else
            return Usage(qPrintable(QStringLiteral("unknown argument %1").arg(a)));
        if (!ok)
            return Usage(qPrintable(QStringLiteral("%1 needs a value").arg(a)));
    }
    const QStringList drivers = {QStringLiteral("QPSQL"), QStringLiteral("QMYSQL"), QStringLiteral("QIBASE"),
                                 QStringLiteral("QSQLITE")};
    if (!drivers.contains(driver))
        return Usage("--driver must be QPSQL, QMYSQL, QIBASE or QSQLITE");
    if (database.isEmpty())
        return Usage("--database is required");
    if (!providerName.isEmpty() && providerName != QLatin1String("ado") && providerName != QLatin1String("firedac"))
        return Usage("--provider must be ado or firedac");
    const QHash<QString, QString> odbcDrivers = {{QStringLiteral("QPSQL"), QStringLiteral("PostgreSQL Unicode")},
                                                 {QStringLiteral("QMYSQL"), QStringLiteral("MariaDB Unicode")},
                                                 {QStringLiteral("QSQLITE"), QStringLiteral("SQLite3")}};
    if (providerName == QLatin1String("ado") && !odbcDrivers.contains(driver))
        return Usage("--provider ado needs an ODBC driver: there is none for QIBASE");
    TvxUniversalSyntaxServerType chosen = ustUnknown;
    if (!dialect.isEmpty() && !ServerTypeByName(dialect, chosen))
        return Usage(qPrintable(QStringLiteral("unknown dialect %1").arg(dialect)));

    StartupSyntaxCore();
    RegisterCatalogSQLHelpers();
    std::unique_ptr<TvxBaseSyntaxProvider> loader = SyntaxByName(syntaxName);
    if (!loader)
        return Usage(qPrintable(QStringLiteral("unknown syntax %1").arg(syntaxName)));
    try {
        // The connection and the provider that runs every query.
        std::unique_ptr<vxplatform::TCustomConnection> owned;
        std::unique_ptr<TvxBaseMetadataProvider> owner;
        const QString password = qEnvironmentVariable("VXQB_DB_PASSWORD");
        if (providerName == QLatin1String("ado")) {
            auto odbc = std::make_unique<vxplatform::TOdbcConnection>();
            // Every value in braces: a ";" in a name cannot add a key.
            QString text = QStringLiteral("Driver=") + OdbcValue(odbcDrivers.value(driver)) +
                           QStringLiteral(";Database=") + OdbcValue(database);
            if (!host.isEmpty())
                text += QStringLiteral(";Server=") + OdbcValue(host);
            if (port > 0)
                text += QStringLiteral(";Port=") + QString::number(port);
            if (!user.isEmpty())
                text += QStringLiteral(";Uid=") + OdbcValue(user);
            // The SQLite driver would create a mistyped file.
            if (driver == QLatin1String("QSQLITE"))
                text += QStringLiteral(";NoCreat=1");
            odbc->SetConnectionString(text);
            odbc->SetPassword(password);
            owned = std::move(odbc);
            owner = std::make_unique<TvxADOMetadataProvider>();
        } else {
            auto sql = std::make_unique<vxplatform::TSqlConnection>();
            sql->SetDriverName(driver);
            sql->SetDatabaseName(database);
            sql->SetHostName(host);
            if (port > 0)
                sql->SetPort(port);
            sql->SetUserName(user);
            sql->SetPassword(password);
            sql->SetCreateDatabase(false);
            owned = std::move(sql);
            if (providerName == QLatin1String("firedac"))
                owner = std::make_unique<TvxFireDACMetadataProvider>();
            else
                owner = std::make_unique<TvxBaseMetadataProvider>();
        }
        vxplatform::TCustomConnection &connection = *owned;
        connection.Open();

        TvxBaseMetadataProvider &provider = *owner;
        provider.SetConnection(&connection);
        TvxUniversalSyntaxProvider syntax;
        TvxBaseSQLContext context;
        context.SetSyntaxProvider(&syntax);
        auto *universalLoader = qobject_cast<TvxUniversalSyntaxProvider *>(loader.get());
        context.SetMetadataProvider(&provider);
        TvxMetadataContainer catalog(nullptr, &context);

        QElapsedTimer timer;
        timer.start();
        TvxUniversalSyntaxServerType server = chosen;
        if (chosen == ustUnknown)
            server = syntax.DetectServer(&context, &connection);
        syntax.SetAutoDetectServer(false);
        syntax.SetPreferredServer(server);
        syntax.SetUsedServer(server);
        if (universalLoader) {
            universalLoader->SetAutoDetectServer(false);
            universalLoader->SetPreferredServer(server);
            universalLoader->SetUsedServer(server);
        }
        const QString version = CatalogServerVersion(server, &provider, &connection);
        const double detect = Seconds(timer);
        std::printf("server: %s\nversion: %s\n", qPrintable(UniversalServerTypeName(server)),
                    qPrintable(version.isEmpty() ? QStringLiteral("unknown") : version));
        std::printf("detect: %.3f s\n", detect);
        std::fflush(stdout);

        // The server is known: the catalog is loaded through the chosen syntax.
        context.SetSyntaxProvider(loader.get());
        timer.restart();
        context.LoadMetadataObjects(&connection, &catalog, nullptr, nullptr);
        const double objects = Seconds(timer);
        int tables = 0, views = 0, procedures = 0, synonyms = 0;
        for (int i = 0; i < catalog.Count(); ++i) {
            TvxMetadataObject *object = catalog.Items(i);
            if (dynamic_cast<TvxMetadataTable *>(object))
                ++tables;
            else if (dynamic_cast<TvxMetadataView *>(object))
                ++views;
            else if (dynamic_cast<TvxMetadataProcedure *>(object))
                ++procedures;
            else if (dynamic_cast<TvxMetadataSynonym *>(object))
                ++synonyms;
        }
        std::printf("objects: %d (tables %d, views %d, procedures %d, synonyms %d) in %.3f s\n", catalog.Count(),
                    tables, views, procedures, synonyms, objects);
        std::fflush(stdout);

        timer.restart();
        context.LoadMetadataFieldsForObjects(&connection, &catalog, nullptr, nullptr);
        int fields = 0;
        for (int i = 0; i < catalog.Count(); ++i) {
            TvxMetadataObject *object = catalog.Items(i);
            if (object->System())
                continue;
            if (dynamic_cast<TvxMetadataTable *>(object) || dynamic_cast<TvxMetadataView *>(object))
                fields += object->Fields()->Count();
        }
        std::printf("fields: %d of the user tables and views in %.3f s\n", fields, Seconds(timer));
        std::fflush(stdout);

        timer.restart();
        context.LoadMetadataRelations(&connection, &catalog, nullptr, nullptr);
        int relations = 0;
        for (int i = 0; i < catalog.Count(); ++i)
            if (!dynamic_cast<TvxMetadataSynonym *>(catalog.Items(i)))
                relations += catalog.Items(i)->Relations()->Count();
        std::printf("relations: %d in %.3f s\n", relations, Seconds(timer));
        std::fflush(stdout);

        if (!xml.isEmpty()) {
            catalog.SaveToXMLFile(xml);
            std::printf("xml: %s\n", qPrintable(xml));
        }
        context.SetMetadataProvider(nullptr);
        context.SetSyntaxProvider(nullptr);
    } catch (const vxplatform::Exception &e) {
        // The message as people read it: one line of the terminal per line.
        std::fprintf(stderr, "load_catalog: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "load_catalog: %s\n", e.what());
        return 1;
    }
    return 0;
}
