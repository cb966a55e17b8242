#pragma once
// The output columns of a query: one record per column the first SELECT
// block of a statement returns, with `*` and `t.*` expanded to the fields of
// their sources (the catalog object's fields, else the columns the column
// binding computed for the source). Each record links the column to the
// model's select-list row and data source and to the catalog.
//
// The records hold pointers into the model and into the statement they were
// loaded from (SelectItem, Datasource, ExpressionAliasAst): they are valid
// until the model changes. MetadataObject and MetadataField read nil once
// the catalog no longer holds the object.

#include <QString>

#include <memory>
#include <vector>

#include "platform/FieldTypes.h"

class TastNode;
class TastToken;
class TSQLFromSource;
class TSQLSelectItem;
class TSQLSubSelectStatement;
class TvxBaseSQLContext;
class TvxDatasource;
class TvxMetadataField;
class TvxMetadataObject;
class TvxSelectItem;
class TvxSubQuery;
class TvxQueryStatistics;

class TvxStatisticsOutputColumn
{
public:
    TvxStatisticsOutputColumn(TvxBaseSQLContext *ASQLContext, TvxSelectItem *ASelectItem, const QString &AExpression,
                              TastToken *AExpressionAliasAst, const QString &AColumnName, const QString &AObjectAlias,
                              const QString &AObjectName, TvxMetadataField *AMetadataField,
                              TvxMetadataObject *AMetadataObject, TvxDatasource *ADatasource);

    TvxSelectItem *SelectItem() const { return fSelectItem; }
    const QString &Expression() const { return fExpression; }
    TastToken *ExpressionAliasAst() const { return fExpressionAliasAst; }
    // The result column's name without quotes: the alias, else the
    // column's own name (no prefix), else the field's name.
    const QString &ColumnName() const { return fColumnName; }
    const QString &ObjectAlias() const { return fObjectAlias; }
    const QString &ObjectName() const { return fObjectName; }
    // Nil, as MetadataObject, once the catalog object of the field is gone.
    TvxMetadataField *MetadataField() const;
    TvxMetadataObject *MetadataObject() const;
    TvxDatasource *Datasource() const { return fDatasource; }
    const QString &ObjectNameInQuery() const { return fObjectNameInQuery; }
    const QString &ColumnNameInQuery() const { return fColumnNameInQuery; }
    const QString &ExpressionAlias() const { return fExpressionAlias; }
    vxplatform::TFieldType FieldType() const;
    QString FieldTypeName() const;

private:
    TvxBaseSQLContext *fSQLContext;
    TvxSelectItem *fSelectItem;
    QString fExpression;
    TastToken *fExpressionAliasAst;
    QString fColumnName;
    QString fObjectAlias;
    QString fObjectName;
    TvxMetadataField *fMetadataField;
    TvxMetadataObject *fMetadataObject;
    TvxDatasource *fDatasource;
    QString fObjectNameInQuery;
    QString fColumnNameInQuery;
    QString fExpressionAlias;
};

class TvxStatisticsOutputColumnsList
{
public:
    explicit TvxStatisticsOutputColumnsList(TvxBaseSQLContext *ASQLContext);
    ~TvxStatisticsOutputColumnsList();

    // Replaces the records by the output columns of AStatement's first
    // SELECT block. The statement must be prepared and fixed up (its FROM
    // sources bound, their columns computed).
    void LoadFromStatement(TSQLSubSelectStatement *AStatement);
    // The output columns of AQuery as it stands: worked out on a copy of its
    // result tree, bound in the query's context as the server would see it.
    void LoadFromQuery(TvxSubQuery *AQuery);
    void Clear() { fItems.clear(); }

    // The statistics the list belongs to: reading a stale list has them
    // brought up to date first.
    void SetOwner(TvxQueryStatistics *AOwner) { fOwner = AOwner; }
    int Count() const
    {
        Refresh();
        return static_cast<int>(fItems.size());
    }
    TvxStatisticsOutputColumn *Items(int AIndex) const
    {
        Refresh();
        return fItems.at(AIndex).get();
    }
    TvxStatisticsOutputColumn *GetItems(int AIndex) const { return Items(AIndex); }

private:
    void Refresh() const;
    TvxQueryStatistics *fOwner = nullptr;
    // The statement is kept while the records point into it.
    std::unique_ptr<TastNode> fOwnedStatement;
    void AddExpressionColumn(TSQLSelectItem *AItem);
    void AddSourceColumns(TSQLSelectItem *AItem, TSQLFromSource *ASource);

