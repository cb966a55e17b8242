#pragma once
// The MS Access dialect: Access (Jet 3 and Jet 4) SQL. Names are quoted with
// square brackets and every name with an underscore is quoted; dates are
// written between "#" signs; a row limit is TOP n [PERCENT] on a single
// SELECT, kept with the block's INTO target by the dialect's one extender
// (ACCESSNodes.h). Jet 3 has no derived tables. There is no version
// detection: the host sets ServerVersion.
//
// The ODBC metadata provider reads LoadLinkedTables and
// LoadQueriesWithParameters when it loads an Access catalog (through the
// probe RegisterMSAccessSyntaxProvider registers with it).

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;
class TSQLSubQuerySelectExpression;

enum TvxQBServerVersionMSAccess { svMSJET3, svMSJET4 };

class TvxMSAccessSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int ServerVersion READ ServerVersionOrdinal WRITE SetServerVersionOrdinal)
    Q_PROPERTY(bool LoadQueriesWithParameters READ LoadQueriesWithParameters WRITE SetLoadQueriesWithParameters)
    Q_PROPERTY(bool LoadLinkedTables READ LoadLinkedTables WRITE SetLoadLinkedTables)
    Q_PROPERTY(bool BracketsInComplexJoinMandatory READ BracketsInComplexJoinMandatory WRITE
                   SetBracketsInComplexJoinMandatory)

public:
    Q_INVOKABLE explicit TvxMSAccessSyntaxProvider(QObject *AOwner = nullptr);

    // The base's settings, ServerVersion and the two loading options
    // (BracketsInComplexJoinMandatory stays).
    void Assign(QObject *ASource) override;

    TvxQBServerVersionMSAccess ServerVersion() const { return fServerVersion; }
    // Notifies the provider's users every time, also when unchanged.
    void SetServerVersion(TvxQBServerVersionMSAccess AValue);
    int ServerVersionOrdinal() const { return static_cast<int>(fServerVersion); }
    void SetServerVersionOrdinal(int AValue);

    bool LoadQueriesWithParameters() const { return fLoadQueriesWithParameters; }
    void SetLoadQueriesWithParameters(bool AValue) { fLoadQueriesWithParameters = AValue; }
    bool LoadLinkedTables() const { return fLoadLinkedTables; }
    void SetLoadLinkedTables(bool AValue) { fLoadLinkedTables = AValue; }
    bool BracketsInComplexJoinMandatory() const { return fBracketsInComplexJoinMandatory; }
    void SetBracketsInComplexJoinMandatory(bool AValue);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    // The parser's version: 3 for Jet 3, 4 for Jet 4.
    void SetParserParams(TvxBaseParser *AParser) override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    // A name with an underscore is always quoted.
    bool IsValidIdentInternal(const QString &AIdent) const override;

    bool IsForceBinaryANSIJoins() const override { return true; }
    bool IsBracketsInComplexJoinMandatory() const override { return fBracketsInComplexJoinMandatory; }
    bool IsSupportCrossJoin() const override { return false; }
    bool IsSupportFullANSIJoin() const override { return false; }
    bool IsUniversalExpressions() const override { return true; }
    bool IsSupportOrderByAlias() const override { return false; }
    bool IsSupportDerivedTables() const override { return fServerVersion >= svMSJET4; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
    bool IsAsKeywordInExpressionAliasMandatory() const override { return true; }

    QString GetUpperCaseFunctionName() const override;
    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    // Runs "select #01/01/01# as AccessDate" where the metadata provider runs SQL.
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;

    bool IsQueryWithIntoClause(TSQLSelectStatement *AQuery) override;
    // The block has an INTO target.
    bool IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AUnionSubQuery) const;

    bool IsSupportLimitCount() const override { return true; }
    // The TOP count of a single SELECT; the offset stays empty.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // TOP count on a single SELECT (a union is wrapped first); any TOP there
    // is replaced. The count is a whole number (anything else is refused
    // with EvxSQLError); the offset is ignored: the dialect has none.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

    // #yyyy-mm-dd#, #hh:nn:ss#, #yyyy-mm-dd hh:nn:ss# (the date alone at midnight).
    QString GetDateString(const QDate &ADate) override;
    QString GetTimeString(const QTime &ATime) override;
    QString GetDateTimeString(const QDateTime &ADateTime) override;
    // The text of a #date# or string literal (also in brackets), else the
    // base's reading of a CAST.
    QString GetDate(TSQLExpressionItem *AParsedExpression) override;
    QString GetTime(TSQLExpressionItem *AParsedExpression) override;
    QString GetDateTime(TSQLExpressionItem *AParsedExpression) override;
    QString QuoteDateLiteral(const QString &ADate) override;

protected:
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
    // Besides brackets, a back quote opens a name too.
    QString GetIdentifierQuoteChars() const override { return QStringLiteral("[`"); }
    // Never case-sensitive, whatever was set.
    TvxIdentCaseSensitivity GetIdentCaseSens() const override { return icsNonSensitive; }

private:
    TvxQBServerVersionMSAccess fServerVersion = svMSJET4;
    bool fLoadQueriesWithParameters = false;
    bool fLoadLinkedTables = true;
    bool fBracketsInComplexJoinMandatory = false;
};

// Registers TvxMSAccessSyntaxProvider in the syntax-provider registry, and
// once per process its answer to the ODBC metadata provider's Access probe.
void RegisterMSAccessSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
