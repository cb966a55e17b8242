#include "model/vxUnionSubQuery.h"

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"

namespace {
QString PrintOrEmpty(TastNode *ANode, TvxBaseSQLContext *AContext)
{
    return ANode ? ANode->SimpleSQL(AContext->SQLBuilderExpression()) : QString();
}
} // namespace

TvxUnionSubQuery::TvxUnionSubQuery(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBase(AOwner, AQueryBuilder)
{
    fFrom = new TvxDatasourceGroup(this, AQueryBuilder, this);
    fSelectList = new TvxSelectList(this, AQueryBuilder);
    if (TvxSubQuery *root = RootQuery()) {
        if (!root->ActiveUnionSubquery())
            root->SetActiveUnionSubquery(this);
        root->AddPlainUnionSubQuery(this);
    }
}

TvxUnionSubQuery::~TvxUnionSubQuery()
{
    BeginDestruction();
    TvxSubQuery *root = RootQuery();
    if (root && !root->IsDestroying()) {
        const QList<TvxUnionSubQuery *> &flat = root->PlainUnionSubQueries();
        if (root->ActiveUnionSubquery() == this) {
            const int at = flat.indexOf(this);
            TvxUnionSubQuery *next = nullptr;
            if (flat.size() > 1)
                next = at + 1 < flat.size() ? flat.at(at + 1) : flat.at(at - 1);
            if (next)
                root->SetActiveUnionSubquery(next);
            else
                root->UnionSubQueryRemoved(this);
            if (root->ActiveUnionSubquery() == this)
                root->UnionSubQueryRemoved(this);
        }
        root->RemovePlainUnionSubQuery(this);
    }
}

TSQLSubQuerySelectExpression *TvxUnionSubQuery::UnionSubQueryAST() const
{
    return static_cast<TSQLSubQuerySelectExpression *>(astQueryBase);
}

TSQLSubQuerySelectExpression *TvxUnionSubQuery::ResultQueryAST()
{
    return static_cast<TSQLSubQuerySelectExpression *>(ResultAST());
}

IvxUnionSubQueryControl *TvxUnionSubQuery::IUnionPage() const
{
    return dynamic_cast<IvxUnionSubQueryControl *>(UnionPage());
}

IvxControl *TvxUnionSubQuery::IUnionButton() const
{
    return dynamic_cast<IvxControl *>(UnionButton());
}

QObject *TvxUnionSubQuery::CreateControlInstance(int AIndex)
{
    if (AIndex < 0 || AIndex > 2)
        return nullptr;
    QObject *control = TvxQueryBase::CreateControlInstance(AIndex);
    if (AIndex == 1 && control && RootQuery())
        if (auto *button = dynamic_cast<IvxUnionSubQueryNavButtonControl *>(control))
            button->SetDown(RootQuery()->ActiveUnionSubquery() == this);
    return control;
}

TSQLSubQuerySelectExpression *TvxUnionSubQuery::NewEmptySelect(bool AStar) const
{
    auto *node = TSQLSubQuerySelectExpression::Create(SQLContext());
    auto *items = TSQLSelectItems::Create(SQLContext());
    if (AStar)
        items->Add(TSQLSelectItemAllColumns::Create(SQLContext()));
    node->SelectItems.Set(items);
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!AStar || (provider && provider->IsFromClauseMandatory()))
        node->From.Set(TSQLFromClause::Create(SQLContext()));
    return node;
}

TastNode *TvxUnionSubQuery::BuildResultAST()
{
    if (!astQueryBase)
        return nullptr;
    std::unique_ptr<TSQLSubQuerySelectExpression> copy(
        static_cast<TSQLSubQuerySelectExpression *>(astQueryBase->Clone(SQLContext())));
    auto *items = static_cast<TSQLSelectItems *>(fSelectList->ResultAST());
    VX_ASSERT(items != nullptr);
    copy->SelectItems.Set(items);
    auto *from = static_cast<TSQLFromClause *>(fFrom->ResultAST());
    copy->From.Set(from && from->Count() > 0 ? from : (delete from, nullptr));
    copy->Where.Set(fSelectList->GetConditionTree({ctWhere}));
    copy->GroupBy.Set(fSelectList->GetGroupByTree());
    copy->Having.Set(fSelectList->GetConditionTree({ctHaving}));
    return copy.release();
}

void TvxUnionSubQuery::LoadFromAST(TSQLSubQueryExpression *SubQuery)
{
    auto *node = dynamic_cast<TSQLSubQuerySelectExpression *>(SubQuery);
    VX_ASSERT(node != nullptr);
    TvxQueryBase::LoadFromAST(node);
    TvxModelUpdateScope update(this);
    TSQLFromClause *from = node->From.Extract();
    fFrom->LoadFromAST(from);
    TSQLSelectItems *items = node->SelectItems.Extract();
    fSelectList->LoadSelectListFromAST(items);
    fSelectList->StartConditionsLoading();
    TSQLGroupByList *groupBy = node->GroupBy.Extract();
    fSelectList->LoadGroupByListFromAST(groupBy);
    if (TSQLExpressionItem *where = node->Where.Extract()) {
        fSelectList->LoadConditionFromAST(where, ctWhere);
    }
    if (TSQLExpressionItem *having = node->Having.Extract()) {
        fSelectList->LoadConditionFromAST(having, ctHaving);
    }
    fSelectList->FinalizeLoading();
    NotifySQLUpdated();
}

