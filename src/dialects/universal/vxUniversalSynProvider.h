#pragma once
// The generic ("universal") dialect, shown to users as "Generic Syntax".
//
// It parses with the universal scanner and parser and answers most capability
// questions with fixed generic values, but adapts identifier quoting, case
// folding, a few join and expression capabilities, database and schema
// support and catalog loading to one database server at a time. Each server
// is a small descriptor object; the provider keeps one descriptor in use and
// one preferred descriptor, and can detect the connected server by asking
// every descriptor whether it recognises it.
//
// Descriptors hold no catalog SQL: they forward to the catalog SQL of their
// server family, registered per server type with RegisterServerCatalogSQL.
// A server whose catalog SQL is not registered answers scsDontKnow to the
// probe and "not handled" to every loader, so the base provider's behaviour
// (ultimately the metadata provider's own catalog loading) takes over.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/vxBaseSyntaxProvider.h"

class TvxLogHelper;
class TvxSyntaxProvidersList;

namespace UniversalSyntaxEnums {
Q_NAMESPACE

// The servers the universal dialect adapts to; the value names are also the
// texts the detection log prints.
enum TvxUniversalSyntaxServerType {
    ustMSSQL,
    ustMSAccess,
    ustMySQL,
    ustOracle,
    ustPostgreSQL,
    ustFirebird,
    ustInterbase,
    ustDB2,
    ustSybase,
    ustInformix,
    ustSQLite,
    ustUnknown
};
Q_ENUM_NS(TvxUniversalSyntaxServerType)

} // namespace UniversalSyntaxEnums

// The enumerations and their values at file scope, as the rest of the code names them.
using UniversalSyntaxEnums::TvxUniversalSyntaxServerType;
using enum UniversalSyntaxEnums::TvxUniversalSyntaxServerType;

// "ustMSSQL", ... for a server type.
QString UniversalServerTypeName(TvxUniversalSyntaxServerType AType);

// The catalog SQL of one server family as the descriptors call it. Each entry
// may be empty (not available). The probe answers whether the connected server
// is of this family; the others answer whether they handled the request (a
// nil default database name means not handled).
struct TvxServerCatalogSQL
{
    std::function<TvxSyntaxSupportConectedServer(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection)>
        IsSupportConnectedServer;
    std::function<TSQLQualifiedName *(TvxBaseSQLContext *ASQLContext, QObject *AConnection)> GetDefaultDatabaseName;
    std::function<bool(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                       TSQLIdentifiersCollection *ADefaultSchemaNames)>
        GetDefaultSchemaNames;
    std::function<bool(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList)>
        GetDatabasesList;
    std::function<bool(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                       TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)>
        LoadMetadataObjects;
    std::function<bool(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                       TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)>
        LoadMetadataRelations;
    // The columns of one table or view (names, server types, sizes, keys,
    // nullability); the driver adds its own description afterwards.
    std::function<bool(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataObject *AObject)>
        LoadFieldsForObject;
    // The fields of the catalog's tables and views not loaded yet, set-wise
    // (one query per load or per database); objects it leaves unloaded are
    // loaded one by one afterwards.
    std::function<bool(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                       TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase)>
        LoadFieldsForObjects;
};

// Registers (replaces) the catalog SQL of one server family; done once at
// start-up by the catalog SQL layer. ustUnknown has none.
void RegisterServerCatalogSQL(TvxUniversalSyntaxServerType AType, const TvxServerCatalogSQL &ACatalogSQL);
// The registered catalog SQL of a server family (empty entries when none).
const TvxServerCatalogSQL &ServerCatalogSQL(TvxUniversalSyntaxServerType AType);

// ---------------------------------------------------------------------------
// Server descriptors

class TvxServerDescriptor
{
public:
    TvxServerDescriptor() = default;
    virtual ~TvxServerDescriptor() = default;
    TvxServerDescriptor(const TvxServerDescriptor &) = delete;
    TvxServerDescriptor &operator=(const TvxServerDescriptor &) = delete;

