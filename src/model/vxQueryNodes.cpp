/*
 * Models the members of a query's unions as a tree that can be edited, loaded from a syntax tree
 * and written back to one. TvxQueryBase is a node that owns its syntax node, with the union
 * operator in it, and TvxUnionGroup is a node with an ordered list of members. Membership changes
 * through SetParentQuery, which updates the old and new parent's fItems and has the root query
 * reorder its plain list of members. Loading moves the syntax nodes out of a group into model
 * objects, and BuildResultAST puts a fresh tree together from them. Bracket edits are done by
 * moving neighbours into or out of a group.
 */
#include "model/vxQueryNodes.h"

#include <algorithm>
#include <memory>

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLContext.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

namespace {
// Strikes every " ALL" with its leading blank, in any letter case: "Union All" becomes "Union". It
// looks for the characters, not for a whole word, and a text that is just "ALL" stays.
QString RemoveAll(QString AText)
{
    static const QString all = QStringLiteral(" ALL");
    int at;
    while ((at = AText.indexOf(all, 0, Qt::CaseInsensitive)) >= 0)
        AText.remove(at, all.size());
    return AText;
}

// A SELECT block with nothing in it, or a group of such blocks only.
bool IsEmptyUnionMember(TastNode *ANode)
{
    if (auto *select = dynamic_cast<TSQLSubQuerySelectExpression *>(ANode))
        return IsEmptySelectExpression(select);
    if (auto *group = dynamic_cast<TSQLSubQueryExpressions *>(ANode)) {
        // A group without items falls through the loop and counts as empty.
        for (int i = 0; i < group->Count(); ++i)
            if (!IsEmptyUnionMember(group->Items(i)))
                return false;
        return true;
    }
    return false;
}
} // namespace

// ---------------------------------------------------------------------------
// TvxQueryBase

