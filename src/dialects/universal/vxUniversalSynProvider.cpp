/*
 * Offers the universal dialect to the program and adapts it to the server behind the connection.
 * Each server family has a descriptor, while the catalog functions it calls sit in one
 * process-wide table, filled by RegisterServerCatalogSQL and read by server type. ChooseServer
 * sets the current descriptor, by probing or from the preferred server, and then reads the
 * server's string rules. Metadata calls try that descriptor or its table entry and turn to the
 * base provider where there is no answer. Listing databases and loading objects choose the server
 * anew; the other metadata calls use the descriptor already set.
 */
#include "dialects/universal/vxUniversalSynProvider.h"

#include <QMetaEnum>

#include <array>

#include "core/vxASTTokens.h"
#include "core/vxLog.h"
#include "core/vxProviderRegistries.h"
#include "core/vxQualifiedName.h"
#include "core/vxSQLContext.h"
#include "dialects/common/vxAnsiProvider.h"
#include "dialects/universal/UNIVERSALPars.h"
#include "dialects/universal/UNIVERSALScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "metadata/catalog/vxCatalogStringRules.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "platform/Exception.h"

using namespace vxplatform;

namespace {

// Prefixes that show in the log which step wrote a line.
const QString kDetect = QStringLiteral("TvxUniversalSyntaxProvider.DetectServerInternal: ");
const QString kLearn = QStringLiteral("TvxUnknownServerDescriptor.NotifyMetadataObjectsLoaded: ");

// One slot per server type, with one more for ustUnknown. Being local to a function, the table is
// built on first use and is ready even if another file registers during start-up.
std::array<TvxServerCatalogSQL, ustUnknown + 1> &CatalogSQLTable()
{
    static std::array<TvxServerCatalogSQL, ustUnknown + 1> table;
    return table;
}

QString BoolText(bool AValue)
{
    return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// The name is the enum key itself, read through Qt's meta-object system. A value without a key
// gives an empty text.
QString UniversalServerTypeName(TvxUniversalSyntaxServerType AType)
{
    return QString::fromLatin1(QMetaEnum::fromType<TvxUniversalSyntaxServerType>().valueToKey(AType));
}

// Stores a copy, so the caller's struct may be temporary; registering a type again replaces its
// whole entry. ustUnknown is refused, which keeps its slot empty.
void RegisterServerCatalogSQL(TvxUniversalSyntaxServerType AType, const TvxServerCatalogSQL &ACatalogSQL)
{
    VX_ASSERT(AType >= ustMSSQL && AType < ustUnknown);
    CatalogSQLTable()[AType] = ACatalogSQL;
}

// Unlike registration, this accepts ustUnknown and returns its empty entry, so callers need no
// special case for an unknown server. The reference stays valid until the program ends.
const TvxServerCatalogSQL &ServerCatalogSQL(TvxUniversalSyntaxServerType AType)
{
    VX_ASSERT(AType >= ustMSSQL && AType <= ustUnknown);
    return CatalogSQLTable()[AType];
}

// ---------------------------------------------------------------------------
// Descriptors

void TvxServerDescriptor::NotifyMetadataObjectsLoaded(QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                                                      TSQLQualifiedName *, const TvxLogHelper &)
{
}

// Two conditions guard each catalog function: the descriptor must offer it and the table must hold
// it. If either fails, the answer is "don't know", which detection treats like a refusal.
TvxSyntaxSupportConectedServer TvxCatalogServerDescriptor::IsSupportConnectedServer(
    TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)
{
    const auto &probe = ServerCatalogSQL(ServerType()).IsSupportConnectedServer;
    if (!Offers(coProbe) || !probe)
        return scsDontKnow;
    return probe(AMetadataProvider, AConnection);
}

// Null means that this family has no answer, and the provider then asks its base class.
TSQLQualifiedName *TvxCatalogServerDescriptor::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext,
                                                                      QObject *AConnection)
{
    const auto &helper = ServerCatalogSQL(ServerType()).GetDefaultDatabaseName;
    return Offers(coDefaultDatabaseName) && helper ? helper(ASQLContext, AConnection) : nullptr;
}

// False covers three cases alike: not offered, not registered, or called without success. The
// conditions are tested in this order, so an empty function is never called.
bool TvxCatalogServerDescriptor::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    const auto &helper = ServerCatalogSQL(ServerType()).GetDefaultSchemaNames;
    return Offers(coDefaultSchemaNames) && helper && helper(ASQLContext, AConnection, ADefaultSchemaNames);
}

