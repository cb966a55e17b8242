/*
 * Keeps a FROM clause as a tree of members (data sources and nested groups) plus the links that
 * join them, and converts between that tree and the SQL syntax tree. Loading runs in two passes:
 * LoadFromAST creates the members and sets their ON conditions aside, then LoadJoins turns those
 * conditions into links; BuildResultAST writes them back from the links. The root group, the one
 * whose fFromClause is itself, owns the members at all depths and keeps the shared name index,
 * datasource index and node list. Members report entering, leaving, renaming and node replacement
 * to it, or those go stale. Structural edits run inside a TvxModelUpdateScope, and links may be
 * freed when it closes.
 */
#include "model/vxDatasourceGroup.h"
#include "model/vxDatasourceIdentifier_p.h"

#include <QPointer>
#include <QScopeGuard>

#include <algorithm>
#include <utility>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxFromSourceFields.h"
#include "core/vxASTLogical.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxConditionHelpers.h"
#include "core/vxQBTexts.h"
#include "core/vxQueryFixup.h"
#include "core/vxSQLContext.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceIndex_p.h"
#include "model/vxDatasourceNames_p.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxSubQuery.h"
#include "model/vxTakenItems_p.h"
#include "model/vxUnionSubQuery.h"
#include "platform/Exception.h"

// An outer side is the one whose rows are all kept, so ltOuter on the left with ltInner on the
// right gives a left join, the reverse gives a right join, and two outer sides give a full join.
TSQLJoinKindClass JoinKindClassForSides(TvxQueryBuilderLinkSideType ALeft, TvxQueryBuilderLinkSideType ARight)
{
    if (ALeft == ltOuter)
        return ARight == ltOuter ? &TSQLJoinKindFull::StaticClass() : &TSQLJoinKindLeft::StaticClass();
    return ARight == ltOuter ? &TSQLJoinKindRight::StaticClass() : &TSQLJoinKindInner::StaticClass();
}

// The cast back from Data must name the same type that was stored, which is why the writers
// convert to TvxDatasourceBase before assigning. Result nodes carry Data too, so a node of a built
// tree also leads back to its model object.
TvxQueryBuilderControlOwner *ModelObjectOf(TastNodeBase *AFromSource)
{
    if (!AFromSource || !AFromSource->Data)
        return nullptr;
    // Data always holds a TvxDatasourceBase (set in LoadFromAST).
    return static_cast<TvxDatasourceBase *>(AFromSource->Data);
}

// Answers nil for a nested group as well as for a node without a model object, because the cast
// accepts data sources only.
TvxDatasource *DatasourceOf(TastNodeBase *AFromSource)
{
    return qobject_cast<TvxDatasource *>(ModelObjectOf(AFromSource));
}

// Finds the name by which expressions refer to the source. An alias hides the rest; then come the
// metadata object's name, the bound CTE's name, and last the first item of the name as written.
// The answer still belongs to the tree or the metadata, so it must not be freed or kept beyond
// them.
TastTokenIdentifier *DatasourceIdentifierOf(TSQLFromSource *AFromSource)
{
    VX_ASSERT(AFromSource != nullptr);
    if (TSQLAliasObjectAlias *alias = AFromSource->Alias.get())
        if (TastTokenIdentifier *id = alias->Alias.get())
            return id;
    if (TvxMetadataObject *object = AFromSource->MetadataObject())
        if (TastTokenIdentifier *id = object->Name())
            return id;
    if (auto *object = dynamic_cast<TSQLFromObject *>(AFromSource)) {
        if (TSQLWithClauseItem *cte = object->CTEObject())
            if (TastTokenIdentifier *name = cte->Name.get())
                return name;
        if (TSQLDatabaseObject *name = object->FromObj.get(); name && name->Count() > 0)
            if (auto *id = dynamic_cast<TastTokenIdentifier *>(name->Items(0)))
                return id;
    }
    return nullptr;
}

// The answer is a copy that the caller has to free, unlike that of DatasourceIdentifierOf.
TastTokenIdentifier *GetDatasourceIdentifier(TSQLFromSource *AFromSource)
{
    TastTokenIdentifier *id = DatasourceIdentifierOf(AFromSource);
    return id ? static_cast<TastTokenIdentifier *>(id->Clone(AFromSource->SQLContext())) : nullptr;
}

// A bound source is compared by the identity of its CTE, so another CTE with an equal name does
// not match. Only an unbound source falls back to comparing names.
bool IsFromSourceReadingCTE(TSQLFromSource *AFromSource, TSQLWithClauseItem *AItem)
{
    auto *object = dynamic_cast<TSQLFromObject *>(AFromSource);
    if (!object || !AItem)
        return false;
    if (object->CTEObject())
        return object->CTEObject() == AItem;
    // Not bound yet: a one-part name equal to the CTE's.
    TSQLDatabaseObject *name = object->FromObj.get();
    // A name of several parts, such as s.t, points into a schema and can never mean a CTE, hence
    // the test for exactly one part.
    auto *id = name && name->Count() == 1 ? dynamic_cast<TastTokenIdentifier *>(name->Items(0)) : nullptr;
    return id && AItem->Name.get() && object->SQLContext()->CompareIdentifiers(id, AItem->Name.get()) == 0;
}

namespace {
// These are the join kinds that are written without an ON condition, so there is nothing to build
// a link from when they are loaded. A missing kind answers false.
bool IsApplyOrCross(TSQLJoinKind *AKind)
{
    return AKind &&
           (AKind->InheritsFrom(TSQLJoinKindCrossApply::StaticClass()) ||
            AKind->InheritsFrom(TSQLJoinKindOuterApply::StaticClass()) ||
            AKind->InheritsFrom(TSQLJoinKindCross::StaticClass()));
}

// The AND of copies of the conditions, normalized; nil for none.
TSQLExpressionItem *AndOfCopies(TvxBaseSQLContext *AContext, const QList<TSQLExpressionItem *> &AConditions)
{
    if (AConditions.isEmpty())
        return nullptr;
    auto *all = TSQLExpressionAnd::Create(AContext);
    // The conditions stay the property of their links, so the AND must receive clones; adding the
    // originals would give each two owners.
    for (TSQLExpressionItem *condition : AConditions)
        all->Add(static_cast<TSQLExpressionItem *>(condition->Clone(AContext)));
    return NormalizeLogicalExpression(all);
}
} // namespace

// ---------------------------------------------------------------------------
// TvxDatasourceBase

TvxDatasourceBase::TvxDatasourceBase(TvxQueryBuilderControlOwner *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                     TvxQueryBuilderControlOwner *AUpdateParent)
    : TvxQueryBuilderControlOwner(AOwner, AQueryBuilder, AOwner == AUpdateParent ? AUpdateParent : nullptr)
{
    // Only the root group is owned by a union subquery. Any other member is owned by a group but
    // placed in the group given as AUpdateParent, and for a nested member these two differ:
    // LoadFromAST passes the root as owner and the enclosing group as update parent.
    if (auto *member = qobject_cast<TvxUnionSubQuery *>(AOwner)) {
        VX_ASSERT(AUpdateParent == AOwner);
        fParentUnionSubQuery = member;
    } else {
        auto *group = qobject_cast<TvxDatasourceGroup *>(AUpdateParent);
        VX_ASSERT(qobject_cast<TvxDatasourceGroup *>(AOwner) && group);
        // Joins the group already during construction, so a new member appears at the end of the
        // group's list without a call to Add.
        SetGroup(group);
        fParentUnionSubQuery = group->ParentUnionSubQuery();
    }
    SQLContext()->OnSyntaxProviderChangedEvent()->AddHandler(
        vxMethod<&TvxDatasourceBase::SyntaxProviderChanged>(this));
}

TvxDatasourceBase::~TvxDatasourceBase()
{
    // The order matters: destruction is flagged first, the member then leaves its group while its
    // node still exists, and the nodes are freed last.
    BeginDestruction();
    if (TvxBaseSQLContext *context = SQLContext())
        context->OnSyntaxProviderChangedEvent()->RemoveHandler(
            vxMethod<&TvxDatasourceBase::SyntaxProviderChanged>(this));
    SetGroup(nullptr);
    // Still set only when LoadFromAST took a condition that LoadJoins never turned into links.
    delete ftmpJoin;
    ftmpJoin = nullptr;
    delete astFromSource;
    astFromSource = nullptr;
}

// Moves the member between groups and tells the roots involved. A move inside one FROM clause
// leaves the root's index and names untouched, because both groups share the same root. The member
// lands at the end of the new group; a caller that needs a position uses Insert.
void TvxDatasourceBase::SetGroup(TvxDatasourceGroup *AValue)
{
    if (AValue == fGroup)
        return;
    // Both roots are looked up before anything changes, since the old one can only be reached
    // through the old group.
    TvxDatasourceGroup *oldFrom = fGroup ? fGroup->FromClause() : nullptr;
    TvxDatasourceGroup *newFrom = AValue ? AValue->FromClause() : nullptr;
    if (fGroup)
        fGroup->DetachItem(this);
    if (oldFrom && oldFrom != newFrom)
        oldFrom->DatasourceLeft(this);
    fGroup = AValue;
    if (fGroup)
        fGroup->AttachItem(this);
    if (newFrom && oldFrom != newFrom)
        newFrom->DatasourceEntered(this);
    SetUpdateParent(fGroup);
}

