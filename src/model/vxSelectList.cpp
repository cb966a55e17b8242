/*
 * Keeps the rows of one SELECT's grid and translates between them and the trees of its select
 * list, conditions, GROUP BY and ORDER BY. Loading takes a clause apart, finds or makes a row per
 * expression and, except for conditions, keeps the emptied tree as a frame; building clones that
 * frame and fills it from the rows. Conditions form a table: cells in one column are joined by
 * AND, the columns by OR. Select items fill rows by position while the other clauses first look
 * for a matching row, so the select list has to be loaded before them if rows are to be shared.
 * DoAfterUpdated then restores the one blank row at the end, redraws the grid and refreshes the
 * checks.
 */
#include "model/vxSelectList.h"

#include <utility>
#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxConditionHelpers.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryStatistics.h"
#include "model/vxSubQuery.h"
#include "model/vxTakenItems_p.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"
#include "platform/Format.h"

namespace {
// A column reference of one name part not bound to a FROM source (an output
// column name or alias); its name token, else nil.
TastToken *OutputColumnName(TSQLExpressionItem *AExpression)
{
    // A null AExpression is fine: the cast gives null and so does the function.
    auto *column = dynamic_cast<TSQLExpressionColumn *>(AExpression);
    TSQLObjectColumn *name = column ? column->Column.get() : nullptr;
    // So t.a fails on its two parts, and a lone name already bound to a source column fails on its
    // Datasource.
    if (!name || name->Count() != 1 || name->Datasource)
        return nullptr;
    return name->Items(0);
}

// True when a row's own value is a column reference whose last name part is
// AName (a, t.a, (a)), no aggregate applied.
bool RowValueIsColumnNamed(TvxSelectItem *AItem, TastToken *AName, TvxBaseSQLContext *AContext)
{
    if (AItem->Aggregate() || !AItem->ExpressionItem())
        return false;
    auto *column = dynamic_cast<TSQLExpressionColumn *>(UnwrapBrackets(AItem->ExpressionItem()));
    TSQLObjectColumn *name = column ? column->Column.get() : nullptr;
    return name && name->Count() > 0 && AContext->CompareTokens(name->Items(name->Count() - 1), AName) == 0;
}

// A group of one item stands for that item.
TSQLExpressionItem *UnwrapSingle(TSQLExpressionLogicalCollection *AGroup)
{
    // An empty group also comes back as it is, which is why GetConditionTree tests its OR group
    // for emptiness before calling here.
    if (AGroup->Count() != 1)
        return AGroup;
    // The item is extracted first, so freeing the group does not free it. The caller's pointer to
    // the group is dead afterwards.
    TSQLExpressionItem *item = AGroup->Extract(0);
    delete AGroup;
    if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(item))
        if (dynamic_cast<TSQLExpressionLogicalCollection *>(brackets->LExpression.get())) {
            // With no neighbours left, brackets around an AND/OR group separate nothing: ((a AND
            // b)) as the only term becomes a AND b. Brackets around anything else are left for
            // StripTestBrackets to judge.
            TSQLExpressionItem *inner = brackets->LExpression.Extract();
            delete brackets;
            return inner;
        }
    return item;
}
// A condition that stood alone as a criterion (EXISTS (...)) was compared
// with TRUE inside brackets; once the comparison is gone the brackets carry
// no meaning in an AND/OR group or under NOT, or as the whole condition. The
// groups of a row's conditions stand in brackets of their own within the OR
// of the rows, and a NOT may hold a group: the walk goes into both, and takes
// off every layer (a text read back has its brackets as well as the ones the
// comparison adds, which would otherwise pile up at each reading).
TSQLExpressionItem *StripTestBrackets(TSQLExpressionItem *ANode)
{
    // The brackets of AItem that carry no meaning, or null.
    auto strippable = [](TSQLExpressionItem *AItem) -> TSQLExpressionBrackets * {
        auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(AItem);
        if (!brackets || !brackets->LExpression.get())
            return nullptr;
        TSQLExpressionItem *inner = UnwrapBrackets(brackets->LExpression.get());
        // Brackets around an AND/OR group decide how its terms bind, so they have to stay. Only
        // those around a sub-query operation may go.
        if (!inner || dynamic_cast<TSQLExpressionLogicalCollection *>(inner) ||
            !dynamic_cast<TSQLExpressionSubQueryOperation *>(inner))
            return nullptr;
        return brackets;
    };
    auto strip = [&](TSQLExpressionItem *AItem) -> TSQLExpressionItem * {
        // Each turn moves the content out before freeing its shell, and the loop ends at the first
        // node that is not such a pair of brackets.
        while (TSQLExpressionBrackets *brackets = strippable(AItem)) {
            AItem = brackets->LExpression.Extract();
            delete brackets;
        }
        return AItem;
    };
    if (!ANode)
        return ANode;
    // Other brackets (a row's conditions among the rows, a NOT in the text)
    // stay, and what they hold is mended within them.
    if (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode); brackets && !strippable(brackets)) {
        // The content is taken out and put back because the call may return a different node from
        // the one it was given, having freed the old one.
        if (brackets->LExpression.get())
            brackets->LExpression.Set(StripTestBrackets(brackets->LExpression.Extract()));
        return ANode;
    }
    if (auto *group = dynamic_cast<TSQLExpressionLogicalCollection *>(ANode)) {
        // Each item is mended in its place (a long chain stays linear).
        for (int i = 0; i < group->Count(); ++i) {
            TSQLExpressionItem *item = group->Items(i);
            if (strippable(item)) {
                // Extract runs before SetItems replaces the slot, so the content has already left
                // the shell when that is freed. The slot is read afresh on each turn for the same
                // reason.
                while (TSQLExpressionBrackets *layer = strippable(group->Items(i)))
                    group->SetItems(i, layer->LExpression.Extract()); // frees the brackets
            } else if (dynamic_cast<TSQLExpressionNot *>(item) || dynamic_cast<TSQLExpressionBrackets *>(item) ||
                       dynamic_cast<TSQLExpressionLogicalCollection *>(item)) {
                // The result can be ignored: for a NOT, a group or brackets that must stay, the
                // call returns the very node it was given. Brackets that would be replaced were
                // dealt with in the branch above.
                StripTestBrackets(item); // mended within, stays in place
            }
        }
        return ANode;
    }
    if (auto *negation = dynamic_cast<TSQLExpressionNot *>(ANode)) {
        if (negation->LExpression.get())
            negation->LExpression.Set(StripTestBrackets(negation->LExpression.Extract()));
        return ANode;
    }
    // Reached by a plain predicate, which comes back unchanged, or by removable brackets that make
    // up the whole condition.
    return strip(ANode);
}
} // namespace