bool TvxCatalogServerDescriptor::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TSQLQualifiedNamesList *ADatabasesList)
{
    const auto &helper = ServerCatalogSQL(ServerType()).GetDatabasesList;
    return Offers(coDatabasesList) && helper && helper(ASQLContext, AConnection, ADatabasesList);
}

// False alone does not tell a missing loader from a failed query; the provider looks at the
// catalog error to tell them apart.
bool TvxCatalogServerDescriptor::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                     TvxMetadataContainer *AMetadataContainer,
                                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    const auto &helper = ServerCatalogSQL(ServerType()).LoadMetadataObjects;
    return Offers(coObjects) && helper &&
           helper(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter, ADatabase);
}

bool TvxCatalogServerDescriptor::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TvxMetadataContainer *AMetadataContainer,
                                                       TvxMetadataFilter *AMetadataFilter,
                                                       TSQLQualifiedName *ADatabase)
{
    const auto &helper = ServerCatalogSQL(ServerType()).LoadMetadataRelations;
    return Offers(coRelations) && helper &&
           helper(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter, ADatabase);
}

// For an unknown server there is nothing to ask about databases and schemas, so support is
// inferred from the names in the loaded container. Each load overwrites both flags: a later
// container without schema names turns schema support off again.
void TvxUnknownServerDescriptor::NotifyMetadataObjectsLoaded(QObject *, TvxMetadataContainer *AMetadataContainer,
                                                             TvxMetadataFilter *, TSQLQualifiedName *,
                                                             const TvxLogHelper &ALog)
{
    ALog.Debug(kLearn + QStringLiteral("try to detect IsSupportDatabases"));
    const bool databases = CatalogHasDatabaseNames(AMetadataContainer);
    ALog.Debug(kLearn + QStringLiteral("set IsSupportDatabases to ") + BoolText(databases));
    fSupportDatabases = databases;

    ALog.Debug(kLearn + QStringLiteral("try to detect IsSupportSchemas"));
    const bool schemas = CatalogHasSchemaNames(AMetadataContainer);
    ALog.Debug(kLearn + QStringLiteral("set IsSupportSchemas to ") + BoolText(schemas));
    fSupportSchemas = schemas;
}

// ---------------------------------------------------------------------------
// Provider

TvxUniversalSyntaxProvider::TvxUniversalSyntaxProvider(QObject *AOwner) : TvxBaseSyntaxProvider(AOwner)
{
    // These are added to the base class's names whichever server is in use.
    fBuiltinFunctionNames = {QStringLiteral("Abs"),
                             QStringLiteral("Position"),
                             QStringLiteral("Char_Length"),
                             QStringLiteral("Character_Length"),
                             QStringLiteral("Octet_Length"),
                             QStringLiteral("Bit_Length"),
                             QStringLiteral("Extract"),
                             QStringLiteral("SubString"),
                             QStringLiteral("Upper"),
                             QStringLiteral("Lower"),
                             QStringLiteral("Convert"),
                             QStringLiteral("Translate"),
                             QStringLiteral("Trim"),
                             QStringLiteral("Current_Time"),
                             QStringLiteral("Current_Timestamp"),
                             QStringLiteral("NullIf"),
                             QStringLiteral("Coalesce")};
    // The order of these calls is the order in which detection probes the families, so where two
    // probes would both accept a server, the earlier one wins.
    fServerDescriptors.push_back(std::make_unique<TvxMSSQLDescriptor>());
    // A plain pointer into the list, taken while the list still grows. It stays valid because the
    // vector moves the owning pointers, not the descriptors themselves.
    fPreferredDescriptor = fServerDescriptors.front().get();
    fServerDescriptors.push_back(std::make_unique<TvxMSAccessDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxMySQLDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxOracleDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxPostgreSQLDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxFirebirdDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxInterbaseDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxDB2Descriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxSybaseDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxInformixDescriptor>());
    fServerDescriptors.push_back(std::make_unique<TvxSQLiteDescriptor>());
    // Kept outside the list, so the search through all families never probes it; it is what
    // remains when none of them fits.
    fDefaultDescriptor = std::make_unique<TvxUnknownServerDescriptor>();
    // Until a server is chosen, the provider behaves as if connected to the preferred one, SQL
    // Server at first.
    fServerDescriptor = fPreferredDescriptor;
    fAutoDetectServer = true;
}

