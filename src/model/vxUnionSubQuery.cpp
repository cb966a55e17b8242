/*
 * Keeps one SELECT of a union in editable form, split between a FROM group (data sources and
 * links) and a select list (columns, grouping, conditions, sorting). Loading takes the clauses out
 * of a syntax tree and hands them to these two parts; building clones what is left of the stored
 * node and puts newly built clauses into it, and the text methods print that result. New data
 * sources pass through AddDatasourceHelper, which resolves names and settles the alias before the
 * model takes the node. The root query holds the flat list of members and the active one, so
 * members register and leave there.
 */
#include "model/vxUnionSubQuery.h"
#include "model/vxQueryLayout.h"

#include <QSet>
#include <QStringList>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTReferences.h"
#include "core/vxQBTexts.h"
#include "core/vxXMLHelpers.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataProvider.h"
#include "model/vxDatasource.h"
#include "model/vxLink.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxDatasourceIdentifier_p.h"
#include "model/vxDatasourceNames_p.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSelectList.h"
#include "model/vxSubQuery.h"

namespace {
// A clause the statement doesn't have prints as an empty string, so callers need no null check of
// their own.
QString PrintOrEmpty(TastNode *ANode, TvxBaseSQLContext *AContext)
{
    return ANode ? ANode->SimpleSQL(AContext->SQLBuilderExpression()) : QString();
}
} // namespace

// Both parts are built before the member registers, so the root query never lists a member without
// them. A member becomes active only when the root has none yet; later ones just join the flat
// list. Without a root query nothing is registered.
TvxUnionSubQuery::TvxUnionSubQuery(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBase(AOwner, AQueryBuilder)
{
    fFrom = new TvxDatasourceGroup(this, AQueryBuilder);
    fSelectList = new TvxSelectList(this, AQueryBuilder);
    if (TvxSubQuery *root = RootQuery()) {
        if (!root->ActiveUnionSubquery())
            root->SetActiveUnionSubquery(this);
        root->AddPlainUnionSubQuery(this);
    }
}

// Passes the active role on before leaving the root's flat list. When the root query is itself
// being destroyed, neither its active member nor its list is touched.
TvxUnionSubQuery::~TvxUnionSubQuery()
{
    BeginDestruction();
    TvxSubQuery *root = RootQuery();
    if (root && !root->IsDestroying()) {
        const QList<TvxUnionSubQuery *> &flat = root->PlainUnionSubQueries();
        if (root->ActiveUnionSubquery() == this) {
            // The position has to be read while this member is still listed, which is why the
            // removal comes last. The following member takes over, or the preceding one when this
            // is the last: of A, B and C, freeing B activates C and freeing C activates B. A sole
            // member has no successor, and the root is told so through UnionSubQueryRemoved.
            const int at = flat.indexOf(this);
            TvxUnionSubQuery *next = nullptr;
            if (flat.size() > 1)
                next = at + 1 < flat.size() ? flat.at(at + 1) : flat.at(at - 1);
            if (next)
                root->SetActiveUnionSubquery(next);
            else
                root->UnionSubQueryRemoved(this);
            // Covers a switch that left the active pointer on this object: the root must not keep
            // it once the destructor ends.
            if (root->ActiveUnionSubquery() == this)
                root->UnionSubQueryRemoved(this);
        }
        root->RemovePlainUnionSubQuery(this);
    }
}

// The stored node, which stays with the model. After LoadFromAST it no longer holds the select
// list, FROM, WHERE, GROUP BY or HAVING, since those were moved into fFrom and fSelectList; use
// ResultQueryAST for the complete statement.
TSQLSubQuerySelectExpression *TvxUnionSubQuery::UnionSubQueryAST() const
{
    return static_cast<TSQLSubQuerySelectExpression *>(astQueryBase);
}

// A complete statement built from the current state of the model. The caller owns the tree and
// must free it, as SQL() does.
TSQLSubQuerySelectExpression *TvxUnionSubQuery::ResultQueryAST()
{
    return static_cast<TSQLSubQuerySelectExpression *>(ResultAST());
}

// Null both when there is no page yet and when the page object doesn't implement the interface;
// callers have to test it.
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
    // Only the indexes 0 to 2 stand for controls of a member; 1 is its union button.
    if (AIndex < 0 || AIndex > 2)
        return nullptr;
    QObject *control = TvxQueryBase::CreateControlInstance(AIndex);
    // A button may be created long after the active member was chosen, so its pressed state is
    // read from the root query here.
    if (AIndex == 1 && control && RootQuery())
        if (auto *button = dynamic_cast<IvxUnionSubQueryNavButtonControl *>(control))
            button->SetDown(RootQuery()->ActiveUnionSubquery() == this);
    return control;
}

// With AStar the result is SELECT *, with an empty FROM clause only where the syntax demands one.
// Without AStar the select list is empty but the FROM clause is always there: Clear needs that,
// because LoadFromAST loads the FROM group only when the node has a FROM. The caller owns the
// node.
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

