// The output columns of a query, `*` and `t.*` expanded to their fields.

#include "model/vxQueryStatistics.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxConditionHelpers.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"

namespace {

// Gives an empty string both for a source without an alias node and for an alias node without a
// token. ASource itself is read unchecked, so callers pass a real source.
QString AliasText(TSQLFromSource *ASource)
{
    TSQLAliasObjectAlias *alias = ASource->Alias.get();
    return alias && alias->Alias.get() ? alias->Alias.get()->Token() : QString();
}

// The only catalog object of a statistics list, or nil.
TvxMetadataObject *SoleObject(TvxStatsObjects *AObjects)
{
    // An empty list and a list of several objects both give nil: a column computed from two tables
    // is credited to neither.
    return AObjects && AObjects->Count() == 1 ? AObjects->Items(0)->MetadataObject() : nullptr;
}

// Walks nested FROM groups depth first, so the sources come out in the order they are written: `a,
// (b, c)` gives a, b, c. Groups are not added themselves, and a nil entry is skipped. The order
// matters because `*` expands source by source in it.
void CollectSources(TSQLFromSource *ASource, QList<TSQLFromSource *> &AResult)
{
    if (auto *group = dynamic_cast<TSQLFromGroup *>(ASource)) {
        for (int i = 0; i < group->Count(); ++i)
            CollectSources(group->Items(i), AResult);
    } else if (ASource) {
        AResult << ASource;
    }
}

} // namespace

// Works out the three display names once, from pointers that are still fresh. Later reads of those
// names touch neither the catalog nor the tree. ASQLContext must be set when an alias token is
// passed, as the context's builder prints it.
TvxStatisticsOutputColumn::TvxStatisticsOutputColumn(TvxBaseSQLContext *ASQLContext, TvxSelectItem *ASelectItem,
                                                     const QString &AExpression, TastToken *AExpressionAliasAst,
                                                     const QString &AColumnName, const QString &AObjectAlias,
                                                     const QString &AObjectName, TvxMetadataField *AMetadataField,
                                                     TvxMetadataObject *AMetadataObject, TvxDatasource *ADatasource)
    : fSQLContext(ASQLContext), fSelectItem(ASelectItem), fExpression(AExpression),
      fExpressionAliasAst(AExpressionAliasAst), fObjectAlias(AObjectAlias), fObjectName(AObjectName),
      fMetadataField(AMetadataField), fMetadataObject(AMetadataObject), fDatasource(ADatasource)
{
    if (fExpressionAliasAst)
        fExpressionAlias = fExpressionAliasAst->SimpleSQL(fSQLContext->SQLBuilderExpressionForServerWithoutQuotes());
    // Must follow the alias text above: for `price AS p` the caller passes no column name, and the
    // record takes `p`.
    fColumnName = AColumnName.isEmpty() ? fExpressionAlias : AColumnName;
    if (fDatasource)
        fObjectNameInQuery = fDatasource->NameInQuery();
    else
        fObjectNameInQuery = fObjectAlias.isEmpty() ? fObjectName : fObjectAlias;
    // An alias hides every other name in the result, so it comes first. Then the catalog field
    // found by the caller, then the select item's own field, and last the plain column name, which
    // can be empty for an unaliased computed expression.
    if (!fExpressionAlias.isEmpty())
        fColumnNameInQuery = fExpressionAlias;
    else if (fMetadataField)
        fColumnNameInQuery = fMetadataField->NameStr();
    else if (TvxMetadataField *field = fSelectItem ? fSelectItem->ExpressionField() : nullptr)
        fColumnNameInQuery = field->NameStr();
    else
        fColumnNameInQuery = fColumnName;
}

// Searches the catalog's items on every call, so loops should keep the result instead of asking
// again. Gives nil when no object was recorded or the context has no catalog.
TvxMetadataObject *TvxStatisticsOutputColumn::MetadataObject() const
{
    if (!fMetadataObject)
        return nullptr;
    // The object may be gone: compared as an address, never read.
    TvxMetadataContainer *catalog = fSQLContext->MetadataContainer();
    for (int i = 0; catalog && i < catalog->Count(); ++i)
        if (catalog->Items(i) == fMetadataObject)
            return fMetadataObject;
    return nullptr;
}

