// The menus of a union member: its button on the union bar and the empty
// space of its design pane, with the commands behind them (moving the member
// in the union tree, new, copied, bracketed and removed members, derived
// tables and common table expressions).

#include "core/vxASTClauses.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxQBTexts.h"
#include "core/vxSQLBuilder.h"
#include "core/vxSQLContext.h"
#include "core/vxXMLHelpers.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"
#include "platform/XmlDom.h"

namespace {
const QString Separator = QStringLiteral("-");

// Picks between two provider flags: a root query that is itself a sub-query is judged by the
// sub-query flag, and any other by the general one. Without a provider or a root query the answer
// is false, which greys the menu items out.
bool UnionsAllowed(TvxUnionSubQuery *AMember)
{
    TvxBaseSyntaxProvider *provider = AMember->SQLContext()->SyntaxProvider();
    if (!provider || !AMember->RootQuery())
        return false;
    return AMember->RootQuery()->IsSubQuery() ? provider->IsSupportSubQueryUnions() : provider->IsSupportUnions();
}

// Same choice as UnionsAllowed, made with the two flags for brackets, so a provider may allow
// unions and still have "Enclose In Brackets" disabled.
bool BracketsAllowed(TvxUnionSubQuery *AMember)
{
    TvxBaseSyntaxProvider *provider = AMember->SQLContext()->SyntaxProvider();
    if (!provider || !AMember->RootQuery())
        return false;
    return AMember->RootQuery()->IsSubQuery() ? provider->IsSupportSubQueryBracketsInUnions()
                                              : provider->IsSupportBracketsInUnions();
}
} // namespace

// ---------------------------------------------------------------------------
// Menus

void TvxUnionSubQuery::AddUnionMenuItems(TvxMenuItem *AParent)
{
    // The builder is used without a null check here; both menu methods return early when it is
    // null, and a new caller has to do the same.
    TvxQueryBuilderCore *qb = QueryBuilder();
    const bool unions = UnionsAllowed(this);
    qb->AddPopupMenuItem(AParent, VXQB_MSG("vxQBNewUnionSubQuery", "New Union Sub-Query"), nullptr, unions, false,
                         false, [this](TvxMenuItem *) { NewUnionSubQueryClick(); });
    qb->AddPopupMenuItem(AParent, VXQB_MSG("vxQBCopyToNewUnionSubQuery", "Copy Union Sub-Query"), nullptr, unions,
                         false, false, [this](TvxMenuItem *) { CopyUnionSubQueryClick(); });
    qb->AddPopupMenuItem(AParent, VXQB_MSG("vxQBEncloseInBrackets", "Enclose In Brackets"), nullptr,
                         BracketsAllowed(this), false, false, [this](TvxMenuItem *) { EncloseInBracketsClick(); });
    // Counts the members of the whole union across brackets, not those of the enclosing group, so
    // the only member of a bracket can be removed as long as another member exists elsewhere.
    // RemoveUnionSubQueryClick tests the same limit again.
    const bool several = RootQuery() && RootQuery()->PlainUnionSubQueries().size() > 1;
    qb->AddPopupMenuItem(AParent, VXQB_MSG("vxQBRemove", "Remove"), nullptr, several, false, false,
                         [this](TvxMenuItem *) { RemoveUnionSubQueryClick(); });
}

TvxPopupMenu *TvxUnionSubQuery::GetPopupMenu(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (!qb)
        return nullptr;
    // The builder owns one popup menu that every call refills, so it is emptied before the first
    // item goes in and finished after the last. Items appear in the order of the calls.
    qb->ClearPopupMenu();
    TvxUnionGroup *group = ParentQuery();
    // Without a group the index is a placeholder, because both move items test the group first.
    // The enabling conditions match the cases in which the click handlers change something: in a
    // top-level group of three, index 0 can only go right and index 2 only left, while a member
    // inside a bracket can go both ways.
    const int index = group ? group->IndexOf(this) : 0;
    const bool nested = group && group->ParentQuery();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxMoveLeft", "Move Left"), nullptr, group && (nested || index > 0), false,
                         false, [this](TvxMenuItem *) { MoveLeftClick(); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxMoveRight", "Move Right"), nullptr,
                         group && (nested || index < group->Count() - 1), false, false,
                         [this](TvxMenuItem *) { MoveRightClick(); });
    qb->AddPopupMenuItem(nullptr, Separator, nullptr, true, false, false, {});
    AddUnionMenuItems(nullptr);
    qb->FinishPopupMenu(this, AForControl);
    return qb->PopupMenu();
}