// Clones the stored node, which carries the union operator, the ALL flag and whatever was not
// moved into the parts, and then fills in the clauses from fFrom and fSelectList. Sorting from the
// grid is not added here; SQL() adds it for a single member. Without a stored node there is no
// result.
TastNode *TvxUnionSubQuery::BuildResultAST()
{
    if (!astQueryBase)
        return nullptr;
    std::unique_ptr<TSQLSubQuerySelectExpression> copy(
        static_cast<TSQLSubQuerySelectExpression *>(astQueryBase->Clone(SQLContext())));
    // Declared after the copy, so its destructor runs first: if a later step throws, the loans are
    // dealt with before the half-built copy is freed.
    const TvxLoansGuard loansBack(BuildLoans());
    auto *items = static_cast<TSQLSelectItems *>(fSelectList->TakeResultAST(BuildLoans()));
    VX_ASSERT(items != nullptr);
    copy->SelectItems.Set(items);
    auto *from = static_cast<TSQLFromClause *>(fFrom->TakeResultAST(BuildLoans()));
    copy->From.Set(from);
    // Conditions of the grid and links placed in WHERE share one clause, so the grid's tree goes
    // through the FROM group, which adds its join conditions. It is the reverse of LoadWhereJoins
    // in LoadFromAST.
    copy->Where.Set(fFrom->AddWhereJoinConditions(fSelectList->GetConditionTree({ctWhere})));
    copy->GroupBy.Set(fSelectList->GetGroupByTree());
    copy->Having.Set(fSelectList->GetConditionTree({ctHaving}));
    return copy.release();
}

// Takes the node over and moves its clauses into the model. The order counts: data sources come
// before the select list whose columns refer to them, and joins and conditions come after both.
// The statement must be a plain SELECT; any other node fails the assertion.
void TvxUnionSubQuery::LoadFromAST(TSQLSubQueryExpression *SubQuery)
{
    auto *node = dynamic_cast<TSQLSubQuerySelectExpression *>(SubQuery);
    VX_ASSERT(node != nullptr);
    TvxQueryBase::LoadFromAST(node);
    TvxModelUpdateScope update(this);
    // Extract detaches a clause and hands over its ownership, so the node must not be expected to
    // hold it afterwards.
    TSQLSelectItems *items = node->SelectItems.Extract();
    if (TSQLFromClause *from = node->From.Extract()) {
        fFrom->LoadFromAST(from);
        fSelectList->LoadSelectListFromAST(items);
        fSelectList->StartConditionsLoading();
        fFrom->LoadJoins();
        // With LoadJoinsFromWhereClause on, the FROM group gets the WHERE tree first and returns
        // what is left for the grid. For instance, from "a.id = b.id AND a.x > 1" the first part
        // can become a link while "a.x > 1" comes back. The remainder is put back into the node so
        // that the common WHERE step below picks it up in either case.
        if (SQLContext()->SyntaxProvider() && QueryBuilder() && QueryBuilder()->LoadJoinsFromWhereClause)
            node->Where.Set(fFrom->LoadWhereJoins(node->Where.Extract()));
    } else {
        fSelectList->LoadSelectListFromAST(items);
        fSelectList->StartConditionsLoading();
    }
    // Handed over even when null, unlike WHERE and HAVING, which are loaded only when present.
    TSQLGroupByList *groupBy = node->GroupBy.Extract();
    fSelectList->LoadGroupByListFromAST(groupBy);
    if (TSQLExpressionItem *where = node->Where.Extract()) {
        fSelectList->LoadConditionFromAST(where, ctWhere);
    }
    if (TSQLExpressionItem *having = node->Having.Extract()) {
        fSelectList->LoadConditionFromAST(having, ctHaving);
    }
    // Closes what StartConditionsLoading opened; grouping, WHERE and HAVING all have to be loaded
    // between the two calls.
    fSelectList->FinalizeLoading();
    fFrom->UpdateChecks();
    NotifySQLUpdated();
}

// Empties both parts and then loads an empty SELECT, so the member always ends with a valid stored
// node. The new node replaces the old one, so the union operator and the ALL flag are copied
// across first; otherwise clearing the second member of a UNION ALL would lose how it is joined to
// the first.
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

// The text of this member alone. An ORDER BY already in the tree wins; only without one is the
// sorting of the grid added, because BuildResultAST leaves it out. The tree is built for this call
// and freed at its end.
QString TvxUnionSubQuery::SQL()
{
    std::unique_ptr<TSQLSubQuerySelectExpression> tree(ResultQueryAST());
    if (!tree)
        return QString();
    if (!tree->OrderBy.get())
        tree->OrderBy.Set(fSelectList->GetOrderByClause());
    return tree->SimpleSQL(SQLContext()->SQLBuilderExpression());
}

// Replaces the member by parsed text while keeping its place in the union and, where possible, the
// layout of its boxes. Empty or blank text stands for SELECT *. Parsing comes before Clear, so
// text the parser rejects with an exception leaves the member as it was.
void TvxUnionSubQuery::SetSQL(const QString &Value)
{
    std::unique_ptr<TSQLSubQuerySelectExpression> node(Value.trimmed().isEmpty()
                                                           ? NewEmptySelect(true)
                                                           : SQLContext()->ParseUnionSubQuery(Value));
    // The text brings its own FROM, so the sources the member has now, which are about to be
    // cleared, must stay out of scope. The base class is still asked for those of the enclosing
    // queries.
    FixupNode(node.get(), false);
    node->SetUnionOperator(UnionOperator());
    node->SetAll(UnionAllFlag());
    TvxModelUpdateScope update(this);
    // The layout has to be captured before Clear removes the data sources, and is applied only
    // after the new ones are loaded.
    const std::unique_ptr<TvxLayoutItem> layout = TvxLayout::GetLayout(this);
    Clear();
    // A member in brackets keeps its own ORDER BY (it sorts the rows its
    // LIMIT, FETCH FIRST or TOP keeps); the rows of the grid sort the union.
    const bool bracketed = RootQuery() && ParentQuery() != RootQuery();
    // Taken out before the node is given away, but loaded after it, since sorting is set on a
    // select list that must be filled first.
    TSQLOrderByClause *orderBy = bracketed ? nullptr : node->OrderBy.Extract();
    LoadFromAST(node.release());
    if (orderBy)
        fSelectList->LoadOrderByListFromAST(orderBy, true);
    TvxLayout::SetLayout(this, layout.get());
    NotifySQLUpdatedRecursive();
}

