#pragma once
// The query result transformer.
//
// TvxQueryTransformer wraps the query of a bound query builder in an outer
// SELECT over its result: columns hidden or renamed, rows filtered,
// de-duplicated, sorted, aggregated and paged, without touching the builder's
// own query. Every rebuild works on a private copy of the query (a private
// builder reading the bound builder's catalog), is done lazily on the next
// read of ResultAst or Sql, and at most once per change notice.
//
//   TvxQueryTransformer t;
//   t.SetQueryBuilder(builder);
//   t.Where(t.Columns()->ColumnByOriginalName("name")->Equal("'Ann'"));
//   t.OrderBy(t.Columns()->GetItem(0), true).Skip("10").Take("5");
//   QString sql = t.Sql();
//
// The items: output columns (one per result column of the query, the
// factories of the other items), filter conditions and and/or junctions,
// sorted columns and aggregated columns. Each is an updatable persistent
// whose change climbs through its list to the transformer, which drops its
// result and fires OnSQLUpdated / OnSQLUpdatedEvent.
//
// Condition values are SQL text: the factories (Equal, Like, ...) put the
// text after the column unchanged, so callers pass finished literals. Where
// the transformer makes SQL from a plain value itself (Contains, Skip, Take)
// it quotes or checks the value first.
//
// The state (visibility, filters, sortings, select mode, offset, count,
// aggregations) is kept as an XML document with the root "transformer"
// (StateXml, Write, Read); it names columns by their original names, so a
// state fits any query with columns of the same names.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "core/vxLog.h"
#include "core/vxUpdatable.h"
#include "model/vxQBBase.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryParameters.h"
#include "model/vxSelectList.h"
#include "platform/FieldTypes.h"
#include "platform/XmlDom.h"

class TSQLSubSelectStatement;
class TSQLSelectStatement;
class TvxStatisticsOutputColumn;
class TvxOutputColumnsList;
class TvxQueryTransformer;
class TvxFilterColumnCondition;
class TvxSortedColumn;
class TvxAggregatedColumn;

enum TvxQueryTransformerSelectMode { smDefault, smAll, smDistinct };

// One result column of the bound query.
class TvxOutputColumn : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    TvxOutputColumn(TvxOutputColumnsList *AColumnsList, TvxQueryBuilderCore *AQueryBuilder,
                    TvxStatisticsOutputColumn *AColumn);

    // Copies Visible and PreassignedName.
    void Assign(TvxOutputColumn *ASource);

    TvxOutputColumnsList *ColumnsList() const { return fColumnsList; }
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    // The statistics record the column was made from; valid until the bound
    // query changes (the transformer reloads its columns then).
    TvxStatisticsOutputColumn *Column() const { return fColumn; }
    // The statistics column name at creation.
    const QString &OriginalName() const { return fColumnName; }
    vxplatform::TFieldType DataType() const { return fDataType; }
    void SetDataType(vxplatform::TFieldType AValue);
    bool Visible() const { return fVisible; }
    void SetVisible(bool AValue);
    const QString &PreassignedName() const { return fPreassignedName; }
    void SetPreassignedName(const QString &AValue);
    // The column's name in the result: rebuilds the transformer's result
    // first when it is stale.
    QString ResultName();

    // The column as a column of the derived table q.
    QString GetWrappedReference() const;
    // What conditions and aggregations use (the wrapped reference when the
    // transformer wraps).
    QString GetFilterReference() const;
    // What sortings use.
    QString GetSortReference() const;
    bool IsSupportFiltering() const { return !GetFilterReference().isEmpty(); }
    bool IsSupportSorting() const { return !GetSortReference().isEmpty(); }
    // The column's select item has an aggregate.
    bool HasAggregate() const { return fHasAggregate; }

    // --- filter factories: new conditions the caller owns. The values are
    // SQL text put in unchanged. Raise "Cannot filter by this column." when
    // the column has no filter reference.
    TvxFilterColumnCondition *Condition(const QString &AValue);
    TvxFilterColumnCondition *Equal(const QString &AValue);
    TvxFilterColumnCondition *Not_Equal(const QString &AValue);
    TvxFilterColumnCondition *Less(const QString &AValue);
    TvxFilterColumnCondition *LessEqual(const QString &AValue);
    TvxFilterColumnCondition *Greater(const QString &AValue);
    TvxFilterColumnCondition *GreaterEqual(const QString &AValue);
    TvxFilterColumnCondition *Not_Less(const QString &AValue) { return GreaterEqual(AValue); }
    TvxFilterColumnCondition *Not_LessEqual(const QString &AValue) { return Greater(AValue); }
    TvxFilterColumnCondition *Not_Greater(const QString &AValue) { return LessEqual(AValue); }
    TvxFilterColumnCondition *Not_GreaterEqual(const QString &AValue) { return Less(AValue); }
    TvxFilterColumnCondition *Between(const QString &AValue1, const QString &AValue2);
    TvxFilterColumnCondition *Not_Between(const QString &AValue1, const QString &AValue2);
    TvxFilterColumnCondition *In_(const QString &AValues);
    TvxFilterColumnCondition *Not_In(const QString &AValues);
    TvxFilterColumnCondition *Like(const QString &AValue);
    TvxFilterColumnCondition *Not_Like(const QString &AValue);
    TvxFilterColumnCondition *IsNull();
    TvxFilterColumnCondition *Not_IsNull();
    TvxFilterColumnCondition *IsNotNull() { return Not_IsNull(); }
    // The rows whose value contains AText as plain text: a LIKE with the
    // text quoted through the dialect and "%" and "_" escaped.
    TvxFilterColumnCondition *Contains(const QString &AText);

    // --- sorting factories (new items the caller owns); raise "Cannot sort
    // by this column." when the column has no sort reference.
    TvxSortedColumn *Ascending();
    TvxSortedColumn *Asc() { return Ascending(); }
    TvxSortedColumn *Descending();
    TvxSortedColumn *Desc() { return Descending(); }

    // --- aggregation factories (new items the caller owns).
    TvxAggregatedColumn *Count();
    TvxAggregatedColumn *Sum();
    TvxAggregatedColumn *Avg();
    TvxAggregatedColumn *Min();
    TvxAggregatedColumn *Max();

    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;