TSQLJoinKind *TvxDatasourceBase::JoinKind() const
{
    return astFromSource ? astFromSource->JoinKind.get() : nullptr;
}

TSQLJoinKindClass TvxDatasourceBase::JoinKindClass() const
{
    TSQLJoinKind *kind = JoinKind();
    return kind ? &kind->ClassType() : nullptr;
}

// Swaps the join kind alone and takes ownership of AValue, freeing it when there is no node to
// hold it. The side types of the links are not adjusted here; SetJoinKind does that.
void TvxDatasourceBase::ReplaceJoinKind(TSQLJoinKind *AValue)
{
    if (!astFromSource) {
        delete AValue;
        return;
    }
    if (fGroup)
        fGroup->MemberChanging(this);
    astFromSource->JoinKind.Set(AValue);
}

// While BuildResultAST of the group has an index of links by owner in place, the answer comes from
// it; otherwise the group's links are scanned. Both give the same order, because the index is
// filled in list order.
QList<TvxLink *> TvxDatasourceBase::OwnedLinks() const
{
    if (!fGroup)
        return {};
    // Every link of the group, in order, that this member owns.
    const auto scan = [this] {
        QList<TvxLink *> links;
        for (int i = 0; i < fGroup->LinksCount(); ++i)
            if (fGroup->Links(i)->DatasourceOwner() == this)
                links << fGroup->Links(i);
        return links;
    };
    const auto *owned = fGroup->fOwnedLinksWhileBuilding;
    if (!owned)
        return scan();
    // A member that owns no links is absent from the index and gets an empty list.
    QList<TvxLink *> result = owned->value(this);
#ifndef NDEBUG
    VX_ASSERT(scan() == result);
#endif
    return result;
}

// Changes the join kind and brings the links owned by this member in line with it. Takes ownership
// of AValue, which is also freed when the change is refused. In a dialect without right joins the
// member is instead moved before its partners and the links are turned round.
void TvxDatasourceBase::SetJoinKind(TSQLJoinKind *AValue)
{
    std::unique_ptr<TSQLJoinKind> value(AValue);
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    const bool rightUnsupported = provider && !provider->IsSupportRightANSIJoin();
    // The check comes before any change, so a refusal leaves the model as it was. A partner
    // without a join kind does not stand in the way; one with a kind other than a left outer join
    // does.
    if (value && value->IsRightOuter() && rightUnsupported) {
        // Only when every partner can take a left join instead.
        for (TvxLink *link : OwnedLinks()) {
            TvxDatasourceBase *partner = link->RightDatasource();
            if (partner == this)
                partner = link->LeftDatasource();
            TSQLJoinKind *kind = partner ? partner->JoinKind() : nullptr;
            if (kind && !kind->IsLeftOuter()) {
                if (QueryBuilder() && QueryBuilder()->OnShowError)
                    QueryBuilder()->OnShowError(VXQB_MSG("fsqFailedChangeJoinType", "Failed to change the join type"));
                return;
            }
        }
    }
    const bool lo = value && value->IsLeftOuter();
    const bool ro = value && value->IsRightOuter();
    {
        TvxModelUpdateScope update(this);
        ReplaceJoinKind(value.release());
        if (fGroup) {
            const bool whereOuter =
                provider && (provider->IsSupportOracleJoins() || provider->IsSupportTransactSQLJoins());
            for (TvxLink *link : OwnedLinks()) {
                // Conditions kept in WHERE can express an outer join only in dialects with their
                // own syntax for it, so elsewhere these links keep their side types.
                if (link->Place() == lpWhere && !whereOuter)
                    continue;
                // l and r assume that this member is at the right end of the link, as in the SQL
                // text. A left join gives l = ltOuter and r = ltInner: the rows of the partner on
                // the left are all kept.
                const TvxQueryBuilderLinkSideType l = lo ? ltOuter : ltInner;
                const TvxQueryBuilderLinkSideType r = ro ? ltOuter : ltInner;
                // Side types set directly: the join kind is already in place.
                if (!link->Simple() || ContainsDatasource(link->RightDatasource(), true)) {
                    // The recursive test also finds a data source deep inside this member when the
                    // member is a group.
                    link->SetSideTypesDirect(l, r);
                } else {
                    // The member is at the left end of the link, so the sides trade places: a left
                    // join is stored as inner on the left and outer on the right.
                    link->SetSideTypesDirect(r, l);
                }
            }
            if (ro && rightUnsupported) {
                // A right join becomes a left join seen from the partner.
                const QList<TvxLink *> links = OwnedLinks();
                // Finds the earliest place among the ends of the owned links. In A, B, C with C
                // right joined to B, the position is 1 and the order becomes A, C, B. An end that
                // is not a direct member of the group has index -1 and counts as 0.
                int position = fGroup->IndexOf(this);
                for (TvxLink *link : links)
                    for (TvxDatasourceBase *member : link->Datasources())
                        position = std::min(position, std::max(0, fGroup->IndexOf(member)));
                TvxDatasourceGroup *group = fGroup;
                // Taken out and put back without SetGroup, so the member keeps its group and its
                // links. The position is never beyond the member's old index, so the removal does
                // not shift it.
                group->InternalExtract(this);
                group->InternalInsert(position, this);
                group->RequestReorder();
                for (TvxLink *link : links) {
                    if (link->Simple())
                        link->SwapSides();
                    link->CalcEndpoints();
                }
            }
        }
        if (auto *query = qobject_cast<TvxDatasourceQuery *>(this)) {
            TSQLJoinKind *kind = JoinKind();
            if (kind &&
                (kind->InheritsFrom(TSQLJoinKindCrossApply::StaticClass()) ||
                 kind->InheritsFrom(TSQLJoinKindOuterApply::StaticClass())))
                if (query->Query() && query->Query()->SubQueryAST()) {
                    // APPLY already lets the subquery see the sources before it, so the LATERAL
                    // mark is dropped, and the subquery's cached tree with it so that the next
                    // build shows the change.
                    query->Query()->SubQueryAST()->Lateral = false;
                    query->Query()->FreeResultAST();
                }
        }
        NotifySQLUpdated();
    }
    // The lines are redrawn only after the update scope has closed, when members and links have
    // their final order.
    RealignLinks();
    InvalidateLinks();
}

// Nil removes the join kind. Otherwise a new node of the class takes over the settings of the old
// one before it replaces it.
void TvxDatasourceBase::SetJoinKindClass(TSQLJoinKindClass AClass)
{
    if (AClass == JoinKindClass())
        return;
    TSQLJoinKind *node = nullptr;
    if (AClass) {
        node = static_cast<TSQLJoinKind *>(AClass->Create(SQLContext()));
        if (TSQLJoinKind *old = JoinKind())
            node->Assign(old);
    }
    SetJoinKind(node);
}

void TvxDatasourceBase::SetNaturalUILinkFocused(bool AValue)
{
    if (AValue == fNaturalUILinkFocused)
        return;
    fNaturalUILinkFocused = AValue;
    InvalidateLinks();
}

// Takes ownership of fs and frees the node held before, unless it is the same node. The result
// tells whether the node carries a join kind.
bool TvxDatasourceBase::LoadFromAST(TSQLFromSource *fs)
{
    if (fGroup)
        fGroup->MemberChanging(this);
    if (fs != astFromSource) {
        delete astFromSource;
        astFromSource = fs;
    }
    delete ftmpJoin;
    ftmpJoin = nullptr;
    if (fs) {
        fs->Data = static_cast<TvxDatasourceBase *>(this);
        // The ON condition is taken out of the node and held until LoadJoins. From then on the
        // model's own node has no condition, and BuildResultAST writes one from the links.
        ftmpJoin = fs->JoinOn.Extract();
    }
    // The root is told about the new node as well as about a possible new name; for the root group
    // itself fGroup is nil and both calls are skipped.
    if (fGroup && fGroup->FromClause())
        fGroup->FromClause()->FromSourceReplaced(this);
    if (fGroup && fGroup->FromClause())
        fGroup->FromClause()->DatasourceRenamed(this);
    NotifySQLUpdated();
    return fs && fs->JoinKind.get();
}

