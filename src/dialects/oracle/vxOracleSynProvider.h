#pragma once
// The Oracle dialect (Oracle 7 to 19), shown to users as "Oracle".
//
// The server version gates the grammar (WITH, CONNECT BY, the JOIN forms
// and WAIT from 9, NOCYCLE and SEED from 10, OFFSET and FETCH from 12) and
// the capability answers (ANSI joins and common table expressions from 9).
// With DetectServerVersion on, the version is read from the connected server
// before its catalog is loaded. A query is paged with two ROWNUM wrappers
// before version 12 and with OFFSET ... ROWS FETCH FIRST ... ROWS ONLY from
// version 12.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

enum TvxQBServerVersionOracle {
    svOracle7,
    svOracle8,
    svOracle9,
    svOracle10,
    svOracle11,
    svOracle12,
    svOracle18,
    svOracle19
};

class TvxOracleSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int ServerVersion READ ServerVersionOrdinal WRITE SetServerVersionOrdinal)

public:
    Q_INVOKABLE explicit TvxOracleSyntaxProvider(QObject *AOwner = nullptr);

    void Assign(QObject *ASource) override;

    TvxQBServerVersionOracle ServerVersion() const { return fServerVersion; }
    void SetServerVersion(TvxQBServerVersionOracle AValue);
    int ServerVersionOrdinal() const { return static_cast<int>(fServerVersion); }
    void SetServerVersionOrdinal(int AValue);
    bool IsServerVersionStored() const { return !(CanDetectServerVersion() && DetectServerVersion()); }
    // The parser's version number: 7, 8, 9, 10, 11, 12, 18, 19.
    static int ParserServerVersion(TvxQBServerVersionOracle AVersion);
    // The version of a detected major number (13 to 18 give svOracle18).
    static TvxQBServerVersionOracle VersionOfNumber(int ANumber);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    // A name the grammar reads as a name but that, written bare, reads back
    // as something else somewhere in a statement is written in quotes.
    bool IsValidIdentInternal(const QString &AIdent) const override;
    void SetParserParams(TvxBaseParser *AParser) override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    void GetUnionOperatorsList(QStringList &AList) override;

    bool IsSupportANSIJoins() const override { return Since9(); }
    bool IsSupportCrossJoin() const override { return Since9(); }
    bool IsSupportProcedures() const override { return Since9(); }
    bool IsSupportCTE() const override { return Since9(); }
    bool IsSupportOracleJoins() const override { return true; }
    bool IsSupportCrossApply() const override { return true; }
    bool IsSupportOuterApply() const override { return true; }
    bool IsSupportNaturalJoin() const override { return true; }
    bool IsSupportSynonyms() const override { return true; }
    bool IsSupportSchemas() const override { return true; }
    bool IsSupportNullOrdering() const override { return true; }
    bool IsFromClauseMandatory() const override { return true; }
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    bool CanDetectServerVersion() const override { return true; }
    bool IsSupportRecursiveCTE() const override { return false; }
    bool IsSupportDatabases() const override { return false; }

    QString ServerName() const override;
    QString GetSimpleEmptyFromSubquery() const override;
    TastTokenIdentifier *GetEmptySchemaName(TvxBaseSQLContext *ASQLContext) override;
    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString CreateWrapperForStoredProc(const QString &AStoredProcCallExpression) override;
    void BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    void EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    bool IsFixedSizeType(const QString &ATypeName) override;
    bool IsVariablePrecisionType(const QString &ATypeName) override;
    int GetDefaultTypePrecision(const QString &ATypeName) override;

    // to_date('yyyy-mm-dd', 'YYYY-MM-DD') and its time forms.
    QString GetDateString(const QDate &ADate) override;
    QString GetTimeString(const QTime &ATime) override;
    QString GetDateTimeString(const QDateTime &ADateTime) override;
    // The literal of a to_date(...) call; the base CAST forms otherwise.
    QString GetDate(TSQLExpressionItem *AParsedExpression) override;
    QString GetTime(TSQLExpressionItem *AParsedExpression) override;
    QString GetDateTime(TSQLExpressionItem *AParsedExpression) override;

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ASchemas) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                        TSQLQualifiedName *ADatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    // The columns of ALL_TAB_COLUMNS (owner PUBLIC for an object without a
    // schema). Failures reach the caller.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    // The input parameters of a procedure (no version detection first), and
    // the fields of the object types a table function returns.
    void LoadParamsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure) override;
    void LoadFieldsForProcedureFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataProcedure *AMetadataProcedure) override;

    // Always false with both texts empty: limits are not read back.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of the query paged by ROWNUM (below 12) or by OFFSET and FETCH
    // FIRST (from 12). The values must be whole numbers (EvxSQLError
    // otherwise). The caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

    bool CalcAggregateExpressionType(TSQLExpressionItem *AExpr) override;
    bool CalcFunctionExpressionType(TSQLExpressionItem *AExpr) override;

private:
    bool Since9() const { return fServerVersion >= svOracle9; }
    void DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection);
    // The literal of to_date('...', ...), or empty.
    QString ToDateLiteral(TSQLExpressionItem *AParsedExpression);

    TvxQBServerVersionOracle fServerVersion = svOracle11;
};

// Registers TvxOracleSyntaxProvider in the syntax-provider registry.
void RegisterOracleSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
