// Registration of the families that have no test server here.

#include "metadata/catalog/vxCatalogSQLInternal.h"

#include "dialects/universal/vxUniversalSynProvider.h"

namespace vxcatalog {

namespace {

using TLoader = bool (*)(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *, TSQLQualifiedName *,
                         TvxMetadataFilter *);

// Adapts a loader to the signature of the catalog SQL members, which take the filter before the
// database while the loader functions take the database first. Without it the two would not fit
// together.
auto Loader(TLoader ALoader)
{
    // The function pointer is captured by value, so the returned lambda stays valid after ALoader
    // goes out of scope.
    return [ALoader](TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *ACatalog,
                     TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase) {
        return ALoader(ASQLContext, AConnection, ACatalog, ADatabase, AFilter);
    };
}

} // namespace

// Each block fills one helper set and registers it under its server type once its members are
// assigned. Members that a family does not assign keep their default state, so the blocks differ
// in length. A new loader has to go through Loader, while the probes and name queries are assigned
// directly.
void RegisterMoreCatalogSQLHelpers()
{
    TvxServerCatalogSQL ms;
    ms.IsSupportConnectedServer = MSSQLIsSupportConnectedServer;
    ms.GetDefaultDatabaseName = MSSQLGetDefaultDatabaseName;
    ms.GetDefaultSchemaNames = MSSQLGetDefaultSchemaNames;
    ms.GetDatabasesList = MSSQLGetDatabasesList;
    ms.LoadMetadataObjects = Loader(MSSQLLoadMetadataObjects);
    ms.LoadMetadataRelations = Loader(MSSQLLoadMetadataRelations);
    RegisterServerCatalogSQL(ustMSSQL, ms);

    // Only the probe is set for this type: no names, objects or relations are provided for it
    // here.
    TvxServerCatalogSQL access;
    access.IsSupportConnectedServer = MSAccessIsSupportConnectedServer;
    RegisterServerCatalogSQL(ustMSAccess, access);

    // Sets neither a default database name nor a database list, only schemas, objects and
    // relations.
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

    TvxServerCatalogSQL sybase;
    sybase.IsSupportConnectedServer = SybaseIsSupportConnectedServer;
    sybase.GetDefaultDatabaseName = SybaseGetDefaultDatabaseName;
    sybase.GetDefaultSchemaNames = SybaseGetDefaultSchemaNames;
    sybase.GetDatabasesList = SybaseGetDatabasesList;
    sybase.LoadMetadataObjects = Loader(SybaseLoadMetadataObjects);
    sybase.LoadMetadataRelations = Loader(SybaseLoadMetadataRelations);
    RegisterServerCatalogSQL(ustSybase, sybase);

    // Provides the probe and the two loaders, but no default names and no lists.
    TvxServerCatalogSQL informix;
    informix.IsSupportConnectedServer = InformixIsSupportConnectedServer;
    informix.LoadMetadataObjects = Loader(InformixLoadMetadataObjects);
    informix.LoadMetadataRelations = Loader(InformixLoadMetadataRelations);
    RegisterServerCatalogSQL(ustInformix, informix);
}

// Returns the detected version number as decimal text, and an empty string for types without a
// detection here. Those include types registered above, such as ustDB2 and ustSybase, so an empty
// result does not mean an unregistered type. A detected 0 comes back as "0", not as an empty
// string.
QString CatalogServerVersionMore(int AServerType, TvxBaseMetadataProvider *AProvider, QObject *AConnection)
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
