// The universal dialect's server descriptors reach the catalog SQL of each
// server family through this registration, and read the server's version
// through it.

#include "dialects/universal/vxUniversalCatalogSQL.h"

#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/catalog/vxCatalogSQLInternal.h"
#include "metadata/providers/vxADOMetadataProvider.h"

using namespace vxplatform;

namespace vxcatalog {


namespace {

using TLoader = bool (*)(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *, TSQLQualifiedName *,
                         TvxMetadataFilter *);

// Adapts a family's loader to the table's signature. The loaders take the database before the
// filter, the table passes the filter before the database, so the last two arguments change places
// here. The lambda keeps its own copy of the function pointer and can outlive this call.
auto Loader(TLoader ALoader)
{
    return [ALoader](TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                     TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase) {
        return ALoader(ASQLContext, AConnection, ACatalog, ADatabase, AFilter);
    };
}

} // namespace

// Registers the families that have no field loaders of their own, so their fields come from the
// base provider. Slots left unset stay empty, which the descriptors take as "no helper". Each
// local struct is copied into the table and may go out of scope.
static void RegisterMoreCatalogSQLHelpers()
{
    TvxServerCatalogSQL ms;
    ms.IsSupportConnectedServer = MSSQLIsSupportConnectedServer;
    ms.GetDefaultDatabaseName = MSSQLGetDefaultDatabaseName;
    ms.GetDefaultSchemaNames = MSSQLGetDefaultSchemaNames;
    ms.GetDatabasesList = [](TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList) {
        return MSSQLGetDatabasesList(ASQLContext, AConnection, AList);
    };
    ms.LoadMetadataObjects = Loader(MSSQLLoadMetadataObjects);
    ms.LoadMetadataRelations = Loader(MSSQLLoadMetadataRelations);
    RegisterServerCatalogSQL(ustMSSQL, ms);

    // Only the probe is set. With no loaders here, Access objects and relations are left to the
    // base provider.
    TvxServerCatalogSQL access;
    access.IsSupportConnectedServer = MSAccessIsSupportConnectedServer;
    RegisterServerCatalogSQL(ustMSAccess, access);

    TvxServerCatalogSQL oracle;
    oracle.IsSupportConnectedServer = OracleIsSupportConnectedServer;
    oracle.GetDefaultSchemaNames = OracleGetDefaultSchemaNames;
    oracle.LoadMetadataObjects = Loader(OracleLoadMetadataObjects);
    oracle.LoadMetadataRelations = Loader(OracleLoadMetadataRelations);
    RegisterServerCatalogSQL(ustOracle, oracle);

    TvxServerCatalogSQL db2;
    db2.IsSupportConnectedServer = DB2IsSupportConnectedServer;
    db2.GetDefaultDatabaseName = DB2GetDefaultDatabaseName;
    db2.GetDefaultSchemaNames = DB2GetDefaultSchemaNames;
    db2.LoadMetadataObjects = Loader(DB2LoadMetadataObjects);
    db2.LoadMetadataRelations = Loader(DB2LoadMetadataRelations);
    RegisterServerCatalogSQL(ustDB2, db2);

    // With a database list, default names and both loaders, this entry fills the same slots as the
    // SQL Server one.
    TvxServerCatalogSQL sybase;
    sybase.IsSupportConnectedServer = SybaseIsSupportConnectedServer;
    sybase.GetDefaultDatabaseName = SybaseGetDefaultDatabaseName;
    sybase.GetDefaultSchemaNames = SybaseGetDefaultSchemaNames;
    sybase.GetDatabasesList = SybaseGetDatabasesList;
    sybase.LoadMetadataObjects = Loader(SybaseLoadMetadataObjects);
    sybase.LoadMetadataRelations = Loader(SybaseLoadMetadataRelations);
    RegisterServerCatalogSQL(ustSybase, sybase);

    // No default names are registered for Informix, so those come from the base provider.
    TvxServerCatalogSQL informix;
    informix.IsSupportConnectedServer = InformixIsSupportConnectedServer;
    informix.LoadMetadataObjects = Loader(InformixLoadMetadataObjects);
    informix.LoadMetadataRelations = Loader(InformixLoadMetadataRelations);
    RegisterServerCatalogSQL(ustInformix, informix);
}

// For these families the version is the detected number alone, without the server's own text.
// Access, DB2, Sybase and an unknown server reach the default and give an empty text.
static QString CatalogServerVersionMore(int AServerType, TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    switch (AServerType) {
    case ustMSSQL:
        return QString::number(MSSQLDoDetectServerVersion(AProvider, AConnection));
    case ustOracle:
        return QString::number(OracleDoDetectServerVersion(AProvider, AConnection));
    case ustInformix:
        return QString::number(InformixDoDetectServerVersion(AProvider, AConnection));
    default:
        return QString();
    }
}

} // namespace vxcatalog