// Prints one clause of the cached result tree, picked by AClause. The cached tree is only borrowed
// and must not be freed here, in contrast to the tree ResultQueryAST returns. AClause is a plain
// function pointer, so the lambdas passed in can't capture anything.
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

// Doesn't use the cached tree, because BuildResultAST never puts the grid's sorting into it. The
// clause is built for this call and freed here.
QString TvxUnionSubQuery::OrderByClauseString()
{
    std::unique_ptr<TSQLOrderByClause> orderBy(fSelectList->GetOrderByClause());
    return PrintOrEmpty(orderBy.get(), SQLContext());
}

bool TvxUnionSubQuery::IsUniqueAlias(const QString &AAlias) const
{
    return IsUniqueAliasFor(AAlias, nullptr);
}

// Names are looked up in lower case, so "ORDERS" clashes with "orders". A member whose FROM group
// is empty accepts any alias.
bool TvxUnionSubQuery::IsUniqueAliasFor(const QString &AAlias, TvxDatasource *ADataSource) const
{
    if (!fFrom || fFrom->IsEmpty())
        return true;
    return !fFrom->DatasourceNames()->Taken(AAlias.toLower(), ADataSource);
}

// Tries the prefix itself first and then appends 1, 2, 3 and so on until a name is free: with
// Orders and Orders1 taken, the prefix "Orders" gives Orders2. The name is quoted if the syntax
// needs it, and the caller owns the token.
TastTokenIdentifier *TvxUnionSubQuery::CreateUniqueAliasFor(const QString &APrefix, TvxDatasource *ADataSource) const
{
    QString name = APrefix;
    if (!IsUniqueAliasFor(name, ADataSource))
        for (int n = 1; n < 0x7fffffff; ++n) {
            name = APrefix + QString::number(n);
            if (IsUniqueAliasFor(name, ADataSource))
                break;
        }
    return SQLContext()->ParseIdentifierQuoteIfNeed(name);
}

// A missing alias counts as unique because it can't clash with anything; callers that require a
// name must test for null themselves.
bool TvxUnionSubQuery::IsUniqueAlias(TastTokenIdentifier *AAlias) const
{
    return !AAlias || IsUniqueAlias(AAlias->Token());
}

TastTokenIdentifier *TvxUnionSubQuery::CreateUniqueAlias(const QString &APrefix) const
{
    return CreateUniqueAliasFor(APrefix, nullptr);
}

// The flag decides only about this member's own FROM sources; the base class is always asked to
// include those further out. Own sources go in front of the ones already gathered, and the lists
// keep that order for name resolution.
void TvxUnionSubQuery::GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                                    bool AInclParentQueryFromSources)
{
    if (AInclParentQueryFromSources) {
        const TastNodesList &sources = fFrom->FromSourceNodes();
        AFromSourcesList = AFromSourcesList.isEmpty() ? sources : sources + AFromSourcesList;
    }
    TvxQueryBase::GatherPrepareAndFixupContext(ACTEList, AFromSourcesList, true);
}

// Appends the member's data sources from last to first and then lets the base class add its own,
// so the nearest scope stands before the outer ones.
void TvxUnionSubQuery::CollectVisibleDatasources(QList<TvxQueryBuilderControlOwner *> &ADatasourcesList)
{
    const QList<TvxDatasource *> all = fFrom->GetDatasources();
    for (int i = all.size() - 1; i >= 0; --i)
        ADatasourcesList << all.at(i);
    TvxQueryBase::CollectVisibleDatasources(ADatasourcesList);
}

// Resolves the names inside a node against the CTEs and FROM sources visible from this member.
// Pass false for a node that has its own FROM, such as a whole statement, so that the member's
// present sources don't capture its columns. The node is changed in place and stays with the
// caller.
void TvxUnionSubQuery::FixupNode(TastNodeBase *ANode, bool AInclParentQueryFromSources)
{
    if (!ANode)
        return;
    TastNodesList cte, sources;
    GatherPrepareAndFixupContext(cte, sources, AInclParentQueryFromSources);
    ANode->RestoreColumnPrefixRecursive(true);
    // The usual case for a query that isn't nested: the gathered list is exactly the FROM group's
    // own, so no enclosing source has to be considered.
    if (AInclParentQueryFromSources && fFrom->IsFromSourceNodes(sources)) {
        // Only the member's own FROM sources are in scope: the walk reads the
        // list the FROM clause keeps, not a copy of it.
        sources = TastNodesList();
        fFrom->FixupInFromScope(ANode, cte);
        return;
    }
    ANode->PrepareAndFixupRecursive(&cte, &sources, nullptr);
}

// Resolves an ORDER BY with CTEs in scope but no FROM sources: the gathered sources are dropped
// and an empty list is passed instead, so its columns don't bind to the tables of this member.
void TvxUnionSubQuery::FixupOrderBy(TastNodeBase *AOrderBy)
{
    if (!AOrderBy)
        return;
    TastNodesList cte, sources;
    GatherPrepareAndFixupContext(cte, sources, false);
    AOrderBy->RestoreColumnPrefixRecursive(true);
    TastNodesList none;
    AOrderBy->PrepareAndFixupRecursive(&cte, &none, nullptr);
}

// ---------------------------------------------------------------------------
// Adding data sources