TvxSelectList::TvxSelectList(TvxUnionSubQuery *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderControlOwner(AOwner, AQueryBuilder, AOwner)
{
    astSelectList = TSQLSelectItems::Create(SQLContext());
    AddNewItem();
}

TvxSelectList::~TvxSelectList()
{
    // Comes first because DoAfterUpdated and SelectedColumnsOf test IsDestroying() before they
    // touch the rows.
    BeginDestruction();
    // These three lists only borrow row pointers, so clearing them frees no row.
    fWhereItemsOrder.clear();
    fHavingItemsOrder.clear();
    fOrderByItems.clear();
    // The rows are model children and go with the base.
    delete astSelectList;
    delete astGroupBy;
    delete astOrderBy;
}

// Null when the owner is of another type; callers test for that before going on to the FROM clause
// or the root query.
TvxUnionSubQuery *TvxSelectList::UnionSubQuery() const
{
    return qobject_cast<TvxUnionSubQuery *>(Owner());
}

// --- rows ---------------------------------------------------------------------

int TvxSelectList::IndexOf(const TvxSelectItem *AItem) const
{
    // The cast is there only because the list holds non-const pointers. An unknown row gives -1,
    // which Move ignores.
    return static_cast<int>(fItems.indexOf(const_cast<TvxSelectItem *>(AItem)));
}

int TvxSelectList::SelectedItemsCount() const
{
    int count = 0;
    for (TvxSelectItem *item : fItems)
        if (item->Select())
            ++count;
    return count;
}

// Appends a blank row without notifying anyone; callers that edit the query hold an update scope
// around this.
TvxSelectItem *TvxSelectList::AddNewItem()
{
    auto *item = new TvxSelectItem(this, QueryBuilder());
    fItems.append(item);
    // Before the list's controls exist a row stays without one.
    if (ControlsCreated() && item->IsOwnerControlsCreated())
        item->CreateControl();
    return item;
}

TvxSelectItem *TvxSelectList::InsertEmptyItem(int ANewIndex)
{
    TvxModelUpdateScope update(this);
    TvxSelectItem *item = AddNewItem();
    // Move clamps the index: with three rows and ANewIndex 10, the new row is the fourth and stays
    // at index 3.
    Move(Count() - 1, ANewIndex);
    return item;
}

// DoAfterUpdated calls this in a loop that watches Count(), so DestroyObject has to take the row
// out of fItems before it returns, or the loop would not end.
void TvxSelectList::DeleteLastItem()
{
    if (!fItems.isEmpty())
        fItems.last()->DestroyObject();
}

// Drops every pointer this list holds to the row, together with what the row adds to the check
// counts. It has to run while the row's fields can still be read.
void TvxSelectList::RemoveFromLists(TvxSelectItem *AItem)
{
    // A row left in the pending list would be read by the next UpdateSourceChecks after it is
    // gone.
    if (AItem->fChecksChanged) {
        fChecksChangedRows.removeOne(AItem);
        AItem->fChecksChanged = false;
    }
    if (AItem->fCheckedSource) {
        // Takes back exactly what was counted, from the remembered values. The row's present
        // expression may have changed since then, and using it would leave the old count standing.
        AddCheck(AItem->fCheckedSource, AItem->fCheckedColumn, AItem->fCheckedAsterisk, -1);
        AItem->fCheckedSource = nullptr;
    }
    fItems.removeAll(AItem);
    fOrderByItems.removeAll(AItem);
    fWhereItemsOrder.removeAll(AItem);
    fHavingItemsOrder.removeAll(AItem);
}

// A bad AOldIndex is ignored, while ANewIndex is clamped: with four rows, 9 becomes 3 and -1
// becomes 0. A move to the same place raises no notification.
void TvxSelectList::Move(int AOldIndex, int ANewIndex)
{
    if (AOldIndex < 0 || AOldIndex >= Count())
        return;
    ANewIndex = qBound(0, ANewIndex, Count() - 1);
    if (AOldIndex == ANewIndex)
        return;
    TvxModelUpdateScope update(this);
    fItems.move(AOldIndex, ANewIndex);
    NotifySQLUpdated();
}

// Empties the rows but does not take them out; the surplus blank ones go in DoAfterUpdated.
void TvxSelectList::Clear()
{
    TvxModelUpdateScope update(this);
    for (int i = Count() - 1; i >= 0; --i)
        fItems.at(i)->Clear();
    NotifySQLUpdated();
}

bool TvxSelectList::IsQueryWithGrouping() const
{
    for (TvxSelectItem *item : fItems)
        if (item->Grouping())
            return true;
    return false;
}

bool TvxSelectList::IsQueryWithAggregates() const
{
    for (TvxSelectItem *item : fItems)
        if (item->Aggregate())
            return true;
    return false;
}

// --- adding and removing expressions ---------------------------------------------

namespace {
// Reuses the blank last row so that an added column leaves no gap above it. The test looks at the
// expression text alone.
TvxSelectItem *TrailingOrNew(TvxSelectList *AList)
{
    if (AList->Count() > 0 && AList->Items(AList->Count() - 1)->ExpressionString().isEmpty())
        return AList->Items(AList->Count() - 1);
    return AList->AddNewItem();
}
} // namespace

TvxSelectItem *TvxSelectList::AddField(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName)
{
    TvxModelUpdateScope update(this);
    TvxSelectItem *item = TrailingOrNew(this);
    item->SetFieldExpression(ADatasource, AFieldName);
    return item;
}

TvxSelectItem *TvxSelectList::AddField(TvxDatasource *ADatasource, const QString &AFieldName)
{
    std::unique_ptr<TSQLQualifiedName> name;
    try {
        // A parse error and a null result end in the same message, so the exception is swallowed
        // here and the null is tested below.
        name.reset(SQLContext()->ParseQualifiedNameQuoteIfNeed(AFieldName));
    } catch (const std::exception &) {
    }
    if (!name)
        throw vxplatform::Exception(vxplatform::Format(VXQB_MSG("vxQBBadFieldName", "Invalid field name: %s"), {AFieldName}));
    // The parsed name belongs to this function and is freed on return.
    return AddField(ADatasource, name.get());
}

TvxSelectItem *TvxSelectList::InsertField(int AIndex, TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName)
{
    // The scope spans both steps because DoAfterUpdated deletes surplus blank rows at the end of
    // the list, and the new row is blank until it has its expression.
    TvxModelUpdateScope update(this);
    TvxSelectItem *item = InsertEmptyItem(AIndex);
    item->SetFieldExpression(ADatasource, AFieldName);
    return item;
}

TvxSelectItem *TvxSelectList::AddExpression(const QString &AExpression)
{
    TvxModelUpdateScope update(this);
    TvxSelectItem *item = TrailingOrNew(this);
    item->SetExpressionString(AExpression);
    return item;
}

TvxSelectItem *TvxSelectList::InsertExpression(int AIndex, const QString &AExpression)
{
    TvxModelUpdateScope update(this);
    TvxSelectItem *item = InsertEmptyItem(AIndex);
    item->SetExpressionString(AExpression);
    return item;
}

TvxSelectItem *TvxSelectList::AddASTExpression(TSQLSelectItem *AExpression)
{
    TvxModelUpdateScope update(this);
    // Takes a new row even when the last one is blank, unlike AddExpression.
    TvxSelectItem *item = AddNewItem();
    item->LoadFromAST(AExpression);
    return item;
}

TvxSelectItem *TvxSelectList::InsertASTExpression(int AIndex, TSQLSelectItem *AExpression)
{
    TvxModelUpdateScope update(this);
    TvxSelectItem *item = InsertEmptyItem(AIndex);
    item->LoadFromAST(AExpression);
    return item;
}

TvxSelectItem *TvxSelectList::FindField(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName) const
{
    // Rows are matched by the source node itself, not by its name. Without a datasource or a node
    // nothing matches, and the result is null.
    TSQLFromSource *source = ADatasource ? ADatasource->FromSource() : nullptr;
    for (TvxSelectItem *item : fItems) {
        if (!source || item->ExpressionDatasourceAST() != source)
            continue;
        // A null field name asks for the row that holds the "*" of this source.
        if (!AFieldName) {
            if (dynamic_cast<TSQLSelectItemAllTableColumns *>(item->Expression()))
                return item;
        } else if (item->ExpressionColumnAST() &&
                   SQLContext()->CompareQualifiedNames(item->ExpressionColumnAST(), AFieldName) == 0) {
            return item;
        }
    }
    return nullptr;
}

void TvxSelectList::RemoveFields(TvxDatasource *ADatasource, TSQLQualifiedName *AFieldName)
{
    TvxModelUpdateScope update(this);
    TSQLFromSource *source = ADatasource ? ADatasource->FromSource() : nullptr;
    // The matches are collected first because the second loop moves rows within fItems, which
    // would upset a walk over it.
    QList<TvxSelectItem *> matches;
    for (TvxSelectItem *item : fItems) {
        if (!source || item->ExpressionDatasourceAST() != source)
            continue;
        const bool match = AFieldName ? item->ExpressionColumnAST() &&
                                            SQLContext()->CompareQualifiedNames(item->ExpressionColumnAST(), AFieldName) == 0
                                      : dynamic_cast<TSQLSelectItemAllTableColumns *>(item->Expression()) != nullptr;
        if (match)
            matches << item;
    }
    for (TvxSelectItem *item : matches) {
        // The row loses its place in the output in any case; one that IsExpressionOnly() rejects
        // keeps its expression and its position.
        item->SetSelect(false);
        if (item->IsExpressionOnly()) {
            item->Clear();
            int last = Count() - 1;
            for (int i = Count() - 1; i >= 0; --i)
                if (!fItems.at(i)->IsEmpty()) {
                    last = i;
                    break;
                }
            Move(IndexOf(item), last);
        }
    }
    NotifySQLUpdated();
}

// --- column names ---------------------------------------------------------------

bool TvxSelectList::IsUniqueColumnName(TastTokenIdentifier *AAlias, const TvxSelectItem *AForSelectItem) const
{
    for (TvxSelectItem *item : fItems) {
        if (item == AForSelectItem || !item->Select())
            continue;
        // The callback returns true on an equal name, which makes the whole call true and the
        // alias taken.
        if (item->ForEachOccupiedColumnName(
                [&](TastTokenIdentifier *AName) { return SQLContext()->CompareIdentifiers(AName, AAlias) == 0; }))
            return false;
    }
    return true;
}

// Unlike IsUniqueColumnName this looks at unselected rows too, and it leaves no row out.
bool TvxSelectList::IsAliasAssigned(TastTokenIdentifier *AAlias) const
{
    for (TvxSelectItem *item : fItems)
        if (item->Alias() && item->Alias()->Alias.get() && SQLContext()->CompareTokens(item->Alias()->Alias.get(), AAlias) == 0)
            return true;
    return false;
}

// Numbers below 1 stand for the bare prefix: from 0 with "Expr" the tries are Expr, Expr1, Expr2
// and so on. The caller owns the returned token. Null comes back only when the numbers run out.
TastTokenIdentifier *TvxSelectList::CreateUniqueAlias(const QString &APrefix, int AStartIndex,
                                                      const TvxSelectItem *AForSelectItem) const
{
    for (int n = AStartIndex; n < std::numeric_limits<int>::max(); ++n) {
        const QString text = n <= 0 ? APrefix : APrefix + QString::number(n);
        auto *id = TastTokenIdentifier::Create(SQLContext());
        id->SetToken(text);
        id->SetCaseSensitive(!SQLContext()->IsValidIdent(text));
        // Both tests are needed: the first covers the names that selected rows put out, the second
        // also the aliases waiting on unselected rows.
        if (IsUniqueColumnName(id, AForSelectItem) && !IsAliasAssigned(id))
            return id;
        delete id;
    }
    return nullptr;
}

void TvxSelectList::AssignAliasesToDuplicateColumnNames()
{
    TvxModelUpdateScope update(this);
    // Walks a copy, so changes to the list cannot upset the loop. The conflict is asked for anew
    // at each row, after the rows above have got their aliases, so one new alias may settle a
    // clash for the rows below.
    for (TvxSelectItem *item : QList<TvxSelectItem *>(fItems))
        if (item->Select() && item->Alias() && item->IsSupportsAlias() && item->IsColumnNamesConflict())
            item->CreateUniqueAlias();
}

// --- grid ------------------------------------------------------------------------

IvxSelectListControl *TvxSelectList::ISelectListControl() const
{
    return dynamic_cast<IvxSelectListControl *>(SelectListControl());
}

void TvxSelectList::RefreshGrid()
{
    IvxSelectListControl *grid = ISelectListControl();
    if (!grid)
        return;
    // The flag holds while the grid reads the rows and is cleared on both ways out; an exception
    // would otherwise leave the list marked as loading for good.
    fIsListLoading = true;
    try {
        grid->RefreshFromOwner(this);
    } catch (...) {
        fIsListLoading = false;
        throw;
    }
    fIsListLoading = false;
}

QObject *TvxSelectList::CreateControlInstance(int AIndex)
{
    // The list has one control, at index 0.
    return AIndex == 0 ? TvxQueryBuilderControlOwner::CreateControlInstance(AIndex) : nullptr;
}

void TvxSelectList::DoAfterUpdated()
{
    if (!IsDestroying()) {
        // The user always finds a blank row to type into, because a filled last row gets a new one
        // below it.
        if (fItems.isEmpty() || !fItems.last()->IsEmpty())
            AddNewItem();
        // Of several blank rows at the end one stays. With a, blank, blank, blank the row before
        // the last is blank twice, so two rows go, and the loop stops once that row is a.
        while (Count() > 1 && fItems.at(Count() - 2)->IsEmpty())
            DeleteLastItem();
        // Comes after the rows are settled, so that the grid is not drawn with rows about to be
        // removed or without the new one.
        RefreshGrid();
        if (TvxUnionSubQuery *member = UnionSubQuery(); member && member->FromClause())
            member->FromClause()->UpdateChecks();
    }
    TvxQueryBuilderControlOwner::DoAfterUpdated();
}

// --- building ---------------------------------------------------------------------

TastNode *TvxSelectList::BuildResultAST()
{
    // A clone is filled, so the frame stays empty and the query can be built any number of times.
    auto *list = astSelectList ? static_cast<TSQLSelectItems *>(astSelectList->Clone(SQLContext()))
                               : TSQLSelectItems::Create(SQLContext());
    for (TvxSelectItem *item : fItems)
        if (item->Select() && !item->IsEmpty())
            if (auto *node = static_cast<TSQLSelectItem *>(item->ResultAST()))
                list->Add(node);
    // A SELECT needs at least one item, so no selected row means "*". This is also how a lone "*"
    // returns after loading, since LoadSelectListFromAST makes no row for it.
    if (list->Count() == 0)
        list->Add(TSQLSelectItemAllColumns::Create(SQLContext()));
    return list;
}

int TvxSelectList::GetMaxConditionCount()
{
    return GetMaxConditionCountOf({ctNone, ctWhere, ctHaving});
}

int TvxSelectList::GetMaxConditionCountOf(const TvxConditionsTypes &ATypes)
{
    int result = 0;
    for (TvxSelectItem *item : fItems) {
        // Trims every row, including those whose type was not asked for, so this count is not a
        // pure read.
        item->TrimConditions();
        if (ATypes.contains(item->ConditionsType()))
            result = qMax(result, item->ConditionsCount());
    }
    return result;
}

// Gives the rows with a cell in this column. For WHERE alone or HAVING alone, rows come in the
// order their conditions were recorded, then the rest in grid order: with c, a recorded and a, b,
// c in the grid the result is c, a, b. For a mix of types grid order alone counts.
void TvxSelectList::GetSelectItemsWithConditionsOfTypeInColumn(int AColumnIndex, const TvxConditionsTypes &ATypes,
                                                               QList<TvxSelectItem *> &AResult) const
{
    AResult.clear();
    auto qualifies = [&](TvxSelectItem *AItem) {
        return ATypes.contains(AItem->ConditionsType()) && AItem->ConditionAST(AColumnIndex);
    };
    const QList<TvxSelectItem *> *order = nullptr;
    if (ATypes.size() == 1 && ATypes.first() == ctWhere)
        order = &fWhereItemsOrder;
    else if (ATypes.size() == 1 && ATypes.first() == ctHaving)
        order = &fHavingItemsOrder;
    if (order)
        for (TvxSelectItem *item : *order)
            if (fItems.contains(item) && qualifies(item) && !AResult.contains(item))
                AResult << item;
    for (TvxSelectItem *item : fItems)
        if (qualifies(item) && !AResult.contains(item))
            AResult << item;
}

// Builds a new tree from clones, leaving the cells as they are. Null means there is no condition
// to print.
TSQLExpressionItem *TvxSelectList::GetConditionTree(const TvxConditionsTypes &ATypes)
{
    const int columns = GetMaxConditionCountOf(ATypes);
    if (columns == 0)
        return nullptr;
    TvxBaseSQLContext *context = SQLContext();
    // WHERE is evaluated before rows are grouped and cannot hold a row's aggregate, whereas a
    // HAVING condition tests the aggregated value.
    const bool applyAggregate = !ATypes.contains(ctWhere);
    auto *ors = TSQLExpressionOr::Create(context);
    for (int c = 0; c < columns; ++c) {
        QList<TvxSelectItem *> rows;
        GetSelectItemsWithConditionsOfTypeInColumn(c, ATypes, rows);
        if (rows.isEmpty())
            continue;
        auto *ands = TSQLExpressionAnd::Create(context);
        for (TvxSelectItem *row : rows) {
            TSQLExpressionItem *cell = static_cast<TSQLExpressionItem *>(row->ConditionAST(c)->Clone(context));
            // AND binds tighter than OR. Without brackets, a = 1 OR a = 2 next to b = 3 would read
            // as a = 1 OR (a = 2 AND b = 3).
            if (dynamic_cast<TSQLExpressionOr *>(cell))
                cell = TSQLExpressionBrackets::Create(context, cell);
            std::unique_ptr<TSQLExpressionItem> subject(row->GetExpression(applyAggregate));
            // The left side comes from the row's current expression, so a change to that
            // expression reaches all of the row's conditions.
            cell->RestoreLExpression(subject.get());
            // The terms of an AND cell join the column's own AND, which keeps the group flat; the
            // emptied shell is then freed.
            if (auto *group = dynamic_cast<TSQLExpressionAnd *>(cell)) {
                for (TvxTakenItems<TSQLExpressionItem> terms(group); !terms.AtEnd();)
                    ands->Add(terms.Next());
                delete group;
            } else {
                ands->Add(cell);
            }
        }
        TSQLExpressionItem *term = UnwrapSingle(ands);
        // The test counts grid columns, not terms, so a group may get brackets though the other
        // columns turn out empty. UnwrapSingle below takes them off again when it is the only
        // term.
        if (dynamic_cast<TSQLExpressionAnd *>(term) && columns > 1)
            term = TSQLExpressionBrackets::Create(context, term);
        ors->Add(term);
    }
    if (ors->Count() == 0) {
        delete ors;
        return nullptr;
    }
    // The order matters: StripTestBrackets recognises its brackets only after the comparison with
    // TRUE inside them has been removed.
    return StripTestBrackets(RemoveBooleanConstantComparisons(UnwrapSingle(ors)));
}

// Returns a new tree or null. It uses the star form only where that means exactly the same as
// listing the grouped rows.
TSQLGroupByList *TvxSelectList::GetGroupByTree()
{
    auto *frame = astGroupBy ? static_cast<TSQLGroupByList *>(astGroupBy->Clone(SQLContext()))
                             : TSQLGroupByList::Create(SQLContext());
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    bool star = false;
    if (provider && provider->IsSupportGroupByStar()) {
        bool complete = true, anyGrouped = false;
        for (TvxSelectItem *item : fItems) {
            if (item->IsEmpty())
                continue;
            // Two kinds of row rule the star out: a selected plain column that is not grouped, and
            // a grouped one that is not selected. With a grouped and SUM(b) selected the star
            // fits; add a hidden grouped c and the star would lose it, so the list is written.
            if ((item->Select() && !item->Grouping() && !item->IsAggregatedExpression()) ||
                (!item->Select() && item->Grouping())) {
                complete = false;
                break;
            }
            anyGrouped = anyGrouped || item->Grouping();
        }
        if (complete) {
            // Rows such as a lone SUM(b) pass the test above without any grouping, and then there
            // is no clause to write.
            if (!anyGrouped) {
                delete frame;
                return nullptr;
            }
            star = true;
        }
    }
    // Set in both cases, because the cloned frame may still carry the star of the text that was
    // loaded.
    frame->GroupByStar = star;
    if (!star)
        for (TvxSelectItem *item : fItems)
            if (item->Grouping() && !item->IsEmpty())
                if (TSQLExpressionItem *element = item->GetGroupByItem())
                    frame->Add(element);
    if (frame->Count() == 0 && !frame->GroupByStar) {
        delete frame;
        return nullptr;
    }
    return frame;
}

TSQLOrderByClause *TvxSelectList::GetOrderByClause()
{
    if (fOrderByItems.isEmpty())
        return nullptr;
    auto *clause = astOrderBy ? static_cast<TSQLOrderByClause *>(astOrderBy->Clone(SQLContext()))
                              : TSQLOrderByClause::Create(SQLContext());
    // The sort priority is the order of fOrderByItems, which is independent of the rows' order in
    // the grid.
    for (TvxSelectItem *item : fOrderByItems)
        clause->Add(item->GetOrderByItem());
    return clause;
}

// --- loading ------------------------------------------------------------------------

bool TvxSelectList::IsSelectItemsEmpty(TSQLSelectItems *ASelectItems)
{
    // "Empty" means nothing that needs a row: no list, no items, a lone "*" without child nodes,
    // or a lone item without an expression.
    if (!ASelectItems || ASelectItems->Count() == 0)
        return true;
    if (ASelectItems->Count() != 1)
        return false;
    TSQLSelectItem *item = ASelectItems->Items(0);
    if (auto *all = dynamic_cast<TSQLSelectItemAllColumns *>(item)) {
        TastNodesList children;
        all->GetMyChildren(children);
        return children.isEmpty();
    }
    if (auto *expression = dynamic_cast<TSQLSelectItemExpression *>(item))
        return !expression->Expression.get();
    return false;
}

// Takes ownership of ASelectItems, and a null one stands for an empty list. Items go into rows by
// position, the third into the row at index 2, and missing rows are added.
void TvxSelectList::LoadSelectListFromAST(TSQLSelectItems *ASelectItems)
{
    TvxModelUpdateScope update(this);
    // When the list passed in is already the stored one it must not be freed, as it is about to be
    // read.
    if (astSelectList != ASelectItems) {
        delete astSelectList;
        astSelectList = ASelectItems ? ASelectItems : TSQLSelectItems::Create(SQLContext());
    }
    if (!IsSelectItemsEmpty(astSelectList)) {
        int i = 0;
        TvxTakenItems<TastNode> nodes(astSelectList);
        while (!nodes.AtEnd()) {
            TastNode *node = nodes.Next();
            while (Count() <= i)
                AddNewItem();
            TvxSelectItem *item = fItems.at(i);
            item->fConditionsType = ctNone;
            item->LoadFromAST(node);
            item->fSelect = true;
            // fSelect is written directly, so the row has to be marked by hand for
            // UpdateSourceChecks to count it.
            item->MarkChecksChanged();
            ++i;
        }
    }
    // Also needed where no row was loaded: a lone "*" left in the frame would be cloned into each
    // later result, next to the columns added since.
    astSelectList->Clear();
    NotifySQLUpdated();
}

void TvxSelectList::StartConditionsLoading()
{
    for (TvxSelectItem *item : fItems)
        item->StartConditionsLoading();
}

void TvxSelectList::FinalizeLoading()
{
    // Walks a copy, so a row that changes the list while it finishes does not upset the loop.
    for (TvxSelectItem *item : QList<TvxSelectItem *>(fItems))
        item->FinalizeLoading();
}

// Remembers the order in which rows first got a condition, so that b = 1 AND a = 2 is written back
// in that order even if a stands above b. A later condition on b does not move it.
void TvxSelectList::AddConditionOrder(TvxConditionsType AGroup, TvxSelectItem *AItem)
{
    if (AGroup == ctNone)
        throw vxplatform::Exception(
            QStringLiteral("TvxSelectList.AddConditionOrder: invalid param value: AGroup=ctNone"));
    QList<TvxSelectItem *> &order = AGroup == ctWhere ? fWhereItemsOrder : fHavingItemsOrder;
    if (!order.contains(AItem))
        order << AItem;
}

TvxSelectItem *TvxSelectList::FindItemByExpression(TSQLExpressionItem *AExpression, const TvxConditionsTypes &ATypes) const
{
    for (TvxSelectItem *item : fItems) {
        // A row holds conditions of one type only, so the caller names the types it can share a
        // row with.
        if (!ATypes.contains(item->ConditionsType()) || item->IsEmpty())
            continue;
        // The aggregate is included, so SUM(a) finds the row of a with that aggregate and not the
        // row of plain a.
        std::unique_ptr<TSQLExpressionItem> expression(item->GetExpression(true));
        if (expression && IsSameExpressionSQL(expression.get(), AExpression))
            return item;
    }
    return nullptr;
}

// Uses the first blank row, or a new one when there is none. The row gets a clone, and AExpression
// stays with the caller.
TvxSelectItem *TvxSelectList::LoadExpressionIntoFreeItem(TSQLExpressionItem *AExpression, TvxConditionsType AGroup)
{
    TvxSelectItem *free = nullptr;
    for (TvxSelectItem *item : fItems)
        if (item->IsEmpty()) {
            free = item;
            break;
        }
    if (!free)
        free = AddNewItem();
    free->LoadFromAST(static_cast<TastNode *>(AExpression->Clone(SQLContext())));
    free->fConditionsType = AGroup;
    return free;
}

TvxSelectItem *TvxSelectList::FindOrAddItemForExpression(TSQLExpressionItem *AExpression,
                                                         const TvxConditionsTypes &ATypes, TvxConditionsType AGroup,
                                                         bool ADoFixup)
{
    Q_UNUSED(ADoFixup);
    if (TvxSelectItem *item = FindItemByExpression(AExpression, ATypes)) {
        // A row without conditions is claimed for the group, which from then on keeps conditions
        // of the other type off it.
        if (item->ConditionsType() == ctNone && AGroup != ctNone)
            item->fConditionsType = AGroup;
        return item;
    }
    TvxSelectItem *item = LoadExpressionIntoFreeItem(AExpression, AGroup);
    if (AGroup != ctNone)
        item->SetConditionsType(AGroup);
    return item;
}

TvxSelectItem *TvxSelectList::FindItemByColumnName(TastToken *AName, bool AUnsortedOnly) const
{
    for (TvxSelectItem *item : fItems) {
        // With AUnsortedOnly a row that already sorts is passed over, so a name used twice does
        // not land on the same row.
        if (!item->IsCanSort() || (AUnsortedOnly && fOrderByItems.contains(item)))
            continue;
        if (item->ForEachOccupiedColumnName(
                [&](TastTokenIdentifier *AColumnName) { return SQLContext()->CompareTokens(AColumnName, AName) == 0; }))
            return item;
    }
    return nullptr;
}

// Takes ownership of AGroupBy. The rows get flags or clones, and the tree that remains becomes the
// frame for GetGroupByTree.
void TvxSelectList::LoadGroupByListFromAST(TSQLGroupByList *AGroupBy)
{
    TvxModelUpdateScope update(this);
    if (AGroupBy) {
        TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
        if (AGroupBy->GroupByStar && provider && provider->IsSupportGroupByStar()) {
            // The star groups the selected rows that hold no aggregate, so they have to be loaded
            // by now.
            for (TvxSelectItem *item : fItems)
                if (item->Select() && !item->IsAggregatedExpression())
                    item->SetGrouping(true);
        } else if (AGroupBy->GroupByType == gbtNone) {
            // Only a plain list is spread over the rows. With another GroupByType the tree stays
            // whole in the frame, and GetGroupByTree clones it as it is.
            for (int i = 0; i < AGroupBy->Count(); ++i) {
                TSQLExpressionItem *element = AGroupBy->Items(i);
                TvxSelectItem *item = nullptr;
                if (TastToken *name = OutputColumnName(element)) {
                    item = FindItemByColumnName(name, true);
                    // The servers read a bare name of GROUP BY as a column
                    // of the FROM sources before they read it as an output
                    // column's alias, and a grouping row prints its value,
                    // not its alias: a row whose alias is the name but whose
                    // value is something else (label AS id) would group by
                    // that value instead. The name then stays a grouping of
                    // its own, printed as written.
                    if (item && !(provider && provider->IsSupportGroupByAlias()) &&
                        !RowValueIsColumnNamed(item, name, SQLContext()))
                        item = nullptr;
                }
                if (!item)
                    item = FindOrAddItemForExpression(element, {ctNone, ctHaving}, ctNone, true);
                item->SetGrouping(true);
            }
            // The elements belonged to the tree up to here. Left in place they would be printed
            // once from the frame and again from the rows.
            AGroupBy->Clear();
        }
    }
    if (astGroupBy != AGroupBy) {
        delete astGroupBy;
        astGroupBy = AGroupBy ? AGroupBy : TSQLGroupByList::Create(SQLContext());
    }
    NotifySQLUpdated();
}

// Takes ownership of ACondition. Each term of an outer OR gets a column of its own unless it can
// be merged into an earlier one; anything else goes into column 0.
void TvxSelectList::LoadConditionFromAST(TSQLExpressionItem *ACondition, TvxConditionsType AGroup)
{
    if (!ACondition)
        return;
    TvxModelUpdateScope update(this);
    if (auto *ors = dynamic_cast<TSQLExpressionOr *>(ACondition)) {
        int column = 0;
        TvxTakenItems<TSQLExpressionItem> elements(ors);
        while (!elements.AtEnd()) {
            TSQLExpressionItem *element = elements.Next();
            // A merged term uses up no column. In a = 1 OR a = 2 OR b = 3 the first term takes
            // column 0, the second joins it there, and the third goes into column 1.
            if (!LoadOrTerm(AGroup, column, element))
                ++column;
        }
        delete ors;
    } else if (dynamic_cast<TSQLExpressionAnd *>(ACondition)) {
        LoadOrTerm(AGroup, 0, ACondition);
    } else {
        LoadConditionPredicate(AGroup, 0, false, ACondition);
    }
    NotifySQLUpdated();
}

namespace {
// Takes ANode out of any enclosing brackets (the bracket shells are freed).
TSQLExpressionItem *TakeOutOfBrackets(TSQLExpressionItem *ANode)
{
    // Goes through nested brackets, and empty ones give null, which is why the callers test the
    // result.
    while (auto *brackets = dynamic_cast<TSQLExpressionBrackets *>(ANode)) {
        TSQLExpressionItem *inner = brackets->LExpression.Extract();
        delete brackets;
        ANode = inner;
    }
    return ANode;
}
} // namespace

// Returns true only when the term was merged into an earlier column, which tells the caller not to
// advance.
bool TvxSelectList::LoadOrTerm(TvxConditionsType AGroup, int AColumn, TSQLExpressionItem *ATerm)
{
    ATerm = TakeOutOfBrackets(ATerm);
    if (!ATerm)
        return false;
    auto *ands = dynamic_cast<TSQLExpressionAnd *>(ATerm);
    if (!ands)
        return LoadConditionPredicate(AGroup, AColumn, true, ATerm);
    // The terms of an AND share one column and are never offered for merging: moving one of them
    // elsewhere would tear it from its partners.
    for (TvxTakenItems<TSQLExpressionItem> terms(ands); !terms.AtEnd();)
        LoadConditionPredicate(AGroup, AColumn, false, terms.Next());
    delete ands;
    return false;
}

bool TvxSelectList::LoadConditionPredicate(TvxConditionsType AGroup, int AColumn, bool AAsOr,
                                           TSQLExpressionItem *APredicate)
{
    APredicate = TakeOutOfBrackets(APredicate);
    if (!APredicate)
        return false;
    TSQLExpressionItem *subject = nullptr;
    // The call returns the condition and, through its reference argument, the expression it tests.
    // A null subject means it found none.
    TSQLExpressionItem *condition = APredicate->FindExpressionItem(subject);
    if (!subject) {
        // Nothing to stand on (EXISTS, a bare sub-query test): the whole
        // condition becomes the subject of "condition = True".
        auto *cmp = TSQLExpressionOperatorBinary::Create(SQLContext(), BracketOperand(condition, QStringLiteral("="), false),
                                                        QStringLiteral("="),
                                                        TSQLExpressionConstant::Create(SQLContext()));
        static_cast<TSQLExpressionConstant *>(cmp->RExpression.get())
            ->AddNode(TastTokenConditionTruth::Create(SQLContext(), QStringLiteral("True")), false, 2);
        // The subject is the left operand as it now stands in the comparison, with any brackets it
        // was given. GetConditionTree undoes both on the way out.
        subject = cmp->LExpression.get();
        condition = cmp;
    }
    // The subject lies inside the condition, which is about to be handed over to a row, so the row
    // is looked up or filled from a copy.
    std::unique_ptr<TSQLExpressionItem> subjectCopy(static_cast<TSQLExpressionItem *>(subject->Clone(SQLContext())));
    return PlaceConditionTerm(AGroup, AColumn, AAsOr, condition, subjectCopy.get());
}

// Finds or makes the row for the subject and puts the condition into its cell. The result tells
// whether an OR term went into an earlier column.
bool TvxSelectList::PlaceConditionTerm(TvxConditionsType AGroup, int AColumn, bool AAsOr,
                                       TSQLExpressionItem *ACondition, TSQLExpressionItem *ASubject)
{
    const TvxConditionsTypes types = {ctNone, AGroup};
    int target = AColumn;
    bool merged = false;
    TvxSelectItem *row = nullptr;
    if (AAsOr) {
        row = FindItemByExpression(ASubject, types);
        if (row && AColumn > 0)
            for (int k = 0; k < AColumn; ++k) {
                bool free = true;
                for (TvxSelectItem *item : fItems)
                    if ((k > 0 || item != row) && item->ConditionAST(k)) {
                        free = false;
                        break;
                    }
                if (free) {
                    target = k;
                    merged = true;
                    break;
                }
            }
    }
    if (!merged)
        row = FindItemByExpression(ASubject, types);
    // No row tests this expression yet, or those that do hold conditions of the other type.
    if (!row)
        row = LoadExpressionIntoFreeItem(ASubject, AGroup);
    if (row->ConditionsType() == ctNone)
        row->fConditionsType = AGroup;
    row->AddCondition(target, ACondition, AAsOr && merged);
    // Recorded term by term as loading goes on, so the written condition keeps the order of the
    // text.
    AddConditionOrder(AGroup, row);
    return merged;
}

// Resolves a position such as ORDER BY 2, counted from 1. The caller makes sure the number is at
// least 1; one beyond the last column gives null.
TvxSelectItem *TvxSelectList::RowForOutputColumn(int AColumnNumber)
{
    TvxUnionSubQuery *member = UnionSubQuery();
    TvxSubQuery *query = member ? member->RootQuery() : nullptr;
    if (!query)
        return nullptr;
    TvxStatisticsOutputColumnsList columns(SQLContext());
    columns.LoadFromQuery(query);
    if (AColumnNumber > columns.Count())
        return nullptr;
    TvxStatisticsOutputColumn *column = columns.Items(AColumnNumber - 1);
    TvxSelectItem *row = column->SelectItem();
    // The columns are those of the root query, so the row found may belong to another select list
    // and must not be used here.
    if (row && row->SelectList() == this && row->ExpressionItem())
        return row;
    // A column of * or t.*: no row stands for it, the field gets one.
    if (column->Datasource() && column->MetadataField() && column->MetadataField()->Name())
        return AddField(column->Datasource(), column->MetadataField()->Name());
    return nullptr;
}

// Takes ownership of AOrderBy. Each item goes to a row, and the emptied clause is kept as the
// frame for GetOrderByClause.
void TvxSelectList::LoadOrderByListFromAST(TSQLOrderByClause *AOrderBy, bool ADoFixup)
{
    TvxModelUpdateScope update(this);
    if (AOrderBy && ADoFixup)
        if (TvxUnionSubQuery *member = UnionSubQuery())
            member->FixupOrderBy(AOrderBy);
    if (AOrderBy) {
        TvxTakenItems<TSQLOrderByItem> orderItems(AOrderBy);
        while (!orderItems.AtEnd()) {
            TSQLOrderByItem *orderItem = orderItems.Next();
            TSQLExpressionItem *expression = orderItem->Expression.get();
            TvxSelectItem *row = nullptr;
            int n = 0;
            if (TastToken *name = OutputColumnName(expression)) {
                row = FindItemByColumnName(name, true);
            } else if (auto *constant = dynamic_cast<TSQLExpressionConstant *>(expression);
                       constant && constant->Count() == 1 && dynamic_cast<TastTokenNumber *>(constant->Items(0)) &&
                       (n = static_cast<TastToken *>(constant->Items(0))->Token().toInt()) >= 1) {
                row = RowForOutputColumn(n);
                // A row sorts only once, so a position that points to a sorted row falls through
                // to the search by expression.
                if (row && fOrderByItems.contains(row))
                    row = nullptr;
            }
            if (!row && expression)
                row = FindOrAddItemForExpression(expression, {ctNone, ctWhere, ctHaving}, ctNone, ADoFixup);
            // Only an item without an expression gets here. It was taken out of the clause, so it
            // has to be freed.
            if (!row) {
                delete orderItem;
                continue;
            }
            // A row that sorts already keeps its first priority.
            if (!fOrderByItems.contains(row))
                fOrderByItems.append(row);
            row->LoadOrderByItemFromAST(orderItem);
        }
    }
    if (astOrderBy != AOrderBy) {
        delete astOrderBy;
        astOrderBy = AOrderBy ? AOrderBy : TSQLOrderByClause::Create(SQLContext());
    }
    NotifySQLUpdated();
}

// --- what the boxes show ---------------------------------------------------------------

void TvxSelectList::CollectSelectedColumns(TSQLFromSource *AFromSource, bool &AAsterisk,
                                           QList<TSQLQualifiedName *> &AColumns) const
{
    // The flag is reset, but AColumns is only appended to. The names still belong to the rows'
    // expressions.
    AAsterisk = false;
    if (!AFromSource)
        return;
    for (TvxSelectItem *item : fItems) {
        if (!item->Select() || item->ExpressionDatasourceAST() != AFromSource)
            continue;
        if (dynamic_cast<TSQLSelectItemAllTableColumns *>(item->Expression()))
            AAsterisk = true;
        else if (item->ExpressionColumnAST())
            AColumns << item->ExpressionColumnAST();
    }
}

// The returned table lives in fSourceChecks, so use it before the rows change again. Null means no
// single column is selected; AAsterisk may still be true.
const QHash<TSQLQualifiedName *, int> *TvxSelectList::SelectedColumnsOf(TSQLFromSource *AFromSource, bool &AAsterisk)
{
    AAsterisk = false;
    if (!AFromSource || IsDestroying())
        return nullptr;
    UpdateSourceChecks();
    const auto found = fSourceChecks.constFind(AFromSource);
    if (found == fSourceChecks.constEnd())
        return nullptr;
    AAsterisk = found->Asterisks > 0;
    return found->Columns.isEmpty() ? nullptr : &found->Columns;
}

void TvxSelectList::UpdateSourceChecks()
{
    // The same rows CollectSelectedColumns picks: selected, bound to a
    // source, giving its "*" or one of its columns.
    const QList<TvxSelectItem *> rows = std::exchange(fChecksChangedRows, {});
    for (TvxSelectItem *item : rows) {
        item->fChecksChanged = false;
        TSQLFromSource *source = item->Select() ? item->ExpressionDatasourceAST() : nullptr;
        TSQLQualifiedName *column = nullptr;
        bool asterisk = false;
        if (source) {
            asterisk = dynamic_cast<TSQLSelectItemAllTableColumns *>(item->Expression()) != nullptr;
            if (!asterisk)
                column = item->ExpressionColumnAST();
            // A calculated expression gives neither "*" nor a column, so it counts for no source.
            if (!asterisk && !column)
                source = nullptr;
        }
        if (source == item->fCheckedSource && column == item->fCheckedColumn && asterisk == item->fCheckedAsterisk)
            continue;
        // The old share is taken back before the new one is added. When a row changes from t.a to
        // t.b, the count of a falls by 1 and that of b rises by 1.
        if (item->fCheckedSource)
            AddCheck(item->fCheckedSource, item->fCheckedColumn, item->fCheckedAsterisk, -1);
        item->fCheckedSource = source;
        item->fCheckedColumn = column;
        item->fCheckedAsterisk = asterisk;
        if (source)
            AddCheck(source, column, asterisk, 1);
    }
}

// Keeps counts, not flags, because several rows may give the same thing: with two rows of t.*,
// removing one leaves Asterisks at 1 and the box stays checked.
void TvxSelectList::AddCheck(TSQLFromSource *ASource, TSQLQualifiedName *AColumn, bool AAsterisk, int ADelta)
{
    TSourceChecks &checks = fSourceChecks[ASource];
    if (AAsterisk) {
        checks.Asterisks += ADelta;
    } else {
        int &count = checks.Columns[AColumn];
        count += ADelta;
        // A column is in the table only while its count is above zero, so readers need not look at
        // the number.
        if (count <= 0)
            checks.Columns.remove(AColumn);
    }
    // The entry goes once nothing is left in it. This has to be the last step, as checks refers
    // into the hash.
    if (checks.Asterisks <= 0 && checks.Columns.isEmpty())
        fSourceChecks.remove(ASource);
}

void TvxSelectList::GetASTChildren(TastNodesList &AList)
{
    TvxQueryBuilderControlOwner::GetASTChildren(AList);
    if (astSelectList)
        AList.append(astSelectList);
    if (astGroupBy)
        AList.append(astGroupBy);
}
