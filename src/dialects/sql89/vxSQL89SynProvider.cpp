/*
 * Gives the program its ANSI SQL-89 dialect: the scanner and parser classes, the string token
 * kind, the dialect's name and its property dialogs. The only state the class adds is the schema
 * flag, which each metadata load overwrites and IsSupportSchemas reads; the rest are fixed answers
 * or calls to shared code.
 */
#include "dialects/sql89/vxSQL89SynProvider.h"

#include "core/vxProviderRegistries.h"
#include "dialects/common/vxAnsiProvider.h"
#include "dialects/sql89/SQL89Pars.h"
#include "dialects/sql89/SQL89Scan.h"
#include "platform/Exception.h"

TvxSQL89SyntaxProvider::TvxSQL89SyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner) {}

TvxBaseScannerClass TvxSQL89SyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<SQL89Scanner>();
}

TvxBaseParserClass TvxSQL89SyntaxProvider::GetParserClass() const
{
    return vxParserClass<SQL89Parser>();
}

std::vector<int> TvxSQL89SyntaxProvider::GetStringTokenIds() const
{
    return {s89String};
}

QString TvxSQL89SyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    // inherits() compares class names along the meta-object chain, so subclasses match too; null
    // and other objects go on to the base class.
    if (ForObj && ForObj->inherits("TvxLink"))
        return QStringLiteral("TvxLinkPropsForm");
    if (ForObj && ForObj->inherits("TvxDatasource"))
        return QStringLiteral("TvxDatasourcePropsForm");
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxSQL89SyntaxProvider::ServerName() const
{
    return QStringLiteral("ANSI SQL89");
}

void TvxSQL89SyntaxProvider::NotifyMetadataObjectsLoaded(QObject *, TvxMetadataContainer *AMetadataContainer,
                                                         TvxMetadataFilter *, TSQLQualifiedName *)
{
    // Until the first load the flag keeps its initial true.
    fSupportSchemas = CatalogHasSchemaNames(AMetadataContainer);
}

bool TvxSQL89SyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    return AnsiIsFixedSizeType(ATypeName);
}

void RegisterSQL89SyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxSQL89SyntaxProvider::staticMetaObject);
}