TvxDatasource *TvxUnionSubQuery::AddDatasourceHelper(TSQLFromSource *AFromSource, QPoint APos)
{
    // Takes the node over at once, so each early exit below (an exception or a refusal by the
    // host) frees it.
    std::unique_ptr<TSQLFromSource> node(AFromSource);
    TvxQueryBuilderCore *builder = QueryBuilder();
    VX_ASSERT(builder != nullptr && node != nullptr);
    if (Log().IsActive())
        Log().DebugFmt(QStringLiteral("TvxUnionSubQuery(%p).AddDatasourceHelper: AFromSource = \"%s\""),
                       static_cast<const void *>(this), node->SimpleSQL(SQLContext()->SQLBuilderExpression()));
    if (!SQLContext()->SyntaxProvider())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));
    // Resolving comes before naming, because the steps below read the node's metadata object,
    // which gives the preferred alias.
    FixupNode(node.get());
    std::unique_ptr<TastTokenIdentifier> name(GetDatasourceIdentifier(node.get()));
    // An alias is added only when the source has no usable name or its name is taken. The prefix
    // is the metadata object's alternative name if there is one, else the source's own name:
    // adding Orders twice gives Orders and Orders1. A nameless sub-query starts from "Query" and
    // any other nameless source from "Object".
    if (!name || !IsUniqueAlias(name.get())) {
        QString prefix;
        if (name) {
            TvxMetadataObject *object = node->MetadataObject();
            prefix = object && !object->AltName().isEmpty() ? object->AltName() : name->Token();
        } else {
            prefix = dynamic_cast<TSQLFromQuery *>(node.get()) ? QStringLiteral("Query") : QStringLiteral("Object");
        }
        auto *alias = TSQLAliasObjectAlias::Create(SQLContext());
        alias->Alias.Set(CreateUniqueAlias(prefix));
        node->Alias.Set(alias);
    }
    bool allow = true;
    if (builder->OnBeforeAddDatasource) {
        // The host may change the node as well as refuse it, so names are resolved again
        // afterwards. A refusal makes the method return null, which callers must expect.
        builder->OnBeforeAddDatasource(builder, this, node.get(), allow, APos);
        if (allow)
            FixupNode(node.get());
    }
    if (!allow)
        return nullptr;
    TvxDatasource *result;
    {
        // The block closes the update before the control is created and OnAfterAddDatasource runs.
        // The reorder is requested once the source is loaded and placed.
        TvxModelUpdateScope update(fFrom);
        result = CreateDatasourceFor(DatasourceKindFor(node.get()), fFrom, builder, fFrom);
        result->LoadFromAST(node.release());
        result->SetLeft(APos.x());
        result->SetTop(APos.y());
        fFrom->RequestReorder();
    }
    // Without a visible member no control is made here; the data source exists in the model alone.
    if (ControlsCreated() && result->IsOwnerControlsCreated())
        result->CreateControl();
    if (builder->OnAfterAddDatasource)
        builder->OnAfterAddDatasource(builder, this, result);
    return result;
}

TvxDataSourceObject *TvxUnionSubQuery::AddObject(const QString &AName, const QString &AAlias)
{
    return AddObjectAt(AName, QPoint(), AAlias);
}

TvxDataSourceObject *TvxUnionSubQuery::AddObjectAt(const QString &AName, QPoint APos, const QString &AAlias)
{
    VX_ASSERT(QueryBuilder() != nullptr);
    if (!SQLContext()->SyntaxProvider())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));
    return qobject_cast<TvxDataSourceObject *>(AddObjectNode(SQLContext()->CreateSQLFromObject(AName, AAlias), APos));
}

TvxDataSourceObject *TvxUnionSubQuery::AddObject(TSQLQualifiedName *AName, TastTokenIdentifier *AAlias)
{
    return AddObjectAt(AName, QPoint(), AAlias);
}

TvxDataSourceObject *TvxUnionSubQuery::AddObjectAt(TSQLQualifiedName *AName, QPoint APos, TastTokenIdentifier *AAlias)
{
    return qobject_cast<TvxDataSourceObject *>(AddObjectNode(SQLContext()->CreateSQLFromObject(AName, AAlias), APos));
}

TvxDatasource *TvxUnionSubQuery::AddObject(TvxMetadataObject *AMetadataObject, TastTokenIdentifier *AAlias)
{
    return AddObjectAt(AMetadataObject, QPoint(), AAlias);
}

TvxDatasource *TvxUnionSubQuery::AddObjectAt(TvxMetadataObject *AMetadataObject, QPoint APos,
                                             TastTokenIdentifier *AAlias)
{
    // Only the metadata object is required; a null alias leaves the naming to AddDatasourceHelper.
    VX_ASSERT(QueryBuilder() != nullptr && AMetadataObject != nullptr);
    return AddObjectNode(SQLContext()->CreateSQLFromObject(AMetadataObject, AAlias), APos);
}

// Adds the source and scrolls the page to its box. Scrolling needs both a control and a page, so
// in a model without controls only the source is added.
TvxDatasource *TvxUnionSubQuery::AddObjectNode(TSQLFromSource *ANode, QPoint APos)
{
    TvxDatasource *result = AddDatasourceHelper(ANode, APos);
    if (result && result->DSControl())
        if (IvxUnionSubQueryControl *page = IUnionPage())
            page->ScrollIntoView(result->DSControl());
    return result;
}

TvxDatasourceQuery *TvxUnionSubQuery::AddDerivedTable(const QString &AAlias)
{
    return AddDerivedTableAt(AAlias, QPoint());
}

