#pragma once
// The MySQL dialect, shown to users as "MySQL" (MySQL and MariaDB servers).
//
// It parses with the MySQL scanners (ANSI_QUOTES and NO_BACKSLASH_ESCAPES
// as the server runs) and parser, attaches the dialect's extenders (select
// options, INTO OUTFILE/DUMPFILE, LIMIT, PROCEDURE and lock clauses of a
// SELECT block, WITH ROLLUP, string introducers and COLLATE), keeps the
// server version as a number (major * 10000 + minor and patch as two-digit
// fractions: "8.0.12" is 80012) from which unions, views, derived tables and
// CTEs are offered, quotes names with backquotes, writes string values as
// the session reads them (backslashes doubled unless NO_BACKSLASH_ESCAPES),
// recognises a MySQL connection, reads the catalog through the MySQL
// catalog SQL, pages a query with LIMIT ... OFFSET and writes dates with
// str_to_date().

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;
class TSQLSubQuerySelectExpression;

class TvxMYSQLSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(TvxIdentCaseSensitivity IdentCaseSens READ IdentCaseSens WRITE SetIdentCaseSens)
    Q_PROPERTY(bool AnsiQuotes READ AnsiQuotes WRITE SetAnsiQuotes)
    Q_PROPERTY(bool NoBackslashEscapes READ NoBackslashEscapes WRITE SetNoBackslashEscapes)
    Q_PROPERTY(bool TryToSelectLinksViaDriver READ TryToSelectLinksViaDriver WRITE SetTryToSelectLinksViaDriver)
    Q_PROPERTY(bool DenyIntoClause READ DenyIntoClause WRITE SetDenyIntoClause)
    Q_PROPERTY(QString ServerVersion READ GetServerVersion WRITE SetServerVersion)
    Q_PROPERTY(bool AutoCalcServerVersion READ DetectServerVersion WRITE SetDetectServerVersion STORED false)
    Q_CLASSINFO("default:IdentCaseSens", "icsNonSensitive")
    Q_CLASSINFO("default:AnsiQuotes", "false")
    Q_CLASSINFO("default:NoBackslashEscapes", "false")
    Q_CLASSINFO("default:TryToSelectLinksViaDriver", "false")
    Q_CLASSINFO("default:DenyIntoClause", "false")

public:
    Q_INVOKABLE explicit TvxMYSQLSyntaxProvider(QObject *AOwner = nullptr);

    // The base's, then (from another MySQL provider) the server version,
    // AnsiQuotes and NoBackslashEscapes.
    void Assign(QObject *ASource) override;

    bool AnsiQuotes() const { return fAnsiQuotes; }
    void SetAnsiQuotes(bool AValue) { fAnsiQuotes = AValue; }
    // Strings read backslashes as ordinary characters (sql_mode
    // NO_BACKSLASH_ESCAPES): the scanner and the literals written follow it.
    bool NoBackslashEscapes() const { return fNoBackslashEscapes; }
    void SetNoBackslashEscapes(bool AValue) { fNoBackslashEscapes = AValue; }
    bool TryToSelectLinksViaDriver() const { return fTryToSelectLinksViaDriver; }
    void SetTryToSelectLinksViaDriver(bool AValue) { fTryToSelectLinksViaDriver = AValue; }

    // The version as text ("8.0.12") and back; a text without digits raises
    // "<text> is invalid version value" and changes nothing.
    QString GetServerVersion() const;
    void SetServerVersion(const QString &AValue);
    int ServerVersionInt() const { return fServerVersionInt; }
    // Stores a different value and notifies the change.
    void SetServerVersionInt(int AValue);
    static QString MySQLVersionToString(int AVersion);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    void SetParserParams(TvxBaseParser *AParser) override;
    std::vector<int> GetStringTokenIds() const override;
    // Backslashes escape in strings unless NO_BACKSLASH_ESCAPES: the one
    // answer QuoteStringValue and UnquoteStringValue read.
    bool IsBackslashEscapeInStrings() const override { return !fNoBackslashEscapes; }

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;

    bool IsSupportNaturalJoin() const override { return true; }
    bool IsUniversalExpressions() const override { return true; }
    bool IsSupportViews() const override { return fServerVersionInt >= 50010; }
    bool IsSupportUnions() const override { return fServerVersionInt >= 40000; }
    bool IsSupportBracketsInUnions() const override { return false; }
    bool IsSupportDerivedTables() const override { return fServerVersionInt > 40100; }
    bool IsSupportCTE() const override { return fServerVersionInt >= 80000; }
    bool IsSupportSubQueryUnions() const override { return fServerVersionInt >= 40000; }
    bool IsSupportSubQueryBracketsInUnions() const override { return false; }
    bool IsSupportSubQueryDerivedTables() const override { return fServerVersionInt >= 40100; }
    bool IsSupportSubQueryCTE() const override { return fServerVersionInt >= 80000; }
    bool IsSupportSchemas() const override { return false; }
    bool IsInnerKeywordInLinksMandatory() const override { return false; }

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;

    bool IsFixedSizeType(const QString &ATypeName) override;
    bool CanDetectServerVersion() const override { return true; }
    // The version, then ANSI_QUOTES and NO_BACKSLASH_ESCAPES of the session.
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;
    // AnsiQuotes from the server (CalcMySqlAnsiQuotes); its errors reach the caller.
    void DoDetectServerAnsiQuotes(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection);

    bool IsQueryWithIntoClause(TSQLSelectStatement *AQuery) override;
    bool IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AUnionSubQuery);
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    // The LIMIT of a one-block query: true with its count and offset texts.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of a one-block query with "LIMIT count [OFFSET offset]" in place
    // of its own limit (none when the count is empty); nil for a union. The
    // values must be whole numbers (EvxSQLError otherwise). The caller owns
    // the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

    QString GetDateString(const QDate &ADate) override;
    QString GetTimeString(const QTime &ATime) override;
    QString GetDateTimeString(const QDateTime &ADateTime) override;
    QString GetDate(TSQLExpressionItem *AParsedExpression) override;
    QString GetTime(TSQLExpressionItem *AParsedExpression) override;
    QString GetDateTime(TSQLExpressionItem *AParsedExpression) override;

protected:
    QString GetQuoteBegin() const override { return QStringLiteral("`"); }
    QString GetQuoteEnd() const override { return QStringLiteral("`"); }
    // With ANSI_QUOTES a double quote opens a name too.
    QString GetIdentifierQuoteChars() const override
    {
        return fAnsiQuotes ? QStringLiteral("`\"") : QStringLiteral("`");
    }

private:
    // The detection step every catalog operation begins with.
    void DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    bool fAnsiQuotes = false;
    bool fNoBackslashEscapes = false;
    bool fTryToSelectLinksViaDriver = false;
    int fServerVersionInt = 80012;
};

// Registers TvxMYSQLSyntaxProvider in the syntax-provider registry.
void RegisterMYSQLSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