    virtual TvxIdentCaseSensitivity GetIdentCaseSens() const { return icsNonSensitive; }
    virtual bool IsForceBinaryANSIJoins() const { return false; }
    virtual bool IsSupportCrossJoin() const { return true; }
    virtual bool IsUniversalExpressions() const { return false; }
    virtual bool IsSupportDatabases() const { return fSupportDatabases; }
    virtual bool IsSupportSchemas() const { return fSupportSchemas; }
    virtual QString GetQuoteBegin() const { return QStringLiteral("\""); }
    virtual QString GetQuoteEnd() const { return QStringLiteral("\""); }
    virtual TvxUniversalSyntaxServerType ServerType() const = 0;
    virtual TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                                    QObject *AConnection) = 0;
    // A new name the caller owns, or nil: not handled.
    virtual TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) = 0;
    virtual bool GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TSQLIdentifiersCollection *ADefaultSchemaNames) = 0;
    virtual bool GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TSQLQualifiedNamesList *ADatabasesList) = 0;
    virtual bool LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                     TSQLQualifiedName *ADatabase) = 0;
    // After a metadata load through the provider; does nothing here.
    virtual void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                             TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase,
                                             const TvxLogHelper &ALog);
    virtual bool LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                       TSQLQualifiedName *ADatabase) = 0;

    // The stored support flags (what SupportDatabases / SupportSchemas of the
    // provider read and write), not the virtual answers.
    bool fSupportDatabases = true;
    bool fSupportSchemas = true;
};

// A descriptor that forwards its catalog work to the registered catalog SQL
// of its server family, for the operations its server offers.
class TvxCatalogServerDescriptor : public TvxServerDescriptor
{
public:
    enum TOperation {
        coProbe = 1,
        coDefaultDatabaseName = 2,
        coDefaultSchemaNames = 4,
        coDatabasesList = 8,
        coObjects = 16,
        coRelations = 32,
        coAll = 63
    };

    explicit TvxCatalogServerDescriptor(int AOperations) : fOperations(AOperations) {}

    bool Offers(TOperation AOperation) const { return (fOperations & AOperation) != 0; }

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    bool GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;
    bool GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                          TSQLQualifiedNamesList *ADatabasesList) override;
    bool LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    bool LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;

private:
    int fOperations;
};

// A server the detection did not recognise: quotes with double quotes and
// learns database and schema support from the objects of each load.
class TvxUnknownServerDescriptor : public TvxServerDescriptor
{
public:
    TvxUniversalSyntaxServerType ServerType() const override { return ustUnknown; }
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *, QObject *) override
    {
        return scsDontKnow;
    }
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *, QObject *) override { return nullptr; }
    bool GetDefaultSchemaNames(TvxBaseSQLContext *, QObject *, TSQLIdentifiersCollection *) override { return false; }
    bool GetDatabasesList(TvxBaseSQLContext *, QObject *, TSQLQualifiedNamesList *) override { return false; }
    bool LoadMetadataObjects(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                             TSQLQualifiedName *) override
    {
        return false;
    }
    void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase,
                                     const TvxLogHelper &ALog) override;
    bool LoadMetadataRelations(TvxBaseSQLContext *, QObject *, TvxMetadataContainer *, TvxMetadataFilter *,
                               TSQLQualifiedName *) override
    {
        return false;
    }
};

class TvxMSSQLDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxMSSQLDescriptor() : TvxCatalogServerDescriptor(coAll) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustMSSQL; }
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
};

class TvxMSAccessDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxMSAccessDescriptor() : TvxCatalogServerDescriptor(coProbe) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustMSAccess; }
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
    bool IsForceBinaryANSIJoins() const override { return true; }
    bool IsSupportCrossJoin() const override { return false; }
    bool IsUniversalExpressions() const override { return true; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
};

class TvxMySQLDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxMySQLDescriptor()
        : TvxCatalogServerDescriptor(coProbe | coDefaultDatabaseName | coDatabasesList | coObjects | coRelations)
    {
    }
    TvxUniversalSyntaxServerType ServerType() const override { return ustMySQL; }
    QString GetQuoteBegin() const override { return QStringLiteral("`"); }
    QString GetQuoteEnd() const override { return QStringLiteral("`"); }
    // The server never folds a name, quoted or not, and finds its tables
    // and columns whatever the case a query writes them in.
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsNonSensitive; }
    bool IsUniversalExpressions() const override { return true; }
    bool IsSupportSchemas() const override { return false; }
};

class TvxOracleDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxOracleDescriptor() : TvxCatalogServerDescriptor(coProbe | coDefaultSchemaNames | coObjects | coRelations) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustOracle; }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsSensitiveUpperCase; }
    bool IsSupportDatabases() const override { return false; }
};

class TvxPostgreSQLDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxPostgreSQLDescriptor()
        : TvxCatalogServerDescriptor(coProbe | coDefaultDatabaseName | coDefaultSchemaNames | coObjects | coRelations)
    {
    }
    TvxUniversalSyntaxServerType ServerType() const override { return ustPostgreSQL; }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsSensitiveLowerCase; }
    bool IsUniversalExpressions() const override { return true; }
};

class TvxFirebirdDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxFirebirdDescriptor() : TvxCatalogServerDescriptor(coProbe | coObjects | coRelations) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustFirebird; }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsSensitiveUpperCase; }
    bool IsSupportCrossJoin() const override { return false; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
};

class TvxInterbaseDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxInterbaseDescriptor() : TvxCatalogServerDescriptor(coProbe | coObjects | coRelations) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustInterbase; }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsSensitiveUpperCase; }
    bool IsSupportCrossJoin() const override { return false; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
};

class TvxDB2Descriptor : public TvxCatalogServerDescriptor
{
public:
    TvxDB2Descriptor()
        : TvxCatalogServerDescriptor(coProbe | coDefaultDatabaseName | coDefaultSchemaNames | coObjects | coRelations)
    {
    }
    TvxUniversalSyntaxServerType ServerType() const override { return ustDB2; }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsSensitiveUpperCase; }
};

class TvxSybaseDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxSybaseDescriptor() : TvxCatalogServerDescriptor(coAll) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustSybase; }
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsNonSensitive; }
};

class TvxInformixDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxInformixDescriptor() : TvxCatalogServerDescriptor(coProbe | coObjects | coRelations) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustInformix; }
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsSensitiveUpperCase; }
};

class TvxSQLiteDescriptor : public TvxCatalogServerDescriptor
{
public:
    TvxSQLiteDescriptor() : TvxCatalogServerDescriptor(coProbe | coObjects) {}
    TvxUniversalSyntaxServerType ServerType() const override { return ustSQLite; }
    // Names compare without regard to case, quoted or not.
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsNonSensitive; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
};

// ---------------------------------------------------------------------------
// The provider

class TvxUniversalSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(TvxIdentCaseSensitivity IdentCaseSens READ IdentCaseSens WRITE SetIdentCaseSens)
    Q_PROPERTY(QStringList BuiltinFunctionNames READ BuiltinFunctionNames WRITE SetBuiltinFunctionNames)
    Q_PROPERTY(UniversalSyntaxEnums::TvxUniversalSyntaxServerType PreferredServer READ PreferredServer WRITE
                   SetPreferredServer)
    Q_PROPERTY(bool AutoDetectServer READ AutoDetectServer WRITE SetAutoDetectServer)
    Q_CLASSINFO("default:PreferredServer", "ustMSSQL")
    Q_CLASSINFO("default:AutoDetectServer", "true")