TvxUniversalSyntaxProvider::~TvxUniversalSyntaxProvider() = default;

// Copies the server choice by type through the setters, not by pointer: each provider owns its
// descriptors, and a pointer into the source would dangle once the source is gone. A source of
// another class gives only what the base class copies.
void TvxUniversalSyntaxProvider::Assign(QObject *ASource)
{
    TvxBaseSyntaxProvider::Assign(ASource);
    if (auto *source = qobject_cast<TvxUniversalSyntaxProvider *>(ASource)) {
        SetAutoDetectServer(source->AutoDetectServer());
        SetPreferredServer(source->PreferredServer());
        SetUsedServer(source->UsedServer());
        // The string rules were read from the connected server, so they go along with the used
        // server and need no new query.
        fNoBackslashEscapes = source->fNoBackslashEscapes;
        fPgBackslashEscapes = source->fPgBackslashEscapes;
    }
}

// Changes only the preference. The server in use stays the same until the next ChooseServer or
// RedetectServer.
void TvxUniversalSyntaxProvider::SetPreferredServer(TvxUniversalSyntaxServerType Value)
{
    if (Value != GetPreferredServer())
        fPreferredDescriptor = FindServerDescriptorByServerType(Value);
}

// Sets the server directly, without a probe. With detection on, the next ChooseServer may replace
// it.
void TvxUniversalSyntaxProvider::SetUsedServer(TvxUniversalSyntaxServerType Value)
{
    if (Value != UsedServer())
        fServerDescriptor = FindServerDescriptorByServerType(Value);
}

// The result belongs to this provider and must not be deleted. A type without a descriptor throws,
// so the setters never store null, and the old descriptor stays in place.
TvxServerDescriptor *TvxUniversalSyntaxProvider::FindServerDescriptorByServerType(
    TvxUniversalSyntaxServerType AServerType) const
{
    if (AServerType == ustUnknown)
        return fDefaultDescriptor.get();
    for (const auto &descriptor : fServerDescriptors)
        if (descriptor->ServerType() == AServerType)
            return descriptor.get();
    throw Exception(QStringLiteral("TvxUniversalSyntaxProvider.FindServerDescriptorByServerType: unknown server type"));
}

