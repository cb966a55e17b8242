/*
 * Keeps the editable model of a query in step with its syntax tree. LoadFromAST takes over a
 * parsed statement and builds union members from it; statements nested inside are replaced by
 * proxies, each owning a further TvxSubQuery. BuildResultAST goes the other way and assembles a
 * tree from the model, which SQL, layouts and previews print. After a nested query changes, its
 * proxy recomputes the field list, and that list is copied into the WITH item when the query is a
 * CTE. Changes run inside update scopes, which must be balanced even when an exception passes.
 */
#include "model/vxSubQuery.h"

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryLayout.h"
#include "model/vxSelectList.h"
#include "model/vxTakenItems_p.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {
struct TvxBuilderUpdateGuard
{
    TvxQueryBuilderCore *Builder;
    explicit TvxBuilderUpdateGuard(TvxQueryBuilderCore *ABuilder) : Builder(ABuilder) { Builder->BeginUpdate(); }
    // Destructors are noexcept by default, so an exception leaving EndUpdate here would end the
    // program; noexcept(false) lets it reach the caller.
    ~TvxBuilderUpdateGuard() noexcept(false) { Builder->EndUpdate(); }
};

// Compares name, type and type name; a difference in another property of the field does not count
// as a change for UpdateFields.
bool SameField(TvxMetadataField *A, TvxMetadataField *B)
{
    return A->NameStr() == B->NameStr() && A->FieldType() == B->FieldType() && A->FieldTypeName() == B->FieldTypeName();
}

// Compares by position, so the same fields in another order make a different list.
bool SameFieldsList(TvxMetadataFieldsList *A, TvxMetadataFieldsList *B)
{
    if (A->Count() != B->Count())
        return false;
    for (int i = 0; i < A->Count(); ++i)
        if (!SameField(A->Items(i), B->Items(i)))
            return false;
    return true;
}
} // namespace

// Whitespace is collapsed first and the keywords are shortened next, so the limit of 25 applies to
// the shortened text: "SELECT * FROM a" becomes "SEL * FRM a" and is not cut. A cut text has 28
// characters with its dots.
QString ShortenQueryCaption(const QString &ASQL)
{
    QString text = ASQL.simplified();
    text.replace(QStringLiteral("SELECT"), QStringLiteral("SEL"), Qt::CaseInsensitive);
    text.replace(QStringLiteral("FROM"), QStringLiteral("FRM"), Qt::CaseInsensitive);
    if (text.size() > 25)
        text = text.left(25) + QStringLiteral("...");
    return text;
}

// ---------------------------------------------------------------------------
// TvxSubQuery