// Second pass of loading, to be run once the members of the group exist, because a condition
// refers to other members by their data sources. A member without a join kind has nothing to load.
void TvxDatasourceBase::LoadJoins()
{
    if (!JoinKind())
        return;
    if (ftmpJoin) {
        TSQLExpressionItem *join = ftmpJoin;
        // Cleared before the call because AddLinksFromExpression takes ownership even when it
        // throws; otherwise the destructor would free the condition again.
        ftmpJoin = nullptr;
        AddLinksFromExpression(join);
    } else if (IsApplyOrCross(JoinKind()) && fGroup) {
        TvxModelUpdateScope update(fGroup);
        // The first member has nothing before it to join with, so its join kind is dropped instead
        // of getting a link.
        if (fGroup->IndexOf(this) <= 0) {
            SetJoinKind(nullptr);
        } else {
            // A cross join or an APPLY has no condition, so a link without one stands for the join
            // in the model.
            auto *link = new TvxLink(fGroup, QueryBuilder());
            link->SetLinkParamsInternal(this, nullptr, false, lpFrom);
            fGroup->CreateLinkControl(link);
        }
    }
    // Read again, since the branch above may have removed the join kind.
    if (JoinKind() && JoinKind()->Natural)
        AddNaturalLinks();
}

namespace {
// Takes the simple join conditions of AAnd (at any depth of nested ANDs) out
// into links owned by AOwner; true when nothing is left of AAnd.
bool SplitOnAnd(TvxDatasourceBase *AOwner, TSQLExpressionAnd *AAnd, QList<TvxLink *> &ALinks,
                const std::function<TvxLink *(TSQLExpressionItem *)> &AMakeLink)
{
    int i = 0;
    while (i < AAnd->Count()) {
        TSQLExpressionItem *term = AAnd->Items(i);
        // In X AND (Y AND Z) with only Y and Z simple, the inner AND empties itself into two links
        // and is deleted, which leaves X. An inner AND that keeps some terms stays in place.
        if (auto *inner = dynamic_cast<TSQLExpressionAnd *>(UnwrapBrackets(term))) {
            if (SplitOnAnd(AOwner, inner, ALinks, AMakeLink))
                AAnd->Delete(i);
            else
                ++i;
        } else if (TvxLink::IsSimpleJoinCondition(AOwner, term)) {
            // The index stays put after a removal because the next term has moved into this slot.
            // Extract hands the term over to the new link.
            ALinks << AMakeLink(AAnd->Extract(i));
        } else {
            ++i;
        }
    }
    return AAnd->Count() == 0;
}
} // namespace

// Takes ownership of AExpression and divides it among links owned by this member. Of X AND Y AND Z
// with only Y simple, Y gets its own link and X AND Z share a second one. An OR, or a single
// condition that is not simple, becomes one link as a whole. Throws when this member is first in
// its group, as there is nothing to join with.
QList<TvxLink *> TvxDatasourceBase::AddLinksFromExpression(TSQLExpressionItem *AExpression)
{
    VX_ASSERT(AExpression != nullptr);
    std::unique_ptr<TSQLExpressionItem> condition(AExpression);
    if (!fGroup || fGroup->IndexOf(this) <= 0)
        throw EvxQueryBuilderError(QStringLiteral("Links cannot be added to the first datasource of the group"));
    TvxDatasourceGroup *group = fGroup;
    // The reordering at the end of the update may free a link that joins
    // nothing: only the links it kept are answered.
    QList<QPointer<TvxLink>> made;
    {
        TvxModelUpdateScope update(group);
        QList<TvxLink *> links;
        auto makeLink = [this, group, &made](TSQLExpressionItem *ACondition) {
            auto *link = new TvxLink(group, QueryBuilder());
            made << link;
            link->SetLinkParamsInternal(this, ACondition, false, lpFrom);
            group->CreateLinkControl(link);
            return link;
        };
        TSQLExpressionItem *unwrapped = UnwrapBrackets(condition.get());
        if (auto *all = dynamic_cast<TSQLExpressionAnd *>(unwrapped)) {
            if (SplitOnAnd(this, all, links, makeLink))
                condition.reset();
            else if (all->Count() == 1 && all == condition.get())
                condition.reset(all->Extract(0));
        } else if (!dynamic_cast<TSQLExpressionLogicalCollection *>(unwrapped) &&
                   TvxLink::IsSimpleJoinCondition(this, condition.get())) {
            makeLink(condition.release());
        }
        // Whatever could not be split off goes into a single link, so no part of the condition is
        // lost.
        if (condition)
            makeLink(condition.release());
    }
    QList<TvxLink *> result;
    for (const QPointer<TvxLink> &link : std::as_const(made))
        if (link)
            result << link.data();
    return result;
}

// Shows a natural join as links between the fields it matches implicitly. Fields with equal names
// on both sides are paired, one link for each pair, and the links are marked with NaturalUI so
// that RemoveNaturalLinks can find them again.
QList<TvxLink *> TvxDatasourceBase::AddNaturalLinks()
{
    QList<TvxLink *> result;
    if (!fGroup || fGroup->IsDestroying() || !JoinKind() || !JoinKind()->Natural)
        return result;
    TvxDatasourceGroup *group = fGroup;
    TvxModelUpdateScope update(group);
    // This link serves first as a probe: CalcEndpoints works out which two data sources the join
    // connects. It is freed on return unless it is needed at the end.
    std::unique_ptr<TvxLink> first(new TvxLink(group, QueryBuilder()));
    first->SetLinkParamsInternal(this, nullptr, false, lpFrom);
    first->CalcEndpoints();
    TvxDatasource *left = first->LeftDatasource();
    TvxDatasource *right = first->RightDatasource();
    if (!left || !right)
        return result;
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    const bool caseSensitive = provider && provider->IsIdentifiersCaseSensitive();
    TvxMetadataFieldsList *leftFields = left->Fields();
    TvxMetadataFieldsList *rightFields = right->Fields();
    if (leftFields && rightFields) {
        for (int i = 0; i < leftFields->Count(); ++i) {
            TvxMetadataField *lf = leftFields->Items(i);
            for (int j = 0; j < rightFields->Count(); ++j) {
                TvxMetadataField *rf = rightFields->Items(j);
                const QString ln = lf->NameStr(), rn = rf->NameStr();
                // With case-insensitive identifiers Id and ID count as the same field; with
                // case-sensitive ones they do not and no link is made.
                if (caseSensitive ? ln != rn : ln.toLower() != rn.toLower())
                    continue;
                auto *link = new TvxLink(group, QueryBuilder());
                link->SetLinkParamsInternal(this, nullptr, false, lpFrom);
                link->SetLeftDatasource(left);
                link->SetRightDatasource(right);
                link->SetLeftField(static_cast<TSQLQualifiedName *>(lf->Name()->Clone(SQLContext())));
                link->SetRightField(static_cast<TSQLQualifiedName *>(rf->Name()->Clone(SQLContext())));
                link->SetNaturalUI(true);
                group->CreateLinkControl(link);
                result << link;
            }
        }
    }
    // Without a common field the probe itself becomes the link, so the join still has something to
    // show.
    if (result.isEmpty()) {
        first->SetNaturalUI(true);
        group->CreateLinkControl(first.get());
        result << first.release();
    }
    return result;
}

void TvxDatasourceBase::RemoveNaturalLinks()
{
    if (!fGroup || fGroup->IsDestroying())
        return;
    TvxDatasourceGroup *group = fGroup;
    TvxModelUpdateScope update(group);
    // Goes backwards because a deleted link leaves the list. The index is tested again on each
    // round, as the list may have shrunk by more than one entry.
    for (int i = group->LinksCount() - 1; i >= 0; --i) {
        if (i >= group->LinksCount())
            continue;
        TvxLink *link = group->Links(i);
        if (link->DatasourceOwner() == this && link->Place() != lpWhere && link->NaturalUI()) {
            link->SetNaturalUI(false);
            delete link;
        }
    }
}

void TvxDatasourceBase::RealignLinks()
{
    if (!fParentUnionSubQuery || !fParentUnionSubQuery->FromClause())
        return;
    // Searches the whole FROM clause, not only the own group: a link of an outer group can end at
    // a data source inside a nested one.
    for (TvxLink *link : fParentUnionSubQuery->FromClause()->GetLinksRecursive())
        if (IvxLinkControl *control = link->ILinkControl())
            if (link->LeftDatasource() == this || link->RightDatasource() == this) {
                control->UpdateLine();
                control->Invalidate();
            }
}

void TvxDatasourceBase::InvalidateLinks()
{
    // Unlike RealignLinks this looks only at the links of the member's own group.
    if (!fGroup)
        return;
    for (int i = 0; i < fGroup->LinksCount(); ++i) {
        TvxLink *link = fGroup->Links(i);
        if (link->LeftDatasource() == this || link->RightDatasource() == this)
            if (IvxLinkControl *control = link->ILinkControl())
                control->Invalidate();
    }
}

QString TvxDatasourceBase::GetDataSourceName()
{
    return GetResultSQL();
}

void TvxDatasourceBase::DoSyntaxProviderChanged() {}

void TvxDatasourceBase::SyntaxProviderChanged(QObject *)
{
    if (!IsDestroying())
        DoSyntaxProviderChanged();
}

void TvxDatasourceBase::SaveLayout(vxplatform::IvxXMLDOMDocument &, const vxplatform::IvxXMLDOMElement &,
                                   TSQLBuilder *)
{
}