    TvxBaseSQLContext *fSQLContext;
    std::vector<std::unique_ptr<TvxStatisticsOutputColumn>> fItems;
};

// ---------------------------------------------------------------------------
// What a query uses: its database objects, their columns and its output
// columns, loaded from the builder's result statement after the statistics
// pass. The builder keeps one (TvxQueryBuilderCore::QueryStatistics) and
// marks it stale with every change of the query; reading a stale list brings
// the whole statistics up to date first.

class TastIdentifiersList;
class TastTokenIdentifier;
class TSQLQualifiedName;
class TSQLSelectStatement;
class TvxQueryBuilderCore;
class TvxStatsColumns;
class TvxStatsObjects;

// One database object the query uses.
class TvxStatisticsDatabaseObject
{
public:
    TvxStatisticsDatabaseObject();
    ~TvxStatisticsDatabaseObject();
    TvxStatisticsDatabaseObject(const TvxStatisticsDatabaseObject &) = delete;
    TvxStatisticsDatabaseObject &operator=(const TvxStatisticsDatabaseObject &) = delete;

    // Missing parts are empty (never nil).
    TastTokenIdentifier *Schema() const { return fSchema.get(); }
    TastTokenIdentifier *Name() const { return fName.get(); }
    TSQLQualifiedName *Database() const { return fDatabase.get(); }
    TSQLQualifiedName *FullName() const { return fFullName.get(); }
    // Nil for an object the catalog does not know.
    TvxMetadataObject *MetadataObject() const { return fMetadataObject; }
    // The aliases the query gives the object.
    TastIdentifiersList *Aliases() const { return fAliases.get(); }

private:
    friend class TvxStatisticsDatabaseObjectsList;
    std::unique_ptr<TastTokenIdentifier> fSchema;
    std::unique_ptr<TastTokenIdentifier> fName;
    std::unique_ptr<TSQLQualifiedName> fDatabase;
    std::unique_ptr<TSQLQualifiedName> fFullName;
    TvxMetadataObject *fMetadataObject = nullptr;
    std::unique_ptr<TastIdentifiersList> fAliases;
};

class TvxStatisticsDatabaseObjectsList
{
public:
    TvxStatisticsDatabaseObjectsList(TvxQueryStatistics *AOwner, TvxBaseSQLContext *ASQLContext);
    ~TvxStatisticsDatabaseObjectsList();

    int Count() const;
    TvxStatisticsDatabaseObject *Items(int AIndex) const;
    TvxStatisticsDatabaseObject *GetItems(int AIndex) const { return Items(AIndex); }

    // Replaces the records by the entries of AStats (an entry whose
    // innermost name part is not an identifier gives none).
    void LoadFromStats(TvxStatsObjects *AStats);
    void Clear() { fDatabaseObjects.clear(); }

private:
    TvxQueryStatistics *fOwner;
    TvxBaseSQLContext *fSQLContext;
    std::vector<std::unique_ptr<TvxStatisticsDatabaseObject>> fDatabaseObjects;
};

// One database column the query uses.
class TvxStatisticsColumn
{
public:
    TvxStatisticsColumn();
    ~TvxStatisticsColumn();
    TvxStatisticsColumn(const TvxStatisticsColumn &) = delete;
    TvxStatisticsColumn &operator=(const TvxStatisticsColumn &) = delete;