// Adds an empty sub-query as a data source. Its name is made unique by the builder and not just
// within this member, since queries are named across the whole builder. The inner SELECT has an
// empty select list and an empty FROM.
TvxDatasourceQuery *TvxUnionSubQuery::AddDerivedTableAt(const QString &AAlias, QPoint APos)
{
    TvxModelUpdateScope update(fFrom);
    auto *node = TSQLFromQuery::Create(SQLContext());
    auto *alias = TSQLAliasObjectAlias::Create(SQLContext());
    alias->Alias.Set(QueryBuilder()->CreateUniqueQueryName(AAlias));
    node->Alias.Set(alias);
    auto *statement = TSQLSubSelectStatement::Create(SQLContext());
    statement->Add(NewEmptySelect(false));
    node->SubQuery.Set(statement);
    return qobject_cast<TvxDatasourceQuery *>(AddDatasourceHelper(node, APos));
}

TvxDatasourceQuery *TvxUnionSubQuery::AddDerivedTable(const QString &AExpression, const QString &AAlias)
{
    return AddDerivedTableAt(AExpression, AAlias, QPoint());
}

TvxDatasourceQuery *TvxUnionSubQuery::AddDerivedTableAt(const QString &AExpression, const QString &AAlias, QPoint APos)
{
    TvxDatasource *result = AddFromExpressionAt(AExpression, APos, AAlias);
    // The expression may parse to a table or another source. That is known only after it was
    // added, so it is deleted again before raising. A null result means the host refused the
    // source, and is returned without an error.
    if (result && !qobject_cast<TvxDatasourceQuery *>(result)) {
        result->Delete();
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadFromObjectExpression", "Invalid FROM object expression"));
    }
    return qobject_cast<TvxDatasourceQuery *>(result);
}

TvxDatasource *TvxUnionSubQuery::AddFromExpression(const QString &AExpression, const QString &AAlias)
{
    return AddFromExpressionAt(AExpression, QPoint(), AAlias);
}

// The text form raises on a missing syntax provider or an unusable expression, while the node form
// returns null. The alias token stays owned here, because the node form clones it.
TvxDatasource *TvxUnionSubQuery::AddFromExpressionAt(const QString &AExpression, QPoint APos, const QString &AAlias)
{
    VX_ASSERT(QueryBuilder() != nullptr);
    if (!SQLContext()->SyntaxProvider())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBNoSyntaxProvider", "Syntax provider is not specified"));
    std::unique_ptr<TSQLFromSource> node(SQLContext()->ParseDatasource(AExpression));
    if (!node)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadFromObjectExpression", "Invalid FROM object expression"));
    std::unique_ptr<TastTokenIdentifier> alias(AAlias.isEmpty() ? nullptr
                                                                : SQLContext()->ParseIdentifierQuoteIfNeed(AAlias));
    return AddFromExpressionAt(node.release(), APos, alias.get());
}

TvxDatasource *TvxUnionSubQuery::AddFromExpression(TSQLFromSource *AFromSource, TastTokenIdentifier *AAlias)
{
    return AddFromExpressionAt(AFromSource, QPoint(), AAlias);
}

TvxDatasource *TvxUnionSubQuery::AddFromExpressionAt(TSQLFromSource *AFromSource, QPoint APos,
                                                     TastTokenIdentifier *AAlias)
{
    // The source node is taken over even when the method returns null; AAlias remains the
    // caller's. A given alias replaces the one in the expression, and an alias holder is created
    // first if there is none.
    std::unique_ptr<TSQLFromSource> node(AFromSource);
    if (!QueryBuilder() || !SQLContext()->SyntaxProvider() || !node)
        return nullptr;
    if (AAlias) {
        if (!node->Alias.get())
            node->Alias.Set(TSQLAliasObjectAlias::Create(SQLContext()));
        node->Alias.get()->Alias.Set(AAlias->Clone(SQLContext()));
    }
    return AddDatasourceHelper(node.release(), APos);
}

TvxDatasource *TvxUnionSubQuery::AddStoredProc(const QString &AName, const QString &AAlias)
{
    std::unique_ptr<TSQLQualifiedName> name(SQLContext()->ParseQualifiedNameQuoteIfNeed(AName));
    if (!name)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadObjectName", "Invalid object name"));
    std::unique_ptr<TastTokenIdentifier> alias(AAlias.isEmpty() ? nullptr
                                                                : SQLContext()->ParseIdentifierQuoteIfNeed(AAlias));
    return AddStoredProc(name.get(), alias.get());
}

// Builds a call expression and adds it as a FROM expression. The host can supply the expression
// through OnQueryProcedureParameters or cancel, which returns null. A procedure not found in the
// metadata isn't an error: it is called with empty parentheses.
TvxDatasource *TvxUnionSubQuery::AddStoredProc(TSQLQualifiedName *AName, TastTokenIdentifier *AAlias)
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    VX_ASSERT(builder != nullptr && AName != nullptr);
    TvxMetadataProcedure *procedure =
        builder->MetadataContainer() ? builder->MetadataContainer()->FindProcedureByFullName(AName) : nullptr;
    QString expression;
    bool abort = false;
    if (builder->OnQueryProcedureParameters) {
        builder->OnQueryProcedureParameters(builder, AName, procedure, expression, abort);
        if (abort)
            return nullptr;
    }
    // Used only when the host gave no expression. Every known argument gets Null as a placeholder,
    // so a procedure P with two arguments becomes "P(Null, Null)".
    if (expression.isEmpty()) {
        QStringList params;
        if (procedure) {
            // The parameters come from the server the first time they are
            // needed, unless the catalog works offline.
            TvxBaseMetadataProvider *provider = builder->MetadataProvider();
            // A procedure whose parameters aren't loaded yet would otherwise look as if it had
            // none and be called without arguments.
            if (!procedure->Parameters()->Loaded() && !builder->WorkOffline() && provider)
                SQLContext()->LoadMetadataForProcedure(provider->Connection(), procedure);
            for (int i = 0; i < procedure->Parameters()->ArgumentCount(); ++i)
                params << QStringLiteral("Null");
        }
        expression = AName->SimpleSQL(SQLContext()->SQLBuilderExpression()) + QStringLiteral("(") +
                     params.join(QStringLiteral(", ")) + QStringLiteral(")");
    }
    // The provider wraps the call in the form its syntax accepts in FROM. The alias is printed
    // back to text because the string overload parses the result as a whole.
    const QString wrapped = SQLContext()->SyntaxProvider()->CreateWrapperForStoredProc(expression);
    const QString alias = AAlias ? AAlias->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
    return AddFromExpression(wrapped, alias);
}