private:
    friend class TvxQueryTransformer;
    friend class TvxOutputColumnsList;
    bool NeedsWrapping() const;
    QString QuotedName(const QString &AName) const;
    TvxAggregatedColumn *Aggregate(const QString &AFunction);

    // The filter and sort references with and without wrapping.
    QString FilterReference(bool AWrapped) const;
    QString SortReference(bool AWrapped) const;

    TvxOutputColumnsList *fColumnsList;
    QPointer<TvxQueryBuilderCore> fQueryBuilder;
    TvxStatisticsOutputColumn *fColumn;
    QString fColumnName;
    vxplatform::TFieldType fDataType = vxplatform::ftUnknown;
    bool fVisible = true;
    QString fPreassignedName;
    QString fResultName;
    // What the references are made of, taken from the statistics record when
    // the column is made (the record goes with the next change of the query).
    QString fAliasText; // the printed alias token, or empty
    QString fObjectName;
    QString fObjectNameInQuery;
    QString fFieldName; // the field's name (metadata field, else ColumnName)
    QString fColumnNameInQuery;
    QString fExpression;
    bool fHasAggregate = false;
    bool fHasSelectItem = false;
    bool fSelectItemCanSort = false;
    QString fSelectItemExpression;
    QString fSelectItemAggregate;
};

class TvxOutputColumnsList : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    TvxOutputColumnsList(TvxQueryTransformer *AQueryTransformer, IvxBatchUpdatable *AParent);
    ~TvxOutputColumnsList() override;

    TvxQueryTransformer *QueryTransformer() const { return fQueryTransformer; }
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxOutputColumn *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }

    // Same count required (assertion failure otherwise); column i takes
    // visibility and preassigned name of source column i.
    void Assign(TvxOutputColumnsList *ASource);
    int IndexOf(const TvxOutputColumn *AItem) const;
    // The only column of that original name, ASCII letter case ignored; -1
    // when none or several.
    int IndexOfByOriginalName(const QString &AName) const;
    // The first column of that result name, ASCII letter case ignored.
    int IndexOfByResultName(const QString &AName) const;
    TvxOutputColumn *FindColumnByOriginalName(const QString &AName) const;
    TvxOutputColumn *FindColumnByResultName(const QString &AName) const;
    // As the Find forms, raising "Column with name %s is not found in query.".
    TvxOutputColumn *ColumnByOriginalName(const QString &AName) const;
    TvxOutputColumn *ColumnByResultName(const QString &AName) const;

    // New columns from the builder's query statistics; hidden columns stay
    // hidden by name.
    void Reload(TvxQueryBuilderCore *AQueryBuilder);
    void Clear();

    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;
    void Read(const vxplatform::IvxXMLDOMElement &ANode);