void TvxDatasourceBase::LoadLayout(const vxplatform::IvxXMLDOMElement &, TSQLBuilder *) {}

void TvxDatasourceBase::UpdateChecks() {}

void TvxDatasourceBase::GetDatasources(QList<TvxDatasource *> &) {}

// The class test uses inheritance, so asking for a base class also collects objects of classes
// derived from it.
void TvxDatasourceBase::GetDatasourceByClass(TvxControlOwnerClass AClass, QList<TvxDatasourceBase *> &AList)
{
    if (metaObject()->inherits(AClass))
        AList << this;
}

bool TvxDatasourceBase::ContainsDatasource(TvxDatasourceBase *ds, bool)
{
    return ds == this;
}

// Follows the first member of each group downwards: for ((A, B), C) the answer is A. An empty
// group on the way ends the search with nil.
TvxDatasource *TvxDatasourceBase::FirstLeafDatasource()
{
    TvxDatasourceBase *walk = this;
    while (auto *group = qobject_cast<TvxDatasourceGroup *>(walk)) {
        if (group->Count() == 0)
            return nullptr;
        walk = group->Items(0);
    }
    return qobject_cast<TvxDatasource *>(walk);
}

// Joins copies of the conditions of the owned links that belong in FROM. Links placed in WHERE are
// left out here and are written by AddWhereJoinConditions.
TSQLExpressionItem *TvxDatasourceBase::BuildJoinCondition()
{
    if (!fGroup || fGroup->LinksCount() == 0)
        return nullptr;
    QList<TSQLExpressionItem *> conditions;
    for (TvxLink *link : OwnedLinks())
        if (link->Place() == lpFrom && link->LinkExpression())
            conditions << link->LinkExpression();
    return AndOfCopies(SQLContext(), conditions);
}

TastNode *TvxDatasourceBase::BuildResultAST()
{
    if (!astFromSource)
        return nullptr;
    // Whoever reads the fields of a result tree fixes it up first (which
    // computes them): the copies up the tree carry none.
    TvxFromSourceFieldsLeftToFixup fieldsLeft;
    auto *copy = static_cast<TSQLFromSource *>(astFromSource->Clone(SQLContext()));
    // Points the copy at the model object, so that ModelObjectOf works on the built tree too.
    copy->Data = static_cast<TvxDatasourceBase *>(this);
    // The condition is set even when this member owns no link; it is then nil and the copy has no
    // ON part.
    if (fGroup && fGroup->LinksCount() > 0)
        copy->JoinOn.Set(BuildJoinCondition());
    return copy;
}

void TvxDatasourceBase::GetASTChildren(TastNodesList &AList)
{
    TvxQueryBuilderControlOwner::GetASTChildren(AList);
    if (astFromSource)
        AList.append(astFromSource);
}

// ---------------------------------------------------------------------------
// TvxDatasourceGroup

TvxDatasourceGroup::TvxDatasourceGroup(TvxUnionSubQuery *AOwner, TvxQueryBuilderCore *AQueryBuilder)
    : TvxDatasourceBase(AOwner, AQueryBuilder, AOwner)
{
    // Being its own fFromClause is what marks the root. The two counters record changes of the
    // tree and, separately, changes at the tail of the root's list; FromSourceNodes compares them
    // to decide whether its list can be continued.
    fFromClause = this;
    fItems.SetChangeCounter(&fTreeChanges);
    fItems.SetAppendCounter(&fTailChanges);
    astFromSource = TSQLFromClause::Create(SQLContext());
    astFromSource->Data = static_cast<TvxDatasourceBase *>(this);
}

TvxDatasourceGroup::TvxDatasourceGroup(TvxDatasourceGroup *AOwner, TvxQueryBuilderCore *AQueryBuilder,
                                       TvxDatasourceGroup *AUpdateParent)
    : TvxDatasourceBase(AOwner, AQueryBuilder, AUpdateParent)
{
    fFromClause = AOwner;
    // A nested group counts its changes in the root's counter but sets no append counter, so an
    // append inside it makes the root build its node list anew.
    fItems.SetChangeCounter(&AOwner->fTreeChanges);
}

TvxDatasourceGroup::~TvxDatasourceGroup()
{
    // Links go before members because they refer to them, and each list is emptied from the end.
    // Nested groups skip the arranging step: the root has done it for the whole tree.
    BeginDestruction();
    if (fFromClause == this)
        ArrangeForFreeing();
    while (!fLinks.isEmpty())
        delete fLinks.last(); // detaches itself
    while (!fItems.isEmpty()) {
        TvxDatasourceBase *item = fItems.last();
        delete item; // leaves the group
        // The member normally removed itself on leaving the group. Removing it again makes sure
        // that the loop ends; the pointer is only compared here, not followed.
        fItems.removeOne(item);
    }
}

// A nested group may have no node yet, so one is made before the first member comes in. A member
// already in this group keeps its place, and its present index is the answer.
int TvxDatasourceGroup::Add(TvxDatasourceBase *ADatasource)
{
    if (!astFromSource) {
        astFromSource = TSQLFromGroup::Create(SQLContext());
        astFromSource->Data = static_cast<TvxDatasourceBase *>(this);
    }
    if (ADatasource->Group() != this)
        ADatasource->SetGroup(this);
    NotifySQLUpdated();
    return IndexOf(ADatasource);
}

void TvxDatasourceGroup::Insert(int AIndex, TvxDatasourceBase *ADatasource)
{
    if (ADatasource->Group() != this)
        ADatasource->SetGroup(this);
    // SetGroup has put a new member at the end, so it is taken out and inserted where it belongs.
    // The index counts the list without the member: moving A of A, B, C to 2 gives B, C, A.
    // Indexes out of range are clamped to the nearest end.
    fItems.removeOne(ADatasource);
    fItems.insert(std::clamp(AIndex, 0, static_cast<int>(fItems.size())), ADatasource);
    NotifySQLUpdated();
}

void TvxDatasourceGroup::Delete(int AIndex)
{
    TvxDatasourceBase *item = fItems.at(AIndex);
    // A data source goes through its own Delete, which may refuse; other members are freed
    // directly inside an update scope.
    if (auto *ds = qobject_cast<TvxDatasource *>(item)) {
        ds->Delete();
        return;
    }
    TvxModelUpdateScope update(this);
    InternalDelete(AIndex);
    NotifySQLUpdated();
}

// Answers the index the member had, or -1 when it is not in this group or when the data source
// refused to be deleted.
int TvxDatasourceGroup::Remove(TvxDatasourceBase *Item)
{
    const int index = IndexOf(Item);
    if (index < 0)
        return -1;
    if (auto *ds = qobject_cast<TvxDatasource *>(Item))
        return ds->Delete() ? index : -1;
    Delete(index);
    return index;
}

void TvxDatasourceGroup::Clear()
{
    TvxModelUpdateScope update(this);
    // The same steps as in the destructor, but the group itself stays usable with empty lists.
    ArrangeForFreeing();
    while (!fLinks.isEmpty())
        delete fLinks.last();
    while (!fItems.isEmpty()) {
        TvxDatasourceBase *item = fItems.last();
        delete item;
        fItems.removeOne(item);
    }
    NotifySQLUpdated();
}

// Has the child lists sorted to match the coming deletions. The root does this for the collected
// objects because it owns the members of the nested groups too.
void TvxDatasourceGroup::ArrangeForFreeing()
{
    QList<TvxQueryBuilderControlOwner *> order;
    CollectFreeingOrder(order);
    fFromClause->PutChildrenLast(order);
}

// Lists the contents in exactly the reverse of the order in which they are freed. For a group A,
// G(B, C) with link L the list is A, G, B, C, L, while freeing takes L, C, B, G, A. A change to
// the order of deletion has to be matched here.
void TvxDatasourceGroup::CollectFreeingOrder(QList<TvxQueryBuilderControlOwner *> &AOrder)
{
    QList<TvxQueryBuilderControlOwner *> own;
    own.reserve(fItems.size() + fLinks.size());
    for (TvxDatasourceBase *item : fItems) {
        AOrder.append(item);
        own.append(item);
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(item))
            group->CollectFreeingOrder(AOrder);
    }
    for (TvxLink *link : fLinks) {
        AOrder.append(link);
        own.append(link);
    }
    // Update children are kept per group, so each group arranges just its direct members and
    // links.
    PutUpdateChildrenLast(own);
}

// Takes the member out of the list but leaves its Group unchanged. The caller has to put it back,
// as SetJoinKind does, or move it on.
TvxDatasourceBase *TvxDatasourceGroup::InternalExtract(TvxDatasourceBase *AItem)
{
    return fItems.removeOne(AItem) ? AItem : nullptr;
}

void TvxDatasourceGroup::InternalDelete(int AIndex)
{
    TvxDatasourceBase *item = fItems.at(AIndex);
    delete item;
    fItems.removeOne(item);
}

void TvxDatasourceGroup::InternalRemove(TvxDatasourceBase *AItem)
{
    const int index = IndexOf(AItem);
    if (index >= 0)
        InternalDelete(index);
}