// ---------------------------------------------------------------------------
// Links

TSQLExpressionOperatorBinary *TvxUnionSubQuery::CreateExpressionOperator(TvxDatasource *ALeftDatasource,
                                                                          TSQLQualifiedName *ALeftField,
                                                                          TvxDatasource *ARightDatasource,
                                                                          TSQLQualifiedName *ARightField)
{
    // Builds one side of the comparison. The parts of the field name are cloned, so the caller
    // keeps AField, and the column is bound to its data source directly instead of being resolved
    // by name later.
    auto side = [this](TvxDatasource *ADatasource, TSQLQualifiedName *AField) {
        auto *column = TSQLObjectColumn::Create(SQLContext());
        for (int i = 0; i < AField->Count(); ++i)
            column->Add(static_cast<TastNode *>(AField->Items(i)->Clone(SQLContext())));
        TSQLFromSource *source = ADatasource ? ADatasource->FromSource() : nullptr;
        column->Datasource = source;
        if (source && source->FieldsList())
            if (TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider()) {
                // When the provider finds the field in the source's list, the column takes over
                // the listed name and is tied to that metadata field. Without a match the name
                // stays as it was given and the column carries no metadata.
                const int index = provider->FindFieldInFieldsList(column, source->FieldsList());
                if (index >= 0) {
                    TvxMetadataField *field = source->FieldsList()->Items(index);
                    column->Clear();
                    for (int i = 0; i < field->Name()->Count(); ++i)
                        column->Add(static_cast<TastNode *>(field->Name()->Items(i)->Clone(SQLContext())));
                    column->SetMetadataField(field);
                }
            }
        return static_cast<TSQLExpressionItem *>(TSQLExpressionColumn::Create(SQLContext(), column));
    };
    return TSQLExpressionOperatorBinary::Create(SQLContext(), side(ALeftDatasource, ALeftField), QStringLiteral("="),
                                                side(ARightDatasource, ARightField));
}

bool TvxUnionSubQuery::HaveAnsiJoins() const
{
    return fFrom->HasLinkInPlace(lpFrom);
}

bool TvxUnionSubQuery::HaveWhereJoins() const
{
    return fFrom->HasLinkInPlace(lpWhere);
}

// Chooses the place of a new link when the caller names none. The syntax decides first, then the
// joins already present, and CreateWhereJoinsByDefault last. An existing FROM join always wins, so
// both styles aren't mixed by accident.
bool TvxUnionSubQuery::UseANSIJoins() const
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        return true;
    if (!provider->IsSupportANSIJoins())
        return false;
    if (HaveAnsiJoins())
        return true;
    const bool whereByDefault = QueryBuilder() && QueryBuilder()->LinkOptions()->CreateWhereJoinsByDefault();
    if (!provider->IsSupportOracleJoins() && !provider->IsSupportTransactSQLJoins())
        return !whereByDefault;
    // Matters only for syntaxes with Oracle or Transact-SQL joins: one WHERE link already there,
    // and no FROM link, sends the next link to WHERE too, even if the option prefers FROM. For
    // other syntaxes existing WHERE links don't count.
    if (HaveWhereJoins())
        return false;
    return !whereByDefault;
}

// The common last step of AddLink and AddLinkExpression. The model link comes first; its control
// is created only when the member's controls exist, and is then redrawn.
TvxLink *TvxUnionSubQuery::CreateLink(TSQLExpressionItem *ACondition, TvxQueryBuilderLinkPlace APlace)
{
    // Nil when the condition joins nothing the reordering keeps a link for
    // (it touches one data source only).
    TvxLink *link = fFrom->AddLinkAST(nullptr, ACondition, APlace, true);
    if (!link)
        return nullptr;
    if (ControlsCreated() && link->IsOwnerControlsCreated())
        link->CreateControl();
    if (IvxLinkControl *control = link->ILinkControl()) {
        control->UpdateLine();
        control->Invalidate();
    }
    return link;
}

TvxLink *TvxUnionSubQuery::AddLink(TvxDatasource *ALeftDatasource, TSQLQualifiedName *ALeftField,
                                   TvxDatasource *ARightDatasource, TSQLQualifiedName *ARightField)
{
    return AddLink(ALeftDatasource, ALeftField, ARightDatasource, ARightField, UseANSIJoins() ? lpFrom : lpWhere);
}

