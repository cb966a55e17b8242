#pragma once
// The Firebird dialect (versions 1.0 to 4.0 and later), shown to users as
// "Firebird". It builds on the InterBase dialect (dialects/interbase): the
// same scanner reading, node classes, rule builders and RDB$ catalog.
//
// The server version gates the grammar (CASE from 1.5, derived tables from
// 2.0, SIMILAR TO from 2.5) and the capability answers (derived tables,
// ORDER BY aliases and LIST from 2.0, NULLS FIRST/LAST from 1.5). With
// ServerVersion Auto (which goes with DetectServerVersion) the version is
// read from the connected server before its catalog is loaded; until then
// the parser reads as 2.0. A query is paged with FIRST n SKIP m.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

enum TvxFirebirdVersion {
    svFirebird1,
    svFirebird1_5,
    svFirebird2,
    svFirebird2_5,
    svFirebird3,
    svFirebird4,
    svFirebirdAuto
};

class TvxFirebirdSyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int ServerVersion READ ServerVersionOrdinal WRITE SetServerVersionOrdinal)

public:
    Q_INVOKABLE explicit TvxFirebirdSyntaxProvider(QObject *AOwner = nullptr);

    void Assign(QObject *ASource) override;

    TvxFirebirdVersion ServerVersion() const { return fServerVersion; }
    // Auto switches detection on; any other version switches it off.
    void SetServerVersion(TvxFirebirdVersion AValue);
    int ServerVersionOrdinal() const { return static_cast<int>(fServerVersion); }
    void SetServerVersionOrdinal(int AValue);
    // The parser's version number: 10, 15, 20, 25, 30, 40 (Auto: 20).
    static int ParserServerVersion(TvxFirebirdVersion AVersion);
    // The version of a detected number (20, 25, 30; 4 for any other).
    static TvxFirebirdVersion VersionOfNumber(int ANumber);

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    void SetParserParams(TvxBaseParser *AParser) override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetBuiltinFunctionNames(QStringList &Names) override;
    void GetComparisonOperators(QStringList &sl) override;

    bool IsSupportCrossJoin() const override { return Since2(); }
    // As the grammar reads them: from 3.0 (Auto reads as 2.0).
    bool IsSupportNaturalJoin() const override { return ParserServerVersion(fServerVersion) >= 30; }
    bool IsSupportOrderByAlias() const override { return Since2(); }
    bool IsSupportProcedures() const override { return true; }
    bool IsSupportBracketsInUnions() const override { return false; }
    bool IsSupportDerivedTables() const override { return Since2(); }
    bool IsSupportCTE() const override { return true; }
    bool IsSupportNullOrdering() const override { return fServerVersion != svFirebird1; }
    bool IsSupportSubQueryBracketsInUnions() const override { return false; }
    bool IsSupportSubQueryDerivedTables() const override { return Since2(); }
    bool IsSupportSubQueryCTE() const override { return true; }
    bool IsSupportDatabases() const override { return false; }
    bool IsSupportSchemas() const override { return false; }
    bool IsSupportEmptyBracketsInStoredProcs() const override { return false; }
    bool IsInnerKeywordInLinksMandatory() const override { return false; }
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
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
    // The columns of a table or view from RDB$RELATION_FIELDS. Failures
    // reach the caller.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;

    bool CanDetectServerVersion() const override { return true; }
    void DoDetectServerVersion(TvxBaseMetadataProvider *AMetadataProvider, QObject *AConnection) override;

    // FIRST and SKIP of the query's only SELECT block (count, offset); false
    // for a union or without FIRST. The statement's ROWS is not read.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of the query with FIRST count [SKIP offset] in place of the
    // block's own; a union is wrapped as a derived table first. The values
    // must be whole numbers, and an offset needs a count (EvxSQLError
    // otherwise). The caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

protected:
    void WriteDetectServerVersion(bool AValue) override;

private:
    bool Since2() const { return fServerVersion >= svFirebird2; }
    void DetectStep(TvxBaseSQLContext *ASQLContext, QObject *AConnection);

    TvxFirebirdVersion fServerVersion = svFirebirdAuto;
};

// Registers TvxFirebirdSyntaxProvider in the syntax-provider registry.
void RegisterFirebirdSyntaxProvider(TvxSyntaxProvidersList *ARegistry);