void TvxDatasourceGroup::AttachItem(TvxDatasourceBase *AItem)
{
    // The test keeps a member from being listed twice.
    if (!fItems.contains(AItem))
        fItems.append(AItem);
}

void TvxDatasourceGroup::DetachItem(TvxDatasourceBase *AItem)
{
    fItems.removeOne(AItem);
}

// Made at the first request from the data sources present, then kept current by DatasourceEntered,
// DatasourceLeft and DatasourceRenamed. Until it exists those calls skip it. Valid on the root
// only.
TvxDatasourceIndex *TvxDatasourceGroup::DatasourceIndex()
{
    VX_ASSERT(fFromClause == this);
    if (!fDatasourceIndex) {
        fDatasourceIndex = std::make_unique<TvxDatasourceIndex>();
        for (TvxDatasource *ds : GetDatasources())
            fDatasourceIndex->Add(ds);
    }
    return fDatasourceIndex.get();
}

TvxDatasourceNames *TvxDatasourceGroup::DatasourceNames()
{
    VX_ASSERT(fFromClause == this);
    // Also made on first use; from then on the same notifications keep it up to date.
    if (!fDatasourceNames)
        fDatasourceNames = std::make_unique<TvxDatasourceNames>(this);
    return fDatasourceNames.get();
}

void TvxDatasourceGroup::DatasourceAliasChanged(TvxDatasourceBase *AItem)
{
    if (fDatasourceNames)
        fDatasourceNames->Changed(AItem);
}

void TvxDatasourceGroup::DatasourceEntered(TvxDatasourceBase *AItem)
{
    if (fDatasourceNames)
        fDatasourceNames->Add(AItem);
    if (!fDatasourceIndex)
        return;
    // The index holds data sources only, so a group that moves in brings those at all its depths
    // with it.
    if (auto *group = qobject_cast<TvxDatasourceGroup *>(AItem)) {
        for (TvxDatasource *ds : group->GetDatasources())
            fDatasourceIndex->Add(ds);
    } else {
        fDatasourceIndex->Add(AItem);
    }
}

void TvxDatasourceGroup::DatasourceLeft(TvxDatasourceBase *AItem)
{
    if (fDatasourceNames)
        fDatasourceNames->Remove(AItem);
    if (!fDatasourceIndex)
        return;
    // A group that leaves while it is freed has lost its members already.
    if (auto *group = qobject_cast<TvxDatasourceGroup *>(AItem)) {
        for (TvxDatasource *ds : group->GetDatasources())
            fDatasourceIndex->Remove(ds);
    }
    // Also needed for objects under destruction: the call then comes from the base destructor,
    // where the casts no longer recognise the derived class.
    fDatasourceIndex->Remove(AItem);
}

void TvxDatasourceGroup::DatasourceRenamed(TvxDatasourceBase *AItem)
{
    DatasourceAliasChanged(AItem);
    // Groups are not in the index, so only the names need to hear about them.
    if (fDatasourceIndex && !qobject_cast<TvxDatasourceGroup *>(AItem))
        fDatasourceIndex->Renamed(AItem);
}

void TvxDatasourceGroup::AttachLink(TvxLink *ALink)
{
    if (!fLinks.contains(ALink))
        fLinks.append(ALink);
}

void TvxDatasourceGroup::DetachLink(TvxLink *ALink)
{
    fLinks.removeOne(ALink);
}

bool TvxDatasourceGroup::IsDatasourceBefore(TvxDatasourceBase *ADatasource, TvxDatasourceBase *AMember) const
{
    // The member of this group that holds ADatasource is found by walking up
    // from it (a member holds it when it is the member or a group around it)
    // instead of asking every member before AMember.
    const int index = IndexOf(AMember);
    // Index 0 has nothing before it, and -1 means that AMember is not in this group.
    if (index <= 0 || !ADatasource)
        return false;
    TvxDatasourceBase *walk = ADatasource;
    while (walk && walk->Group() != this)
        walk = walk->Group();
    if (!walk)
        return false;
    // For A, G(B), C the walk from B ends at G, whose index is 1. So B is before C (1 < 2) but not
    // before G, the group that holds it.
    const int at = fItems.indexOf(walk);
    return at >= 0 && at < index;
}

void TvxDatasourceGroup::GetLinks(QList<TvxLink *> &AList) const
{
    AList.append(fLinks.List());
}

// Own links come first, followed by those of the nested groups in member order. New links are
// appended to what the list already holds.
void TvxDatasourceGroup::GetLinksRecursive(QList<TvxLink *> &AList) const
{
    AList.append(fLinks.List());
    for (TvxDatasourceBase *item : fItems)
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(item))
            group->GetLinksRecursive(AList);
}

bool TvxDatasourceGroup::HasLinkInPlace(TvxQueryBuilderLinkPlace APlace) const
{
    for (TvxLink *link : fLinks)
        if (link->Place() == APlace)
            return true;
    for (TvxDatasourceBase *item : fItems)
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(item))
            if (group->HasLinkInPlace(APlace))
                return true;
    return false;
}

QList<TvxLink *> TvxDatasourceGroup::GetLinksRecursive() const
{
    QList<TvxLink *> result;
    GetLinksRecursive(result);
    return result;
}

// Accepts nil, so the answer of AddLinkAST can be passed on directly even when the link was freed.
// Nothing is created while the controls of the group or of the link's owner are missing.
void TvxDatasourceGroup::CreateLinkControl(TvxLink *ALink)
{
    if (ALink && ControlsCreated() && ALink->IsOwnerControlsCreated())
        ALink->CreateControl();
}

// Lists the way from the root down to the data source, both included: for B inside G the chain is
// root, G, B.
QList<TvxDatasourceBase *> TvxDatasourceGroup::ChainTo(TvxDatasourceBase *ADatasource) const
{
    QList<TvxDatasourceBase *> chain;
    for (TvxDatasourceBase *walk = ADatasource; walk; walk = walk->Group())
        chain.prepend(walk);
    return chain;
}

// Finds the member that should carry the condition: the last one, in list order, of those it
// refers to, at the level where their paths part. In root(A, G(B, C), D) a condition on A and C
// belongs to G, and one on B and C belongs to C. Answers nil when it refers to no data source of
// this subquery.
TvxDatasourceBase *TvxDatasourceGroup::CalcLinkOwnerFromExpression(TSQLExpressionItem *AST)
{
    if (!AST)
        return nullptr;
    TastNodesList sources;
    AST->GetReferencedDatasourcesRecursive(sources);
    QList<QList<TvxDatasourceBase *>> chains;
    QList<TvxDatasourceBase *> seen;
    for (TastNodeBase *node : sources) {
        auto *object = static_cast<TvxDatasourceBase *>(node->Data);
        // Leaves out repeated sources and those of another union member, for example an outer
        // query that the condition refers to; their chains would share no root with the others.
        if (!object || seen.contains(object) || object->ParentUnionSubQuery() != ParentUnionSubQuery())
            continue;
        seen << object;
        chains << ChainTo(object);
    }
    if (chains.isEmpty())
        return nullptr;
    TvxDatasourceBase *common = nullptr;
    for (;;) {
        // One path has ended, so the members no longer differ. For a condition on A alone the
        // chain root, A is used up and the answer is A itself.
        if (std::any_of(chains.begin(), chains.end(), [](const auto &c) { return c.isEmpty(); }))
            return common;
        TvxDatasourceBase *head = chains.first().first();
        if (!std::all_of(chains.begin(), chains.end(), [head](const auto &c) { return c.first() == head; }))
            break;
        common = head;
        for (auto &chain : chains)
            chain.removeFirst();
    }
    TvxDatasourceBase *owner = nullptr;
    int best = -1;
    for (const auto &chain : chains) {
        TvxDatasourceBase *member = chain.first();
        const int index = member->Group() ? member->Group()->IndexOf(member) : -1;
        // The remaining heads are different members of the same group, so their indexes differ and
        // the highest one wins. A condition can only be written at the last member it needs, after
        // the others are in scope.
        if (index > best) {
            best = index;
            owner = member;
        }
    }
    return owner;
}