TvxSubQuery::TvxSubQuery(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxUnionGroup(AOwner, AQueryBuilder)
{
    // A query is its own root (not yet known while the bases were built).
    fRootQuery = this;
    fFields = new TvxMetadataFieldsList(nullptr, SQLContext());
    // An update of the field list passes straight on to the WITH item; for a query that is not a
    // CTE the handler returns at once.
    fFields->OnUpdated()->AddHandler(vxMethod<&TvxSubQuery::SyncCTEFields>(this));
    // The direct owner may be a select item or a data source, so the walk climbs to the nearest
    // enclosing query. The main query has no owner and keeps none here.
    for (TvxQueryBuilderControlOwner *walk = AOwner; walk; walk = walk->Owner())
        if (auto *query = qobject_cast<TvxSubQuery *>(walk)) {
            fOwnerSubquery = query;
            break;
        }
    if (fOwnerSubquery)
        fOwnerSubquery->AddOwnedSubQuery(this);
    AQueryBuilder->RegisterSubQuery(this);
}

// The order matters: the query leaves the builder's and the owner's lists while it is still whole,
// and the handler is removed before the field list it hangs on is deleted. Members are freed after
// that, and the syntax tree last.
TvxSubQuery::~TvxSubQuery()
{
    BeginDestruction();
    QueryBuilder()->UnregisterSubQuery(this);
    if (fOwnerSubquery)
        fOwnerSubquery->RemoveOwnedSubQuery(this);
    fFields->OnUpdated()->RemoveHandler(vxMethod<&TvxSubQuery::SyncCTEFields>(this));
    delete fFields;
    fFields = nullptr;
    // With the flag down, AddPlainUnionSubQuery and RemovePlainUnionSubQuery do nothing, so
    // members freed below cannot touch the flat list.
    fFlatListAlive = false;
    fPlainUnionSubQueries.clear();
    fActiveUnionSubquery = nullptr;
    FreeMembers();
    // The WITH clause holds the proxies of the CTEs and so the CTE queries.
    FreeQueryBaseAST();
}

// The cast is unchecked; it relies on LoadFromAST, which asserts the statement's type before it
// stores the node.
TSQLSubSelectStatement *TvxSubQuery::SubQueryAST() const
{
    return static_cast<TSQLSubSelectStatement *>(astQueryBase);
}

IvxSubQueryControl *TvxSubQuery::IQueryPage() const
{
    return dynamic_cast<IvxSubQueryControl *>(QueryPage());
}

bool TvxSubQuery::IsOwnerControlsCreated()
{
    return QueryBuilder()->IsControlsCreated() || TvxUnionGroup::IsOwnerControlsCreated();
}

// A query has one control, at index 0; other indexes give null.
QObject *TvxSubQuery::CreateControlInstance(int AIndex)
{
    return AIndex == 0 ? TvxUnionGroup::CreateControlInstance(0) : nullptr;
}

// Takes the first caption that applies: the main query's fixed text, the CTE name, the alias of
// the derived table, the alias of the select item, and last the shortened SQL. An empty alias
// falls through to the next choice.
QString TvxSubQuery::Caption()
{
    QString caption;
    if (IsMainQuery())
        caption = VXQB_MSG("vxQBMainQuery", "Main");
    else if (fWithClauseItem && fWithClauseItem->Name.get())
        caption = QStringLiteral("CTE: ") + fWithClauseItem->Name.get()->Token();
    else if (auto *source = dynamic_cast<TvxDatasource *>(fDerivedTable); source && !source->Alias().isEmpty())
        caption = source->Alias();
    else if (auto *item = dynamic_cast<TvxSelectItem *>(fSelectItem);
             item && item->IsSupportsAlias() && !item->AliasString().isEmpty()) {
        // Several sub-queries in one expression: the alias and this one's
        // place among them, X[2].
        caption = item->AliasString();
        // The place is added only when the expression holds several sub-queries, since the alias
        // alone is then ambiguous. It counts from 1, in the order in which the proxies are
        // collected.
        if (GetSubQueryProxiesCount(item->Expression()) > 1) {
            QList<TvxSubSelectStatementProxy *> proxies;
            CollectSubQueryProxies(proxies, item->Expression());
            for (int i = 0; i < proxies.size(); ++i)
                if (proxies[i]->SubQuery() == this) {
                    caption += QStringLiteral("[%1]").arg(i + 1);
                    break;
                }
        }
    } else
        caption = ShortenQueryCaption(GetResultSQL(SQLContext()->SQLBuilderExpression()));
    QueryBuilder()->DoGetTabHeaderText(this, caption);
    return caption;
}

void TvxSubQuery::UpdateCaption()
{
    if (ControlsCreated())
        if (IvxSubQueryControl *page = IQueryPage())
            page->SetCaption(Caption());
}

// The caption can be made from the SQL text, so it is refreshed after each finished update and not
// just on a rename.
void TvxSubQuery::DoAfterUpdated()
{
    TvxUnionGroup::DoAfterUpdated();
    UpdateCaption();
}

// Switches the visible union member. Setting the current one again does nothing, and null leaves
// no member active. The builder is told of the change only while this query is its active one.
void TvxSubQuery::SetActiveUnionSubquery(TvxUnionSubQuery *Value)
{
    if (Value == fActiveUnionSubquery)
        return;
    TvxQueryBuilderCore *qb = QueryBuilder();
    const bool isActive = qb->ActiveSubQuery() == this;
    // The builder may refuse the switch, but a refusal is ignored while a query is loading. The
    // builder is asked in both cases, because its call stands before the loading test.
    if (isActive && !qb->ActiveUnionSubQueryChanging(Value) && !qb->IsQueryLoading())
        return;
    IvxControlFactory *factory = ControlFactory();
    // The new page is shown before the old one is hidden, so there is no moment between the two
    // calls with neither visible.
    if (Value && ControlsCreated() && Value->ControlsCreated() && factory && Value->UnionPage())
        factory->SetControlVisible(Value->UnionPage(), true);
    TvxUnionSubQuery *previous = fActiveUnionSubquery;
    if (previous && previous->ControlsCreated() && factory && previous->UnionPage())
        factory->SetControlVisible(previous->UnionPage(), false);
    // The pointer changes before the builder hears of it, so code run by the notification already
    // sees the new active member and gets the old one as argument.
    fActiveUnionSubquery = Value;
    if (isActive)
        qb->ActiveUnionSubQueryChanged(previous);
    if (Value)
        ShowActiveUnionSubQuery();
}

// Called for a member that is going away. Unlike SetActiveUnionSubquery it ignores the builder's
// answer, because the removal cannot be refused here, and it leaves the member's page alone.
void TvxSubQuery::UnionSubQueryRemoved(TvxUnionSubQuery *AItem)
{
    if (AItem != fActiveUnionSubquery)
        return;
    TvxQueryBuilderCore *qb = QueryBuilder();
    const bool isActive = qb->ActiveSubQuery() == this;
    if (isActive)
        qb->ActiveUnionSubQueryChanging(nullptr);
    fActiveUnionSubquery = nullptr;
    if (isActive)
        qb->ActiveUnionSubQueryChanged(AItem);
}

// Needs the controls of both the query and the member; without them it returns, and the active
// member stays as set.
void TvxSubQuery::ShowActiveUnionSubQuery()
{
    TvxUnionSubQuery *active = fActiveUnionSubquery;
    if (!active || !ControlsCreated() || !active->ControlsCreated())
        return;
    if (auto *button = dynamic_cast<IvxUnionSubQueryNavButtonControl *>(active->UnionButton()))
        button->SetDown(true);
    if (IvxControlFactory *factory = ControlFactory(); factory && active->UnionPage())
        factory->SetControlVisible(active->UnionPage(), true);
    QueryBuilder()->UpdateStructureTreePosition(active);
}

void TvxSubQuery::RealignQueryPage()
{
    if (!ControlsCreated())
        return;
    if (IvxSubQueryControl *page = IQueryPage())
        if (auto *bar = dynamic_cast<IvxUnionNavBar *>(page->GetUnionNavBar()))
            bar->Realign();
}

// Goes down through the first item of nested groups until it meets a SELECT: for (A UNION B) UNION
// C it returns A. An empty group on the way gives null, which callers must expect.
TvxUnionSubQuery *TvxSubQuery::FirstSelect() const
{
    const TvxQueryBase *item = this;
    while (item && !qobject_cast<const TvxUnionSubQuery *>(item)) {
        auto *group = qobject_cast<const TvxUnionGroup *>(item);
        item = group && group->Count() > 0 ? group->GetItems(0) : nullptr;
    }
    return const_cast<TvxUnionSubQuery *>(qobject_cast<const TvxUnionSubQuery *>(item));
}

// A lone group in brackets counts as a union even if it holds one SELECT, because its item is not
// a plain member. An empty query does not count.
bool TvxSubQuery::IsQueryWithUnions() const
{
    if (Count() == 1 && qobject_cast<TvxUnionSubQuery *>(GetItems(0)))
        return false;
    return Count() > 0;
}

// The flat list holds a member once, so adding it again is harmless.
void TvxSubQuery::AddPlainUnionSubQuery(TvxUnionSubQuery *AItem)
{
    if (fFlatListAlive && !fPlainUnionSubQueries.contains(AItem))
        fPlainUnionSubQueries.append(AItem);
}

void TvxSubQuery::RemovePlainUnionSubQuery(TvxUnionSubQuery *AItem)
{
    if (fFlatListAlive && !IsDestroying())
        fPlainUnionSubQueries.removeAll(AItem);
}

// Sorts the flat list into the order of the union tree by moving items forward one at a time. With
// the list C, A, B and the tree A, B, C: A moves from 1 to 0 giving A, C, B, then B from 2 to 1
// giving A, B, C. A tree member not in the list is skipped and uses up no position.
void TvxSubQuery::ReorderPlainUnionSubQueries()
{
    if (!fFlatListAlive || Count() == 0)
        return;
    const QList<TvxUnionSubQuery *> order = GetUnionSubQueriesList();
    int position = 0;
    for (TvxUnionSubQuery *item : order) {
        const int at = fPlainUnionSubQueries.indexOf(item);
        if (at >= 0 && at != position)
            fPlainUnionSubQueries.move(at, position);
        if (at >= 0)
            ++position;
    }
}

// Builds SELECT * for a query without text, with an empty FROM clause if the syntax provider
// demands one. The main query needs the TSQLSelectStatement type, the others the sub-select type.
// The caller owns the result.
TSQLSubSelectStatement *TvxSubQuery::CreateEmptyStatement() const
{
    TSQLSubSelectStatement *statement =
        IsMainQuery() ? TSQLSelectStatement::Create(SQLContext()) : TSQLSubSelectStatement::Create(SQLContext());
    auto *select = TSQLSubQuerySelectExpression::Create(SQLContext());
    auto *items = TSQLSelectItems::Create(SQLContext());
    items->Add(TSQLSelectItemAllColumns::Create(SQLContext()));
    select->SelectItems.Set(items);
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (provider && provider->IsFromClauseMandatory())
        select->From.Set(TSQLFromClause::Create(SQLContext()));
    statement->Add(select);
    return statement;
}

// Takes ownership of SubQuery, which must be a TSQLSubSelectStatement. The WITH clause is handled
// first, so the CTE queries exist before the members are loaded; the sorting comes last because it
// goes into the first member's select list.
void TvxSubQuery::LoadFromAST(TSQLSubQueryExpression *SubQuery)
{
    auto *statement = dynamic_cast<TSQLSubSelectStatement *>(SubQuery);
    VX_ASSERT(statement != nullptr);
    TvxModelUpdateScope update(this);
    // The node may be the one already held; deleting it then would free the very tree that is
    // about to be read.
    if (astQueryBase != statement) {
        delete astQueryBase;
        astQueryBase = statement;
    }
    if (statement->WithClause.get())
        MoveSubQueriesInProxies(statement->WithClause.get());
    // The kept node is already the statement: only the members are made.
    TvxUnionGroup::LoadFromAST(statement);
    TvxUnionSubQuery *first = FirstSelect();
    if (!first)
        return;
    TSQLSubQuerySelectExpression *firstNode = first->UnionSubQueryAST();
    TSQLOrderByClause *own = firstNode ? firstNode->OrderBy.get() : nullptr;
    TSQLOrderByClause *outer = statement->OrderBy.get();
    TvxSelectList *list = first->SelectList();
    // A first member in brackets sorts (and so limits, with its LIMIT, FETCH
    // FIRST or TOP) its own rows before the union: its ORDER BY stays in its
    // text, and only one written after the whole union sorts the union.
    const bool ownKept = own && first->ParentQuery() != this;
    if (outer) {
        // Extract unhooks the clause from the statement and hands it over. The select list keeps
        // the sorting from here on, and BuildResultAST makes a new clause from it.
        statement->OrderBy.Extract();
        // If one SELECT without brackets has a clause of its own as well as one on the statement,
        // the statement's clause wins and the SELECT's is freed. With a union both can stand,
        // since they sort different rows.
        const bool unions = IsQueryWithUnions();
        if (own && !unions)
            delete firstNode->OrderBy.Extract();
        // Without a union the ORDER BY sorts the one SELECT's rows and names
        // what that SELECT sees; the statement's binding may have taken a
        // name for a column of the sources around it (a derived table's
        // "ORDER BY n" bound to the derived table's own column t.n).
        list->LoadOrderByListFromAST(outer, own != nullptr || !unions);
    } else if (ownKept) {
        list->LoadOrderByListFromAST(nullptr, true);
    } else if (own) {
        // The first SELECT is not in brackets here, so its clause moves out of the node and
        // becomes the sorting of the whole query.
        firstNode->OrderBy.Extract();
        list->LoadOrderByListFromAST(own, true);
    } else {
        list->LoadOrderByListFromAST(nullptr, true);
    }
}

// Returns a new clause that the caller must take over, or null when nothing is sorted. Without a
// union the first member's clause is the whole answer.
TSQLOrderByClause *TvxSubQuery::UnionOrderByClause(TvxUnionSubQuery *AFirst)
{
    TSQLOrderByClause *orderBy = AFirst->SelectList()->GetOrderByClause();
    if (!IsQueryWithUnions())
        return orderBy;
    // Sorting set on a row of a later member of the union sorts the union by
    // that row's column, after the first member's sorting.
    for (TvxUnionSubQuery *member : GetUnionSubQueriesList()) {
        if (member == AFirst)
            continue;
        std::unique_ptr<TSQLOrderByClause> more(member->SelectList()->GetOrderByClause());
        if (!more)
            continue;
        // The first member may have no sorting at all; the clause then starts with the items of
        // the first later member that has some.
        if (!orderBy)
            orderBy = TSQLOrderByClause::Create(SQLContext());
        // The items are moved out of the temporary clause and not copied, so that freeing it does
        // not free nodes that now belong to orderBy.
        for (TvxTakenItems<TastNode> items(more.get()); !items.AtEnd();)
            orderBy->Add(items.Next());
    }
    return orderBy;
}

// Adds to the group's tree what belongs to the query as a whole, the sorting and the WITH clause.
// The caller owns the returned tree; null means that the group built none.
TastNode *TvxSubQuery::BuildResultAST()
{
    std::unique_ptr<TastNode> tree(TvxUnionGroup::BuildResultAST());
    if (!tree)
        return nullptr;
    // Declared after tree, the guard is destroyed before it, so the loans are settled while the
    // nodes still exist if an exception unwinds this method.
    const TvxLoansGuard loansBack(BuildLoans());
    auto *statement = static_cast<TSQLSubSelectStatement *>(tree.get());
    if (TvxUnionSubQuery *first = FirstSelect())
        if (TSQLOrderByClause *orderBy = UnionOrderByClause(first)) {
            // A single SELECT without brackets carries the ORDER BY itself. With several members,
            // or one in brackets, the clause goes on the statement and so stands after the whole
            // union.
            auto *single =
                statement->Count() == 1 ? dynamic_cast<TSQLSubQuerySelectExpression *>(statement->Items(0)) : nullptr;
            if (single) {
                single->OrderBy.Set(orderBy);
            } else {
                statement->OrderBy.Set(orderBy);
            }
        }
    // Removing the last CTE leaves a clause with no items in the statement, and a bare WITH must
    // not reach the SQL text.
    if (TSQLWithClause *with = statement->WithClause.get(); with && with->Count() == 0)
        delete statement->WithClause.Extract();
    return tree.release();
}

void TvxSubQuery::Clear()
{
    TvxModelUpdateScope update(this);
    TvxUnionGroup::Clear();
    // Freeing the WITH clause frees the CTE proxies and so the CTE queries.
    if (TSQLSubSelectStatement *statement = SubQueryAST())
        delete statement->WithClause.Extract();
    NotifySQLUpdated();
}

// The active member is deselected while it still exists, so that its page can be hidden and the
// builder gets a live pointer to it; Clear frees the members afterwards.
void TvxSubQuery::ClearForLoad()
{
    if (!IsDestroying())
        SetActiveUnionSubquery(nullptr);
    Clear();
}

// The tree from ResultAST belongs to the caller, so it is held here and freed after printing.
// Without a tree the text is empty.
QString TvxSubQuery::SQL()
{
    std::unique_ptr<TastNode> tree(ResultAST());
    return tree ? tree->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
}

// Replaces the whole query by the parsed text; blank text gives the empty statement. The text is
// parsed and its names are bound before the model is touched, so a syntax error thrown by the
// parser leaves the old query as it was.
void TvxSubQuery::SetSQL(const QString &Value)
{
    std::unique_ptr<TSQLSubSelectStatement> statement;
    if (!Value.trimmed().isEmpty())
        statement.reset(IsMainQuery() ? SQLContext()->ParseSelect(Value) : SQLContext()->ParseSubQuery(Value));
    else
        statement.reset(CreateEmptyStatement());
    TastNodesList cte, sources;
    // With false, this query's own WITH items stay out of the context: they are about to be freed
    // with the old text, and the new statement must not bind to them.
    GatherPrepareAndFixupContext(cte, sources, false);
    statement->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    TvxBuilderUpdateGuard update(QueryBuilder());
    // The layout is read from the old members and must be taken before ClearForLoad destroys them;
    // it is put back once the new members exist.
    const std::unique_ptr<TvxLayoutItem> layout = TvxLayout::GetLayout(this);
    ClearForLoad();
    LoadFromAST(statement.release());
    TvxLayout::SetLayout(this, layout.get());
    NotifySQLUpdatedRecursive();
}

// Writes the SQL text as the key by which LoadLayout finds the element again, then lets the
// members add their elements in flat-list order.
void TvxSubQuery::SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument, const vxplatform::IvxXMLDOMElement &ASubQueries,
                             TSQLBuilder *ASQLBuilder)
{
    vxplatform::IvxXMLDOMElement element = AppendChildElement(ADocument, ASubQueries, QStringLiteral("SubQuery"));
    element.setAttribute(QStringLiteral("SQL"), GetResultSQL(ASQLBuilder));
    for (TvxUnionSubQuery *member : PlainUnionSubQueries())
        member->SaveLayout(ADocument, element, ASQLBuilder);
}