private:
    TvxQueryTransformer *fQueryTransformer;
    std::vector<std::unique_ptr<TvxOutputColumn>> fItems;
};

// A filter item: a column condition or a junction of items.
class TvxFilterCondition : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    TvxFilterCondition() : TvxUpdatablePersistent(nullptr) {}

    // The item's SQL text (empty when it makes no condition).
    QString Condition() const { return GetConditionText(); }
    virtual QString GetConditionText() const = 0;
    // A condition on a column whose select item is aggregated.
    virtual bool HasAggregatedColumn() const = 0;
    virtual vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const = 0;
};

// A condition text in which "{column}" stands for the column (none: the
// text as it is).
class TvxFilterColumnCondition : public TvxFilterCondition
{
    Q_OBJECT

public:
    TvxFilterColumnCondition(TvxOutputColumn *AColumn, const QString &ACondition);

    TvxOutputColumn *Column() const { return fColumn; }
    // The text with "{column}" not replaced.
    const QString &ConditionTemplate() const { return fCondition; }
    // The column's filter reference when the condition was made.
    const QString &InternalColumnName() const { return fInternalColumnName; }

    QString GetConditionText() const override;
    bool HasAggregatedColumn() const override;
    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const override;

private:
    friend class TvxQueryTransformer;
    QPointer<TvxOutputColumn> fColumn;
    QString fCondition;
    QString fInternalColumnName;
};

enum TvxJunctionOperator : unsigned char { joOr = 0, joAnd = 1 };

class TvxFilterConditionJunction : public TvxFilterCondition
{
    Q_OBJECT

public:
    explicit TvxFilterConditionJunction(TvxJunctionOperator AOperator);
    ~TvxFilterConditionJunction() override;

    TvxJunctionOperator Operator() const { return fOperator; }
    void SetOperator(TvxJunctionOperator AValue);
    bool Not_() const { return fNot; }
    void SetNot_(bool AValue);
    int Count() const { return static_cast<int>(fItems.size()); }
    TvxFilterCondition *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }

    // Take AItem over.
    TvxFilterConditionJunction *Add(TvxFilterCondition *AItem) { return Insert(Count(), AItem); }
    TvxFilterConditionJunction *Insert(int AIndex, TvxFilterCondition *AItem);
    void Clear();
    void Delete(int AIndex);
    int Remove(TvxFilterCondition *AItem);
    int IndexOf(const TvxFilterCondition *AItem) const;
    // Copies operator, Not_ and items; column conditions find their columns
    // by name in AColumns (left out when not found), conditions without a
    // column are copied as they are.
    void Assign(TvxFilterConditionJunction *ASource, TvxOutputColumnsList *AColumns);

    QString GetConditionText() const override;
    bool HasAggregatedColumn() const override;
    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const override;
    void Read(const vxplatform::IvxXMLDOMElement &ANode, TvxOutputColumnsList *AColumns, const TvxLogHelper &ALog);

private:
    friend class TvxQueryTransformer;
    TvxJunctionOperator fOperator;
    bool fNot = false;
    std::vector<std::unique_ptr<TvxFilterCondition>> fItems;
};

class TvxFilterFactory
{
public:
    static TvxFilterConditionJunction *Conjunction() { return new TvxFilterConditionJunction(joAnd); }
    static TvxFilterConditionJunction *And_() { return Conjunction(); }
    static TvxFilterConditionJunction *Disjunction() { return new TvxFilterConditionJunction(joOr); }
    static TvxFilterConditionJunction *Or_() { return Disjunction(); }
};

