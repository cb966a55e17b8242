#pragma once
// The InterBase dialect, shown to users as "Interbase".
//
// It parses with the InterBase scanner and parser, attaches the InterBase
// extenders (ROWS and FOR UPDATE on statements, TRANSACTION and PLAN on
// SELECT blocks), answers what InterBase supports (no derived tables, no
// unions in sub-queries, no CROSS JOIN, procedures, no schemas or
// databases), recognises an InterBase server by its system tables (a server
// that reports itself as Firebird is left to the Firebird dialect), reads
// the RDB$ catalog and pages a query with ROWS m TO n. It has no server
// versions. The Firebird dialect builds on this one.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;
class TSQLSubQuerySelectExpression;

class TvxIBSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT

public:
    Q_INVOKABLE explicit TvxIBSyntaxProvider(QObject *AOwner = nullptr);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;

    bool IsSupportCrossJoin() const override { return false; }
    bool IsSupportProcedures() const override { return true; }
    bool IsSupportBracketsInUnions() const override { return false; }
    bool IsSupportDerivedTables() const override { return false; }
    bool IsSupportSubQueryUnions() const override { return false; }
    bool IsSupportSubQueryBracketsInUnions() const override { return false; }
    bool IsSupportSubQueryDerivedTables() const override { return false; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
    bool IsSupportEmptyBracketsInStoredProcs() const override { return false; }
    bool IsInnerKeywordInLinksMandatory() const override { return false; }
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    // False for the character types (CHAR, VARCHAR, NCHAR and their long
    // names), true for every other.
    bool IsFixedSizeType(const QString &ATypeName) override;

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    // The columns of a table or view from RDB$RELATION_FIELDS with their
    // types, sizes, nullability and primary key. Failures reach the caller.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;

    // The rows of the statement's ROWS clause as an offset and a count (ROWS
    // 21 TO 30: offset 20, count 10; ROWS 10: count 10); false without one,
    // for ROWS ... PERCENT and for bounds that are no whole numbers.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of the query with ROWS offset+1 TO offset+count (or ROWS count)
    // in place of its own; a union is wrapped as a derived table first. The
    // values must be whole numbers, and an offset needs a count (EvxSQLError
    // otherwise). The caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;
};

// Whether a type name is one of the InterBase-family character types, whose
// size is part of the type.
bool IBIsCharacterType(const QString &ATypeName);

// The only SELECT block of a statement, nil when it has several or its first
// is no plain block.
TSQLSubQuerySelectExpression *IBSingleSelect(TSQLSubSelectStatement *AStatement);

// Registers TvxIBSyntaxProvider in the syntax-provider registry.
void RegisterIBSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
