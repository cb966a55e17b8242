#pragma once
// The DB2 dialect, shown to users as "IBM DB2".
//
// It parses with the DB2 scanner and parser, attaches the DB2 extenders
// (the trailing FOR / OPTIMIZE FOR / isolation clauses of a statement,
// TABLESAMPLE, LATERAL and continue handlers), answers what DB2 supports,
// writes object names with SQL naming (LIB.T) or system naming (LIB/T,
// columns prefixed with the object's own name), recognises a DB2 server,
// reads the SYSIBM catalog or, where only that one is accessible, the QSYS2
// catalog, and pages a query with FETCH FIRST n ROWS ONLY or, with an
// offset, ROW_NUMBER() OVER (). It has no server versions.

#include "core/vxBaseSyntaxProvider.h"

class TvxSyntaxProvidersList;

enum TvxDb2NamingConventions { db2ncSql = 0, db2ncSystem = 1 };

class TvxDB2SyntaxProvider : public TvxBaseSyntaxProvider
{
    Q_OBJECT
    Q_PROPERTY(int NamingConvention READ NamingConventionValue WRITE SetNamingConventionValue)
    Q_PROPERTY(bool ObeySchemaListFromDriver READ ObeySchemaListFromDriver WRITE SetObeySchemaListFromDriver)

public:
    Q_INVOKABLE explicit TvxDB2SyntaxProvider(QObject *AOwner = nullptr);

    void Assign(QObject *ASource) override;

    TvxDb2NamingConventions NamingConvention() const { return fNamingConvention; }
    void SetNamingConvention(TvxDb2NamingConventions AValue);
    bool ObeySchemaListFromDriver() const { return fObeySchemaListFromDriver; }
    void SetObeySchemaListFromDriver(bool AValue);
    // Whether the last catalog load found only the QSYS2 catalog.
    bool UseQsys2() const { return fUseQsys2; }

    TvxBaseScannerClass GetScannerClass() const override;
    TvxBaseParserClass GetParserClass() const override;
    // A name the grammar reads as a name but that, written bare, reads back
    // as something else somewhere in a statement is written in quotes.
    bool IsValidIdentInternal(const QString &AIdent) const override;
    std::vector<int> GetStringTokenIds() const override;

    void GetStarAggregateNames(QStringList &Names) override;
    void Get1ParamAggregateNames(QStringList &Names) override;
    void GetPrefixed1ParamAggregateNames(QStringList &Names) override;
    void GetUnionOperatorsList(QStringList &sl) override;

    bool IsSupportCTE() const override { return true; }
    bool IsSupportNullOrdering() const override { return true; }
    bool IsFromClauseMandatory() const override { return true; }
    bool IsSupportLimitOffset() const override { return true; }
    bool IsSupportLimitCount() const override { return true; }
    QString GetObjectNameSeparator() const override;
    bool GetUseObjectNamesAsDefaultAliases() const override { return fNamingConvention == db2ncSystem; }
    QString GetSimpleEmptyFromSubquery() const override;
    // False for CHAR, CHARACTER, VARCHAR, GRAPHIC and VARGRAPHIC.
    bool IsFixedSizeType(const QString &ATypeName) override;

    QString GetEditPropsFormClass(QObject *ForObj) override;
    QString ServerName() const override;

    TvxSyntaxSupportConectedServer IsSupportConnectedServer(TvxBaseMetadataProvider *AMetadataProvider,
                                                            QObject *AConnection) override;
    void GetSchemasList(TvxBaseSQLContext *ASQLContext, QObject *AConnection, TSQLIdentifiersCollection *ASchemasList,
                        TSQLQualifiedName *AFromDatabase) override;
    // Finds which catalog answers (SYSIBM, else QSYS2), then loads the
    // objects through the driver when ObeySchemaListFromDriver and it gives
    // any, else with the catalog's queries (the driver again when they fail
    // and it was not asked yet).
    void LoadMetadataObjects(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                             TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                             TSQLQualifiedName *ADatabase) override;
    void LoadMetadataRelations(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TvxMetadataContainer *AMetadataContainer, TvxMetadataFilter *AMetadataFilter,
                               TSQLQualifiedName *ADatabase) override;
    // The columns from SYSIBM.SYSCOLUMNS, or QSYS2.SYSCOLUMNS after a load
    // that found only that catalog.
    void LoadFieldsForObjectFromServer(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                                       TvxMetadataObject *AMetadataObject) override;
    TSQLQualifiedName *GetDefaultDatabaseName(TvxBaseSQLContext *ASQLContext, QObject *AConnection) override;
    void GetDefaultSchemaNames(TvxBaseSQLContext *ASQLContext, QObject *AConnection,
                               TSQLIdentifiersCollection *ADefaultSchemaNames) override;

    QString CreateWrapperForStoredProc(const QString &AStoredProcCallExpression) override;
    void BeginBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;
    void EndBuildWrapperForStoredProc(TSQLBuilder *ABuilder, TSQLBuilderSelectFormat *AFormat) override;

    // The FETCH FIRST count of a query of one plain block; the offset is
    // never told. False for a union or without a count.
    bool GetQueryLimits(TSQLSelectStatement *AQuery, QString &ALimitOffset, QString &ALimitCount) override;
    // A copy of the query (a union wrapped as a derived table first) without
    // its own FETCH FIRST, then with FETCH FIRST count ROWS ONLY or, with an
    // offset, numbered by ROW_NUMBER() OVER () in a derived table and
    // filtered on the number. The values must be whole numbers (EvxSQLError
    // otherwise). The caller owns the copy.
    TSQLSubSelectStatement *TransformQueryLimits(TSQLSelectStatement *AQuery, const QString &ALimitOffset,
                                                 const QString &ALimitCount) override;

private:
    int NamingConventionValue() const { return static_cast<int>(fNamingConvention); }
    void SetNamingConventionValue(int AValue) { SetNamingConvention(AValue == db2ncSystem ? db2ncSystem : db2ncSql); }

    bool fUseQsys2 = false;
    TvxDb2NamingConventions fNamingConvention = db2ncSql;
    bool fObeySchemaListFromDriver = true;
};

// Registers TvxDB2SyntaxProvider in the syntax-provider registry.
void RegisterDB2SyntaxProvider(TvxSyntaxProvidersList *ARegistry);
