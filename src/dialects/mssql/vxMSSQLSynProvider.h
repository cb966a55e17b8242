#pragma once
// The MS SQL Server dialect (versions 7.0 to 2022), the universal dialect's
// preferred server.
//
// Its scanner and parser read Transact-SQL; its extenders (MSSQLNodes.h) keep
// what the shared tree has no place for (TOP, INTO, COMPUTE, FOR, OPTION,
// hints, COLLATE). The server version gates the grammar (EXCEPT and
// INTERSECT from 2005, OFFSET / FETCH and PARSE from 2012, "*=" joins up to
// 2000) and the paging a query gets: TOP for a count on every version,
// ROW_NUMBER() for an offset on 2005 and 2008, OFFSET / FETCH from 2012. With
// ServerVersion Auto the version is read from the connected server once.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;
class TSQLSubQuerySelectExpression;

enum TvxQBServerVersionMSSQL {
    svMSSQLAuto,
    svMSSQL7,
    svMSSQL2000,
    svMSSQL2005,
    svMSSQL2008,
    svMSSQL2012,
    svMSSQL2014,
    svMSSQL2016,
    svMSSQL2017,
    svMSSQL2019,
    svMSSQL2022
};

class TvxMSSQLSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int ServerVersion READ ServerVersionOrdinal WRITE SetServerVersionOrdinal)
    Q_PROPERTY(QString DefaultSchema READ DefaultSchema WRITE SetDefaultSchema STORED false)

public:
    Q_INVOKABLE explicit TvxMSSQLSyntaxProvider(QObject *AOwner = nullptr);

    void Assign(QObject *ASource) override;

    TvxQBServerVersionMSSQL ServerVersion() const { return fServerVersion; }
    // Auto switches detection on; any other version switches it off.
    void SetServerVersion(TvxQBServerVersionMSSQL AValue);
    int ServerVersionOrdinal() const { return static_cast<int>(fServerVersion); }
    void SetServerVersionOrdinal(int AValue);
    // The parser's version number of a server version (Auto reads as 2017).
    static int ParserServerVersion(TvxQBServerVersionMSSQL AVersion);
    // The server version of a detected major version (7 ... 16; 2017 for any other).
    static TvxQBServerVersionMSSQL ServerVersionOfMajor(int AMajor);

    QString DefaultSchema() const { return fDefaultSchema; }
    void SetDefaultSchema(const QString &AValue) { fDefaultSchema = AValue; }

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
    void GetMultiParamAggregateNames(QStringList &ANames) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    void GetUnionOperatorsList(QStringList &sl) override;

    bool IsSupportTransactSQLJoins() const override;
    bool IsSupportCrossApply() const override { return true; }
    bool IsSupportOuterApply() const override { return true; }
    bool IsSupportProcedures() const override { return true; }
    bool IsSupportCTE() const override { return true; }
    bool IsInnerKeywordInLinksMandatory() const override { return false; }
    bool GetUseObjectNamesAsDefaultAliases() const override { return true; }

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;

    void GetServersList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList) override;
    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *AList,
                          TSQLQualifiedName *AServer) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemas,
                        TSQLQualifiedName *ADatabase) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AContainer,
                             TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TvxMetadataContainer *AContainer,
                               TvxMetadataFilter *AFilter, TSQLQualifiedName *ADatabase) override;
    void LoadMetadataCustomAggregateNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataContainer *AContainer, TSQLQualifiedName *ADatabase) override;
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *AList) override;

    bool IsFixedSizeType(const QString &ATypeName) override;
    bool CanDetectServerVersion() const override { return true; }
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;

    bool IsQueryWithIntoClause(TSQLSelectStatement *AQuery) override;
    bool IsQueryTransformable(TSQLSelectStatement *AQuery) override;
    bool IsSupportLimitOffset() const override;
    bool IsSupportLimitCount() const override { return true; }
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // Offset and count are whole numbers (empty: not given); anything else is
    // refused with EvxSQLError, as is an offset on a server before 2005 (or
    // an undetected one), which has no way to skip rows.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

    QString GetDateString(const QDate &ADate) override;
    QString GetTimeString(const QTime &ATime) override;
    QString GetDateTimeString(const QDateTime &ADateTime) override;
    QString GetDate(TSQLExpressionItem *AParsedExpression) override;
    QString GetTime(TSQLExpressionItem *AParsedExpression) override;
    QString GetDateTime(TSQLExpressionItem *AParsedExpression) override;

    bool IsQueryWithForClause(TSQLSelectStatement *AQuery);
    bool IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AQuery);

protected:
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
    // Besides brackets, a double quote opens a name too.
    QString GetIdentifierQuoteChars() const override { return QStringLiteral("[\""); }
    void WriteDetectServerVersion(bool AValue) override;

    // The detection step every catalog operation begins with.
    void DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

private:
    TvxQBServerVersionMSSQL fServerVersion = svMSSQLAuto;
    QString fDefaultSchema = QStringLiteral("dbo");
};

// Registers TvxMSSQLSyntaxProvider in the syntax-provider registry.
void RegisterMSSQLSyntaxProvider(TvxSyntaxProvidersList *ARegistry);

// The text of a CONVERT(<type>, '<literal>' [, style]) expression whose type
// is the one-part name ATypeName; empty for anything else.
QString MSSQLExtractConvertLiteral(TSQLExpressionItem *AExpr, const QString &ATypeName);
