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

    int Count() const { return static_cast<int>(fItems.size()); }
    TvxStatisticsOutputColumn *Items(int AIndex) const { return fItems.at(AIndex).get(); }

private:
    // The statement is kept while the records point into it.
    std::unique_ptr<TastNode> fOwnedStatement;
    void AddExpressionColumn(TSQLSelectItem *AItem);
    void AddSourceColumns(TSQLSelectItem *AItem, TSQLFromSource *ASource);

    TvxBaseSQLContext *fSQLContext;
    std::vector<std::unique_ptr<TvxStatisticsOutputColumn>> fItems;
};