using namespace vxcatalog;

// ---------------------------------------------------------------------------
// Server versions

QString CatalogServerVersion(int AServerType, TvxBaseMetadataProvider *AProvider, QObject *AConnection)
{
    // Without a provider that can run queries there is nothing to ask, so the answer is empty
    // rather than an error.
    if (!CanExec(AProvider))
        return QString();
    // Runs a query and trims the first text of its result; no value gives an empty text. An
    // ordinary query error also ends as an empty text, since a version that cannot be read should
    // not stop the caller.
    auto text = [&](const QString &ASQL) -> QString {
        try {
            return FirstText(AProvider, AConnection, ASQL).value_or(QString()).trimmed();
        } catch (const EAssertionFailed &) {
            // Handlers are tried in order, so this one must stay above the general one, which
            // would otherwise turn a failed assertion into an empty version.
            throw;
        } catch (const std::exception &e) {
            // Comes before the empty result so that a lost connection can still be reported as an
            // error instead of passing for an unknown version.
            RethrowIfConnectionLost(e);
            return QString();
        }
    };
    // Adds the numeric code after the text: "10.11.6-MariaDB" with 101106 becomes "10.11.6-MariaDB
    // [101106]".
    auto withCode = [](const QString &AText, int ACode) -> QString {
        return AText + QStringLiteral(" [%1]").arg(ACode);
    };
    switch (AServerType) {
    case ustPostgreSQL:
        return text(QStringLiteral("select current_setting('server_version')"));
    case ustMySQL:
        return withCode(text(QStringLiteral("select version()")), MySQLDoDetectServerVersion(AProvider, AConnection));
    // Both families ask with the same query and the same detection function.
    case ustFirebird:
    case ustInterbase:
        return withCode(text(QStringLiteral("SELECT rdb$get_context('SYSTEM', 'ENGINE_VERSION') from rdb$database")),
                        FirebirdDoDetectServerVersion(AProvider, AConnection));
    case ustSQLite:
        return text(QStringLiteral("select sqlite_version()"));
    default:
        // The remaining families have no version text to fetch here, only a code at most.
        return CatalogServerVersionMore(AServerType, AProvider, AConnection);
    }
}

// ---------------------------------------------------------------------------
// Registration with the universal dialect

