#pragma once
// The automatic syntax provider: no dialect of its own. It finds out which
// registered dialect fits the connected server and lets that dialect's
// provider (the inner provider) answer. A host that does not know its
// server's dialect gives this provider to the query builder.
//
// Detection (DetectSyntaxProvider) asks every registered provider class, in
// registry order, whether it supports the connected server: the first "yes"
// wins, else the first "maybe". When none claims the server, the inner
// provider is a universal provider fixed to the server descriptor that the
// universal dialect recognises (ustUnknown without a metadata provider that
// can run SQL); the provider then counts as detected and does not probe again
// by itself. The catalog operations detect first when nothing is detected
// yet; every other operation is answered by the inner provider, or, before
// any detection, by a universal provider that belongs to this automatic
// provider alone (so changing an undetected provider never changes another
// one, whatever thread it runs on).
//
// The automatic provider is not registered: detection never picks it.

#include "core/vxBaseSyntaxProvider.h"

#include <memory>

class TvxSyntaxProvidersList;
class TvxUniversalSyntaxProvider;

class TvxAutoSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxAutoSyntaxProvider(QObject *AOwner = nullptr);
    ~TvxAutoSyntaxProvider() override;

    // From another automatic provider: its inner provider's class and
    // settings; then the base copy.
    void Assign(QObject *ASource) override;

    // Replaces the inner provider by the one detection picks (see above).
    // An error of a probe reaches the caller; the provider is then not
    // detected.
    void DetectSyntaxProvider(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    bool IsSyntaxProviderDetected() const { return fSyntaxProviderInternal != nullptr; }
    // The inner provider, or before any detection this provider's own
    // universal provider.
    TvxBaseSyntaxProvider *SyntaxProviderInternal() const;
    // The same, for layers that do not include this header (the editor's
    // completion reads the inner provider's function list and keywords).
    Q_INVOKABLE QObject *InnerSyntaxProvider() const { return SyntaxProviderInternal(); }
    TvxSyntaxProviderClass SyntaxProviderInternalClass() const;
    // A class other than the current one replaces the inner provider by a new
    // provider of that class (nil: back to not detected).
    void SetSyntaxProviderInternalClass(TvxSyntaxProviderClass AValue);

    // The registry detection walks; nil (the default) is the process-wide one.
    const TvxSyntaxProvidersList *SyntaxProviders() const { return fSyntaxProviders; }
    void SetSyntaxProviders(const TvxSyntaxProvidersList *AValue) { fSyntaxProviders = AValue; }

    // --- forwarded to SyntaxProviderInternal
    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    void SetScannerParams(TvxBaseScanner *AScanner) override;
    void SetParserParams(TvxBaseParser *AParser) override;
    bool IsValidIdentInternal(const QString &AIdent) const override;
    std::vector<int> GetStringTokenIds() const override;
    const TastNodeClass *FindExtenderClass(const TastNodeClass *ANodeClass, bool FromParent) const override;
    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    void GetUnionOperatorsList(QStringList &sl) override;
    int FindFieldInFieldsList(TSQLObjectColumn *AField, TvxMetadataFieldsList *AFieldsList) override;
    int IsColumnOfDBObject(TSQLObjectColumn *Column, TSQLDatabaseObject *DBObject) override;
    void ConnectionChanged(TvxBaseMetadataProvider *AMetadataProvider) override;

    bool IsSupportANSIJoins() const override;
    bool IsForceBinaryANSIJoins() const override;
    bool IsSupportOracleJoins() const override;
    bool IsSupportTransactSQLJoins() const override;
    bool IsSupportCrossJoin() const override;
    bool IsUniversalExpressions() const override;
    bool IsSupportAllTableFieldsSelection() const override;
    bool IsSupportViews() const override;
    bool IsSupportProcedures() const override;
    bool IsSupportSynonyms() const override;
    bool IsSupportUnions() const override;
    bool IsSupportBracketsInUnions() const override;
    bool IsSupportDerivedTables() const override;
    bool IsSupportCTE() const override;
    bool IsSupportRecursiveCTE() const override;
    bool IsSupportNullOrdering() const override;
    bool IsSupportSubQueryUnions() const override;
    bool IsSupportSubQueryBracketsInUnions() const override;
    bool IsSupportSubQueryDerivedTables() const override;
    bool IsSupportSubQueryCTE() const override;
    bool IsSupportDatabases() const override;
    bool IsSupportSchemas() const override;
    bool IsSupportEmptyBracketsInStoredProcs() const override;
    bool IsOuterKeywordInLinksMandatory() const override;
    bool IsInnerKeywordInLinksMandatory() const override;
    bool IsAsKeywordInExpressionAliasMandatory() const override;
    bool IsAsKeywordInObjectAliasMandatory() const override;

    QString GetUpperCaseFunctionName() const override;
    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;

    // Each first gives the inner provider this provider's AppendLimitsForFieldsQuery.
    QString GetQueryToLoadFieldsForObject(const QString &AFieldName, const QString &AObjectExpression) override;
    QString GetQueryToLoadFieldsForTable(const QString &AFieldName, const QString &ATableName) override;
    QString GetQueryToLoadFieldsForView(const QString &AFieldName, const QString &AViewName) override;
    QString GetQueryToLoadFieldsForProcedure(const QString &AFieldName, const QString &AProcedureExpression,
                                             const QString &AParams) override;
    QString GetQueryToLoadFieldsForSynonym(const QString &AFieldName, const QString &ASynonymName) override;

    void NotifyMetadataObjectsLoaded(QObject *AConnection, TvxMetadataContainer *AMetadataContainer,
                                     TvxMetadataFilter *AMetadataFilter, TSQLQualifiedName *ADatabase) override;
    TastTokenIdentifier *GetEmptySchemaName(TvxBaseSQLContext *ASQLContext) override;
    QString CreateWrapperForStoredProc(const QString &AStoredProcCallExpression) override;
    void BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    void EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    bool IsVariablePrecisionType(const QString &ATypeName) override;
    int GetDefaultTypePrecision(const QString &ATypeName) override;
    int GetDefaultTypeScale(const QString &ATypeName) override;
    bool IsFixedSizeType(const QString &ATypeName) override;
    bool CanDetectServerVersion() const override;
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;
    bool IsSupportLimitOffset() const override;
    bool IsSupportLimitCount() const override;
    // The detected dialect's string rules (what QuoteStringValue reads).
    bool IsBackslashEscapeInStrings() const override;
    // Clears both texts, then asks the inner provider.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;
    QString GetDateString(const QDate &ADate) override;
    QString GetDate(TSQLExpressionItem *AParsedExpression) override;
    bool TryParseDate(const QString &ADateString, QDate &ADate) override;
    QString GetTimeString(const QTime &ATime) override;
    QString GetTime(TSQLExpressionItem *AParsedExpression) override;
    bool TryParseTime(const QString &ATimeString, QTime &ATime) override;
    QString GetDateTimeString(const QDateTime &ADateTime) override;
    QString GetDateTime(TSQLExpressionItem *AParsedExpression) override;
    bool TryParseDateTime(const QString &ADateTimeString, QDateTime &ADateTime) override;
    QString QuoteDateLiteral(const QString &ADate) override;

    // --- detect first when nothing is detected, then forwarded
    void GetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                        TSQLQualifiedNamesList *AServersList) override;
    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    void LoadMetadataForTable(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                              TvxMetadataTable *AMetadataTable) override;
    void LoadMetadataForView(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataView *AMetadataView) override;
    void LoadMetadataForProcedure(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                  TvxMetadataProcedure *AMetadataProcedure) override;
    void LoadMetadataForSynonym(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                TvxMetadataSynonym *AMetadataSynonym) override;
    void LoadFieldsForQuery(TvxBaseSQLContext *ASQLContext, QObject *AConnection, const QString &AQuery,
                            TvxMetadataFieldsList *AFieldsList) override;
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    void LoadFieldsForTableFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                      TvxMetadataTable *AMetadataTable) override;
    void LoadFieldsForViewFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                     TvxMetadataView *AMetadataView) override;
    void LoadParamsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure) override;
    void LoadFieldsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure) override;
    void LoadFieldsForSynonymFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                        TvxMetadataSynonym *AMetadataSynonym) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;

protected:
    TvxIdentCaseSensitivity GetIdentCaseSens() const override;
    void WriteIdentCaseSens(TvxIdentCaseSensitivity AValue) override;
    QString GetQuoteBegin() const override;
    QString GetQuoteEnd() const override;
    QString GetIdentifierQuoteChars() const override;

private:
    // The inner provider after a detection when nothing is detected yet.
    TvxBaseSyntaxProvider *Detected(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    // SyntaxProviderInternal with this provider's AppendLimitsForFieldsQuery.
    TvxBaseSyntaxProvider *ForFieldsQuery();

    std::unique_ptr<TvxBaseSyntaxProvider> fSyntaxProviderInternal;
    // Answers while nothing is detected; this provider's own.
    std::unique_ptr<TvxUniversalSyntaxProvider> fFallback;
    const TvxSyntaxProvidersList *fSyntaxProviders = nullptr;
};