TvxQueryBase::TvxQueryBase(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBuilderControlOwner(AOwner, AQueryBuilder, AOwner)
{
    fRootQuery = FindRootQuery();
}

// The node leaves its parent before its tree is freed, so the parent no longer lists it by then.
// FreeMembers relies on this removal to come to an end.
TvxQueryBase::~TvxQueryBase()
{
    BeginDestruction();
    SetParentQuery(nullptr);
    FreeQueryBaseAST();
}

// The pointer is cleared as well, so that a repeated call deletes null, which does nothing.
void TvxQueryBase::FreeQueryBaseAST()
{
    delete astQueryBase;
    astQueryBase = nullptr;
}

// Climbs through the owner, not through ParentQuery, so the root is the same wherever the node
// stands among the groups.
TvxSubQuery *TvxQueryBase::FindRootQuery()
{
    if (auto *self = qobject_cast<TvxSubQuery *>(this))
        return self;
    if (auto *owner = qobject_cast<TvxQueryBase *>(Owner()))
        return owner->RootQuery();
    return nullptr;
}

// The one place that keeps fParentQuery and the parents' fItems in agreement. Null only takes the
// node out; the parent it already has changes nothing, not even its position.
void TvxQueryBase::SetParentQuery(TvxUnionGroup *AValue)
{
    if (AValue == fParentQuery)
        return;
    if (TvxUnionGroup *old = fParentQuery) {
        // Taken off the list before the notification, so the old parent no longer counts this node
        // when it reacts. A parent under destruction is not notified.
        old->fItems.removeOne(this);
        if (!old->IsDestroying())
            old->NotifySQLUpdated();
    }
    fParentQuery = AValue;
    SetUpdateParent(AValue ? static_cast<TvxQueryBuilderControlOwner *>(AValue) : nullptr);
    if (AValue) {
        // A new member goes to the end; callers that want another place move it afterwards.
        AValue->fItems.append(this);
        AValue->NotifySQLUpdated();
        if (fRootQuery)
            fRootQuery->RealignQueryPage();
    }
    // Needed on leaving as well as on joining, since both change the root's plain list of members.
    if (fRootQuery && !fRootQuery->IsDestroying())
        fRootQuery->ReorderPlainUnionSubQueries();
}

// Takes ownership of astQuery and frees the tree held before. The early return matters: without
// it, passing the current tree would delete the very node being kept.
void TvxQueryBase::LoadFromAST(TSQLSubQueryExpression *astQuery)
{
    if (astQuery == astQueryBase)
        return;
    delete astQueryBase;
    astQueryBase = astQuery;
    if (ControlsCreated())
        UpdateUnionOperatorControl();
}

void TvxQueryBase::GetASTChildren(TastNodesList &AList)
{
    TvxQueryBuilderControlOwner::GetASTChildren(AList);
    if (astQueryBase)
        AList.append(astQueryBase);
}

QString TvxQueryBase::UnionOperator() const
{
    return astQueryBase ? astQueryBase->UnionOperator() : QString();
}

bool TvxQueryBase::UnionAllFlag() const
{
    return astQueryBase && astQueryBase->All();
}

QString TvxQueryBase::UnionOperatorFull() const
{
    return astQueryBase ? astQueryBase->GetSimpleUnionOperator(SQLContext()->SQLBuilderExpression()) : QString();
}

void TvxQueryBase::SetUnionOperator(const QString &AValue)
{
    // A value differing only in letter case leaves the stored operator as it is.
    if (!astQueryBase || AValue.compare(UnionOperator(), Qt::CaseInsensitive) == 0)
        return;
    // The operator is printed as it stands: only the dialect's own are taken
    // (with or without ALL), and the empty one of a first member.
    const QString op = RemoveAll(AValue).trimmed();
    if (!op.isEmpty()) {
        QStringList offered;
        if (TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider())
            provider->GetUnionOperatorsList(offered);
        // ALL is struck from both sides: "union all" is reduced to "union" and fits an offered
        // "UNION" as well as "UNION ALL". Without a syntax provider the list is empty and any
        // operator but the empty one is refused.
        const bool known = std::any_of(offered.cbegin(), offered.cend(), [&op](const QString &AOffered) {
            return RemoveAll(AOffered).trimmed().compare(op, Qt::CaseInsensitive) == 0;
        });
        if (!known)
            throw EvxQueryBuilderError(VXQB_MSG("vxQBUnknownUnionOperator", "Union operator \"%s\" is not supported.")
                                           .replace(QStringLiteral("%s"), AValue));
    }
    TvxModelUpdateScope update(this);
    // ALL lives in a flag of its own, which this method does not set; SetUnionOperatorFull splits
    // a text into the two parts.
    astQueryBase->SetUnionOperator(RemoveAll(AValue));
    NotifySQLUpdated();
    if (ControlsCreated())
        if (IvxUnionOperatorControl *control = IUnionOperatorControl()) {
            control->SetOperator(astQueryBase->UnionOperator());
            control->SetAll(astQueryBase->All());
        }
}

void TvxQueryBase::SetUnionAllFlag(bool AValue)
{
    if (!astQueryBase)
        return;
    TvxModelUpdateScope update(this);
    astQueryBase->SetAll(AValue);
    NotifySQLUpdated();
    if (ControlsCreated())
        if (IvxUnionOperatorControl *control = IUnionOperatorControl())
            control->SetAll(AValue);
}

// Splits "UNION ALL" into the operator "UNION" and the flag true, and plain "UNION" into "UNION"
// and false. The operator is set first: if it is refused, the exception leaves the flag as it was.
void TvxQueryBase::SetUnionOperatorFull(const QString &AValue)
{
    if (AValue.compare(UnionOperatorFull(), Qt::CaseInsensitive) == 0)
        return;
    const bool all = AValue.toUpper().contains(QStringLiteral(" ALL"));
    const QString op = all ? RemoveAll(AValue) : AValue;
    // The outer scope spans both setters, each of which opens a scope of its own.
    TvxModelUpdateScope update(this);
    SetUnionOperator(op);
    SetUnionAllFlag(all);
}

// The menu captions are the full operator texts, so the caption itself is the value to set.
void TvxQueryBase::UnionOperatorItemClick(TvxMenuItem *ASender)
{
    if (ASender)
        SetUnionOperatorFull(ASender->Caption);
}

IvxUnionOperatorControl *TvxQueryBase::IUnionOperatorControl() const
{
    return dynamic_cast<IvxUnionOperatorControl *>(UnionOperatorControl());
}

// The operator stands in front of a member and joins it to the one before, so the member at index
// 0 shows none.
bool TvxQueryBase::IsUnionOperatorVisible() const
{
    return astQueryBase && fParentQuery && fParentQuery->IndexOf(const_cast<TvxQueryBase *>(this)) > 0;
}

void TvxQueryBase::CreateControl()
{
    TvxQueryBuilderControlOwner::CreateControl();
    if (ControlsCreated())
        UpdateUnionOperatorControl();
}

// Visibility is set in either case, the content only when visible. Visible also implies that
// astQueryBase exists, which the lines below depend on.
void TvxQueryBase::UpdateUnionOperatorControl()
{
    QObject *control = UnionOperatorControl();
    if (!control)
        return;
    const bool visible = IsUnionOperatorVisible();
    if (IvxControlFactory *factory = ControlFactory())
        factory->SetControlVisible(control, visible);
    if (visible)
        if (IvxUnionOperatorControl *iControl = IUnionOperatorControl()) {
            iControl->SetOperator(astQueryBase->UnionOperator());
            iControl->SetAll(astQueryBase->All());
        }
}

void TvxQueryBase::MoveItemAfter(TvxQueryBase *AItem)
{
    if (!AItem || AItem == this || !fParentQuery)
        return;
    int offset = 0;
    // An item from another parent is first appended at the end and then brought back. With this
    // node at 1 of 3, it arrives at 3 and moves to 2.
    if (AItem->ParentQuery() != fParentQuery) {
        AItem->SetParentQuery(fParentQuery);
        offset = 1;
    }
    const int from = fParentQuery->IndexOf(AItem);
    int to = fParentQuery->IndexOf(this) + offset;
    if (to >= fParentQuery->Count())
        to = fParentQuery->Count() - 1;
    fParentQuery->fItems.move(from, to);
    if (fRootQuery)
        fRootQuery->ReorderPlainUnionSubQueries();
    NotifySQLUpdated();
    if (fRootQuery)
        fRootQuery->RealignQueryPage();
}

// For an item already in this group SetParentQuery does nothing, so both cases go on with the same
// list. Moving A before C in A, B, C gives from 0 and to 2, lowered to 1, and the result B, A, C.
// Moving C before A gives from 2 and to 0, with no correction.
void TvxQueryBase::MoveItemBefore(TvxQueryBase *AItem)
{
    if (!AItem || AItem == this || !fParentQuery)
        return;
    AItem->SetParentQuery(fParentQuery);
    const int from = fParentQuery->IndexOf(AItem);
    int to = fParentQuery->IndexOf(this);
    if (from < to)
        --to; // the item leaves its place before this one
    fParentQuery->fItems.move(from, to);
    // The list was changed directly, which informs nobody, so the root's order, the SQL and the
    // page are brought up to date here.
    if (fRootQuery)
        fRootQuery->ReorderPlainUnionSubQueries();
    NotifySQLUpdated();
    if (fRootQuery)
        fRootQuery->RealignQueryPage();
}

// ---------------------------------------------------------------------------
// TvxUnionGroup

TvxUnionGroup::TvxUnionGroup(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxQueryBase(AOwner, AQueryBuilder)
{
}

// The members must go here, not in the base destructor: each one removes itself from fItems, which
// no longer exists once this destructor is done. Marking the destruction first keeps them from
// notifying the group.
TvxUnionGroup::~TvxUnionGroup()
{
    BeginDestruction();
    FreeMembers();
}

// The loop does not touch the list itself. Each deleted member takes itself off through
// SetParentQuery in its destructor.
void TvxUnionGroup::FreeMembers()
{
    while (!fItems.isEmpty())
        delete fItems.last();
}

// The cast relies on LoadFromAST, which asserts that a group gets a TSQLSubQueryExpressions or
// null.
TSQLSubQueryExpressions *TvxUnionGroup::UnionGroupAST() const
{
    return static_cast<TSQLSubQueryExpressions *>(astQueryBase);
}

IvxControl *TvxUnionGroup::ILeftBracket() const
{
    return dynamic_cast<IvxControl *>(LeftBracket());
}

IvxControl *TvxUnionGroup::IRightBracket() const
{
    return dynamic_cast<IvxControl *>(RightBracket());
}

// A first member makes no union yet, so it is let through whatever the server supports. From the
// second on, the main query and sub-queries are checked against separate abilities; without a
// provider nothing is refused.
void TvxUnionGroup::CheckCanAdd()
{
    TvxSubQuery *root = RootQuery();
    if (!root || root->PlainUnionSubQueries().isEmpty())
        return;
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        return;
    if (root->IsMainQuery() && !provider->IsSupportUnions())
        throw EvxQueryBuilderError(VXQB_MSG("vxQBDialectDontSupportUnions", "The server doesn't support unions."));
    if (root->IsSubQuery() && !provider->IsSupportSubQueryUnions())
        throw EvxQueryBuilderError(
            VXQB_MSG("vxQBDialectDontSupportUnionsInSubQueries", "The server doesn't support unions in sub-queries."));
}

void TvxUnionGroup::CheckCanAddGroup()
{
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        return;
    // Both pointers are cast to their common base to be comparable, as Query() has another type
    // than this group.
    if (static_cast<TvxQueryBuilderControlOwner *>(this) ==
        static_cast<TvxQueryBuilderControlOwner *>(QueryBuilder()->Query())) {
        if (!provider->IsSupportBracketsInUnions())
            throw EvxQueryBuilderError(
                VXQB_MSG("vxQBDialectDontSupportUnionsBrackets", "The server doesn't support brackets in unions."));
    } else if (!provider->IsSupportSubQueryBracketsInUnions()) {
        throw EvxQueryBuilderError(VXQB_MSG("vxQBDialectDontSupportUnionsBracketsInSubQuery",
                                            "The server doesn't support brackets in unions in sub-queries."));
    }
}

// Throws when the server refuses unions and returns null while the group is being destroyed, so
// callers need to handle both.
TvxUnionSubQuery *TvxUnionGroup::Add()
{
    CheckCanAdd();
    if (IsDestroying())
        return nullptr;
    auto *node = TSQLSubQuerySelectExpression::Create(SQLContext());
    // The new block starts with an empty column list and an empty FROM clause. While it stays
    // empty, BuildResultAST normally leaves it out of the result.
    node->SelectItems.Set(TSQLSelectItems::Create(SQLContext()));
    node->From.Set(TSQLFromClause::Create(SQLContext()));
    return AddUnionSubQueryFromAST(node);
}

TvxUnionGroup *TvxUnionGroup::AddGroup()
{
    CheckCanAddGroup();
    if (IsDestroying())
        return nullptr;
    return AddUnionGroupFromAST(TSQLSubQueryExpressions::Create(SQLContext()));
}

// An index equal to Count is valid and means the end: with 3 members, 0 to 3 are accepted.
void TvxUnionGroup::CheckInsertIndex(int AIndex) const
{
    if (AIndex < 0 || AIndex > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
}

template <class TMember>
TMember *TvxUnionGroup::PlaceInserted(TMember *AItem, int AIndex)
{
    // Null comes from Add or AddGroup when the group is being destroyed. Otherwise the member
    // stands at the end and is moved from there: inserting at 1 among 3 moves it from 3 to 1, and
    // the old 1 and 2 shift up.
    if (AItem) {
        Move(IndexOf(AItem), AIndex);
        // Done after the move because the base CreateControl also refreshes the union operator,
        // whose visibility depends on the index.
        if (AItem->IsOwnerControlsCreated())
            AItem->CreateControl();
    }
    return AItem;
}

// The checks come before Add, so a bad index throws while the group is still unchanged.
TvxUnionSubQuery *TvxUnionGroup::Insert(int AIndex)
{
    CheckInsertIndex(AIndex);
    CheckCanAdd();
    TvxModelUpdateScope update(this);
    return PlaceInserted(Add(), AIndex);
}

TvxUnionGroup *TvxUnionGroup::InsertGroup(int AIndex)
{
    CheckInsertIndex(AIndex);
    CheckCanAddGroup();
    TvxModelUpdateScope update(this);
    return PlaceInserted(AddGroup(), AIndex);
}

// Both indexes must be valid positions in fItems; they are not checked here.
void TvxUnionGroup::Move(int CurIndex, int NewIndex)
{
    if (CurIndex == NewIndex)
        return;
    fItems.move(CurIndex, NewIndex);
    if (RootQuery())
        RootQuery()->ReorderPlainUnionSubQueries();
    NotifySQLUpdated();
}

// Takes the entry off the list only: the member is not deleted, keeps its fParentQuery, and nobody
// is notified. SetParentQuery(nullptr) is the complete way out of a group.
void TvxUnionGroup::Delete(int AIndex)
{
    fItems.removeAt(AIndex);
}

void TvxUnionGroup::Remove(TvxQueryBase *AItem)
{
    fItems.removeOne(AItem);
}

void TvxUnionGroup::Clear()
{
    TvxSubQuery *root = RootQuery();
    IvxUnionNavBar *bar = nullptr;
    if (root && root->ControlsCreated() && root->IQueryPage())
        bar = dynamic_cast<IvxUnionNavBar *>(root->IQueryPage()->GetUnionNavBar());
    if (bar)
        bar->DisableAlign();
    // Alignment comes back in a destructor, so it does so even when an exception ends the method.
    // As the update scope is declared later, it closes first, and the bar is enabled again after
    // the update has ended.
    struct TResume
    {
        IvxUnionNavBar *Bar;
        ~TResume()
        {
            if (Bar)
                Bar->EnableAlign();
        }
    } resume{bar};
    TvxModelUpdateScope update(this);
    FreeMembers();
    NotifySQLUpdated();
}

// Depth first and in order, so A, (B, C), D is gathered as A, B, C, D. The list is appended to,
// not cleared.
void TvxUnionGroup::GatherUnionSubQueries(QList<TvxUnionSubQuery *> &AToList) const
{
    for (TvxQueryBase *item : fItems) {
        if (auto *member = qobject_cast<TvxUnionSubQuery *>(item))
            AToList.append(member);
        else if (auto *group = qobject_cast<TvxUnionGroup *>(item))
            group->GatherUnionSubQueries(AToList);
        else
            VX_ASSERT_MSG(false, QStringLiteral("Assertion failure"));
    }
}

QList<TvxUnionSubQuery *> TvxUnionGroup::GetUnionSubQueriesList() const
{
    QList<TvxUnionSubQuery *> result;
    GatherUnionSubQueries(result);
    return result;
}

template <class TMember, class TNode>
TMember *TvxUnionGroup::AddMemberFromAST(TNode *ANode)
{
    TMember *item = nullptr;
    {
        TvxModelUpdateScope update(this);
        // Holds the node until LoadFromAST takes it over, so an exception in the steps between
        // does not leak it.
        std::unique_ptr<TNode> node(ANode);
        // The owner is the root query, even for a member of a nested group; the group itself is
        // linked by SetParentQuery.
        item = new TMember(RootQuery(), QueryBuilder());
        TvxModelUpdateScope itemUpdate(item);
        item->SetParentQuery(this);
        item->LoadFromAST(node.release());
    }
    // Controls are created after both update scopes have closed, and only if the owner has its
    // own.
    if (item->IsOwnerControlsCreated())
        item->CreateControl();
    // A member with a union button (a group: with brackets) changes the bar.
    if (item->GetControls(qobject_cast<TvxUnionGroup *>(item) ? 0 : 1) && RootQuery())
        RootQuery()->RealignQueryPage();
    return item;
}

TvxUnionSubQuery *TvxUnionGroup::AddUnionSubQueryFromAST(TSQLSubQuerySelectExpression *ANode)
{
    return AddMemberFromAST<TvxUnionSubQuery>(ANode);
}

TvxUnionGroup *TvxUnionGroup::AddUnionGroupFromAST(TSQLSubQueryExpressions *ANode)
{
    return AddMemberFromAST<TvxUnionGroup>(ANode);
}

void TvxUnionGroup::LoadFromAST(TSQLSubQueryExpression *SubQuery)
{
    auto *group = dynamic_cast<TSQLSubQueryExpressions *>(SubQuery);
    VX_ASSERT(group != nullptr || SubQuery == nullptr);
    // From here the base owns the group node. Null ends the load after dropping the old tree.
    // Members already in the group are not cleared, so loaded ones are added behind them.
    TvxQueryBase::LoadFromAST(SubQuery);
    if (!group)
        return;
    TvxModelUpdateScope update(this);
    const int count = group->Count();
    QList<TSQLSubQueryExpression *> members;
    for (int i = 0; i < count; ++i)
        members << group->Items(i);
    // The members go to the model objects; the kept node keeps none.
    for (int i = count - 1; i >= 0; --i)
        group->Extract(i);
    // After extraction the members belong to nobody. The two Add methods take over the kinds they
    // know, and a node of another kind is deleted here.
    for (TSQLSubQueryExpression *member : members) {
        if (auto *select = dynamic_cast<TSQLSubQuerySelectExpression *>(member))
            AddUnionSubQueryFromAST(select);
        else if (auto *nested = dynamic_cast<TSQLSubQueryExpressions *>(member))
            AddUnionGroupFromAST(nested);
        else
            delete member;
    }
    NotifySQLUpdated();
}

TastNode *TvxUnionGroup::BuildResultAST()
{
    if (!astQueryBase)
        return nullptr;
    // Cloning keeps what the group node itself carries, such as its operator; the clone's items
    // are then cleared to make room for the members' fresh trees.
    auto *copy = static_cast<TSQLSubQueryExpressions *>(astQueryBase->Clone(SQLContext()));
    std::unique_ptr<TSQLSubQueryExpressions> guard(copy);
    copy->Clear();
    // A member left empty (no FROM, no columns, no criteria) prints nothing:
    // as "SELECT *" without FROM no server would take it. The group keeps
    // its first member when every one is empty.
    // (Each member's loans come with its tree; a tree dropped here gives
    // them back first.)
    const TvxLoansGuard loansBack(BuildLoans());
    std::unique_ptr<TastNode> firstEmpty;
    TvxTreeLoans firstEmptyLoans;
    const TvxLoansGuard firstEmptyLoansBack(firstEmptyLoans);
    for (TvxQueryBase *item : std::as_const(fItems)) {
        // The order of declarations matters: the guard is destroyed before the tree above it, so
        // it acts while the loans' tree still exists.
        std::unique_ptr<TastNode> member;
        TvxTreeLoans loans;
        const TvxLoansGuard loansOfMember(loans);
        member.reset(item->TakeResultAST(loans));
        if (!member)
            continue;
        if (IsEmptyUnionMember(member.get())) {
            // Only the first empty member is set aside, and only while no filled one has been
            // added. For empty, A, empty the first is kept, A is added, the third gives its loans
            // back, and at the end the first is dropped too, leaving A alone.
            if (!firstEmpty && copy->Count() == 0) {
                firstEmpty = std::move(member);
                firstEmptyLoans.TakeFrom(loans);
            } else {
                loans.GiveBack();
            }
            continue;
        }
        // The tree changes hands together with its loans, which pass to this group's own.
        copy->Add(static_cast<TSQLSubQueryExpression *>(member.release()));
        BuildLoans().TakeFrom(loans);
    }
    // Reached only when no filled member turned up: the first empty one goes in, so the group is
    // not left without a member.
    if (copy->Count() == 0 && firstEmpty) {
        copy->Add(static_cast<TSQLSubQueryExpression *>(firstEmpty.release()));
        BuildLoans().TakeFrom(firstEmptyLoans);
    } else {
        firstEmptyLoans.GiveBack();
    }
    return guard.release();
}

QObject *TvxUnionGroup::CreateControlInstance(int AIndex)
{
    if (AIndex < 0 || AIndex > 2)
        return nullptr;
    QObject *control = TvxQueryBase::CreateControlInstance(AIndex);
    return control;
}

// --- brackets

void TvxUnionGroup::MoveAcrossBracket(TvxQueryBase *AItem, const std::function<TvxQueryBase *()> &AMoveOne)
{
    // A group without a parent has nothing outside its brackets, so no move is possible.
    TvxUnionGroup *parent = ParentQuery();
    if (!parent || !AItem)
        return;
    {
        TvxModelUpdateScope update(parent);
        // Members cross one at a time until AItem itself has crossed. AMoveOne returns null when
        // that side has run out, so an AItem that is not on it lets the whole side cross.
        while (TvxQueryBase *moved = AMoveOne())
            if (moved == AItem)
                break;
    }
    if (RootQuery())
        RootQuery()->ReorderPlainUnionSubQueries();
}

// In A, B, (C) with A as the target, B crosses first and then A, giving (A, B, C). The group's
// index is read anew at each step because it drops with every member taken in.
void TvxUnionGroup::ExpandLeftBracket(TvxQueryBase *AItem)
{
    MoveAcrossBracket(AItem, [this]() -> TvxQueryBase * {
        TvxUnionGroup *parent = ParentQuery();
        const int g = parent->IndexOf(this);
        if (g <= 0)
            return nullptr;
        TvxQueryBase *item = parent->GetItems(g - 1);
        item->SetParentQuery(this);
        // SetParentQuery appended the item, but coming from the left it has to stand first.
        Move(IndexOf(item), 0);
        return item;
    });
}

// The neighbour on the right belongs at the end of the group, where SetParentQuery puts it, so no
// move follows.
void TvxUnionGroup::ExpandRightBracket(TvxQueryBase *AItem)
{
    MoveAcrossBracket(AItem, [this]() -> TvxQueryBase * {
        TvxUnionGroup *parent = ParentQuery();
        const int g = parent->IndexOf(this);
        if (g < 0 || g + 1 >= parent->Count())
            return nullptr;
        TvxQueryBase *item = parent->GetItems(g + 1);
        item->SetParentQuery(this);
        return item;
    });
}

void TvxUnionGroup::ShrinkLeftBracket(TvxQueryBase *AItem)
{
    // The members that leave keep their order before the group.
    MoveAcrossBracket(AItem, [this]() -> TvxQueryBase * {
        if (Count() == 0)
            return nullptr;
        TvxUnionGroup *parent = ParentQuery();
        TvxQueryBase *item = GetItems(0);
        item->SetParentQuery(parent);
        // The item arrives at the parent's end and takes the group's index, pushing the group
        // right: X, G, Y, i becomes X, i, G, Y. The next one lands between i and G.
        parent->Move(parent->IndexOf(item), parent->IndexOf(this));
        return item;
    });
}

void TvxUnionGroup::ShrinkRightBracket(TvxQueryBase *AItem)
{
    MoveAcrossBracket(AItem, [this]() -> TvxQueryBase * {
        if (Count() == 0)
            return nullptr;
        TvxUnionGroup *parent = ParentQuery();
        TvxQueryBase *item = GetItems(Count() - 1);
        item->SetParentQuery(parent);
        // Goes right behind the group: X, G, Y, i becomes X, G, i, Y. Members leave from the last
        // to the first, so each lands before the one that left earlier and their order is kept.
        parent->Move(parent->IndexOf(item), parent->IndexOf(this) + 1);
        return item;
    });
}

// May delete the group, so it has to be the last call a method makes on it. The root is read
// beforehand, as no member may be touched after the deletion.
void TvxUnionGroup::FreeIfEmptyAfterMove()
{
    TvxSubQuery *root = RootQuery();
    if (Count() == 0)
        delete this;
    if (root)
        root->RealignQueryPage();
}

// Takes in the one neighbour before the group; when the group is already first, nothing moves.
void TvxUnionGroup::MoveLeftBracketLeft()
{
    if (ParentQuery() && ParentQuery()->IndexOf(this) > 0)
        ExpandLeftBracket(ParentQuery()->GetItems(ParentQuery()->IndexOf(this) - 1));
    FreeIfEmptyAfterMove();
}

// Puts the first member out in front of the group. If it was the only one, the group is left empty
// and is freed.
void TvxUnionGroup::MoveLeftBracketRight()
{
    if (Count() > 0)
        ShrinkLeftBracket(GetItems(0));
    FreeIfEmptyAfterMove();
}

void TvxUnionGroup::MoveRightBracketRight()
{
    if (ParentQuery() && ParentQuery()->IndexOf(this) < ParentQuery()->Count() - 1)
        ExpandRightBracket(ParentQuery()->GetItems(ParentQuery()->IndexOf(this) + 1));
    FreeIfEmptyAfterMove();
}

// The mirror case: the last member leaves and stands right after the group.
void TvxUnionGroup::MoveRightBracketLeft()
{
    if (Count() > 0)
        ShrinkRightBracket(GetItems(Count() - 1));
    FreeIfEmptyAfterMove();
}

void TvxUnionGroup::RemoveBrackets()
{
    TvxSubQuery *root = RootQuery();
    if (Count() > 0) {
        TvxModelUpdateScope update(this);
        // The first member takes the group's place and so needs the group's operator: A UNION (B
        // EXCEPT C) becomes A UNION B EXCEPT C. Without this step B would keep the operator it had
        // as first in the brackets.
        GetItems(0)->SetUnionOperatorFull(UnionOperatorFull());
        // With the last member as the target, all of them leave in order. The update scope refers
        // to this group and closes before the deletion below.
        ShrinkLeftBracket(GetItems(Count() - 1));
    }
    delete this;
    if (root)
        root->RealignQueryPage();
}

// --- menus

TvxPopupMenu *TvxUnionGroup::LeftBracketPopupMenu(QObject *AForControl)
{
    // The menu belongs to the query builder and is refilled on each call, so the returned pointer
    // shows these items only until the next menu is built.
    TvxQueryBuilderCore *qb = QueryBuilder();
    qb->ClearPopupMenu();
    // Moving the left bracket left needs a member in front of the group to take in; moving it
    // right needs a member inside to give up.
    const bool notFirst = ParentQuery() && ParentQuery()->IndexOf(this) > 0;
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxMoveLeft", "Move Left"), nullptr, notFirst, false, false,
                         [this](TvxMenuItem *) { MoveLeftBracketLeft(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxMoveRight", "Move Right"), nullptr, Count() > 0, false, false,
                         [this](TvxMenuItem *) { MoveLeftBracketRight(); });
    qb->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, {});
    // The handlers hold a plain pointer to this group, and this one deletes it, so they must not
    // be called once the group is gone.
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemoveBrackets", "Remove Brackets"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { RemoveBrackets(); });
    qb->FinishPopupMenu(this, AForControl);
    return qb->PopupMenu();
}

TvxPopupMenu *TvxUnionGroup::RightBracketPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    qb->ClearPopupMenu();
    // For the right bracket the conditions swap: moving right needs a member after the group,
    // moving left one inside it.
    const bool notLast = ParentQuery() && ParentQuery()->IndexOf(this) < ParentQuery()->Count() - 1;
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxMoveLeft", "Move Left"), nullptr, Count() > 0, false, false,
                         [this](TvxMenuItem *) { MoveRightBracketLeft(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxMoveRight", "Move Right"), nullptr, notLast, false, false,
                         [this](TvxMenuItem *) { MoveRightBracketRight(); });
    qb->AddPopupMenuItem(nullptr, QStringLiteral("-"), nullptr, true, false, false, {});
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemoveBrackets", "Remove Brackets"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { RemoveBrackets(); });
    qb->FinishPopupMenu(this, AForControl);
    return qb->PopupMenu();
}

// The menu of the group as a whole offers only the removal; moving a single bracket is left to the
// two bracket menus.
TvxPopupMenu *TvxUnionGroup::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    qb->ClearPopupMenu();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBRemoveBrackets", "Remove Brackets"), nullptr, true, false, false,
                         [this](TvxMenuItem *) { RemoveBrackets(); });
    qb->FinishPopupMenu(this, AForControl);
    return qb->PopupMenu();
}
