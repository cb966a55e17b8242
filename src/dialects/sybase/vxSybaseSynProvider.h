#pragma once
// The Sybase dialect: SQL Anywhere (ASA) and Adaptive Server Enterprise (ASE),
// told apart by ServerVersion, which a server probe can set (DetectServerVersion
// is on until a detection has run). SQL Anywhere has CTEs, EXCEPT and
// INTERSECT and names that are not case-sensitive; Enterprise has none of the
// three. Row limits are TOP n [START AT m] or FIRST on a SELECT block, kept by
// the dialect's one extender (SybaseNodes.h). The provider derives from the
// base provider, like the MS SQL Server one, and shares only its grammar
// pieces and catalog family with it.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

enum TvxQBServerVersionSybase { svSybaseASA, svSybaseASE };

class TvxSybaseSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int ServerVersion READ ServerVersionOrdinal WRITE SetServerVersionOrdinal)
    Q_PROPERTY(QString DefaultSchema READ DefaultSchema WRITE SetDefaultSchema STORED false)

public:
    Q_INVOKABLE explicit TvxSybaseSyntaxProvider(QObject *AOwner = nullptr);

    void Assign(QObject *ASource) override;

    TvxQBServerVersionSybase ServerVersion() const { return fServerVersion; }
    // Leaves DetectServerVersion as it is.
    void SetServerVersion(TvxQBServerVersionSybase AValue);
    int ServerVersionOrdinal() const { return static_cast<int>(fServerVersion); }
    void SetServerVersionOrdinal(int AValue);
    // The parser's version number: 100 for SQL Anywhere, 0 for Enterprise.
    static int ParserServerVersion(TvxQBServerVersionSybase AVersion) { return AVersion == svSybaseASA ? 100 : 0; }

    QString DefaultSchema() const { return fDefaultSchema; }
    void SetDefaultSchema(const QString &AValue) { fDefaultSchema = AValue; }

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    void SetParserParams(TvxBaseParser *AParser) override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    void GetUnionOperatorsList(QStringList &sl) override;

    bool IsSupportTransactSQLJoins() const override { return true; }
    bool IsUniversalExpressions() const override { return false; }
    bool IsSupportProcedures() const override { return true; }
    bool IsSupportCTE() const override { return fServerVersion == svSybaseASA; }

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;

    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList,
                          TSQLQualifiedName *AServer) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                        TSQLQualifiedName *ADatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AContainer,
                             TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AContainer,
                               TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase) override;
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *AList) override;

    bool IsFixedSizeType(const QString &ATypeName) override;
    bool CanDetectServerVersion() const override { return true; }
    // Reads the product name ("... Anywhere ..." is SQL Anywhere, anything
    // else Enterprise); without a provider that runs SQL nothing changes.
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;

    bool IsSupportLimitCount() const override { return true; }
    // The count of a single SELECT's TOP ("1" for FIRST); the offset stays
    // empty (START AT is not reported).
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // TOP count on a single SELECT (a union or another statement is wrapped
    // first); any FIRST or TOP there is replaced. The count is a whole number
    // (anything else is refused with EvxSQLError); the offset is ignored.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

protected:
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
    // Besides brackets, a double quote opens a name too.
    QString GetIdentifierQuoteChars() const override { return QStringLiteral("[\""); }
    // Not case-sensitive on SQL Anywhere, case-sensitive on Enterprise,
    // whatever was set.
    TvxIdentCaseSensitivity GetIdentCaseSens() const override;

    // The detection step every catalog operation begins with.
    void DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

private:
    TvxQBServerVersionSybase fServerVersion = svSybaseASA;
    QString fDefaultSchema = QStringLiteral("dbo");
};

// Registers TvxSybaseSyntaxProvider in the syntax-provider registry.
void RegisterSybaseSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