void RegisterCatalogSQLHelpers()
{
    // The ADO provider reads an Access server's objects from its ADOX catalog.
    static const bool accessProbe = [] {
        // Stands in the initialiser of a static, so the probe is registered once however often
        // this function runs. The table entries below need no such guard, as registering again
        // merely overwrites the same slot.
        RegisterADOAccessDialectProbe([](TvxBaseSyntaxProvider *ASyntax, TvxADOAccessDialect &AResult) {
            // For a provider of another dialect the cast gives null; returning false then leaves
            // the result untouched and says that this probe has no answer.
            auto *universal = qobject_cast<TvxUniversalSyntaxProvider *>(ASyntax);
            if (!universal)
                return false;
            // Cleared first so that nothing from an earlier use remains. True means that the
            // question was answered, even when IsAccess is false. The server is read when the
            // probe is called, not when it is registered.
            AResult = TvxADOAccessDialect();
            AResult.IsAccess = universal->UsedServer() == ustMSAccess;
            return true;
        });
        return true;
    }();
    (void)accessProbe;
    TvxServerCatalogSQL pg;
    pg.IsSupportConnectedServer = PgSQLIsSupportConnectedServer;
    pg.GetDefaultDatabaseName = PgSQLGetDefaultDatabaseName;
    pg.GetDefaultSchemaNames = PgSQLGetDefaultSchemaNames;
    pg.LoadMetadataObjects = Loader(PgSQLLoadMetadataObjects);
    pg.LoadMetadataRelations = Loader(PgSQLLoadMetadataRelations);
    // Set directly, without Loader: this slot takes a single metadata object and has no filter or
    // database to swap.
    pg.LoadFieldsForObject = PgSQLLoadFieldsForObject;
    pg.LoadFieldsForObjects = Loader(PgSQLLoadFieldsForObjects);
    RegisterServerCatalogSQL(ustPostgreSQL, pg);

    // MySQL sets a database list but no default schema names, so the latter come from the base
    // provider.
    TvxServerCatalogSQL my;
    my.IsSupportConnectedServer = MySQLIsSupportConnectedServer;
    my.GetDefaultDatabaseName = MySQLGetDefaultDatabaseName;
    my.GetDatabasesList = MySQLGetDatabasesList;
    my.LoadMetadataObjects = Loader(MySQLLoadMetadataObjects);
    my.LoadMetadataRelations = Loader(MySQLLoadMetadataRelations);
    my.LoadFieldsForObject = MySQLLoadFieldsForObject;
    my.LoadFieldsForObjects = Loader(MySQLLoadFieldsForObjects);
    RegisterServerCatalogSQL(ustMySQL, my);

    TvxServerCatalogSQL fb;
    fb.IsSupportConnectedServer = FirebirdIsSupportConnectedServer;
    fb.LoadMetadataObjects = Loader(FirebirdLoadMetadataObjects);
    fb.LoadMetadataRelations = Loader(FirebirdLoadMetadataRelations);
    fb.LoadFieldsForObject = FirebirdLoadFieldsForObject;
    fb.LoadFieldsForObjects = Loader(FirebirdLoadFieldsForObjects);
    RegisterServerCatalogSQL(ustFirebird, fb);

    // InterBase has its own probe, object loader and relation loader but shares Firebird's two
    // field loaders, so a change to those affects both families.
    TvxServerCatalogSQL ib;
    ib.IsSupportConnectedServer = InterbaseIsSupportConnectedServer;
    ib.LoadMetadataObjects = Loader(InterbaseLoadMetadataObjects);
    ib.LoadMetadataRelations = Loader(InterbaseLoadMetadataRelations);
    ib.LoadFieldsForObject = FirebirdLoadFieldsForObject;
    ib.LoadFieldsForObjects = Loader(FirebirdLoadFieldsForObjects);
    RegisterServerCatalogSQL(ustInterbase, ib);

    // No relation loader and no loader for the fields of many objects are set, so both tasks are
    // left to the base provider.
    TvxServerCatalogSQL lite;
    lite.IsSupportConnectedServer = SQLiteIsSupportConnectedServer;
    lite.GetDefaultDatabaseName = SQLiteGetDefaultDatabaseName;
    lite.GetDatabasesList = SQLiteGetDatabasesList;
    lite.LoadMetadataObjects = Loader(SQLiteLoadMetadataObjects);
    lite.LoadFieldsForObject = SQLiteLoadFieldsForObject;
    RegisterServerCatalogSQL(ustSQLite, lite);

    // Each family writes only its own slot, so the order of the registrations does not matter.
    RegisterMoreCatalogSQLHelpers();
}