// Lists the common table expressions this member may read from, in WITH order. The result is empty
// when there is no builder, query, statement or WITH clause.
QList<TSQLWithClauseItem *> TvxUnionSubQuery::UsableCTEs() const
{
    QList<TSQLWithClauseItem *> result;
    TvxQueryBuilderCore *qb = QueryBuilder();
    TSQLSubSelectStatement *main = qb && qb->Query() ? qb->Query()->SubQueryAST() : nullptr;
    TSQLWithClause *with = main ? main->WithClause.get() : nullptr;
    if (!with)
        return result;
    int last = with->Count() - 1;
    TvxSubQuery *root = RootQuery();
    // A member of a common table expression sees only the items in front of its own. With own
    // index 2, the first SELECT gets items 0 and 1; a later member gets item 2 as well if the
    // provider supports recursion, since the recursive part reads the expression itself. With
    // index 0 and no recursion, last is -1 and the list stays empty.
    if (root && root->IsSubQueryCTE()) {
        const int k = root->SubQueryCTEIndex();
        TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
        const bool recursive = provider && provider->IsSupportRecursiveCTE() && root->FirstSelect() != this;
        last = recursive ? k : k - 1;
    }
    // The second test keeps the loop inside the clause even if the index of the own expression
    // lies beyond its end.
    for (int i = 0; i <= last && i < with->Count(); ++i)
        result << with->Items(i);
    return result;
}

TvxPopupMenu *TvxUnionSubQuery::GetPopupMenuWA(QObject *AForControl)
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    if (!qb)
        return nullptr;
    qb->ClearPopupMenu();
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBHideUnusedFields", "Hide unused fields"), nullptr, true, false, false,
                         [qb](TvxMenuItem *) { qb->SetActiveSubQueryHideUnusedFields(true); });
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBShowUnusedFields", "Show unused fields"), nullptr, true, false, false,
                         [qb](TvxMenuItem *) { qb->SetActiveSubQueryHideUnusedFields(false); });
    // Unlike the other entries, which are shown disabled when they do not apply, this one is left
    // out altogether when the form is switched off.
    if (qb->AddObjectFormOptions()->Enabled())
        qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxAddObject", "Add Object"), nullptr, true, false, false,
                             [qb](TvxMenuItem *) { qb->ShowAddObjectForm(); });
    // The main query and all other queries have separate provider flags for derived tables. The
    // item stays visible but disabled when the flag is off or the provider or root query is
    // absent.
    const bool derived =
        provider && RootQuery() &&
        (RootQuery()->IsMainQuery() ? provider->IsSupportDerivedTables() : provider->IsSupportSubQueryDerivedTables());
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxAddSubQuery", "Add Derived Table"), nullptr, derived, false, false,
                         [this](TvxMenuItem *) { AddDerivedTableClick(); });
    if (provider && provider->IsSupportCTE()) {
        TvxMenuItem *cte = qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxAddCTE", "Add Common Table Expression"), nullptr,
                                                true, false, false, {});
        qb->AddPopupMenuItem(cte, VXQB_MSG("vxAddNewCTE", "Add New Common Table Expression"), nullptr, true, false,
                             false, [this](TvxMenuItem *) { AddNewCteClick(); });
        // Offers each expression UsableCTEs allows under the same parent item as the "new"
        // command. An item without a name gets an empty caption, and choosing it does nothing
        // because AddCteItemClick returns null for it.
        for (TSQLWithClauseItem *item : UsableCTEs()) {
            const QString caption =
                item->Name.get() ? item->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString();
            TvxMenuItem *entry = qb->AddPopupMenuItem(cte, caption, nullptr, true, false, false,
                                                      [this](TvxMenuItem *ASender) { AddCteItemClick(ASender); });
            // The lambda captures only the member, so the entry carries the chosen WITH item in
            // Node; AddCteItemClick reads it back from the sender.
            entry->Node = item;
        }
    }
    TvxMenuItem *unions =
        qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxUnionSubMenu", "Union"), nullptr, true, false, false, {});
    AddUnionMenuItems(unions);
    // The properties entry is enabled only when the provider names a form class for this member.
    const bool props = provider && !provider->GetEditPropsFormClass(this).isEmpty();
    qb->AddPopupMenuItem(nullptr, VXQB_MSG("vxQBEdit", "Properties..."), nullptr, props, false, true,
                         [this](TvxMenuItem *) { ShowPropertiesDialog(); });
    qb->FinishPopupMenu(this, AForControl);
    return qb->PopupMenu();
}

// ---------------------------------------------------------------------------
// Moving the member in the union tree