// Tries the likeliest candidates first to save queries: the preferred server, then the one used
// last, then the rest in list order. It only returns its choice; storing it is up to
// RedetectServer.
TvxServerDescriptor *TvxUniversalSyntaxProvider::DetectServerInternal(TvxBaseSQLContext *ASQLContext,
                                                                     QObject *AConnection)
{
    const TvxLogHelper &log = Log();
    log.Debug(kDetect + QStringLiteral("start syntax props detection"));
    TvxBaseMetadataProvider *metadataProvider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    // Without queries no probe can run, so the preferred server is taken on trust. This differs
    // from a failed detection, which ends with the unknown server.
    if (!metadataProvider || !metadataProvider->CanExecSQL()) {
        log.Debug(kDetect +
                  QStringLiteral("connection does not support queries execution - use preferred syntax without "
                                 "autodetection: ") +
                  UniversalServerTypeName(fPreferredDescriptor->ServerType()));
        log.Debug(kDetect + QStringLiteral("end syntax props detection"));
        return fPreferredDescriptor;
    }

    auto supported = [&](TvxServerDescriptor *ADescriptor) {
        // Only a clear yes counts. A family that answers "don't know", for instance because it has
        // no probe, is passed over like one that says no.
        if (ADescriptor->IsSupportConnectedServer(metadataProvider, AConnection) != scsSupport)
            return false;
        log.Debug(kDetect + QStringLiteral("supported, choose ") + UniversalServerTypeName(ADescriptor->ServerType()));
        return true;
    };

    log.Debug(kDetect + QStringLiteral("connection support query execution, start autodetection process"));
    log.Debug(kDetect + QStringLiteral("1. check PreferredDescriptor: ") +
              UniversalServerTypeName(fPreferredDescriptor->ServerType()));
    if (supported(fPreferredDescriptor))
        return fPreferredDescriptor;

    log.Debug(kDetect + QStringLiteral("2. check already used descriptor: ") +
              UniversalServerTypeName(fServerDescriptor->ServerType()));
    // Skipped when both are the same descriptor, which has just been probed and turned down.
    if (fServerDescriptor != fPreferredDescriptor && supported(fServerDescriptor))
        return fServerDescriptor;

    log.Debug(kDetect + QStringLiteral("2. check all other supported syntaxes"));
    for (const auto &descriptor : fServerDescriptors) {
        log.Debug(kDetect + QStringLiteral("check ") + UniversalServerTypeName(descriptor->ServerType()));
        // Both were turned down above, so probing them again would only cost queries.
        if (descriptor.get() == fPreferredDescriptor || descriptor.get() == fServerDescriptor)
            continue;
        if (supported(descriptor.get()))
            return descriptor.get();
    }

    log.Debug(kDetect + QStringLiteral("autodetect fail, use default descriptor: ") + UniversalServerTypeName(ustUnknown));
    log.Debug(kDetect + QStringLiteral("end syntax props detection"));
    // No family claimed the server, so the unknown descriptor takes over and learns what the
    // server supports from the objects loaded later.
    return fDefaultDescriptor.get();
}

// Only asks: the server in use stays as it was, unlike with RedetectServer.
TvxUniversalSyntaxServerType TvxUniversalSyntaxProvider::DetectServer(TvxBaseSQLContext *ASQLContext,
                                                                      QObject *AConnection)
{
    return DetectServerInternal(ASQLContext, AConnection)->ServerType();
}

void TvxUniversalSyntaxProvider::RedetectServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    fServerDescriptor = DetectServerInternal(ASQLContext, AConnection);
}

// Must run before work that depends on the server type. With detection on it probes each time, so
// a changed connection is noticed; with detection off it returns to the preferred server, dropping
// one set through SetUsedServer.
void TvxUniversalSyntaxProvider::ChooseServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    if (fAutoDetectServer)
        RedetectServer(ASQLContext, AConnection);
    else
        SetUsedServer(PreferredServer());
    // Comes last because it looks at the server just chosen.
    DetectStringRules(ASQLContext, AConnection);
}

// Asks whether a backslash escapes characters in strings, which is a server setting in MySQL and
// PostgreSQL. Each answer has its own flag; for other servers, or when no query can run, both
// flags keep their former values.
void TvxUniversalSyntaxProvider::DetectStringRules(TvxBaseSQLContext *ASQLContext, QObject *AConnection)
{
    TvxBaseMetadataProvider *provider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
    if (!provider || !provider->CanExecSQL())
        return;
    if (UsedServer() == ustMySQL)
        fNoBackslashEscapes = MySQLNoBackslashEscapes(provider, AConnection);
    else if (UsedServer() == ustPostgreSQL)
        fPgBackslashEscapes = PgSQLBackslashEscapes(provider, AConnection);
}

// Scanner and parser classes belong together, since the parser works with the token kinds that
// this scanner gives out.
TvxBaseScannerClass TvxUniversalSyntaxProvider::GetScannerClass() const
{
    return vxScannerClass<UNIVERSALScanner>();
}