// Finds its element by exact SQL text, so ASQLBuilder must format as the one used for saving did.
// If no candidate matches, the query keeps its present layout.
void TvxSubQuery::LoadLayout(QList<vxplatform::IvxXMLDOMElement> &ACandidates, TSQLBuilder *ASQLBuilder)
{
    const QString sql = GetResultSQL(ASQLBuilder);
    vxplatform::IvxXMLDOMElement element;
    for (qsizetype i = 0; i < ACandidates.size(); ++i)
        if (ACandidates.at(i).getAttribute(QStringLiteral("SQL")) == sql) {
            // The element is taken out of the candidates, so two sub-queries with the same text
            // get one element each.
            element = ACandidates.takeAt(i);
            break;
        }
    if (element.isNull())
        return;
    // The i-th union member takes the i-th child element: comments and text
    // between the elements are not counted.
    const auto children = element.childElements();
    const QList<TvxUnionSubQuery *> &members = PlainUnionSubQueries();
    int i = 0;
    for (const vxplatform::IvxXMLDOMElement &child : children) {
        // Surplus elements are ignored; with too few, the remaining members keep the layout they
        // have.
        if (i >= members.size())
            break;
        members.at(i++)->LoadLayout(child, ASQLBuilder);
    }
}

// Makes SQL that can run by itself on the server. A CTE is read through a copy of the main query,
// another sub-query gets the main query's CTEs added, and the main query is printed as it is.
QString TvxSubQuery::GetSqlForDataPreview()
{
    TSQLBuilder *builder = SQLContext()->SQLBuilderExpressionForServer();
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (IsSubQueryCTE()) {
        VX_ASSERT_MSG(SubQueryCTEClauseAST() != nullptr, QStringLiteral("Assertion failure"));
        // Works on a clone because the body is thrown away below. For a CTE named c the new body
        // is SELECT * FROM c, so the CTE is previewed in the setting of the main query's
        // statement.
        std::unique_ptr<TSQLSelectStatement> copy(qb->ResultQueryAST()->Clone(SQLContext()));
        copy->RestoreColumnPrefixRecursive(true);
        copy->Clear();
        auto *select = TSQLSubQuerySelectExpression::Create(SQLContext());
        auto *items = TSQLSelectItems::Create(SQLContext());
        items->Add(TSQLSelectItemAllColumns::Create(SQLContext()));
        select->SelectItems.Set(items);
        auto *from = TSQLFromClause::Create(SQLContext());
        auto *object = TSQLFromObject::Create(SQLContext());
        auto *name = TSQLDatabaseObject::Create(SQLContext());
        name->AddName(static_cast<TastToken *>(fWithClauseItem->Name.get()->Clone(SQLContext())));
        object->FromObj.Set(name);
        from->Add(object);
        select->From.Set(from);
        copy->Add(select);
        return copy->SimpleSQL(builder);
    }
    std::unique_ptr<TastNode> tree(ResultAST());
    if (!tree)
        return QString();
    if (IsSubQuery()) {
        auto *statement = static_cast<TSQLSubSelectStatement *>(tree.get());
        TSQLSubSelectStatement *mainStatement = qb->ResultQueryAST();
        if (TSQLWithClause *mainWith = mainStatement ? mainStatement->WithClause.get() : nullptr) {
            if (!statement->WithClause.get())
                statement->WithClause.Set(TSQLWithClause::Create(SQLContext()));
            // Run alone, the sub-query would lose sight of the CTEs declared by the main query.
            // They are cloned, since the originals stay in the main tree, and they follow the
            // sub-query's own.
            for (int i = 0; i < mainWith->Count(); ++i)
                statement->WithClause.get()->Add(mainWith->Items(i)->Clone(SQLContext()));
        }
        statement->RestoreColumnPrefixRecursive(true);
    }
    return tree->SimpleSQL(builder);
}