TvxMetadataField *TvxStatisticsOutputColumn::MetadataField() const
{
    // A field goes with its object: once the recorded object has left the catalog, the field
    // pointer is not handed out either. A column recorded without an object returns its field as
    // stored.
    return fMetadataObject && !MetadataObject() ? nullptr : fMetadataField;
}

vxplatform::TFieldType TvxStatisticsOutputColumn::FieldType() const
{
    if (TvxMetadataField *field = MetadataField())
        return field->FieldType();
    // Reached for computed columns and for those whose object is gone. The cast also turns a
    // missing expression into nil, which ends in ftUnknown.
    if (auto *expression = fSelectItem ? dynamic_cast<TSQLExpressionItem *>(fSelectItem->Expression()) : nullptr)
        return expression->DataType;
    return vxplatform::ftUnknown;
}

QString TvxStatisticsOutputColumn::FieldTypeName() const
{
    if (TvxMetadataField *field = MetadataField())
        return field->FieldTypeName();
    if (auto *expression = fSelectItem ? dynamic_cast<TSQLExpressionItem *>(fSelectItem->Expression()) : nullptr)
        return expression->DataTypeName;
    return QString();
}

// ---------------------------------------------------------------------------

TvxStatisticsOutputColumnsList::TvxStatisticsOutputColumnsList(TvxBaseSQLContext *ASQLContext)
    : fSQLContext(ASQLContext)
{
}

TvxStatisticsOutputColumnsList::~TvxStatisticsOutputColumnsList() = default;

// Takes a result tree from AQuery, keeps it as the owned statement, resolves and analyses it, then
// reads the columns from it. The tree stays alive afterwards because the columns hold alias tokens
// that belong to it.
void TvxStatisticsOutputColumnsList::LoadFromQuery(TvxSubQuery *AQuery)
{
    // The old columns go before the old tree, since they point to its alias tokens.
    fItems.clear();
    fOwnedStatement.reset(AQuery->ResultAST());
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(fOwnedStatement.get());
    if (!statement)
        return;
    statement->RestoreColumnPrefixRecursive(true);
    // Both lists are filled from AQuery before the fixup uses them. Statistics come after the
    // fixup and before the columns are read, because AddExpressionColumn and AddSourceColumns ask
    // for the database objects used.
    TastNodesList cte, sources;
    AQuery->GatherPrepareAndFixupContext(cte, sources, true);
    statement->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    statement->PrepareCalcStatisticsRecursive();
    statement->CalcStatisticsRecursive();
    LoadFromStatement(statement);
}

// Reads only the first SELECT of a union, which is the one that names the result's columns.
// AStatement must outlive the list's content, as alias tokens are kept by pointer. A nil statement
// or one without select items leaves the list empty.
void TvxStatisticsOutputColumnsList::LoadFromStatement(TSQLSubSelectStatement *AStatement)
{
    fItems.clear();
    TSQLSubQuerySelectExpression *block = AStatement ? AStatement->FirstUnionSubQuery() : nullptr;
    TSQLSelectItems *items = block ? block->SelectItems.get() : nullptr;
    if (!items)
        return;
    // Columns follow the select list's order. With t(x, y) as the only source, `SELECT a, t.*, *`
    // gives five: a, x, y, x, y. An item of another kind adds nothing, nor does `t.*` whose prefix
    // is not linked to a source.
    for (int i = 0; i < items->Count(); ++i) {
        auto *item = dynamic_cast<TSQLSelectItem *>(items->Items(i));
        if (dynamic_cast<TSQLSelectItemExpression *>(item)) {
            AddExpressionColumn(item);
        } else if (auto *all = dynamic_cast<TSQLSelectItemAllTableColumns *>(item)) {
            if (all->DatabaseObject.get() && all->DatabaseObject.get()->Datasource)
                AddSourceColumns(item, all->DatabaseObject.get()->Datasource);
        } else if (dynamic_cast<TSQLSelectItemAllColumns *>(item) && block->From.get()) {
            QList<TSQLFromSource *> sources;
            CollectSources(block->From.get(), sources);
            for (TSQLFromSource *source : sources)
                AddSourceColumns(item, source);
        }
    }
}