TvxLink *TvxUnionSubQuery::AddLink(TvxDatasource *ALeftDatasource, TSQLQualifiedName *ALeftField,
                                   TvxDatasource *ARightDatasource, TSQLQualifiedName *ARightField,
                                   TvxQueryBuilderLinkPlace APlace)
{
    return CreateLink(CreateExpressionOperator(ALeftDatasource, ALeftField, ARightDatasource, ARightField), APlace);
}

TvxLink *TvxUnionSubQuery::AddLink(TvxDatasource *ALeftDatasource, const QString &ALeftField,
                                   TvxDatasource *ARightDatasource, const QString &ARightField)
{
    return AddLink(ALeftDatasource, ALeftField, ARightDatasource, ARightField, UseANSIJoins() ? lpFrom : lpWhere);
}

TvxLink *TvxUnionSubQuery::AddLink(TvxDatasource *ALeftDatasource, const QString &ALeftField,
                                   TvxDatasource *ARightDatasource, const QString &ARightField,
                                   TvxQueryBuilderLinkPlace APlace)
{
    // The parsed names live only for this call; CreateExpressionOperator clones their parts, so
    // freeing them afterwards is fine.
    std::unique_ptr<TSQLQualifiedName> left(SQLContext()->ParseQualifiedNameQuoteIfNeed(ALeftField));
    if (!left)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadFieldName", "Invalid field name: %s").replace(QStringLiteral("%s"), ALeftField));
    std::unique_ptr<TSQLQualifiedName> right(SQLContext()->ParseQualifiedNameQuoteIfNeed(ARightField));
    if (!right)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadFieldName", "Invalid field name: %s").replace(QStringLiteral("%s"), ARightField));
    return AddLink(ALeftDatasource, left.get(), ARightDatasource, right.get(), APlace);
}

TvxLink *TvxUnionSubQuery::AddLinkExpression(TSQLExpressionItem *AParsedExpression)
{
    return AddLinkExpression(AParsedExpression, UseANSIJoins() ? lpFrom : lpWhere);
}

TvxLink *TvxUnionSubQuery::AddLinkExpression(TSQLExpressionItem *AParsedExpression, TvxQueryBuilderLinkPlace APlace)
{
    VX_ASSERT(AParsedExpression != nullptr);
    // CreateLink doesn't resolve names, so the columns of a parsed condition must be bound to the
    // member's sources first. AddLink needs no such step, as it binds its columns itself.
    FixupNode(AParsedExpression);
    return CreateLink(AParsedExpression, APlace);
}

TvxLink *TvxUnionSubQuery::AddLinkExpression(const QString &AExpression)
{
    return AddLinkExpression(AExpression, UseANSIJoins() ? lpFrom : lpWhere);
}

TvxLink *TvxUnionSubQuery::AddLinkExpression(const QString &AExpression, TvxQueryBuilderLinkPlace APlace)
{
    TSQLExpressionItem *condition = SQLContext()->ParseLogicalExpression(AExpression, false, true);
    if (!condition)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadExpression", "\"%s\" is not valid expression").replace(QStringLiteral("%s"), AExpression));
    return AddLinkExpression(condition, APlace);
}

QList<TvxLink *> TvxUnionSubQuery::AddLinksFromExpression(TvxDatasource *ALeftDatasource,
                                                          TvxDatasource *ARightDatasource,
                                                          TSQLExpressionItem *AParsedExpression)
{
    // Finds the group where the paths to both data sources part and hands the condition to one of
    // the two branches there. The sources must differ and both belong to this member's FROM group.
    // The condition is taken over.
    std::unique_ptr<TSQLExpressionItem> condition(AParsedExpression);
    VX_ASSERT(ALeftDatasource && ARightDatasource && condition && ALeftDatasource != ARightDatasource);
    QList<TvxDatasourceBase *> left = fFrom->ChainTo(ALeftDatasource);
    QList<TvxDatasourceBase *> right = fFrom->ChainTo(ARightDatasource);
    VX_ASSERT(left.size() >= 2 && right.size() >= 2 && left.first() == right.first());
    // Drops the shared start of both chains. With the chains root, A and root, G, B, the root goes
    // and leaves A and G: two entries of the same group, even though B lies deeper.
    while (!left.isEmpty() && !right.isEmpty() && left.first() == right.first()) {
        left.removeFirst();
        right.removeFirst();
    }
    VX_ASSERT(!left.isEmpty() && !right.isEmpty());
    TvxDatasourceGroup *group = left.first()->Group();
    VX_ASSERT(group != nullptr);
    // The entry that stands later in the group owns the links. If A is at 0 and G at 1, G gets
    // them; swapped positions would give them to A.
    TvxDatasourceBase *owner =
        group->IndexOf(left.first()) > group->IndexOf(right.first()) ? left.first() : right.first();
    return owner->AddLinksFromExpression(condition.release());
}

QList<TvxLink *> TvxUnionSubQuery::AddLinksFromExpression(TvxDatasource *ALeftDatasource,
                                                          TvxDatasource *ARightDatasource, const QString &AExpression)
{
    VX_ASSERT(ALeftDatasource && ARightDatasource && !AExpression.isEmpty());
    TSQLExpressionItem *condition = SQLContext()->ParseLogicalExpression(AExpression, false, true);
    if (!condition)
        throw EvxQueryBuilderError(VXQB_MSG("vxQBBadExpression", "\"%s\" is not valid expression").replace(QStringLiteral("%s"), AExpression));
    TastNodesList cte, sources;
    // Names are resolved in the scope of the right data source, unlike AddLinkExpression, which
    // uses the scope of the whole member. The node overload does no resolving, so it has to happen
    // before that call.
    ARightDatasource->GatherPrepareAndFixupContext(cte, sources, true);
    condition->RestoreColumnPrefixRecursive(true);
    condition->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    return AddLinksFromExpression(ALeftDatasource, ARightDatasource, condition);
}