void TvxUnionSubQuery::MoveLeftClick()
{
    TvxUnionGroup *group = ParentQuery();
    TvxSubQuery *root = RootQuery();
    if (!group)
        return;
    const int i = group->IndexOf(this);
    if (i == 0) {
        if (!group->ParentQuery())
            return;
        // Leaving through the left edge puts the member where the bracket began, so it takes over
        // the operator that stood before the bracket.
        SetUnionOperatorFull(group->UnionOperatorFull());
        group->ShrinkLeftBracket(this);
        // If this was the only member, the bracket is now empty and would be left in the tree as a
        // pair of brackets around nothing.
        if (group->Count() == 0)
            delete group;
        if (root)
            root->RealignQueryPage();
        return;
    }
    // Entering the bracket on the left leaves the flat order of the members as it was, so this
    // branch needs no ReorderPlainUnionSubQueries, only the realignment at the end.
    if (auto *before = qobject_cast<TvxUnionGroup *>(group->GetItems(i - 1))) {
        before->ExpandRightBracket(this);
    } else {
        {
            TvxModelUpdateScope update(group);
            // An operator belongs to the member that follows it. In "A UNION ALL B", moving B to
            // the front makes A the second member, so A has to receive UNION ALL before the swap.
            if (i == 1)
                group->GetItems(0)->SetUnionOperatorFull(UnionOperatorFull());
            group->Move(i, i - 1);
        }
        // Runs after the update scope on the group has closed. The swap changed the tree order,
        // and the flat list of members has to follow it.
        if (root)
            root->ReorderPlainUnionSubQueries();
    }
    if (root)
        root->RealignQueryPage();
}

void TvxUnionSubQuery::MoveRightClick()
{
    TvxUnionGroup *group = ParentQuery();
    TvxSubQuery *root = RootQuery();
    if (!group)
        return;
    const int i = group->IndexOf(this);
    if (i < group->Count() - 1) {
        if (auto *next = qobject_cast<TvxUnionGroup *>(group->GetItems(i + 1))) {
            // The member becomes the first one inside the bracket, so the former first one now
            // needs an operator in front of it and gets the operator of the bracket.
            if (next->Count() > 0)
                next->GetItems(0)->SetUnionOperatorFull(next->UnionOperatorFull());
            next->ExpandLeftBracket(this);
        } else {
            {
                TvxModelUpdateScope update(group);
                // Mirror of the case in MoveLeftClick: the first member becomes the second and
                // takes the operator its right neighbour had.
                if (i == 0)
                    SetUnionOperatorFull(group->GetItems(1)->UnionOperatorFull());
                group->Move(i, i + 1);
            }
            if (root)
                root->ReorderPlainUnionSubQueries();
        }
    } else if (group->ParentQuery()) {
        // At the right edge of a nested group the member steps out behind the bracket, and the
        // bracket is deleted if that leaves it empty.
        group->ShrinkRightBracket(this);
        if (group->Count() == 0)
            delete group;
    } else {
        return;
    }
    if (root)
        root->RealignQueryPage();
}

void TvxUnionSubQuery::EncloseInBracketsClick()
{
    TvxUnionGroup *group = ParentQuery();
    if (!group)
        return;
    TvxModelUpdateScope update(this);
    // The operator and index are read before the tree changes. For A, B, C with B enclosed, the
    // new group is moved to index 1, B goes into it, and the operator that stood before B is put
    // on the bracket, giving A, (B), C.
    const QString op = UnionOperatorFull();
    const int index = group->IndexOf(this);
    TvxUnionGroup *brackets = group->AddGroup();
    // The new group is looked up with IndexOf, so the code does not depend on where AddGroup put
    // it.
    group->Move(group->IndexOf(brackets), index);
    SetParentQuery(brackets);
    brackets->SetUnionOperatorFull(op);
    if (RootQuery())
        RootQuery()->ReorderPlainUnionSubQueries();
}

void TvxUnionSubQuery::NewUnionSubQueryClick()
{
    TvxUnionGroup *group = ParentQuery();
    if (!group)
        return;
    TvxModelUpdateScope update(group);
    TvxUnionSubQuery *added = group->Add();
    if (added && RootQuery())
        RootQuery()->SetActiveUnionSubquery(added);
}

void TvxUnionSubQuery::RemoveUnionSubQueryClick()
{
    // Both pointers are taken before the member deletes itself; after that only these locals may
    // be used, no member of this object.
    TvxUnionGroup *group = ParentQuery();
    TvxSubQuery *root = RootQuery();
    if (!root || root->PlainUnionSubQueries().size() < 2)
        return;
    delete this;
    // A bracket emptied by the removal goes too, but the top-level group, which has no parent
    // group, is kept.
    if (group && group->Count() == 0 && group->ParentQuery())
        delete group;
    root->RealignQueryPage();
}