// Takes ownership of AST and makes a link in the group of its owner, which may be a nested group
// instead of this one. Without a given owner it is worked out from the expression, which must then
// refer to at least one data source. Controls are not created here.
TvxLink *TvxDatasourceGroup::AddLinkAST(TvxDatasourceBase *ADatasourceOwner, TSQLExpressionItem *AST,
                                        TvxQueryBuilderLinkPlace APlace, bool ANewFlag)
{
    std::unique_ptr<TSQLExpressionItem> condition(AST);
    if (Log().IsActive())
        Log().DebugFmt(QStringLiteral("TvxDatasourceGroup(%p).AddLinkAST: Expression = \"%s\""),
                       static_cast<const void *>(this),
                       AST ? AST->SimpleSQL(SQLContext()->SQLBuilderExpression()) : QString());
    if (!ADatasourceOwner)
        ADatasourceOwner = CalcLinkOwnerFromExpression(AST);
    VX_ASSERT_MSG(ADatasourceOwner != nullptr,
                  QStringLiteral("Invalid parameter to TvxFromClause.AddLinkAST:can't calc ADatasourceOwner"));
    TvxDatasourceGroup *group = ADatasourceOwner->Group() ? ADatasourceOwner->Group() : this;
    // The reordering at the end of the update frees a link that joins
    // nothing (a condition on one data source): the answer is then nil.
    QPointer<TvxLink> link;
    {
        TvxModelUpdateScope update(group);
        link = new TvxLink(group, QueryBuilder());
        link->SetLinkParamsInternal(ADatasourceOwner, condition.release(), ANewFlag, APlace);
        group->RequestReorder();
    }
    return link.data();
}

// Works like the version with an expression, except that the ends are given as data sources and
// the owner is required.
TvxLink *TvxDatasourceGroup::AddLinkAST(TvxDatasourceBase *ADatasourceOwner, TvxDatasource *ALeftDatasource,
                                        TvxDatasource *ARightDatasource, TvxQueryBuilderLinkPlace APlace,
                                        bool ANewFlag)
{
    VX_ASSERT(ADatasourceOwner != nullptr);
    TvxDatasourceGroup *group = ADatasourceOwner->Group() ? ADatasourceOwner->Group() : this;
    QPointer<TvxLink> link;
    {
        TvxModelUpdateScope update(group);
        link = new TvxLink(group, QueryBuilder());
        link->SetLinkParams(ADatasourceOwner, ALeftDatasource, ANewFlag, APlace, ARightDatasource);
        group->RequestReorder();
    }
    return link.data();
}

// The direction counts: a link from A.x to B.y is not found when B is given as the left side. Own
// links are tried before those of nested groups, and links that are not simple are passed over.
TvxLink *TvxDatasourceGroup::FindLink(TvxDatasource *LeftDatasource, TSQLQualifiedName *LeftField,
                                      TvxDatasource *RightDatasource, TSQLQualifiedName *RightField) const
{
    for (TvxLink *link : fLinks)
        if (link->Simple() && link->LeftDatasource() == LeftDatasource && link->RightDatasource() == RightDatasource &&
            link->LeftField() && link->RightField() &&
            SQLContext()->CompareQualifiedNames(link->LeftField(), LeftField) == 0 &&
            SQLContext()->CompareQualifiedNames(link->RightField(), RightField) == 0)
            return link;
    for (TvxDatasourceBase *item : fItems)
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(item))
            if (TvxLink *link = group->FindLink(LeftDatasource, LeftField, RightDatasource, RightField))
                return link;
    return nullptr;
}

TvxLink *TvxDatasourceGroup::FindLink(TvxDatasource *LeftDatasource, const QString &ALeftField,
                                      TvxDatasource *RightDatasource, const QString &ARightField) const
{
    std::unique_ptr<TSQLQualifiedName> left(SQLContext()->ParseQualifiedName(ALeftField));
    std::unique_ptr<TSQLQualifiedName> right(SQLContext()->ParseQualifiedName(ARightField));
    // Text that does not parse as a qualified name finds nothing.
    if (!left || !right)
        return nullptr;
    return FindLink(LeftDatasource, left.get(), RightDatasource, right.get());
}

// Takes the node's items out and makes a model object for each one, recursing through nested
// groups. Nil stands for an empty FROM and gets a fresh node of the kind that fits this level. New
// members are appended, so those already in the group stay. The answer is true when a join kind
// was found at any depth.
bool TvxDatasourceGroup::LoadFromAST(TSQLFromSource *fs)
{
    auto *node = dynamic_cast<TSQLFromGroup *>(fs);
    VX_ASSERT(fs == nullptr || node != nullptr);
    if (!node)
        node = fFromClause == this ? TSQLFromClause::Create(SQLContext()) : TSQLFromGroup::Create(SQLContext());
    bool result = TvxDatasourceBase::LoadFromAST(node);
    TvxModelUpdateScope update(this);
    TvxTakenItems<TSQLFromSource> items(node);
    while (!items.AtEnd()) {
        TSQLFromSource *item = items.Next();
        TvxDatasourceBase *member;
        // The new member is owned by the root but placed in this group; its constructor already
        // adds it to the list.
        if (dynamic_cast<TSQLFromGroup *>(item))
            member = new TvxDatasourceGroup(fFromClause, QueryBuilder(), this);
        else
            member = CreateDatasourceFor(DatasourceKindFor(item), fFromClause, QueryBuilder(), this);
        item->Data = member;
        if (member->LoadFromAST(item))
            result = true;
        // Controls come after loading, when the member has its node.
        if (member->IsOwnerControlsCreated())
            member->CreateControl();
    }
    return result;
}

void TvxDatasourceGroup::LoadJoins()
{
    TvxDatasourceBase::LoadJoins();
    // Works on a copy, and asks whether each member is still alive, because loading a join closes
    // an update scope that may reorder the members or free some of them.
    const QList<TvxDatasourceBase *> items = fItems;
    for (TvxDatasourceBase *item : items)
        if (IsAlive(item))
            item->LoadJoins();
}

void TvxDatasourceGroup::UpdateChecks()
{
    for (TvxDatasourceBase *item : fItems)
        item->UpdateChecks();
}

void TvxDatasourceGroup::SaveLayout(vxplatform::IvxXMLDOMDocument &ADocument,
                                    const vxplatform::IvxXMLDOMElement &AElement, TSQLBuilder *ASQLBuilder)
{
    for (TvxDatasourceBase *item : fItems)
        item->SaveLayout(ADocument, AElement, ASQLBuilder);
}

void TvxDatasourceGroup::LoadLayout(const vxplatform::IvxXMLDOMElement &AElement, TSQLBuilder *ASQLBuilder)
{
    for (TvxDatasourceBase *item : fItems)
        item->LoadLayout(AElement, ASQLBuilder);
}

void TvxDatasourceGroup::GetDatasources(QList<TvxDatasource *> &AList)
{
    for (TvxDatasourceBase *item : fItems)
        item->GetDatasources(AList);
}

QList<TvxDatasource *> TvxDatasourceGroup::GetDatasources()
{
    QList<TvxDatasource *> result;
    GetDatasources(result);
    return result;
}

void TvxDatasourceGroup::GetDatasourceByClass(TvxControlOwnerClass AClass, QList<TvxDatasourceBase *> &AList)
{
    TvxDatasourceBase::GetDatasourceByClass(AClass, AList);
    for (TvxDatasourceBase *item : fItems)
        item->GetDatasourceByClass(AClass, AList);
}

bool TvxDatasourceGroup::ContainsDatasource(TvxDatasourceBase *ds, bool Recursive)
{
    if (!ds)
        return false;
    // A group counts as containing itself, just as a single data source does in the base version.
    if (ds == this || fItems.contains(ds))
        return true;
    if (Recursive)
        for (TvxDatasourceBase *item : fItems)
            if (auto *group = qobject_cast<TvxDatasourceGroup *>(item))
                if (group->ContainsDatasource(ds, true))
                    return true;
    return false;
}

// Compares node addresses, so it finds the model's own nodes only. Nodes of a built result are
// clones; for those ModelObjectOf leads back to the member.
TvxDatasourceBase *TvxDatasourceGroup::FindDatasourceByAST(TSQLFromSource *fo)
{
    if (!fo)
        return nullptr;
    if (fo == astFromSource)
        return this;
    for (TvxDatasourceBase *item : fItems) {
        if (item->FromSource() == fo)
            return item;
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(item))
            if (TvxDatasourceBase *found = group->FindDatasourceByAST(fo))
                return found;
    }
    return nullptr;
}

TvxDatasource *TvxDatasourceGroup::FindDatasourceByMetadataObject(TvxMetadataObject *AMetadataObject)
{
    for (TvxDatasource *ds : GetDatasources())
        if (ds->MetadataObject() == AMetadataObject)
            return ds;
    return nullptr;
}

QList<TvxDatasource *> TvxDatasourceGroup::FindDatasourcesByMetadataObject(TvxMetadataObject *AMetadataObject)
{
    QList<TvxDatasource *> result;
    for (TvxDatasource *ds : GetDatasources())
        if (ds->MetadataObject() == AMetadataObject)
            result << ds;
    return result;
}