class TvxSortedColumn : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    TvxSortedColumn(TvxOutputColumn *AColumn, const QString &AExpression, TvxQueryBuilderItemSortType ASortType);

    TvxOutputColumn *Column() const { return fColumn; }
    const QString &Expression() const { return fExpression; }
    TvxQueryBuilderItemSortType SortType() const { return fSortType; }
    void SetSortType(TvxQueryBuilderItemSortType AValue);
    const QString &InternalColumnName() const { return fInternalColumnName; }
    // Neither a column nor an expression: the entry sorts by nothing, is not
    // written and does not replace the query's own ORDER BY.
    bool IsEmpty() const;

    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;

private:
    friend class TvxQueryTransformer;
    friend class TvxSortedColumnsList;
    QPointer<TvxOutputColumn> fColumn;
    QString fExpression;
    TvxQueryBuilderItemSortType fSortType;
    QString fInternalColumnName;
};

class TvxSortedColumnsList : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    explicit TvxSortedColumnsList(IvxBatchUpdatable *AParent);
    ~TvxSortedColumnsList() override;

    int Count() const { return static_cast<int>(fItems.size()); }
    // Whether any entry sorts by something (see TvxSortedColumn::IsEmpty).
    bool HasEntries() const;
    TvxSortedColumn *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }

    // Takes AItem over; it replaces an item of the same column (or, without
    // a column, of the same expression) in its place. Returns its position.
    int Add(TvxSortedColumn *AItem);
    void Assign(TvxSortedColumnsList *ASource, TvxOutputColumnsList *AColumns);
    void Clear();
    void Delete(int AIndex);
    int IndexOf(const TvxSortedColumn *AItem) const;
    int IndexOf(const TvxOutputColumn *AColumn) const;
    int IndexOf(const QString &AExpression) const;
    int Remove(TvxSortedColumn *AItem);
    int Remove(TvxOutputColumn *AColumn);
    int Remove(const QString &AExpression);

    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;
    void Read(const vxplatform::IvxXMLDOMElement &ANode, TvxOutputColumnsList *AColumns);

private:
    friend class TvxQueryTransformer;
    std::vector<std::unique_ptr<TvxSortedColumn>> fItems;
};

class TvxAggregatedColumn : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    TvxAggregatedColumn(TvxOutputColumn *AColumn, const QString &AExpression, const QString &AAlias);

    TvxOutputColumn *Column() const { return fColumn; }
    const QString &Expression() const { return fExpression; }
    const QString &Alias() const { return fAlias; }
    void SetAlias(const QString &AValue);
    // The column's original name when the item was made (empty without one):
    // how it finds its column again after the query changed.
    const QString &ColumnName() const { return fColumnName; }

    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;

private:
    friend class TvxQueryTransformer;
    friend class TvxAggregatedColumnsList;
    QPointer<TvxOutputColumn> fColumn;
    QString fExpression;
    QString fAlias;
    QString fColumnName;
};

class TvxAggregatedColumnsList : public TvxUpdatablePersistent
{
    Q_OBJECT

public:
    explicit TvxAggregatedColumnsList(IvxBatchUpdatable *AParent);
    ~TvxAggregatedColumnsList() override;

    int Count() const { return static_cast<int>(fItems.size()); }
    TvxAggregatedColumn *GetItem(int AIndex) const { return fItems.at(static_cast<size_t>(AIndex)).get(); }

    // Takes AItem over and sets its alias (empty clears it). Returns its
    // position.
    int Add(TvxAggregatedColumn *AItem, const QString &AAlias);
    // A new item standing for the column itself (grouped by it).
    int Add(TvxOutputColumn *AColumn, const QString &AAlias);
    void Assign(TvxAggregatedColumnsList *ASource, TvxOutputColumnsList *AColumns);
    void Clear();
    void Delete(int AIndex);
    int IndexOf(const TvxAggregatedColumn *AItem) const;
    int IndexOf(const TvxOutputColumn *AColumn) const;
    int IndexOf(const QString &AExpression) const;
    int Remove(TvxAggregatedColumn *AItem);
    int Remove(TvxOutputColumn *AColumn);
    int Remove(const QString &AExpression);

    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;
    void Read(const vxplatform::IvxXMLDOMElement &ANode, TvxOutputColumnsList *AColumns);

private:
    friend class TvxQueryTransformer;
    int Append(TvxAggregatedColumn *AItem);
    std::vector<std::unique_ptr<TvxAggregatedColumn>> fItems;
};

