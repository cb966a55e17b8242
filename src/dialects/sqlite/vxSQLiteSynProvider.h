#pragma once
// The SQLite dialect, shown to users as "SQLite".
//
// It parses with the SQLite scanner and parser, attaches the dialect's
// extenders (LIMIT on statements, COLLATE on ORDER BY items), answers what
// SQLite supports (every join kind, NATURAL ones too, NULLS FIRST / LAST, no
// brackets in unions, CTEs with
// RECURSIVE, databases but no schemas, LIMIT with OFFSET), recognises a
// SQLite connection by its master table, reads the catalog through
// sqlite_master and the table_info and foreign_key_list pragmas, pages a
// query with LIMIT ... OFFSET and writes dates with date(), time() and
// datetime(). It has no server versions.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

class TvxSQLiteSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(TvxIdentCaseSensitivity IdentCaseSens READ IdentCaseSens WRITE SetIdentCaseSens)
    Q_CLASSINFO("default:IdentCaseSens", "icsNonSensitive")

public:
    Q_INVOKABLE explicit TvxSQLiteSyntaxProvider(QObject *AOwner = nullptr);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    std::vector<int> GetStringTokenIds() const override;
    // Names are quoted with brackets: SQLite reads a double-quoted text that
    // names no column as a string, and so does this dialect's grammar where
    // it stands alone, so a printed "name" would read back as a constant.
    QString GetQuoteBegin() const override { return QStringLiteral("["); }
    QString GetQuoteEnd() const override { return QStringLiteral("]"); }
    // Besides brackets, a back or double quote opens a name too. A name with
    // "]" is written in the first of them that reads back as the name (the
    // backquote: SQLite's brackets end at the first "]", and a lone
    // double-quoted text reads as a string).
    QString GetIdentifierQuoteChars() const override { return QStringLiteral("[`\""); }

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    void GetUnionOperatorsList(QStringList &sl) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;

    // RIGHT and FULL joins from SQLite 3.39 on, NATURAL joins always.
    bool IsSupportNaturalJoin() const override { return true; }
    bool IsUniversalExpressions() const override { return true; }
    bool IsSupportBracketsInUnions() const override { return false; }
    bool IsSupportCTE() const override { return true; }
    bool IsSupportRecursiveCTE() const override { return true; }
    bool IsSupportSubQueryBracketsInUnions() const override { return false; }
    bool IsSupportSubQueryCTE() const override { return true; }
    bool IsSupportDatabases() const override { return true; }
    bool IsSupportSchemas() const override { return false; }
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    bool IsSupportNullOrdering() const override { return true; }
    bool IsFixedSizeType(const QString &ATypeName) override;

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    void GetDatabasesList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLQualifiedNamesList *ADatabasesList,
                          TSQLQualifiedName *AServer) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    // The foreign keys of every table of the container that passes the filter.
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    // The fields of the tables and views of each database in one statement
    // each, then, one by one, those it did not give (virtual tables, views
    // whose query fails).
    void LoadMetadataFieldsForObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                      TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                                      TSQLQualifiedName *ADatabase) override;
    // The columns of table_info; failures reach the caller.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;

    // The count and offset of the statement's LIMIT (true whenever a query is given).
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of the query with "LIMIT count [OFFSET offset]" in place of its
    // own limit (none when the count is empty); the values must be whole
    // numbers (EvxSQLError otherwise). The caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

    QString GetDateString(const QDate &ADate) override;
    QString GetDate(TSQLExpressionItem *AParsedExpression) override;
    QString GetTimeString(const QTime &ATime) override;
    QString GetTime(TSQLExpressionItem *AParsedExpression) override;
    QString GetDateTimeString(const QDateTime &ADateTime) override;
    QString GetDateTime(TSQLExpressionItem *AParsedExpression) override;

private:
    // Not one of SQLite's keywords: SQLite reads some of them as names in
    // some places only (an alias without AS: "1 glob", "t nothing").
    bool IsValidIdentInternal(const QString &AIdent) const override;
};

// Registers TvxSQLiteSyntaxProvider in the syntax-provider registry.
void RegisterSQLiteSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