void TvxDatasourceGroup::FindTablesByDBName(TSQLQualifiedName *ATableName, QList<TvxDatasource *> &AList)
{
    // When the catalog knows the table, data sources are matched by its object, so different
    // spellings of the name lead to the same table. Otherwise the names as written are compared.
    TvxMetadataObject *object = nullptr;
    if (TvxMetadataContainer *catalog = QueryBuilder() ? QueryBuilder()->MetadataContainer() : nullptr)
        object = catalog->FindObjectByFullName(ATableName);
    for (TvxDatasource *ds : GetDatasources())
        if (qobject_cast<TvxDataSourceObject *>(ds))
            AList << ds;
    // Goes backwards so that a removal does not shift the entries still to be tested. Entries that
    // the caller had in the list beforehand are filtered as well.
    for (int i = AList.size() - 1; i >= 0; --i) {
        auto *ds = qobject_cast<TvxDataSourceObject *>(AList.at(i));
        bool keep;
        if (object)
            keep = ds && ds->MetadataObject() == object;
        else
            keep = ds && ds->DatabaseObject() && SQLContext()->IsQualifiedNamesEqual(ds->DatabaseObject(), ATableName);
        if (!keep)
            AList.removeAt(i);
    }
}

QList<TSQLFromSource *> TvxDatasourceGroup::GetFromSources()
{
    QList<TSQLFromSource *> result;
    for (TvxDatasource *ds : GetDatasources())
        if (ds->FromSource())
            result << ds->FromSource();
    return result;
}

// To be called when a member gets another node, since the kept node list still points to the old
// one. If the member stands behind the part already listed, the tail counter rises too, and the
// list can be continued instead of rebuilt.
void TvxDatasourceGroup::FromSourceReplaced(TvxDatasourceBase *AMember)
{
    VX_ASSERT(fFromClause == this);
    ++fTreeChanges;
    if (fFromSourceNodesMade && AMember->Group() == this && fItems.indexOf(AMember) >= fFromSourceNodesItems)
        ++fTailChanges;
}

// Keeps the nodes of the data sources in tree order and renews the list only as far as needed. If
// both counters rose by 2 since the last call, all changes lie in the tail and the new nodes are
// appended; if the tree counter rose by 1 and the tail counter by 0, an earlier part changed and
// the list is rebuilt. With no change the list is returned as it is.
const TastNodesList &TvxDatasourceGroup::FromSourceNodes()
{
    VX_ASSERT(fFromClause == this);
    if (fFromSourceNodesMade && fTreeChanges - fFromSourceNodesAt == fTailChanges - fFromSourceNodesTailAt) {
        // Only members appended since: the list goes on with their nodes.
        if (fFromSourceNodesItems < fItems.size()) {
            QList<TvxDatasource *> appended;
            for (qsizetype i = fFromSourceNodesItems; i < fItems.size(); ++i)
                fItems.at(i)->GetDatasources(appended);
            for (TvxDatasource *ds : appended)
                if (ds->FromSource())
                    fFromSourceNodes.append(ds->FromSource());
        }
    } else {
        fFromSourceNodes.clear();
        for (TvxDatasource *ds : GetDatasources())
            if (ds->FromSource())
                fFromSourceNodes.append(ds->FromSource());
    }
    // Records the state the list stands for; the next call measures changes from here.
    fFromSourceNodesAt = fTreeChanges;
    fFromSourceNodesTailAt = fTailChanges;
    fFromSourceNodesItems = fItems.size();
    fFromSourceNodesMade = true;
#ifndef NDEBUG
    // Builds the list from scratch in debug builds, so a change that did not raise the counters is
    // noticed at once.
    TastNodesList now;
    for (TSQLFromSource *source : GetFromSources())
        now.append(source);
    // (Compared item by item: an empty list may keep storage that another
    // empty list lacks.)
    VX_ASSERT_MSG(std::equal(now.cbegin(), now.cend(), fFromSourceNodes.cbegin(), fFromSourceNodes.cend()),
                  QStringLiteral("A change of the FROM tree went unseen"));
#endif
    return fFromSourceNodes;
}

bool TvxDatasourceGroup::IsFromSourceNodes(const TastNodesList &AList)
{
    const TastNodesList &kept = FromSourceNodes();
    // Compares the storage, not the contents: a list that merely holds equal nodes in its own
    // buffer does not count as the kept one.
    return AList.size() == kept.size() && AList.constData() == kept.constData();
}

// Resolves ANode against the data sources of this FROM clause and the given CTEs, changing the
// node in place.
void TvxDatasourceGroup::FixupInFromScope(TastNodeBase *ANode, const TastNodesList &ACTEList)
{
    VX_ASSERT(fFromClause == this && ANode != nullptr);
    FromSourceNodes();
    // The walk has the list to itself while it runs: should anything ask the
    // group for it meanwhile, it is made again apart from the walk's.
    TastNodesList sources;
    sources.swap(fFromSourceNodes);
    fFromSourceNodesMade = false;
    // The counters are remembered along with the list. When it is put back with these old values,
    // a change of the tree during the walk still shows as a difference and the next request renews
    // it.
    const quint64 at = fFromSourceNodesAt;
    const quint64 tailAt = fFromSourceNodesTailAt;
    const qsizetype items = fFromSourceNodesItems;
    const auto giveBack = qScopeGuard([&] {
        // The list was made again during the walk and is the newer one, so the walk's copy is
        // dropped. The guard also runs when the visitor throws.
        if (fFromSourceNodesMade)
            return;
        fFromSourceNodes.swap(sources);
        fFromSourceNodesAt = at;
        fFromSourceNodesTailAt = tailAt;
        fFromSourceNodesItems = items;
        fFromSourceNodesMade = true;
    });
    TvxPrepareAndFixupVisitor visitor(TvxPrepareAndFixupVisitor::DefaultConnection(ANode->SQLContext()));
    visitor.FixupInContextInPlace(ANode, &ACTEList, sources);
}

bool TvxDatasourceGroup::ReadsCTE(TSQLWithClauseItem *AItem)
{
    for (TSQLFromSource *source : GetFromSources())
        if (IsFromSourceReadingCTE(source, AItem))
            return true;
    return false;
}

// Without an alias, expressions refer to the source by the CTE's own name, so these are the
// sources whose references depend on that name.
bool TvxDatasourceGroup::ReadsCTEWithoutAlias(TSQLWithClauseItem *AItem)
{
    for (TSQLFromSource *source : GetFromSources())
        if (IsFromSourceReadingCTE(source, AItem) && !source->HasAlias())
            return true;
    return false;
}

// Writes the new name into the sources that read the CTE and tells whether there were any. Sources
// that are not bound yet are recognised by the CTE's present name, so this has to run before AItem
// itself is renamed.
bool TvxDatasourceGroup::RenameCTEReferences(TSQLWithClauseItem *AItem, TastTokenIdentifier *ANewName)
{
    bool changed = false;
    for (TvxDatasource *ds : GetDatasources()) {
        TSQLFromSource *source = ds->FromSource();
        if (!IsFromSourceReadingCTE(source, AItem))
            continue;
        auto *object = dynamic_cast<TSQLFromObject *>(source);
        VX_ASSERT_MSG(object != nullptr, QStringLiteral("Assertion failure"));
        TvxModelUpdateScope update(ds);
        TSQLDatabaseObject *name = object->FromObj.get();
        if (!name) {
            name = TSQLDatabaseObject::Create(SQLContext());
            object->FromObj.Set(name);
        }
        // The whole name is replaced by a single part; each source gets its own copy, because the
        // node owns its name.
        name->Clear();
        name->AddName(static_cast<TastToken *>(ANewName->Clone(SQLContext())));
        if (fFromClause)
            fFromClause->DatasourceRenamed(ds);
        ds->NotifySQLUpdated();
        changed = true;
    }
    return changed;
}

// Takes ownership of ACondition and moves its join conditions into links placed in WHERE. From J
// AND P, where J joins two sources and P does not, J becomes a link, the emptied AND is freed and
// P is returned. The caller must go on with the returned node, as the one passed in may be gone.
TSQLExpressionItem *TvxDatasourceGroup::SplitWhereJoins(TSQLExpressionItem *ACondition, bool &AConsumed)
{
    // Returns the node that stands for what is left; AConsumed when nothing is.
    AConsumed = false;
    TSQLExpressionItem *unwrapped = UnwrapBrackets(ACondition);
    if (auto *all = dynamic_cast<TSQLExpressionAnd *>(unwrapped)) {
        int i = 0;
        while (i < all->Count()) {
            TSQLExpressionItem *term = all->Items(i);
            if (dynamic_cast<TSQLExpressionAnd *>(UnwrapBrackets(term))) {
                // The nested AND is taken out before the recursion because that call may free or
                // replace it. The rest goes back to the same index; if nothing is left, the next
                // term has already moved there.
                TSQLExpressionItem *extracted = all->Extract(i);
                bool consumed = false;
                TSQLExpressionItem *rest = SplitWhereJoins(extracted, consumed);
                if (!consumed) {
                    all->Insert(i, rest);
                    ++i;
                }
            } else if (TvxLink::IsWhereJoinCondition(this, term)) {
                // No owner is given, so AddLinkAST works it out from the data sources in the term.
                AddLinkAST(nullptr, all->Extract(i), lpWhere, false);
            } else {
                ++i;
            }
        }
        if (all->Count() == 0) {
            delete ACondition;
            AConsumed = true;
            return nullptr;
        }
        if (all->Count() == 1) {
            // Extracted before the delete, which frees the AND together with any brackets around
            // it.
            TSQLExpressionItem *only = all->Extract(0);
            delete ACondition;
            return only;
        }
        return ACondition;
    }
    // An OR cannot be split: taking one branch out as a join condition would change which rows are
    // returned.
    if (dynamic_cast<TSQLExpressionLogicalCollection *>(unwrapped))
        return ACondition;
    if (TvxLink::IsWhereJoinCondition(this, ACondition)) {
        AddLinkAST(nullptr, ACondition, lpWhere, false);
        AConsumed = true;
        return nullptr;
    }
    return ACondition;
}