class TvxQueryTransformer : public QObject, public IvxQueryProvider
{
    Q_OBJECT

public:
    explicit TvxQueryTransformer(QObject *AOwner = nullptr);
    ~TvxQueryTransformer() override;

    // --- binding
    TvxQueryBuilderCore *QueryBuilder() const { return fQueryBuilder; }
    void SetQueryBuilder(TvxQueryBuilderCore *AValue);
    TvxBaseSQLBuilder *SqlBuilder() const { return fSqlBuilder; }
    void SetSqlBuilder(TvxBaseSQLBuilder *AValue);

    // --- state
    TvxOutputColumnsList *Columns() const { return fColumns.get(); }
    TvxFilterConditionJunction *Filters() const { return fFilters.get(); }
    // Copies AValue into the root junction.
    void SetFilters(TvxFilterConditionJunction *AValue);
    TvxSortedColumnsList *Sortings() const { return fSortings.get(); }
    void SetSortings(TvxSortedColumnsList *AValue);
    TvxAggregatedColumnsList *Aggregations() const { return fAggregations.get(); }
    void SetAggregations(TvxAggregatedColumnsList *AValue);
    TvxQueryTransformerSelectMode SelectMode() const { return fSelectMode; }
    void SetSelectMode(TvxQueryTransformerSelectMode AValue);
    // Rows to skip and to return: a non-negative whole number or empty;
    // anything else raises EvxQueryBuilderError and changes nothing.
    const QString &ResultOffset() const { return fResultOffset; }
    void SetResultOffset(const QString &AValue);
    const QString &ResultCount() const { return fResultCount; }
    void SetResultCount(const QString &AValue);
    bool AlwaysWrapInSubQuery() const { return fAlwaysWrapInSubQuery; }
    void SetAlwaysWrapInSubQuery(bool AValue);
    bool AlwaysExpandColumnsInQuery() const { return fAlwaysExpandColumnsInQuery; }
    void SetAlwaysExpandColumnsInQuery(bool AValue);
    bool RenameDuplicatedColumns() const { return fRenameDuplicatedColumns; }
    void SetRenameDuplicatedColumns(bool AValue);
    bool IsSupportLimitOffset() const;
    bool IsSupportLimitCount() const;

    // --- result
    // The result tree (owned here), rebuilt when stale; nil when the query
    // is not transformable or could not be copied. A filter that does not
    // parse raises here (and again on each read until it is mended).
    TSQLSubSelectStatement *ResultAst();
    QString Sql();
    QString StateXml() const;
    // Raises "Error parsing XML: %s" for text that is not XML (nothing
    // changes then); an empty document changes nothing.
    void SetStateXml(const QString &AValue);
    vxplatform::IvxXMLDOMElement Write(vxplatform::IvxXMLDOMDocument &ADocument) const;
    void Read(const vxplatform::IvxXMLDOMElement &ANode);

    // --- batching and copying
    void BeginUpdate() { fInternal->BeginUpdate(); }
    void EndUpdate() { fInternal->EndUpdate(); }
    bool IsUpdating() const { return fInternal->IsUpdating(); }
    bool IsDestroying() const { return fDestroying || fInternal->IsDestroying(); }
    // Both transformers must be bound to the same builder.
    void Assign(TvxQueryTransformer *ASource);

    // --- fluent calls
    TvxQueryTransformer &Where(TvxFilterCondition *ACondition);
    TvxQueryTransformer &Where(const QString &ACondition);
    TvxQueryTransformer &OrderBy(TvxSortedColumn *ASorting);
    TvxQueryTransformer &OrderBy(TvxOutputColumn *AColumn, bool AAscending = true);
    TvxQueryTransformer &OrderBy(const QString &AExpression, bool AAscending = true);
    TvxQueryTransformer &Skip(const QString &AOffset);
    TvxQueryTransformer &Skip(qint64 AOffset) { return Skip(QString::number(AOffset)); }
    TvxQueryTransformer &Take(const QString &ACount);
    TvxQueryTransformer &Take(qint64 ACount) { return Take(QString::number(ACount)); }
    TvxQueryTransformer &Select(TvxAggregatedColumn *ASelect, const QString &AAlias = QString());
    TvxQueryTransformer &SelectRecordsCount(const QString &AAlias = QString());