    TSQLQualifiedName *Name() const { return fName.get(); }
    TastTokenIdentifier *Schema() const { return fSchema.get(); }
    TastTokenIdentifier *ObjectName() const { return fObjectName.get(); }
    TSQLQualifiedName *Database() const { return fDatabase.get(); }
    // Database parts, schema (when not empty), object name, column name.
    TSQLQualifiedName *FullName() const { return fFullName.get(); }
    bool UsedInQueryText() const { return fUsedInQueryText; }
    // A select item of the query uses the column.
    bool Selected() const { return fSelected; }
    TvxMetadataField *MetadataField() const { return fMetadataField; }
    TvxMetadataObject *MetadataObject() const { return fMetadataObject; }
    vxplatform::TFieldType FieldType() const;
    QString FieldTypeName() const;

private:
    friend class TvxStatisticsColumnsList;
    std::unique_ptr<TSQLQualifiedName> fName;
    std::unique_ptr<TastTokenIdentifier> fSchema;
    std::unique_ptr<TastTokenIdentifier> fObjectName;
    std::unique_ptr<TSQLQualifiedName> fDatabase;
    std::unique_ptr<TSQLQualifiedName> fFullName;
    bool fUsedInQueryText = false;
    bool fSelected = false;
    TvxMetadataField *fMetadataField = nullptr;
    TvxMetadataObject *fMetadataObject = nullptr;
};

class TvxStatisticsColumnsList
{
public:
    TvxStatisticsColumnsList(TvxQueryStatistics *AOwner, TvxBaseSQLContext *ASQLContext);
    ~TvxStatisticsColumnsList();

    int Count() const;
    TvxStatisticsColumn *Items(int AIndex) const;
    TvxStatisticsColumn *GetItems(int AIndex) const { return Items(AIndex); }

    // Replaces the records by the used columns of AStatement.
    void LoadFromStats(TSQLSubSelectStatement *AStatement);
    void Clear() { fDatabaseObjectColumns.clear(); }

private:
    TvxQueryStatistics *fOwner;
    TvxBaseSQLContext *fSQLContext;
    std::vector<std::unique_ptr<TvxStatisticsColumn>> fDatabaseObjectColumns;
};

class TvxQueryStatistics
{
public:
    // The builder (nil for statistics loaded by hand) brings them up to date.
    TvxQueryStatistics(TvxQueryBuilderCore *AQueryBuilder, TvxBaseSQLContext *ASQLContext);
    ~TvxQueryStatistics();
    TvxQueryStatistics(const TvxQueryStatistics &) = delete;
    TvxQueryStatistics &operator=(const TvxQueryStatistics &) = delete;

    TvxBaseSQLContext *SQLContext() const { return fSQLContext; }
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    bool StatisticsValid() const { return fStatisticsValid; }
    // Forgets the statement; the used objects are freed at once.
    void SetStatisticsInvalid();
    void SetStatisticsValid() { fStatisticsValid = true; }

    // AStatement must have been through the statistics pass; it is
    // remembered, not owned.
    void LoadFromStatement(TSQLSubSelectStatement *AStatement);
    TSQLSubSelectStatement *ResultQueryAST() const { return fResultQueryAST; }

    TvxStatisticsDatabaseObjectsList *UsedDatabaseObjects() const { return fUsedDatabaseObjects.get(); }
    TvxStatisticsColumnsList *UsedDatabaseObjectColumns() const { return fUsedDatabaseObjectColumns.get(); }
    TvxStatisticsOutputColumnsList *OutputColumns() const { return fOutputColumnsList.get(); }
    TvxStatisticsOutputColumnsList *OutputColumnsList() const { return OutputColumns(); }

    // The structure of the statement as XML (see vxQueryXML.h).
    QString QueryStructureXML();

    // Has the builder bring stale statistics up to date (nothing without a
    // builder, or while loading).
    void EnsureCurrent();

private:
    TvxBaseSQLContext *fSQLContext;
    TvxQueryBuilderCore *fQueryBuilder;
    bool fStatisticsValid = true;
    bool fLoading = false;
    TSQLSubSelectStatement *fResultQueryAST = nullptr;
    std::unique_ptr<TvxStatisticsDatabaseObjectsList> fUsedDatabaseObjects;
    std::unique_ptr<TvxStatisticsColumnsList> fUsedDatabaseObjectColumns;
    std::unique_ptr<TvxStatisticsOutputColumnsList> fOutputColumnsList;
};