void TvxUnionSubQuery::Clear()
{
    TvxModelUpdateScope update(this);
    fFrom->Clear();
    fSelectList->Clear();
    TSQLSubQuerySelectExpression *node = NewEmptySelect(false);
    if (astQueryBase) {
        node->SetUnionOperator(astQueryBase->UnionOperator());
        node->SetAll(astQueryBase->All());
    }
    LoadFromAST(node);
    NotifySQLUpdatedRecursive();
}

QString TvxUnionSubQuery::SQL()
{
    std::unique_ptr<TSQLSubQuerySelectExpression> tree(ResultQueryAST());
    if (!tree)
        return QString();
    if (!tree->OrderBy.get())
        tree->OrderBy.Set(fSelectList->GetOrderByClause());
    return tree->SimpleSQL(SQLContext()->SQLBuilderExpression());
}

void TvxUnionSubQuery::SetSQL(const QString &Value)
{
    std::unique_ptr<TSQLSubQuerySelectExpression> node(Value.trimmed().isEmpty()
                                                           ? NewEmptySelect(true)
                                                           : SQLContext()->ParseUnionSubQuery(Value));
    FixupNode(node.get(), false);
    node->SetUnionOperator(UnionOperator());
    node->SetAll(UnionAllFlag());
    TvxModelUpdateScope update(this);
    Clear();
    TSQLOrderByClause *orderBy = node->OrderBy.Extract();
    LoadFromAST(node.release());
    if (orderBy)
        fSelectList->LoadOrderByListFromAST(orderBy, true);
    NotifySQLUpdatedRecursive();
}

QString TvxUnionSubQuery::CachedClauseString(TastNode *(*AClause)(TSQLSubQuerySelectExpression *))
{
    auto *tree = static_cast<TSQLSubQuerySelectExpression *>(GetCachedResultAST());
    return tree ? PrintOrEmpty(AClause(tree), SQLContext()) : QString();
}

QString TvxUnionSubQuery::SelectListString()
{
    return CachedClauseString([](TSQLSubQuerySelectExpression *T) -> TastNode * { return T->SelectItems.get(); });
}

QString TvxUnionSubQuery::FromClauseString()
{
    return CachedClauseString([](TSQLSubQuerySelectExpression *T) -> TastNode * { return T->From.get(); });
}

QString TvxUnionSubQuery::WhereClauseString()
{
    return CachedClauseString([](TSQLSubQuerySelectExpression *T) -> TastNode * { return T->Where.get(); });
}

QString TvxUnionSubQuery::GroupByClauseString()
{
    return CachedClauseString([](TSQLSubQuerySelectExpression *T) -> TastNode * { return T->GroupBy.get(); });
}

QString TvxUnionSubQuery::HavingClauseString()
{
    return CachedClauseString([](TSQLSubQuerySelectExpression *T) -> TastNode * { return T->Having.get(); });
}

QString TvxUnionSubQuery::OrderByClauseString()
{
    std::unique_ptr<TSQLOrderByClause> orderBy(fSelectList->GetOrderByClause());
    return PrintOrEmpty(orderBy.get(), SQLContext());
}

bool TvxUnionSubQuery::IsUniqueAlias(const QString &AAlias) const
{
    const QStringList names = fFrom->GetDatasourceIdentifiers();
    for (const QString &name : names)
        if (QString::localeAwareCompare(name.toLower(), AAlias.toLower()) == 0)
            return false;
    return true;
}

bool TvxUnionSubQuery::IsUniqueAlias(TastTokenIdentifier *AAlias) const
{
    return !AAlias || IsUniqueAlias(AAlias->Token());
}

TastTokenIdentifier *TvxUnionSubQuery::CreateUniqueAlias(const QString &APrefix) const
{
    QString name = APrefix;
    for (int n = 1; !IsUniqueAlias(name) && n < 0x7fffffff; ++n)
        name = APrefix + QString::number(n);
    return SQLContext()->ParseIdentifierQuoteIfNeed(name);
}

void TvxUnionSubQuery::GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                                    bool AInclParentQueryFromSources)
{
    if (AInclParentQueryFromSources) {
        const QList<TSQLFromSource *> sources = fFrom->GetFromSources();
        for (int i = sources.size() - 1; i >= 0; --i)
            AFromSourcesList.prepend(sources[i]);
    }
    TvxQueryBase::GatherPrepareAndFixupContext(ACTEList, AFromSourcesList, true);
}

void TvxUnionSubQuery::CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList)
{
    // The data-source objects arrive with the FROM-side model.
    TvxQueryBase::CollectVisibleDatasources(ADatasourcesList);
}

void TvxUnionSubQuery::FixupNode(TastNodeBase *ANode, bool AInclParentQueryFromSources)
{
    if (!ANode)
        return;
    TastNodesList cte, sources;
    GatherPrepareAndFixupContext(cte, sources, AInclParentQueryFromSources);
    ANode->RestoreColumnPrefixRecursive(true);
    ANode->PrepareAndFixupRecursive(&cte, &sources, nullptr);
}