    // --- events and logging
    std::function<void(QObject *ASender)> OnSQLUpdated;
    TvxNotificationEvent *OnSQLUpdatedEvent() { return &fOnSQLUpdatedEvent; }
    TvxNotificationEvent *GetOnSQLUpdatedEvent() override { return &fOnSQLUpdatedEvent; }
    TSQLSubSelectStatement *GetResultAst() override { return ResultAst(); }
    TvxNotificationEvent *GetOnProviderDestroyEvent() override { return &fOnDestroyEvent; }
    const TvxLogHelper &Log() const { return fLog; }
    TvxLogHelper &Log() { return fLog; }
    const std::shared_ptr<IvxLogger> &Logger() const { return fLog.Logger(); }
    void SetLogger(std::shared_ptr<IvxLogger> AValue) { fLog.SetLogger(std::move(AValue)); }

    // No builder, no syntax provider, sleep mode, or a query the dialect
    // cannot wrap (an INTO clause).
    static bool IsQueryBuilderTransformable(TvxQueryBuilderCore *AQueryBuilder);

    // Wrapping predicates (from the bound builder).
    bool NeedsWrapping() const;
    bool QueryHasLimits() const;
    bool AreAllColumnsVisible() const;
    bool NeedsColumnRenaming() const;

    // A whole number of rows: up to 18 digits (after trimming), or empty.
    static bool IsValidRowNumber(const QString &AValue);
    // AText as an SQL string literal of the builder's dialect (its QuoteStringValue).
    static QString QuoteStringLiteral(TvxQueryBuilderCore *AQueryBuilder, const QString &AText);

private:
    friend class TvxOutputColumn;
    void NotifyUpdated() { fInternal->NotifyUpdated(); }
    void InternalUpdated(QObject *ASender);
    void SetSourceAst();
    void RebindFilters(TvxFilterConditionJunction *AJunction, bool ATransformable);
    void RebindSortings(bool ATransformable);
    void RebindAggregations(bool ATransformable);
    void QueryBuilderSQLUpdated(QObject *ASender);
    void QueryBuilderSyntaxProviderChanged(QObject *ASender);
    void QueryBuilderDestroyed(QObject *ASender);
    void SqlBuilderUpdated(QObject *ASender);
    void SqlBuilderDestroyed(QObject *ASender);
    void UpdateResultAst();
    QStringList WrapInSubQuery(TvxQueryBuilderCore *APrivate);
    void ApplyFilters(TvxQueryBuilderCore *APrivate);
    void ApplySelectMode(TvxQueryBuilderCore *APrivate);
    void ApplySortings(TvxQueryBuilderCore *APrivate);
    void ApplyLimits(TvxQueryBuilderCore *APrivate);
    QStringList ExpandColumns(TvxQueryBuilderCore *APrivate);
    void ApplyOutputColumns(TvxQueryBuilderCore *APrivate, const QStringList &ANames);
    void UpdateResultNames(const QStringList &ANames);
    void ClearSortTypes(TvxQueryBuilderCore *APrivate);
    void ApplyAggregations(TvxQueryBuilderCore *APrivate);

    std::unique_ptr<TvxUpdatablePersistent> fInternal;
    QPointer<TvxQueryBuilderCore> fQueryBuilder;
    QPointer<TvxBaseSQLBuilder> fSqlBuilder;
    std::unique_ptr<TvxOutputColumnsList> fColumns;
    std::unique_ptr<TvxFilterConditionJunction> fFilters;
    std::unique_ptr<TvxSortedColumnsList> fSortings;
    TvxQueryTransformerSelectMode fSelectMode = smDefault;
    QString fResultOffset;
    QString fResultCount;
    std::unique_ptr<TvxAggregatedColumnsList> fAggregations;
    bool fAlwaysWrapInSubQuery = false;
    bool fAlwaysExpandColumnsInQuery = false;
    bool fRenameDuplicatedColumns = false;
    TvxNotificationEvent fOnSQLUpdatedEvent;
    TvxNotificationEvent fOnDestroyEvent;
    std::unique_ptr<TSQLSubSelectStatement> fResultAst;
    bool fResultBuilt = false;
    bool fBuilding = false;
    bool fDestroying = false;
    TvxLogHelper fLog;
};
