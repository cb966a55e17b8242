#include "model/vxSelectList.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTLogical.h"
#include "core/vxConditionHelpers.h"
#include "core/vxSQLContext.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxUnionSubQuery.h"

namespace {
template <class T>
T *CloneOrNull(T *ANode, TvxBaseSQLContext *AContext)
{
    return ANode ? static_cast<T *>(ANode->Clone(AContext)) : nullptr;
}

template <class T>
void Replace(T *&AField, T *AValue)
{
    if (AField == AValue)
        return;
    delete AField;
    AField = AValue;
}
} // namespace

TvxSelectList::TvxSelectList(TvxUnionSubQuery *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderControlOwner(AOwner, AQueryBuilder, AOwner)
{
}

TvxSelectList::~TvxSelectList()
{
    BeginDestruction();
    delete fSelectItems;
    delete fGroupBy;
    delete fWhere;
    delete fHaving;
    delete fOrderBy;
}

TvxUnionSubQuery *TvxSelectList::UnionSubQuery() const
{
    return qobject_cast<TvxUnionSubQuery *>(Owner());
}

void TvxSelectList::LoadSelectListFromAST(TSQLSelectItems *ASelectItems)
{
    Replace(fSelectItems, ASelectItems);
    NotifySQLUpdated();
}

void TvxSelectList::LoadGroupByListFromAST(TSQLGroupByList *AGroupBy)
{
    Replace(fGroupBy, AGroupBy);
    NotifySQLUpdated();
}

void TvxSelectList::LoadConditionFromAST(TSQLExpressionItem *ACondition, TvxConditionType AType)
{
    if (AType == ctHaving)
        Replace(fHaving, ACondition);
    else
        Replace(fWhere, ACondition);
    NotifySQLUpdated();
}

void TvxSelectList::LoadOrderByListFromAST(TSQLOrderByClause *AOrderBy, bool ADoFixup)
{
    Replace(fOrderBy, AOrderBy);
    if (fOrderBy && ADoFixup)
        if (TvxUnionSubQuery *member = UnionSubQuery())
            member->FixupNode(fOrderBy, false);
    NotifySQLUpdated();
}

void TvxSelectList::StartConditionsLoading() {}

void TvxSelectList::FinalizeLoading() {}

void TvxSelectList::Clear()
{
    Replace(fSelectItems, static_cast<TSQLSelectItems *>(nullptr));
    Replace(fGroupBy, static_cast<TSQLGroupByList *>(nullptr));
    Replace(fWhere, static_cast<TSQLExpressionItem *>(nullptr));
    Replace(fHaving, static_cast<TSQLExpressionItem *>(nullptr));
    Replace(fOrderBy, static_cast<TSQLOrderByClause *>(nullptr));
    NotifySQLUpdated();
}

TSQLGroupByList *TvxSelectList::GetGroupByTree()
{
    return CloneOrNull(fGroupBy, SQLContext());
}

TSQLExpressionItem *TvxSelectList::GetConditionTree(const TvxConditionTypes &ATypes)
{
    TSQLExpressionItem *where = ATypes.contains(ctWhere) ? CloneOrNull(fWhere, SQLContext()) : nullptr;
    TSQLExpressionItem *having = ATypes.contains(ctHaving) ? CloneOrNull(fHaving, SQLContext()) : nullptr;
    if (where && having) {
        auto *both = TSQLExpressionAnd::Create(SQLContext());
        both->Add(BracketOperand(where, QStringLiteral("AND"), false));
        both->Add(BracketOperand(having, QStringLiteral("AND"), true));
        return both;
    }
    return where ? where : having;
}

TSQLOrderByClause *TvxSelectList::GetOrderByClause()
{
    return CloneOrNull(fOrderBy, SQLContext());
}

int TvxSelectList::OrderByCount() const
{
    return fOrderBy ? fOrderBy->Count() : 0;
}

TastNode *TvxSelectList::BuildResultAST()
{
    if (fSelectItems)
        return static_cast<TastNode *>(fSelectItems->Clone(SQLContext()));
    return TSQLSelectItems::Create(SQLContext());
}

void TvxSelectList::GetASTChildren(TastNodesList &AList)
{
    TvxQueryBuilderControlOwner::GetASTChildren(AList);
    for (TastNode *node : {static_cast<TastNode *>(fSelectItems), static_cast<TastNode *>(fGroupBy),
                           static_cast<TastNode *>(fWhere), static_cast<TastNode *>(fHaving),
                           static_cast<TastNode *>(fOrderBy)})
        if (node)
            AList.append(node);
}

namespace {
TSQLObjectColumn *SelectedColumn(TSQLSelectItem *AItem)
{
    auto *item = dynamic_cast<TSQLSelectItemExpression *>(AItem);
    auto *column = item ? dynamic_cast<TSQLExpressionColumn *>(item->Expression.get()) : nullptr;
    return column ? column->Column.get() : nullptr;
}

bool RefersTo(TastNode *ANode, TastNodeBase *AFromSource)
{
    TastNodesList sources;
    ANode->GetReferencedDatasourcesRecursive(sources);
    return sources.contains(AFromSource);
}
} // namespace

void TvxSelectList::CollectSelectedColumns(TSQLFromSource *AFromSource, bool &AAsterisk,
                                           QList<TSQLQualifiedName *> &AColumns) const
{
    AAsterisk = false;
    if (!fSelectItems || !AFromSource)
        return;
    for (int i = 0; i < fSelectItems->Count(); ++i) {
        TSQLSelectItem *item = fSelectItems->Items(i);
        if (auto *all = dynamic_cast<TSQLSelectItemAllTableColumns *>(item)) {
            if (all->DatabaseObject.get() && all->DatabaseObject.get()->Datasource == AFromSource)
                AAsterisk = true;
        } else if (TSQLObjectColumn *column = SelectedColumn(item)) {
            if (column->Datasource == AFromSource)
                AColumns << column;
        }
    }
}

void TvxSelectList::RemoveColumnReferences(TSQLFromSource *AFromSource, const QList<TSQLQualifiedName *> &ANames)
{
    if (!fSelectItems || ANames.isEmpty())
        return;
    bool changed = false;
    for (int i = fSelectItems->Count() - 1; i >= 0; --i) {
        TSQLObjectColumn *column = SelectedColumn(fSelectItems->Items(i));
        if (!column || column->Datasource != AFromSource)
            continue;
        for (TSQLQualifiedName *name : ANames)
            if (SQLContext()->CompareQualifiedNames(column, name) == 0) {
                fSelectItems->Delete(i);
                changed = true;
                break;
            }
    }
    if (changed)
        NotifySQLUpdated();
}

bool TvxSelectList::ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource)
{
    auto *source = qobject_cast<TvxDatasourceBase *>(ADatasource);
    TSQLFromSource *node = source ? source->FromSource() : nullptr;
    if (!node)
        return false;
    bool changed = false;
    auto drop = [&](auto *&AField) {
        if (AField && RefersTo(AField, node)) {
            AField->RemoveReferencesToDatasource(node);
            if (RefersTo(AField, node))
                Replace(AField, static_cast<std::remove_reference_t<decltype(AField)>>(nullptr));
            changed = true;
        }
    };
    if (fSelectItems)
        for (int i = fSelectItems->Count() - 1; i >= 0; --i)
            if (RefersTo(fSelectItems->Items(i), node)) {
                fSelectItems->Delete(i);
                changed = true;
            }
    drop(fGroupBy);
    drop(fWhere);
    drop(fHaving);
    drop(fOrderBy);
    if (changed)
        NotifySQLUpdated();
    return false;
}

void TvxSelectList::ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                                      TvxFieldRenames *AFieldRenames)
{
    auto *oldSource = qobject_cast<TvxDatasourceBase *>(AOld);
    auto *newSource = qobject_cast<TvxDatasourceBase *>(ANew);
    if (!oldSource || !newSource || !oldSource->FromSource() || !newSource->FromSource())
        return;
    for (TastNode *node : {static_cast<TastNode *>(fSelectItems), static_cast<TastNode *>(fGroupBy),
                           static_cast<TastNode *>(fWhere), static_cast<TastNode *>(fHaving),
                           static_cast<TastNode *>(fOrderBy)})
        if (node)
            node->ReplaceReferencesToDatasourceRecursive(oldSource->FromSource(), newSource->FromSource(),
                                                         AFieldRenames);
    NotifySQLUpdated();
}