// Takes ownership of AWhere and returns what has to stay in the WHERE clause, or nil when all of
// it became links.
TSQLExpressionItem *TvxDatasourceGroup::LoadWhereJoins(TSQLExpressionItem *AWhere)
{
    if (!AWhere)
        return nullptr;
    TvxModelUpdateScope update(this);
    // AddLinkAST creates no controls, so the links present before are noted in order to create
    // controls for just the new ones afterwards.
    const QList<TvxLink *> before = GetLinksRecursive();
    bool consumed = false;
    TSQLExpressionItem *rest = SplitWhereJoins(AWhere, consumed);
    if (ControlsCreated())
        for (TvxLink *link : GetLinksRecursive())
            if (!before.contains(link) && link->DatasourceGroup())
                link->DatasourceGroup()->CreateLinkControl(link);
    return consumed ? nullptr : rest;
}

namespace {
// Conditions of nested groups come before those of the group itself. The pointers still belong to
// the links.
void CollectWhereConditions(TvxDatasourceGroup *AGroup, QList<TSQLExpressionItem *> &AList)
{
    for (int i = 0; i < AGroup->Count(); ++i)
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(AGroup->Items(i)))
            CollectWhereConditions(group, AList);
    for (int i = 0; i < AGroup->LinksCount(); ++i) {
        TvxLink *link = AGroup->Links(i);
        if (link->Place() == lpWhere && link->LinkExpression())
            AList << link->LinkExpression();
    }
}
} // namespace

// Counterpart of LoadWhereJoins: puts copies of the join conditions in front of the WHERE
// condition. Takes ownership of AWhere and returns the new top node; without such links AWhere
// comes back unchanged.
TSQLExpressionItem *TvxDatasourceGroup::AddWhereJoinConditions(TSQLExpressionItem *AWhere)
{
    QList<TSQLExpressionItem *> conditions;
    CollectWhereConditions(this, conditions);
    if (conditions.isEmpty())
        return AWhere;
    auto *joins = TSQLExpressionAnd::Create(SQLContext());
    for (TSQLExpressionItem *condition : conditions)
        joins->Add(static_cast<TSQLExpressionItem *>(condition->Clone(SQLContext())));
    if (!AWhere)
        return joins;
    TSQLExpressionItem *unwrapped = UnwrapBrackets(AWhere);
    TSQLExpressionAnd *target = nullptr;
    if (auto *any = dynamic_cast<TSQLExpressionOr *>(unwrapped)) {
        // An OR with a single branch means the same as that branch, so an AND inside it can take
        // the joins.
        if (any->Count() == 1)
            target = dynamic_cast<TSQLExpressionAnd *>(UnwrapBrackets(any->Items(0)));
    } else {
        target = dynamic_cast<TSQLExpressionAnd *>(unwrapped);
    }
    if (target) {
        // Inserting at 0 from last to first keeps the order: joins J1, J2 and a WHERE of P AND Q
        // give J1 AND J2 AND P AND Q.
        for (int i = joins->Count() - 1; i >= 0; --i)
            target->Insert(0, joins->Extract(i));
        delete joins;
        return AWhere;
    }
    // A condition that is not an AND, such as P OR Q, is kept whole as the last term of a new AND.
    joins->Add(AWhere);
    return joins;
}

// Moves the join conditions from FROM to WHERE when the new dialect has no ANSI joins. It handles
// the group's own links only; nested groups listen to the same event and convert theirs. Without a
// provider nothing is changed.
void TvxDatasourceGroup::DoSyntaxProviderChanged()
{
    if (IsDestroying())
        return;
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (!provider)
        return;
    if (provider->IsSupportANSIJoins()) {
        // A dialect that writes joins two members at a time nests the chain.
        if (provider->IsForceBinaryANSIJoins() && IsReorderNeeded())
            RequestReorder();
        return;
    }
    if (fLinks.isEmpty())
        return;
    TvxModelUpdateScope update(ParentUnionSubQuery() ? static_cast<TvxQueryBuilderControlOwner *>(ParentUnionSubQuery())
                                                     : this);
    const bool outerSyntax = provider->IsSupportOracleJoins() || provider->IsSupportTransactSQLJoins();
    QList<TvxLink *> converted;
    // Loops over a copy because AddLinkAST appends the new links to fLinks.
    const QList<TvxLink *> links = fLinks;
    for (TvxLink *link : links) {
        if (link->Place() != lpFrom)
            continue;
        // Links without a condition are listed too: they have nothing to move to WHERE but must
        // still leave FROM.
        converted << link;
        if (!link->LinkExpression())
            continue;
        auto *copy = static_cast<TSQLExpressionItem *>(link->LinkExpression()->Clone(SQLContext()));
        if (link->Simple()) {
            TvxLink *added = AddLinkAST(link->DatasourceOwner(), copy, lpWhere, false);
            if (outerSyntax) {
                // The outer join syntaxes for WHERE can mark one side only, so a full join cannot
                // be written and becomes an inner one.
                const bool bothOuter = link->LeftType() == ltOuter && link->RightType() == ltOuter;
                added->SetJoinKindClass(bothOuter ? &TSQLJoinKindInner::StaticClass()
                                                  : link->DatasourceOwner()->JoinKindClass());
            } else {
                added->SetJoinKindClass(&TSQLJoinKindInner::StaticClass());
            }
            CreateLinkControl(added);
        } else if (TSQLExpressionItem *rest = LoadWhereJoins(copy)) {
            CreateLinkControl(AddLinkAST(link->DatasourceOwner(), rest, lpWhere, false));
        }
    }
    // Deleted only after the loop, which still reads their conditions and side types. The test
    // skips links that have been freed in the meantime.
    for (TvxLink *link : converted)
        if (fLinks.contains(link))
            delete link;
    for (TvxDatasourceBase *item : fItems) {
        // The join kinds go last because the loop above takes the kind of the new links from the
        // link owners.
        item->ReplaceJoinKind(nullptr);
        item->FreeResultAST();
    }
}

// Builds the node of this group with the nodes of its members inside. An empty group yields nil,
// except that the root gives an empty FROM clause where the dialect demands one.
TastNode *TvxDatasourceGroup::BuildResultAST()
{
    TSQLFromGroup *result = nullptr;
    if (!fItems.isEmpty()) {
        result = static_cast<TSQLFromGroup *>(TvxDatasourceBase::BuildResultAST());
        if (!result)
            result = TSQLFromGroup::Create(SQLContext());
        // Each member writes its join condition from the links it owns. Most
        // members come back unchanged from the last build and write none:
        // where more than a few have to, an index of the links by owner is
        // made once, else each looks for its own.
        QHash<const TvxDatasourceBase *, QList<TvxLink *>> owned;
        int toBuild = 0;
        for (TvxDatasourceBase *item : fItems)
            if (!item->HasCachedResultAST())
                ++toBuild;
        const auto *outer = fOwnedLinksWhileBuilding;
        // The index is a local variable, so the pointer to it must be reset on every way out,
        // exceptions included. The guard is declared after the index and therefore runs before it
        // is destroyed.
        const auto restore = qScopeGuard([&] { fOwnedLinksWhileBuilding = outer; });
        // With five or more members to build, one pass over the links replaces a scan of all links
        // for each member.
        if (toBuild > 4) {
            for (TvxLink *link : fLinks)
                owned[link->DatasourceOwner()] << link;
            fOwnedLinksWhileBuilding = &owned;
        }
        // A data source lends its own tree (it comes back when this one is
        // freed, unless the data source changed); a nested group's tree,
        // which holds loans itself, is copied.
        try {
            for (TvxDatasourceBase *item : fItems) {
                quint64 serial = 0;
                if (TastNode *lent = item->LendResultAST(serial)) {
                    result->Add(static_cast<TSQLFromSource *>(lent));
                    // The loan is recorded right after the lent tree is added, so that it can be
                    // returned if a later member throws.
                    BuildLoans().Add(result, item, lent, serial);
                } else if (auto *member = static_cast<TSQLFromSource *>(item->ResultAST())) {
                    result->Add(member);
                }
            }
        } catch (...) {
            // The lent trees belong to their data sources, so they are given back before the
            // unfinished result is deleted.
            BuildLoans().GiveBack();
            delete result;
            throw;
        }
    }
    if (!result && fFromClause == this) {
        TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
        if (provider && provider->IsFromClauseMandatory())
            return TSQLFromClause::Create(SQLContext());
    }
    return result;
}