// Collects the CTEs and sources against which names are bound. This query's own WITH items join
// only when the parent's sources are asked for; SetSQL leaves them out.
void TvxSubQuery::GatherPrepareAndFixupContext(TastNodesList &ACTEList, TastNodesList &AFromSourcesList,
                                               bool AInclParentQueryFromSources)
{
    if (AInclParentQueryFromSources)
        if (TSQLSubSelectStatement *statement = SubQueryAST())
            if (TSQLWithClause *with = statement->WithClause.get())
                for (int i = 0; i < with->Count(); ++i)
                    ACTEList.append(with->Items(i));
    TvxUnionGroup::GatherPrepareAndFixupContext(ACTEList, AFromSourcesList, AInclParentQueryFromSources);
    // A derived table never sees itself: a name its own sources do not
    // resolve must not bind to the derived table's own alias (which would
    // print "a.name" inside the table "a").
    if (auto *derived = qobject_cast<TvxDatasourceQuery *>(Owner()))
        if (TSQLFromSource *own = derived->FromSource())
            AFromSourcesList.removeAll(own);
}

void TvxSubQuery::CollectVisibleCte(TastNodesList &ACteList)
{
    // Prepending from the last item to the first keeps the clause's order: with a, b in the clause
    // and x in the list, b then a go in front and give a, b, x.
    if (TSQLSubSelectStatement *statement = SubQueryAST())
        if (TSQLWithClause *with = statement->WithClause.get())
            for (int i = with->Count() - 1; i >= 0; --i)
                ACteList.prepend(with->Items(i));
    TvxUnionGroup::CollectVisibleCte(ACteList);
}

