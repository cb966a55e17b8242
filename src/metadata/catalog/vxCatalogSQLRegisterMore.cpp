// Registration of the families that have no test server here.

#include "metadata/catalog/vxCatalogSQLInternal.h"

#include "dialects/universal/vxUniversalSynProvider.h"

namespace vxcatalog {

void RegisterMoreCatalogSQLHelpers()
{
}

QString CatalogServerVersionMore(int, TvxBaseMetadataProvider *, QObject *)
{
    return QString();
}

} // namespace vxcatalog