void TvxStatisticsOutputColumnsList::AddExpressionColumn(TSQLSelectItem *AItem)
{
    // LoadFromStatement has already tested the item's class, so other callers must do the same
    // before calling.
    auto *item = static_cast<TSQLSelectItemExpression *>(AItem);
    TastToken *alias = item->Alias.get() ? item->Alias.get()->Alias.get() : nullptr;
    QString columnName, objectAlias, objectName;
    TvxMetadataField *field = nullptr;
    TvxMetadataObject *object = nullptr;
    TvxDatasource *datasource = nullptr;
    // Brackets are removed first, so `(t.a)` still counts as a plain column. Something like `a +
    // 1` gives no reference, and its record carries only the expression and the alias.
    auto *reference = dynamic_cast<TSQLExpressionColumn *>(UnwrapBrackets(item->Expression.get()));
    if (TSQLObjectColumn *column = reference ? reference->Column.get() : nullptr) {
        // The result column's name: its alias (which the record takes
        // when no name is given), else the column's own name without
        // prefix and quotes.
        if (!alias && column->Count() > 0)
            if (TastToken *name = column->TastTokenList::Items(0))
                columnName = name->SimpleSQL(fSQLContext->SQLBuilderExpressionNonQuoted());
        if (TSQLFromSource *source = column->Datasource) {
            datasource = DatasourceOf(source);
            objectAlias = AliasText(source);
            object = source->MetadataObject();
            // A source such as a derived table may have no catalog object of its own. The column
            // is then credited to the one object it uses, if there is exactly one.
            if (!object)
                object = SoleObject(reference->UsedDatabaseObjects());
            if (object)
                objectName = object->FullNameStr();
            if (TvxMetadataFieldsList *fields = source->FieldsList()) {
                const int at = fields->FindFieldByName(column);
                field = at >= 0 ? fields->Items(at) : nullptr;
            }
        }
    }
    const QString expression =
        item->Expression.get() ? item->Expression.get()->SimpleSQL(fSQLContext->SQLBuilderExpressionForServer()) : QString();
    fItems.push_back(std::make_unique<TvxStatisticsOutputColumn>(
        fSQLContext, static_cast<TvxSelectItem *>(item->Data), expression, alias, columnName, objectAlias, objectName,
        field, object, datasource));
}

// Adds one column per field of the source, all sharing the `*` or `t.*` item they came from. A
// source without a field list adds none.
void TvxStatisticsOutputColumnsList::AddSourceColumns(TSQLSelectItem *AItem, TSQLFromSource *ASource)
{
    TvxDatasource *datasource = DatasourceOf(ASource);
    const QString objectAlias = AliasText(ASource);
    // Only a direct FROM object supplies one catalog object for all its fields. Other sources
    // leave this nil, and the object is looked up field by field below, as their fields can come
    // from different tables.
    TvxMetadataObject *sourceObject = dynamic_cast<TSQLFromObject *>(ASource) ? ASource->MetadataObject() : nullptr;
    TvxMetadataFieldsList *fields = sourceObject ? sourceObject->Fields() : ASource->FieldsList();
    if (!fields)
        return;
    const QString sourceObjectName = sourceObject ? sourceObject->FullNameStr() : QString();
    for (int i = 0; i < fields->Count(); ++i) {
        TvxMetadataField *field = fields->Items(i);
        TvxMetadataObject *object = sourceObject;
        QString objectName = sourceObjectName;
        if (!sourceObject)
            if ((object = SoleObject(field->UsedDatabaseObjects())))
                objectName = object->FullNameStr();
        // The alias wins over the object name: field `id` of `orders o` becomes `o.id`, without
        // the alias `orders.id`, and with neither just `id`.
        QString prefix;
        if (!objectAlias.isEmpty())
            prefix = objectAlias + QLatin1Char('.');
        else if (!objectName.isEmpty())
            prefix = objectName + QLatin1Char('.');
        // No alias token is passed, so the constructor takes the name in the query from the field.
        fItems.push_back(std::make_unique<TvxStatisticsOutputColumn>(
            fSQLContext, static_cast<TvxSelectItem *>(AItem->Data), prefix + field->NameStr(), nullptr,
            field->NameStrNotQuoted(), objectAlias, objectName, field, object, datasource));
    }
}