// ---------------------------------------------------------------------------
// Common table expressions

TSQLWithClause *TvxSubQuery::SubQueryCTEClauseAST() const
{
    // The clause belongs to the enclosing query and not to this one, so the lookup goes through
    // fOwnerSubquery. A query that is not a CTE gives null; a CTE without that clause is a broken
    // model and fails the assertion.
    if (!fWithClauseItem)
        return nullptr;
    VX_ASSERT_MSG(fOwnerSubquery && fOwnerSubquery->SubQueryAST() && fOwnerSubquery->SubQueryAST()->WithClause.get(),
                  QStringLiteral("Assertion failure"));
    return fOwnerSubquery->SubQueryAST()->WithClause.get();
}

// Gives the position in the owner's WITH clause, or -1 for a query that is not a CTE.
int TvxSubQuery::SubQueryCTEIndex() const
{
    TSQLWithClause *clause = SubQueryCTEClauseAST();
    return clause ? clause->IndexOf(fWithClauseItem) : -1;
}

// Appends by inserting at Count(). Without a WITH clause the index is 0, the one value
// InsertNewCTE accepts in that case.
TSQLWithClauseItem *TvxSubQuery::AddNewCTE(const QString &ASubQuery, const QString &AAlias)
{
    TSQLSubSelectStatement *statement = SubQueryAST();
    const int index = statement && statement->WithClause.get() ? statement->WithClause.get()->Count() : 0;
    return InsertNewCTE(index, ASubQuery, AAlias);
}

// Neither text may be empty. The parsed nodes are freed on return, which is fine because the
// overload called here works on clones of them.
TSQLWithClauseItem *TvxSubQuery::InsertNewCTE(int AIndex, const QString &ASubQuery, const QString &AAlias)
{
    VX_ASSERT_MSG(!ASubQuery.isEmpty() && !AAlias.isEmpty(), QStringLiteral("Assertion failure"));
    std::unique_ptr<TSQLSubSelectStatement> statement(SQLContext()->ParseSubQuery(ASubQuery));
    std::unique_ptr<TastTokenIdentifier> alias(SQLContext()->ParseIdentifierQuoteIfNeed(AAlias));
    return InsertNewCTE(AIndex, statement.get(), alias.get());
}

TSQLWithClauseItem *TvxSubQuery::AddNewCTE(TSQLSubSelectStatement *ASubquery, TastTokenIdentifier *AAlias)
{
    TSQLSubSelectStatement *statement = SubQueryAST();
    const int index = statement && statement->WithClause.get() ? statement->WithClause.get()->Count() : 0;
    return InsertNewCTE(index, ASubquery, AAlias);
}

// Adds a CTE to this query's WITH clause, which is created if needed. Both nodes are cloned and
// stay with the caller; a null ASubquery gives a SELECT with no items and an empty FROM. The
// checks on dialect and name come before any change, so a refusal leaves the query untouched. The
// returned item belongs to the clause.
TSQLWithClauseItem *TvxSubQuery::InsertNewCTE(int AIndex, TSQLSubSelectStatement *ASubquery,
                                              TastTokenIdentifier *AAlias)
{
    VX_ASSERT_MSG(AAlias && !AAlias->Token().isEmpty(), QStringLiteral("Assertion failure"));
    TSQLSubSelectStatement *statement = SubQueryAST();
    VX_ASSERT_MSG(statement != nullptr, QStringLiteral("Assertion failure"));
    TSQLWithClause *with = statement->WithClause.get();
    // An index equal to Count() appends. Without a clause only 0 makes sense.
    VX_ASSERT_MSG(with ? AIndex >= 0 && AIndex <= with->Count() : AIndex == 0, QStringLiteral("Assertion failure"));
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider || !provider->IsSupportCTE())
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBDialectDontSupportCTE", "The server doesn't support common table expressions."));
    if (!IsUniqueCTEName(AAlias))
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBCteRenameNewNameConflict", "Name %s conflicts with names already used in the query")
                .replace(QStringLiteral("%s"), AAlias->Token()));
    TvxModelUpdateScope update(this);
    auto *item = TSQLWithClauseItem::Create(SQLContext());
    // Frees the half-built item if cloning or binding throws; ownership passes to the clause at
    // the Insert below.
    std::unique_ptr<TSQLWithClauseItem> guard(item);
    item->Name.Set(AAlias->Clone(SQLContext()));
    if (ASubquery) {
        auto *copy = static_cast<TSQLSubSelectStatement *>(ASubquery->Clone(SQLContext()));
        item->SubQuery.Set(copy);
        // The copy is bound with empty lists, so its names resolve within the copy alone. The
        // fields found for its first SELECT become the fields of the new item, since the first
        // member names the columns of a union.
        TastNodesList cte, sources;
        copy->PrepareAndFixupRecursive(&cte, &sources, nullptr);
        if (TSQLSubQuerySelectExpression *first = copy->FirstUnionSubQuery())
            item->FieldsList()->Assign(first->FieldsList());
    } else {
        auto *empty = TSQLSubSelectStatement::Create(SQLContext());
        auto *select = TSQLSubQuerySelectExpression::Create(SQLContext());
        select->SelectItems.Set(TSQLSelectItems::Create(SQLContext()));
        select->From.Set(TSQLFromClause::Create(SQLContext()));
        empty->Add(select);
        item->SubQuery.Set(empty);
    }
    if (!with) {
        with = TSQLWithClause::Create(SQLContext());
        statement->WithClause.Set(with);
    }
    with->Insert(AIndex, guard.release());
    // Comes after the insertion because the query made for the item looks up its clause through
    // this statement, and SubQueryCTEClauseAST asserts that it is there.
    MoveSubQueriesInProxies(item);
    NotifySQLUpdated();
    return item;
}

// Looks at this query's own WITH clause only; names used by enclosing or nested queries are not
// compared.
bool TvxSubQuery::IsUniqueCTEName(TastTokenIdentifier *AName) const
{
    TSQLSubSelectStatement *statement = SubQueryAST();
    TSQLWithClause *with = statement ? statement->WithClause.get() : nullptr;
    if (!with)
        return true;
    for (int i = 0; i < with->Count(); ++i)
        if (TastTokenIdentifier *name = with->Items(i)->Name.get())
            if (SQLContext()->CompareTokens(name, AName) == 0)
                return false;
    return true;
}