TvxUnionSubQuery *TvxUnionSubQuery::CopyUnionSubQueryClick()
{
    TvxUnionGroup *group = ParentQuery();
    if (!group)
        return nullptr;
    // Everything that can fail comes before the new member exists.
    std::unique_ptr<TSQLSubQuerySelectExpression> copy(ResultQueryAST());
    VX_ASSERT(copy != nullptr);
    {
        // The copied tree is bound in the context of this member: the expressions and sources
        // visible here are gathered first, the column prefixes are restored, and then the names
        // are resolved against those two lists.
        TastNodesList cte, sources;
        GatherPrepareAndFixupContext(cte, sources, true);
        copy->RestoreColumnPrefixRecursive(true);
        copy->PrepareAndFixupRecursive(&cte, &sources, nullptr);
    }
    vxplatform::IvxXMLDOMDocument document;
    vxplatform::IvxXMLDOMElement root = document.createElement(QStringLiteral("root"));
    document.setDocumentElement(root);
    auto builder = std::make_unique<TSQLBuilderFast>();
    builder->Assign(SQLContext()->SQLBuilderExpressionForServer());
    // The layout is written with virtual fields and objects left unexpanded, and the same builder
    // is passed to LoadLayout, so names are spelled alike on saving and loading.
    builder->SetExpandVirtualFields(false);
    builder->SetExpandVirtualObjects(false);
    SaveLayout(document, root, builder.get());

    TvxModelUpdateScope update(group);
    TvxUnionSubQuery *added = group->Add();
    try {
        // The new member receives the tree through release(), so the unique_ptr no longer frees
        // it. If loading the tree or the layout throws, the half-filled member is deleted and the
        // exception passed on, leaving the union as it was.
        added->LoadFromAST(copy.release());
        vxplatform::IvxXMLDOMElement first = FindChildElement(QStringLiteral("UnionSubQuery"), root);
        if (!first.isNull())
            added->LoadLayout(first, builder.get());
    } catch (...) {
        delete added;
        throw;
    }
    if (RootQuery())
        RootQuery()->SetActiveUnionSubquery(added);
    return added;
}

// ---------------------------------------------------------------------------
// Derived tables and common table expressions

TvxDatasourceQuery *TvxUnionSubQuery::AddDerivedTableClick()
{
    return AddDerivedTableAt(QString(), QPoint());
}

TvxDataSourceObject *TvxUnionSubQuery::AddNewCteClick()
{
    TvxQueryBuilderCore *qb = QueryBuilder();
    VX_ASSERT(qb != nullptr && qb->Query() != nullptr);
    std::unique_ptr<TastTokenIdentifier> name(qb->CreateUniqueQueryName());
    TvxSubQuery *root = RootQuery();
    TvxModelUpdateScope update(qb->Query());
    // Inside a common table expression the new one is inserted at the index of the current one,
    // which places it in front. Appended at the end, it would lie outside what UsableCTEs offers
    // this member.
    if (root && root->IsSubQueryCTE())
        qb->Query()->InsertNewCTE(root->SubQueryCTEIndex(), nullptr, name.get());
    else
        qb->Query()->AddNewCTE(nullptr, name.get());
    std::unique_ptr<TSQLQualifiedName> objectName(TSQLQualifiedName::Create(SQLContext()));
    // The qualified name gets a clone because the original still belongs to the unique_ptr and is
    // needed below for the alias test.
    objectName->AddName(static_cast<TastToken *>(name->Clone(SQLContext())));
    // The new expression is added to this member as a data source at once. An alias is created
    // only if the name is already taken among the aliases here.
    if (IsUniqueAlias(name.get()))
        return AddObject(objectName.get(), nullptr);
    std::unique_ptr<TastTokenIdentifier> alias(CreateUniqueAlias(name->Token()));
    return AddObject(objectName.get(), alias.get());
}

TvxDataSourceObject *TvxUnionSubQuery::AddCteItemClick(TvxMenuItem *ASender)
{
    // The cast gives null for a sender without a WITH item, and an unnamed item cannot be referred
    // to in FROM, so both end without a change.
    auto *item = ASender ? dynamic_cast<TSQLWithClauseItem *>(ASender->Node) : nullptr;
    if (!item || !item->Name.get())
        return nullptr;
    std::unique_ptr<TSQLQualifiedName> objectName(TSQLQualifiedName::Create(SQLContext()));
    objectName->AddName(static_cast<TastToken *>(item->Name.get()->Clone(SQLContext())));
    TvxDataSourceObject *result;
    // Adding the same expression twice is allowed: the second time its name is no longer unique,
    // so a fresh alias is derived from the name.
    if (IsUniqueAlias(item->Name.get())) {
        result = AddObject(objectName.get(), nullptr);
    } else {
        std::unique_ptr<TastTokenIdentifier> alias(
            CreateUniqueAlias(item->Name.get()->SimpleSQL(SQLContext()->SQLBuilderExpression())));
        result = AddObject(objectName.get(), alias.get());
    }
    if (QueryBuilder())
        QueryBuilder()->UpdateSubQueryTabs();
    return result;
}