TvxBaseParserClass TvxUniversalSyntaxProvider::GetParserClass() const
{
    return vxParserClass<UNIVERSALParser>();
}

// One kind is enough, because the dialect has a single string token; double-quoted text is scanned
// as an identifier.
std::vector<int> TvxUniversalSyntaxProvider::GetStringTokenIds() const
{
    return {utkString};
}

void TvxUniversalSyntaxProvider::GetBuiltinFunctionNames(QStringList &Names)
{
    TvxBaseSyntaxProvider::GetBuiltinFunctionNames(Names);
    Names += fBuiltinFunctionNames;
}

// Adds to the operators of the base class, so the order in the list is the base's first, then
// these two.
void TvxUniversalSyntaxProvider::GetUnionOperatorsList(QStringList &sl)
{
    TvxBaseSyntaxProvider::GetUnionOperatorsList(sl);
    sl << QStringLiteral("Except") << QStringLiteral("Intersect");
}

QString TvxUniversalSyntaxProvider::GetUpperCaseFunctionName() const
{
    return QStringLiteral("upper");
}

// Matches by class name, which also covers derived classes and needs no header of those classes
// here. Null or an object of another class is left to the base.
QString TvxUniversalSyntaxProvider::GetEditPropsFormClass(QObject *ForObj)
{
    if (ForObj) {
        if (ForObj->inherits("TvxLink"))
            return QStringLiteral("TvxLinkPropsForm");
        if (ForObj->inherits("TvxDatasource"))
            return QStringLiteral("TvxDatasourcePropsForm");
        if (ForObj->inherits("TvxUnionSubQuery"))
            return QStringLiteral("TvxQueryPropsForm");
    }
    return TvxBaseSyntaxProvider::GetEditPropsFormClass(ForObj);
}

QString TvxUniversalSyntaxProvider::ServerName() const
{
    return QStringLiteral("Generic Syntax");
}

// The server's own list is used only when no other server is named, since the helper has no
// parameter for one. A named server, or a helper without an answer, goes to the base class.
void TvxUniversalSyntaxProvider::GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                  TSQLQualifiedNamesList *ADatabasesList, TSQLQualifiedName *AServer)
{
    ChooseServer(ASQLContext, AConnection);
    if (IsQualifiedNameEmpty(AServer) && fServerDescriptor->GetDatabasesList(ASQLContext, AConnection, ADatabasesList))
        return;
    TvxBaseSyntaxProvider::GetDatabasesList(ASQLContext, AConnection, ADatabasesList, AServer);
}

// Passes the news to the descriptor in use, along with the log. Of the descriptors implemented
// here only the unknown one acts on it; the default does nothing.
void TvxUniversalSyntaxProvider::NotifyMetadataObjectsLoaded(QObject *AConnection,
                                                             TvxMetadataContainer *AMetadataContainer,
                                                             TvxMetadataFilter *AMetadataFilter,
                                                             TSQLQualifiedName *ADatabase)
{
    fServerDescriptor->NotifyMetadataObjectsLoaded(AConnection, AMetadataContainer, AMetadataFilter, ADatabase, Log());
}

// Three outcomes: the descriptor loads the objects, or a catalog error is thrown, or, with
// neither, the base class does the loading.
void TvxUniversalSyntaxProvider::LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                     TvxMetadataContainer *AMetadataContainer,
                                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)
{
    ChooseServer(ASQLContext, AConnection);
    // Cleared after the server is chosen and before loading, so that an error left by a probe or
    // an earlier call is not blamed on this load.
    vxcatalog::ClearCatalogError();
    if (fServerDescriptor->LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase))
        return;
    // The server's catalog query failed: its own error tells why (a missing
    // right, a broken connection), not that loading is unsupported.
    const QString error = vxcatalog::CatalogError();
    // The text was copied above, so the shared error can be cleared before the throw and does not
    // linger for the next call.
    vxcatalog::ClearCatalogError();
    if (!error.isEmpty())
        throw EvxQueryBuilderError(error);
    // No success and no error means that the family has no loader to offer, so the general way is
    // tried.
    TvxBaseSyntaxProvider::LoadMetadataObjects(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                               ADatabase);
}