// Tries the prefix itself and then adds 1, 2 and so on: if CTE and CTE1 are taken, the result is
// CTE2. The caller owns the name, which is null if the parser returned none.
TastTokenIdentifier *TvxSubQuery::CreateUniqueCTEName(const QString &APrefix)
{
    std::unique_ptr<TastTokenIdentifier> name(SQLContext()->ParseIdentifierQuoteIfNeed(APrefix));
    for (int n = 1; name && !IsUniqueCTEName(name.get()); ++n)
        name.reset(SQLContext()->ParseIdentifierQuoteIfNeed(APrefix + QString::number(n)));
    return name.release();
}

// Two things can block a rename: another entry in the same WITH clause, or a query that reads the
// CTE and already uses the new name as an alias.
bool TvxSubQuery::CanRenameCTETo(TastTokenIdentifier *ANewName)
{
    TSQLWithClause *clause = SubQueryCTEClauseAST();
    if (!clause)
        return true;
    for (int i = 0; i < clause->Count(); ++i)
        if (TastTokenIdentifier *name = clause->Items(i)->Name.get())
            if (SQLContext()->CompareIdentifiers(name, ANewName) == 0)
                return false;
    // A source that reads the CTE without an alias is known by the CTE's name, so the rename
    // changes what it is called there. Sources with an alias keep it and need no check.
    const QList<TvxSubQuery *> queries = QueryBuilder()->SubQueries()->GetList();
    for (TvxSubQuery *query : queries)
        for (TvxUnionSubQuery *member : query->GetUnionSubQueriesList())
            if (member->FromClause()->ReadsCTEWithoutAlias(fWithClauseItem) && !member->IsUniqueAlias(ANewName))
                return false;
    return true;
}

// Does not check for conflicts itself; RenameCTETo asks CanRenameCTETo first. One builder update
// spans the references and the item, so the rename is handled as a single change.
void TvxSubQuery::RenameCTE(TastTokenIdentifier *ANewName)
{
    VX_ASSERT_MSG(IsSubQueryCTE() && ANewName, QStringLiteral("Assertion failure"));
    TvxBuilderUpdateGuard update(QueryBuilder());
    const QList<TvxSubQuery *> queries = QueryBuilder()->SubQueries()->GetList();
    // References are found through the item before its name changes.
    for (TvxSubQuery *query : queries)
        for (TvxUnionSubQuery *member : query->GetUnionSubQueriesList()) {
            TvxDatasourceGroup *from = member->FromClause();
            TvxModelUpdateScope memberUpdate(from);
            if (from->RenameCTEReferences(fWithClauseItem, ANewName))
                from->NotifySQLUpdated();
        }
    fWithClauseItem->Name.get()->SetToken(ANewName->Token());
    QueryBuilder()->Query()->NotifySQLUpdatedRecursive();
}

// An unchanged name returns without an update. An empty answer and a conflict throw
// EvxQueryBuilderError, and an answer that gives no identifier is reported as a conflict as well.
void TvxSubQuery::RenameCTETo(const QString &AAnswer)
{
    VX_ASSERT_MSG(IsSubQueryCTE(), QStringLiteral("Assertion failure"));
    if (AAnswer.isEmpty())
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBCteRenameNewNameCannotBeEmpty", "New common table expression name cannot be empty"));
    if (AAnswer == fWithClauseItem->Name.get()->Token())
        return;
    std::unique_ptr<TastTokenIdentifier> name(SQLContext()->ParseIdentifierQuoteIfNeed(AAnswer));
    if (name && CanRenameCTETo(name.get()))
        RenameCTE(name.get());
    else
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBCteRenameNewNameConflict", "Name %s conflicts with names already used in the query")
                .replace(QStringLiteral("%s"), AAnswer));
}

void TvxSubQuery::RenameCTEDialog()
{
    VX_ASSERT_MSG(IsSubQueryCTE(), QStringLiteral("Assertion failure"));
    QString answer = fWithClauseItem->Name.get()->Token();
    if (QueryBuilder()->InputQuery(
            VXQB_MSG("vxQBCteRenameCaption", "Rename CTE"),
            VXQB_MSG("vxQBCteRenameEnterNewName", "Enter new common table expression (CTE) name:"), answer))
        RenameCTETo(answer);
}

// Adds the CTE as a source to the active member of the builder's active query, which need not be
// this one. Returns null when no member is active.
TvxDataSourceObject *TvxSubQuery::AddCTEToActiveUnionSubQuery()
{
    VX_ASSERT_MSG(IsSubQueryCTE(), QStringLiteral("Assertion failure"));
    TvxQueryBuilderCore *qb = QueryBuilder();
    TvxUnionSubQuery *target = qb->ActiveSubQuery() ? qb->ActiveSubQuery()->ActiveUnionSubquery() : nullptr;
    if (!target)
        return nullptr;
    std::unique_ptr<TSQLQualifiedName> name(TSQLQualifiedName::Create(SQLContext()));
    name->AddName(static_cast<TastToken *>(fWithClauseItem->Name.get()->Clone(SQLContext())));
    // The CTE's own name serves as long as it is free in the target; if it is taken, for instance
    // because the CTE is already read there, the new source gets a unique alias.
    if (target->IsUniqueAlias(fWithClauseItem->Name.get()))
        return target->AddObject(name.get(), nullptr);
    std::unique_ptr<TastTokenIdentifier> alias(
        target->CreateUniqueAlias(fWithClauseItem->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpression())));
    return target->AddObject(name.get(), alias.get());
}

void TvxSubQuery::RenameDerivedTableDialog()
{
    auto *table = qobject_cast<TvxDatasource *>(fDerivedTable);
    VX_ASSERT_MSG(table != nullptr, QStringLiteral("Assertion failure"));
    QString answer = table->Alias();
    if (QueryBuilder()->InputQuery(VXQB_MSG("vxQBDerivedTableRenameCaption", "Rename Derived Table"),
                                   VXQB_MSG("vxQBDerivedTableRenameEnterNewName", "Enter new derived table name:"),
                                   answer))
        RenameDerivedTableTo(answer);
}

// An empty answer asks for a generated name, and the present alias is accepted as it stands.
// Returns false, with the alias unchanged, only when the new name is refused.
bool TvxSubQuery::RenameDerivedTableTo(const QString &AAnswer)
{
    auto *table = qobject_cast<TvxDatasource *>(fDerivedTable);
    VX_ASSERT_MSG(table != nullptr, QStringLiteral("Assertion failure"));
    QString answer = AAnswer;
    if (!answer.isEmpty() && answer != table->Alias()) {
        std::unique_ptr<TastTokenIdentifier> name(SQLContext()->ParseIdentifierQuoteIfNeed(answer));
        TSQLAliasObjectAlias *alias = table->AliasAST();
        TastTokenIdentifier *current = alias ? alias->Alias.get() : nullptr;
        // A new spelling that compares equal to the current alias is not a change of name. The
        // uniqueness test is skipped for it, since the table would collide with itself.
        const bool changes = !current || !name || SQLContext()->CompareIdentifiers(current, name.get()) != 0;
        if (changes && (!name || !table->ParentUnionSubQuery()->IsUniqueAlias(name.get()))) {
            const QString text =
                VXQB_MSG("vxQBDuplicatedAlias", "Alias \"%s\" already exists").replace(QStringLiteral("%s"), answer);
            // The handler is optional; without one the refusal shows only in the return value.
            if (QueryBuilder()->OnShowError)
                QueryBuilder()->OnShowError(text);
            return false;
        }
    }
    if (answer.isEmpty())
        answer = QueryBuilder()->CreateUniqueQueryNameStr();
    table->SetAlias(answer);
    return true;
}