public:
    Q_INVOKABLE explicit TvxUniversalSyntaxProvider(QObject *AOwner = nullptr);
    ~TvxUniversalSyntaxProvider() override;

    // The base copy; from another universal provider also AutoDetectServer,
    // PreferredServer and UsedServer (not BuiltinFunctionNames).
    void Assign(QObject *ASource) override;

    // --- published
    QStringList BuiltinFunctionNames() const { return fBuiltinFunctionNames; }
    void SetBuiltinFunctionNames(const QStringList &AValue) { fBuiltinFunctionNames = AValue; }
    TvxUniversalSyntaxServerType PreferredServer() const { return GetPreferredServer(); }
    void SetPreferredServer(TvxUniversalSyntaxServerType Value);
    bool AutoDetectServer() const { return fAutoDetectServer; }
    void SetAutoDetectServer(bool AValue) { fAutoDetectServer = AValue; }

    // --- public, not stored
    TvxUniversalSyntaxServerType GetPreferredServer() const { return fPreferredDescriptor->ServerType(); }
    TvxUniversalSyntaxServerType UsedServer() const { return fServerDescriptor->ServerType(); }
    // The string rules of the server in use: MySQL reads backslash escapes
    // unless its session is known to have NO_BACKSLASH_ESCAPES; PostgreSQL
    // only when its session is known to have standard_conforming_strings
    // off; no other server does.
    bool IsBackslashEscapeInStrings() const override
    {
        return UsedServer() == ustMySQL ? !fNoBackslashEscapes : UsedServer() == ustPostgreSQL && fPgBackslashEscapes;
    }
    // Reads the string rules of the session (for MySQL and PostgreSQL) when
    // the context can run queries; catalog loading does it after choosing
    // the server.
    void DetectStringRules(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    void SetUsedServer(TvxUniversalSyntaxServerType Value);
    // The stored support flags of the descriptor in use.
    bool SupportDatabases() const { return fServerDescriptor->fSupportDatabases; }
    void SetSupportDatabases(bool AValue) { fServerDescriptor->fSupportDatabases = AValue; }
    bool SupportSchemas() const { return fServerDescriptor->fSupportSchemas; }
    void SetSupportSchemas(bool AValue) { fServerDescriptor->fSupportSchemas = AValue; }

    TvxServerDescriptor *ServerDescriptor() const { return fServerDescriptor; }
    TvxServerDescriptor *PreferredDescriptor() const { return fPreferredDescriptor; }

    // The Unknown descriptor for ustUnknown, else the listed descriptor of
    // that type; raises for a type none has.
    TvxServerDescriptor *FindServerDescriptorByServerType(TvxUniversalSyntaxServerType AServerType) const;
    // The descriptor detection picks; changes nothing.
    TvxServerDescriptor *DetectServerInternal(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    // The server type detection picks; the descriptor in use stays.
    TvxUniversalSyntaxServerType DetectServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    // Makes the descriptor detection picks the one in use.
    void RedetectServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    // --- overridden operations
    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    std::vector<int> GetStringTokenIds() const override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetUnionOperatorsList(QStringList &sl) override;
    bool IsSupportANSIJoins() const override { return true; }
    bool IsForceBinaryANSIJoins() const override { return fServerDescriptor->IsForceBinaryANSIJoins(); }
    bool IsSupportOracleJoins() const override { return false; }
    bool IsSupportTransactSQLJoins() const override { return false; }
    bool IsSupportCrossJoin() const override { return fServerDescriptor->IsSupportCrossJoin(); }
    bool IsUniversalExpressions() const override { return fServerDescriptor->IsUniversalExpressions(); }
    bool IsSupportAllTableFieldsSelection() const override { return true; }
    bool IsSupportViews() const override { return true; }
    bool IsSupportProcedures() const override { return true; }
    bool IsSupportSynonyms() const override { return true; }
    bool IsSupportUnions() const override { return true; }
    bool IsSupportBracketsInUnions() const override { return true; }
    bool IsSupportDerivedTables() const override { return true; }
    bool IsSupportCTE() const override { return false; }
    bool IsSupportSubQueryUnions() const override { return true; }
    bool IsSupportSubQueryBracketsInUnions() const override { return true; }
    bool IsSupportSubQueryDerivedTables() const override { return true; }
    bool IsSupportSubQueryCTE() const override { return false; }
    bool IsSupportDatabases() const override { return fServerDescriptor->IsSupportDatabases(); }
    bool IsSupportSchemas() const override { return fServerDescriptor->IsSupportSchemas(); }
    bool IsOuterKeywordInLinksMandatory() const override { return true; }
    bool IsInnerKeywordInLinksMandatory() const override { return true; }
    bool IsAsKeywordInExpressionAliasMandatory() const override { return true; }
    bool IsAsKeywordInObjectAliasMandatory() const override { return false; }
    QString GetUpperCaseFunctionName() const override;
    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;
    bool IsFixedSizeType(const QString &ATypeName) override;
    // Set-wise through the catalog SQL of the server in use where it has
    // such a query; the rest object by object.
    void LoadMetadataFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                      TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                      TSQLQualifiedName *ADatabase) override;
    // Through the catalog SQL of the server in use, when it has a fields query.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;

protected:
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return fServerDescriptor->GetIdentCaseSens(); }
    QString GetQuoteBegin() const override { return fServerDescriptor->GetQuoteBegin(); }
    QString GetQuoteEnd() const override { return fServerDescriptor->GetQuoteEnd(); }
    // The scanner reads brackets, double quotes and backquotes whatever the
    // server.
    QString GetIdentifierQuoteChars() const override { return QStringLiteral("[\"`"); }

private:
    // AutoDetectServer: redetect; else the preferred server goes in use.
    void ChooseServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    QStringList fBuiltinFunctionNames;
    bool fAutoDetectServer = true;
    // The session's string rules as last read (DetectStringRules).
    bool fNoBackslashEscapes = false;
    bool fPgBackslashEscapes = false;
    TvxServerDescriptor *fServerDescriptor = nullptr;
    std::unique_ptr<TvxUnknownServerDescriptor> fDefaultDescriptor;
    TvxServerDescriptor *fPreferredDescriptor = nullptr;
    std::vector<std::unique_ptr<TvxServerDescriptor>> fServerDescriptors;
};

// Registers TvxUniversalSyntaxProvider in the syntax-provider registry; the
// start-up of the syntax core calls it first, as the universal dialect heads
// the registry order.
void RegisterUniversalSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
