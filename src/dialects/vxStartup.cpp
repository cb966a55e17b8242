/*
 * Sets up and tears down the global state the syntax core works on, with the existence of the
 * registries as its only sign of being started. A start builds the localizer and the caches first,
 * creates the registries, then passes each registry to a helper that fills it with provider
 * classes. A shutdown releases the registries before the localizer, the reverse of the order in
 * which they were made.
 */
#include "dialects/vxStartup.h"

#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQBLocalizer.h"
#include "dialects/db2/vxDB2SynProvider.h"
#include "dialects/firebird/vxFbSynProvider.h"
#include "dialects/informix/vxInformixSynProvider.h"
#include "dialects/interbase/vxIBSynProvider.h"
#include "dialects/msaccess/vxACCESSSynProvider.h"
#include "dialects/mssql/vxMSSQLSynProvider.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "dialects/oracle/vxOracleSynProvider.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"
#include "dialects/sql2003/vxSQL2003SynProvider.h"
#include "dialects/sql89/vxSQL89SynProvider.h"
#include "dialects/sql92/vxSQL92SynProvider.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "dialects/sybase/vxSybaseSynProvider.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/providers/vxADOMetadataProvider.h"

namespace {

// The dialects' registration calls, in the registry order (vxStartup.h).
// A dialect adds its call here at its place when it is built.
void RegisterSyntaxProviders(TvxSyntaxProvidersList *ARegistry)
{
    // Dialect detection follows this order, so moving a call changes which dialect is considered
    // earlier.
    RegisterUniversalSyntaxProvider(ARegistry);
    RegisterMSAccessSyntaxProvider(ARegistry);
    RegisterSQL92SyntaxProvider(ARegistry);
    RegisterSQL2003SyntaxProvider(ARegistry);
    RegisterSQL89SyntaxProvider(ARegistry);
    RegisterMSSQLSyntaxProvider(ARegistry);
    RegisterPGSQLSyntaxProvider(ARegistry);
    RegisterSQLiteSyntaxProvider(ARegistry);
    RegisterIBSyntaxProvider(ARegistry);
    RegisterOracleSyntaxProvider(ARegistry);
    RegisterFirebirdSyntaxProvider(ARegistry);
    RegisterInformixSyntaxProvider(ARegistry);
    RegisterSybaseSyntaxProvider(ARegistry);
    RegisterDB2SyntaxProvider(ARegistry);
    RegisterMYSQLSyntaxProvider(ARegistry);
}

void RegisterMetadataProviders(TvxMetadataProvidersList *ARegistry)
{
    // Only the static meta object of the class is passed; no provider instance is made here.
    ARegistry->RegisterMetadataProvider(&TvxADOMetadataProvider::staticMetaObject);
}

} // namespace

void StartupSyntaxCore()
{
    if (vxStartupDetail::RegistriesExist())
        return;
    StartupLocalizer();
    // Both results are dropped: the calls are made so that this thread's pools exist before
    // anything is registered.
    WayPointsCache();
    WayPointListsCache();
    vxStartupDetail::CreateRegistries();
    RegisterSyntaxProviders(SyntaxProviders());
    RegisterMetadataProviders(MetadataProviders());
    RegisterCatalogSQLHelpers();
}

void ShutdownSyntaxCore()
{
    // A shutdown without a preceding start ends here and leaves the localizer alone.
    if (!vxStartupDetail::RegistriesExist())
        return;
    vxStartupDetail::FreeRegistries();
    ShutdownLocalizer();
}

bool IsSyntaxCoreStarted()
{
    return vxStartupDetail::RegistriesExist();
}