// Asks first, then removes the WITH item, which also destroys this object. Nothing after that
// point may use a member of this query.
void TvxSubQuery::DeleteCTE()
{
    VX_ASSERT_MSG(IsSubQueryCTE(), QStringLiteral("Assertion failure"));
    TvxQueryBuilderCore *qb = QueryBuilder();
    const bool yes =
        qb->ConfirmQuery(VXQB_MSG("vxQBCteRemoveConfirm", "Are you sure you want to delete this common table expression?"));
    // The question may run an event loop: the expression may be gone by now.
    if (!yes || !IsAlive(this))
        return;
    // The root and the builder are kept in locals because they are needed after this query is
    // gone; the update guard too holds the builder's pointer and not this one.
    TvxQuery *root = qb->Query();
    TvxBuilderUpdateGuard update(qb);
    // The builder must not keep a query that is about to be freed as its active one, so the main
    // query takes over.
    if (qb->ActiveSubQuery() == this)
        qb->SetActiveSubQuery(root);
    TSQLWithClause *clause = SubQueryCTEClauseAST();
    // The data sources that read the expression stay in their queries (they
    // then name an object of that name): they let go of it first.
    for (TvxDataSourceObject *reader : root->ChildrenRecursive<TvxDataSourceObject>(true))
        if (reader->SubQueryCTE() == this ||
            (reader->DatasourceAST() && reader->DatasourceAST()->CTEObject() == fWithClauseItem))
            reader->ForgetCTE();
    // Freeing the item frees its proxy and so this query.
    clause->Remove(fWithClauseItem);
    root->NotifySQLUpdatedRecursive();
}

// Searches all union members below the main query, nested ones included, so members of the CTE
// itself are found if they read it. A member is listed once.
QList<TvxUnionSubQuery *> TvxSubQuery::GetCTEUsages()
{
    VX_ASSERT_MSG(IsSubQueryCTE(), QStringLiteral("Assertion failure"));
    QList<TvxUnionSubQuery *> result;
    const QList<TvxUnionSubQuery *> members = QueryBuilder()->Query()->ChildrenRecursive<TvxUnionSubQuery>(true);
    for (TvxUnionSubQuery *member : members)
        if (member->FromClause()->ReadsCTE(fWithClauseItem) && !result.contains(member))
            result.append(member);
    return result;
}

// Fills the builder's one shared menu, so the old entries are cleared before new ones go in. A
// query that is neither a CTE nor a derived table has no menu and gives null.
TvxPopupMenu *TvxSubQuery::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (IsSubQueryCTE()) {
        qb->ClearPopupMenu();
        qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRenameCTE", "Rename CTE..."), nullptr, true, false, false,
                             [this](TvxMenuItem *) { RenameCTEDialog(); });
        TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
        if (provider && provider->IsSupportCTE()) {
            const QList<TvxUnionSubQuery *> usages = GetCTEUsages();
            if (!usages.isEmpty()) {
                TvxMenuItem *parent = qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCTEUsages", "Usages..."), nullptr,
                                                           true, false, false, {});
                for (TvxUnionSubQuery *usage : usages) {
                    QString caption = usage->RootQuery()->Caption();
                    const QList<TvxUnionSubQuery *> siblings = usage->ParentQuery()->GetUnionSubQueriesList();
                    // A number is needed only when the query has several members; it counts from
                    // 1, so the second member is shown with [2] after the caption.
                    if (siblings.size() > 1)
                        caption += QStringLiteral("[%1]").arg(siblings.indexOf(usage) + 1);
                    // The action gets its member from the menu item's data and captures just the
                    // builder. The member's query is made active first, so that the builder is
                    // then told of the change of member.
                    qb->AddPopupMenuItem(parent, caption, usage, true, false, false, [qb](TvxMenuItem *ASender) {
                        auto *member = qobject_cast<TvxUnionSubQuery *>(ASender->Data);
                        if (!member)
                            return;
                        qb->SetActiveSubQuery(member->RootQuery());
                        member->RootQuery()->SetActiveUnionSubquery(member);
                    });
                }
            } else {
                qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBCTENoUsages", "No usages"), nullptr, false, false, false,
                                     {});
            }
        }
        qb->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, {});
        qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBDeleteCTE", "Delete CTE"), nullptr, true, false, false,
                             [this](TvxMenuItem *) { DeleteCTE(); });
        TvxUnionSubQuery *active = qb->ActiveSubQuery() ? qb->ActiveSubQuery()->ActiveUnionSubquery() : nullptr;
        // Offered only where recursive CTEs are supported, and not while the CTE's own first
        // member is active: the first member is the starting part of a recursive CTE, which may
        // not read the CTE itself.
        if (provider && provider->IsSupportRecursiveCTE() && FirstSelect() != active)
            qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBAddCTEToCurrentSubQuery", "Add to current subquery"), nullptr,
                                 true, false, false, [this](TvxMenuItem *) { AddCTEToActiveUnionSubQuery(); });
        qb->FinishPopupMenu(this, AForControl);
        return qb->PopupMenu();
    }
    if (IsSubQueryDerivedTable()) {
        qb->ClearPopupMenu();
        qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRename", "Rename"), nullptr, true, false, false,
                             [this](TvxMenuItem *) { RenameDerivedTableDialog(); });
        return qb->PopupMenu();
    }
    return nullptr;
}

// Copies the query's fields to the WITH item and then lays the item's column list over them by
// position. For WITH c (x, y) over a query with the single field a, one field is added and the
// names become x and y. Fields beyond the list keep their own names.
void TvxSubQuery::SyncCTEFields(QObject *)
{
    if (!fWithClauseItem || !fWithClauseItem->FieldsList())
        return;
    TvxMetadataFieldsList *target = fWithClauseItem->FieldsList();
    target->BeginUpdate();
    // A local guard, so that the update opened above is closed even if the copying throws.
    struct TEnd
    {
        TvxMetadataFieldsList *List;
        ~TEnd() { List->EndUpdate(); }
    } end{target};
    target->Assign(fFields);
    if (TastAliasExpressionsList *names = fWithClauseItem->ColumnNamesList.get())
        for (int i = 0; i < names->Count(); ++i) {
            while (target->Count() <= i)
                target->Add();
            if (TastToken *alias = names->Items(i)->Alias.get())
                target->Items(i)->SetNameStr(alias->Token());
        }
}