// Finishes a link begun with SetStartFieldLink; without a stored start the assertion fails. The
// start is cleared afterwards so that the next link can't reuse it. The result may be null, as
// with any AddLink.
TvxLink *TvxUnionSubQuery::CreateFieldLink(TvxDatasource *ADataSource, TvxMetadataField *AField)
{
    VX_ASSERT(fStartDataSource && fStartField && ADataSource && AField);
    TvxLink *link = AddLink(fStartDataSource, fStartField->Name(), ADataSource, AField->Name());
    SetStartFieldLink(nullptr, nullptr);
    return link;
}

TvxLink *TvxUnionSubQuery::FindLink(TvxDatasource *Left, TSQLQualifiedName *LeftField, TvxDatasource *Right,
                                    TSQLQualifiedName *RightField) const
{
    return fFrom->FindLink(Left, LeftField, Right, RightField);
}

void TvxUnionSubQuery::FindTablesByDBName(TSQLQualifiedName *AName, QList<TvxDatasource *> &ts)
{
    fFrom->FindTablesByDBName(AName, ts);
}

void TvxUnionSubQuery::UpdateLinks()
{
    for (TvxDatasource *ds : fFrom->GetDatasources())
        ds->InvalidateLinks();
}

// ---------------------------------------------------------------------------
// Selection, link drawing, layout

void TvxUnionSubQuery::SelectDataSource(TvxDatasource *ADataSource, bool ASelected)
{
    // Keeps the selection free of duplicates and nulls: selecting a source twice adds it once, and
    // deselecting one that isn't selected does nothing.
    if (!ASelected)
        fDataSourcesSelection.removeAll(ADataSource);
    else if (ADataSource && !fDataSourcesSelection.contains(ADataSource))
        fDataSourcesSelection << ADataSource;
}

bool TvxUnionSubQuery::IsDataSourceSelected(TvxDatasource *ADataSource) const
{
    return fDataSourcesSelection.contains(ADataSource);
}

void TvxUnionSubQuery::DeleteSelectionDataSources()
{
    TvxModelUpdateScope update(this);
    // Works on a copy, so changes to the selection during the deletions don't disturb the loop.
    // IsAlive is asked just before each Delete because removing one source may already have taken
    // another with it.
    const QList<TvxDatasource *> selection = fDataSourcesSelection;
    for (int i = selection.size() - 1; i >= 0; --i)
        if (IsAlive(selection.at(i)))
            selection.at(i)->Delete();
}

// Remembers the first end of a link being drawn until CreateFieldLink uses it. Neither pointer is
// owned, so ReferencesDatasource and ReplaceDatasource clear both when that source goes; two nulls
// mean no link is being drawn.
void TvxUnionSubQuery::SetStartFieldLink(TvxDatasource *ADataSource, TvxMetadataField *AField)
{
    fStartDataSource = ADataSource;
    fStartField = AField;
}

void TvxUnionSubQuery::SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument,
                                  const vxplatform::IvxXMLDOMElement &ASubQuery, TSQLBuilder *ASQLBuilder)
{
    // Writes one element per call, so the order in which the caller goes through the members is
    // the order in the file. LoadLayout expects this very element, not its parent.
    vxplatform::IvxXMLDOMElement element = AppendChildElement(ADocument, ASubQuery, QStringLiteral("UnionSubQuery"));
    fFrom->SaveLayout(ADocument, element, ASQLBuilder);
}

void TvxUnionSubQuery::LoadLayout(const vxplatform::IvxXMLDOMElement &AUnionSubQuery, TSQLBuilder *ASQLBuilder)
{
    fFrom->LoadLayout(AUnionSubQuery, ASQLBuilder);
}

// ---------------------------------------------------------------------------
// References to a data source that goes or is replaced

bool TvxUnionSubQuery::ReferencesDatasource(TvxQueryBuilderControlOwner *ADatasource)
{
    // The start of a link being drawn must not outlive its data source, so it is dropped before
    // any of the early exits below.
    if (ADatasource == fStartDataSource)
        SetStartFieldLink(nullptr, nullptr);
    auto *source = qobject_cast<TvxDatasourceBase *>(ADatasource);
    if (!source || !source->FromSource() || !astQueryBase)
        return false;
    // More than a query: references to the source are removed from the stored node, and the result
    // is true when that removal reports failure. Columns and links held in fSelectList and fFrom
    // are not handled here.
    return !astQueryBase->RemoveReferencesToDatasource(source->FromSource());
}

void TvxUnionSubQuery::ReplaceDatasource(TvxQueryBuilderControlOwner *AOld, TvxQueryBuilderControlOwner *ANew,
                                         TvxFieldRenames *AFieldRenames)
{
    // A link being drawn is abandoned instead of moved, because the stored field belongs to the
    // old data source.
    if (AOld == fStartDataSource)
        SetStartFieldLink(nullptr, nullptr);
    auto *oldSource = qobject_cast<TvxDatasourceBase *>(AOld);
    auto *newSource = qobject_cast<TvxDatasourceBase *>(ANew);
    // Redirects what is left in the stored node from the old source to the new one, applying the
    // field renames on the way. It is skipped unless both objects are data sources with a FROM
    // node.
    if (oldSource && newSource && oldSource->FromSource() && newSource->FromSource() && astQueryBase)
        astQueryBase->ReplaceReferencesToDatasourceRecursive(oldSource->FromSource(), newSource->FromSource(),
                                                             AFieldRenames);
}
