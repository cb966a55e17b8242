#pragma once
// The Informix dialect, shown to users as "Informix".
//
// It parses with the Informix scanner and parser, attaches the Informix
// extenders (SKIP and FIRST of a query block, LIMIT and FOR after a
// statement), answers what Informix supports for server versions 8 to 11,
// reads "text" as a name or, where the server does not delimit names with
// double quotes, as a string, recognises an Informix server, its version and
// its quoting, reads the catalog (sysmaster:sysdatabases, SYSTABLES,
// SYSCOLUMNS) and pages a query with SKIP and FIRST.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

enum TvxInformixVersion { svInformixDS8 = 0, svInformixDS9 = 1, svInformixDS10 = 2, svInformixDS11 = 3 };

class TvxInformixSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int ServerVersion READ ServerVersionOrdinal WRITE SetServerVersionOrdinal)
    Q_PROPERTY(bool SupportQuotedIdentifiers READ SupportQuotedIdentifiers WRITE SetSupportQuotedIdentifiers)

public:
    Q_INVOKABLE explicit TvxInformixSyntaxProvider(QObject *AOwner = nullptr);

    void Assign(QObject *ASource) override;

    TvxInformixVersion ServerVersion() const { return fServerVersion; }
    void SetServerVersion(TvxInformixVersion AValue);
    int ServerVersionOrdinal() const { return static_cast<int>(fServerVersion); }
    void SetServerVersionOrdinal(int AValue);
    bool IsServerVersionStored() const { return !(CanDetectServerVersion() && DetectServerVersion()); }
    // The version of a detected major number (11 and above give DS11, below
    // 8 DS8).
    static TvxInformixVersion VersionOfNumber(int ANumber);
    bool SupportQuotedIdentifiers() const { return fSupportQuotedIdentifiers; }
    void SetSupportQuotedIdentifiers(bool AValue);
    // Asks the server whether "text" is a string there.
    void DoDetectSupportQuotedIdentifiers(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    // The parser's ServerVersion (8 to 11) and DoubleQuotedIdentifiers.
    void SetParserParams(TvxBaseParser *AParser) override;
    // "text" as a string or a name, as SupportQuotedIdentifiers says.
    void SetScannerParams(TvxBaseScanner *AScanner) override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;

    bool IsSupportDerivedTables() const override { return fServerVersion == svInformixDS11; }
    bool IsSupportSubQueryDerivedTables() const override { return fServerVersion == svInformixDS11; }
    bool IsSupportDatabases() const override { return true; }
    bool IsSupportSchemas() const override { return true; }
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    bool CanDetectServerVersion() const override { return true; }
    QString GetDatabaseNameSeparator() const override;
    // False for the character types whose size is given.
    bool IsFixedSizeType(const QString &ATypeName) override;

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    // Detects the version, then the quoting (once, while DetectServerVersion
    // is on).
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;
    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemasList,
                        TSQLQualifiedName *AFromDatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    // The columns from SYSCOLUMNS (type and NOT NULL from COLTYPE).
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;

    // The SKIP and FIRST counts of a query of one block: the count of FIRST,
    // LIMIT or MIDDLE, the offset only with FIRST or LIMIT. False for a union
    // or a block with neither.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of the query (a union wrapped as a derived table first) with
    // SKIP offset and FIRST count in place of its own. The values must be
    // whole numbers (EvxSQLError otherwise). The caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

protected:
    QString GetQuoteBegin() const override;
    QString GetQuoteEnd() const override;

private:
    void DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    TvxInformixVersion fServerVersion = svInformixDS11;
    bool fSupportQuotedIdentifiers = true;
};

// Registers TvxInformixSyntaxProvider in the syntax-provider registry.
void RegisterInformixSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