// ---------------------------------------------------------------------------
// TvxQuery

TvxQuery::TvxQuery(TvxQueryBuilderCore *AQueryBuilder) : TvxSubQuery(nullptr, AQueryBuilder) {}

// Runs before the base destructors, so the object is already marked when TvxSubQuery starts to
// take itself apart.
TvxQuery::~TvxQuery()
{
    BeginDestruction();
}

// The main query is the one that tells the builder of changed SQL; during destruction it stays
// silent.
void TvxQuery::DoAfterUpdated()
{
    TvxSubQuery::DoAfterUpdated();
    if (!IsDestroying())
        QueryBuilder()->QuerySQLUpdated();
}

// ---------------------------------------------------------------------------
// TvxSubSelectStatementProxy

VX_AST_DEFINE_CLASS(TvxSubSelectStatementProxy)

void TvxSubSelectStatementProxy::InitProxy(void *AParam, TastNodeBase *ASubQueryParent,
                                           TSQLSubSelectStatement *ASubQuery)
{
    auto *loader = static_cast<TInternalSubqueriesLoader *>(AParam);
    VX_ASSERT(loader && loader->Loader);
    // Takes the statement over at once, so that it is freed if anything below throws before
    // LoadFromAST receives it.
    std::unique_ptr<TSQLSubSelectStatement> statement(ASubQuery);
    fOwner = loader->Loader;
    fOwner->AddSubQueryProxy(this);
    fRootNode = static_cast<TastNode *>(loader->RootNode);
    fSubQuery = new TvxSubQuery(fOwner, loader->QueryBuilder);
    // The role follows from the node that held the statement: a WITH item makes a CTE, a FROM
    // query a derived table, otherwise a select item as owner is noted. It must be set before
    // loading, since captions and the CTE lookup depend on it.
    if (auto *item = dynamic_cast<TSQLWithClauseItem *>(ASubQueryParent))
        fSubQuery->fWithClauseItem = item;
    else if (dynamic_cast<TSQLFromQuery *>(ASubQueryParent))
        fSubQuery->fDerivedTable = fOwner;
    else if (dynamic_cast<TvxSelectItem *>(fOwner))
        fSubQuery->fSelectItem = fOwner;
    TvxSubQuery *query = fSubQuery;
    query->BeginUpdate();
    try {
        // Connected before loading and inside the update, so the EndUpdate that closes the load
        // can bring about the first computation of the fields. The hint is kept for the removal in
        // the destructor.
        fSubqueryChangedHint =
            query->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TvxSubSelectStatementProxy::UpdateFields>(this));
        query->LoadFromAST(statement.release());
        if (fOwner->ControlsCreated() && query->IsOwnerControlsCreated())
            query->CreateControl();
    } catch (...) {
        // The update must be closed on failure too, or the query would stay locked in it.
        query->EndUpdate();
        throw;
    }
    query->EndUpdate();
}

TvxSubSelectStatementProxy::~TvxSubSelectStatementProxy()
{
    // The query is also a child of the loader; when the loader freed its
    // children first, the query is gone already.
    if (fSubQuery && TvxQueryBuilderControlOwner::IsAlive(fSubQuery)) {
        // The handler goes first, so that changes made while the query is being destroyed cannot
        // call back into this proxy.
        fSubQuery->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TvxSubSelectStatementProxy::UpdateFields>(this),
                                                        fSubqueryChangedHint);
        // The loader may itself be gone already; it is asked to drop the proxy only while it
        // lives.
        if (TvxQueryBuilderControlOwner::IsAlive(fOwner))
            fOwner->RemoveSubQueryProxy(this);
        delete fSubQuery;
        fSubQuery = nullptr;
    }
}

// Gives the statement as the model has it now and not the one once loaded, so edits to the nested
// query appear in the enclosing text. The assertion demands the query's own context.
TastNode *TvxSubSelectStatementProxy::GetSubQueryAST(TvxBaseSQLContext *ASQLContext)
{
    VX_ASSERT_MSG(ASQLContext == fSubQuery->SQLContext(), QStringLiteral("Assertion failure"));
    return fSubQuery->ResultAST();
}

TastNodeBase *TvxSubSelectStatementProxy::ConditionalClone(TvxBaseSQLContext *ASQLContext,
                                                           const TvxConditionalCloneCallback &ACallback,
                                                           const TvxConditionalCloneMappingCallback &AMappingCallback)
{
    VX_ASSERT_MSG(ASQLContext == fSubQuery->SQLContext(), QStringLiteral("Assertion failure"));
    return fSubQuery->ConditionalCloneResultAST(ASQLContext, ACallback, AMappingCallback);
}

// Gives null for a query without a SELECT.
TSQLSubQuerySelectExpression *TvxSubSelectStatementProxy::FirstUnionSubQuery()
{
    TvxUnionSubQuery *first = fSubQuery->FirstSelect();
    return first ? first->ResultQueryAST() : nullptr;
}

// Works out which columns the nested query offers: the result tree is built, bound to the names
// visible around the proxy, and the fields of its first SELECT are taken. Without a statement the
// list stays empty, and the query's fields are emptied to match.
void TvxSubSelectStatementProxy::UpdateFields(QObject *)
{
    TvxSubQuery *query = fSubQuery;
    std::unique_ptr<TastNode> tree(query->ResultAST());
    auto fields = std::make_unique<TvxMetadataFieldsList>(nullptr, query->SQLContext());
    if (auto *statement = dynamic_cast<TSQLSubSelectStatement *>(tree.get())) {
        statement->RestoreColumnPrefixRecursive(true);
        TastNodesList cte, sources;
        // True brings in the sources of the parent query, so that columns of a correlated
        // sub-query can be resolved.
        fOwner->GatherPrepareAndFixupContext(cte, sources, true);
        statement->PrepareAndFixupRecursive(&cte, &sources, nullptr);
        if (TSQLSubQuerySelectExpression *first = statement->FirstUnionSubQuery())
            fields->Assign(first->FieldsList());
    }
    tree.reset();
    // Assigning fires the list's handlers, SyncCTEFields among them, so an unchanged list is left
    // alone. When it did change, the result tree is dropped too, because it was made before the
    // new fields were known.
    if (!SameFieldsList(query->Fields(), fields.get())) {
        query->Fields()->BeginUpdate();
        query->Fields()->Assign(fields.get());
        query->Fields()->EndUpdate();
        query->FreeResultAST();
    }
}