// Handles errors as LoadMetadataObjects does but does not choose the server again: it relies on an
// earlier call having done so, and otherwise works with the descriptor set last.
void TvxUniversalSyntaxProvider::LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TvxMetadataContainer *AMetadataContainer,
                                                       TvxMetadataFilter *AMetadataFilter,
                                                       TSQLQualifiedName *ADatabase)
{
    vxcatalog::ClearCatalogError();
    if (fServerDescriptor->LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase))
        return;
    const QString error = vxcatalog::CatalogError();
    vxcatalog::ClearCatalogError();
    if (!error.isEmpty())
        throw EvxQueryBuilderError(error);
    TvxBaseSyntaxProvider::LoadMetadataRelations(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter,
                                                 ADatabase);
}

// Uses the current descriptor without a new detection; null from it means no answer, not an empty
// name.
TSQLQualifiedName *TvxUniversalSyntaxProvider::GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext,
                                                                      QObject *AConnection)
{
    if (TSQLQualifiedName *name = fServerDescriptor->GetDefaultDatabaseName(ASQLContext, AConnection))
        return name;
    return TvxBaseSyntaxProvider::GetDefaultDatabaseName(ASQLContext, AConnection);
}

// The base class fills the collection only when the descriptor reports false.
void TvxUniversalSyntaxProvider::GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                       TSQLIdentifiersCollection *ADefaultSchemaNames)
{
    if (!fServerDescriptor->GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames))
        TvxBaseSyntaxProvider::GetDefaultSchemaNames(ASQLContext, AConnection, ADefaultSchemaNames);
}

// Reads the table directly by server type, past the descriptor's Offers check, so a registered
// field loader is in effect at once. An empty entry, as for the unknown server, and a loader that
// returns false both lead to the base class.
void TvxUniversalSyntaxProvider::LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                               TvxMetadataObject *AMetadataObject)
{
    const auto &helper = ServerCatalogSQL(fServerDescriptor->ServerType()).LoadFieldsForObject;
    if (!helper || !helper(ASQLContext, AConnection, AMetadataObject))
        TvxBaseSyntaxProvider::LoadFieldsForObjectFromServer(ASQLContext, AConnection, AMetadataObject);
}

void TvxUniversalSyntaxProvider::LoadMetadataFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                                              TvxMetadataContainer *AMetadataContainer,
                                                              TvxMetadataFilter *AMetadataFilter,
                                                              TSQLQualifiedName *ADatabase)
{
    const auto &helper = ServerCatalogSQL(fServerDescriptor->ServerType()).LoadFieldsForObjects;
    // The descriptor is not asked here, so the check that queries can run stands in this place.
    // When they cannot, the family's loader is skipped without an error.
    if (helper) {
        TvxBaseMetadataProvider *provider = ASQLContext ? ASQLContext->MetadataProvider() : nullptr;
        if (provider && provider->CanExecSQL())
            helper(ASQLContext, AConnection, AMetadataContainer, AMetadataFilter, ADatabase);
    }
    // Runs in every case, also after the family's loader, whose result is not looked at. The base
    // class is thus a second step here and not a fallback as in the other methods.
    TvxBaseSyntaxProvider::LoadMetadataFieldsForObjects(ASQLContext, AConnection, AMetadataContainer,
                                                        AMetadataFilter, ADatabase);
}

// Uses the shared ANSI rules whatever server is in use.
bool TvxUniversalSyntaxProvider::IsFixedSizeType(const QString &ATypeName)
{
    return AnsiIsFixedSizeType(ATypeName);
}

// Registers the class through its meta-object; no provider is created here. The registry must not
// be null.
void RegisterUniversalSyntaxProvider(TvxSyntaxProvidersList *ARegistry)
{
    VX_ASSERT(ARegistry != nullptr);
    ARegistry->RegisterSyntaxProvider(&TvxUniversalSyntaxProvider::staticMetaObject);
}
