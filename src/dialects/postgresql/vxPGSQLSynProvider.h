#pragma once
// The PostgreSQL dialect, shown to users as "PostgreSQL".
//
// Parses with the PostgreSQL scanner and parser, writes statements through
// the dialect's extenders (DISTINCT ON, SELECT ... INTO, LIMIT and OFFSET,
// [NOT] MATERIALIZED), recognises a PostgreSQL server, reads its catalog
// (databases, schemas, tables and views, foreign keys, columns, custom
// aggregates) and rewrites row limits as LIMIT and OFFSET. Unquoted names
// fold to lower case. The host may declare more comparison operators
// (ComparisonOperators): criteria that begin with one of them are read as a
// condition on the column.

#include "core/vxBaseSyntaxProvider.h"

#include <QStringList>

class TvxSyntaxProvidersList;
class TSQLSubQuerySelectExpression;

class TvxPGSQLSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(QStringList ComparisonOperators READ ComparisonOperators WRITE SetComparisonOperators)
    Q_PROPERTY(TvxIdentCaseSensitivity IdentCaseSens READ IdentCaseSens WRITE SetIdentCaseSens)
    Q_PROPERTY(bool DenyIntoClause READ DenyIntoClause WRITE SetDenyIntoClause)
    Q_CLASSINFO("default:IdentCaseSens", "icsSensitiveLowerCase")
    Q_CLASSINFO("default:DenyIntoClause", "false")

public:
    Q_INVOKABLE explicit TvxPGSQLSyntaxProvider(QObject *AOwner = nullptr);

    // The base copy; from another PostgreSQL provider also its comparison operators.
    void Assign(QObject *ASource) override;

    // --- published
    // Further comparison operators of the server (one text an item).
    QStringList ComparisonOperators() const { return fComparisonOperators; }
    // Stores the list and notifies the provider's listeners when it differs.
    void SetComparisonOperators(const QStringList &AValue);

    // The session reads backslashes in plain string literals as escapes
    // (standard_conforming_strings off): read from the server whenever the
    // catalog is loaded; off until then, as every server since 9.1 starts.
    bool BackslashEscapes() const { return fBackslashEscapes; }
    void SetBackslashEscapes(bool AValue) { fBackslashEscapes = AValue; }
    bool IsBackslashEscapeInStrings() const override { return fBackslashEscapes; }
    // Reads the session's string rules when the context can run queries.
    void DetectStringRules(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    // Whether a SELECT block has an INTO clause (false for nil).
    static bool IsUnionSubQueryWithInto(TSQLSubQuerySelectExpression *AUnionSubQuery);

    // --- overridden operations
    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    void SetParserParams(TvxBaseParser *AParser) override;
    std::vector<int> GetStringTokenIds() const override;
    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetMultiParamAggregateNames(QStringList &ANames) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;
    void GetUnionOperatorsList(QStringList &sl) override;

    bool IsSupportNaturalJoin() const override { return true; }
    bool IsUniversalExpressions() const override { return true; }
    bool IsSupportCTE() const override { return true; }
    bool IsSupportNullOrdering() const override { return true; }
    bool IsSupportSubQueryCTE() const override { return true; }
    bool IsSupportCrossDatabaseQueries() const override { return false; }
    bool IsAsKeywordInExpressionAliasMandatory() const override { return true; }

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;
    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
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
    // The one-argument aggregates of the server, without the schema part
    // where the schema is a default one; nothing on Redshift; never raises.
    void LoadMetadataCustomAggregateNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                          TvxMetadataContainer *AMetadataContainer,
                                          TSQLQualifiedName *ADatabase) override;
    // The columns of a table or view with types, sizes, keys and
    // nullability; failures of the query reach the caller.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;
    bool IsFixedSizeType(const QString &ATypeName) override;

    bool IsQueryWithIntoClause(TSQLSelectStatement *AQuery) override;
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    // The texts of the statement's LIMIT and OFFSET (empty when absent);
    // false only for nil.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of AQuery whose LIMIT and OFFSET are the given values: each a
    // non-negative whole number, an empty text for none; anything else
    // raises. AQuery is not changed; the caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

private:
    QStringList fComparisonOperators;
    bool fBackslashEscapes = false;
};

// Registers TvxPGSQLSyntaxProvider in the syntax-provider registry.
void RegisterPGSQLSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
