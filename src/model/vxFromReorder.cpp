// Reordering of a join group: member order, bracketing and join kinds are
// re-derived from the group's links.
//
// The FROM links split the members into connected sets. A nested group left
// alone in a set is dissolved into the group; in a nested group, a set that no
// link ties to the rest moves up into the enclosing group. Each set is then
// written back in an order in which every member is joined to members written
// before it, with the join kind its links' outer sides give (CROSS JOIN where
// no link qualifies), nested two members at a time where the dialect demands
// binary joins.

#include <algorithm>

#include "core/vxASTFromSources.h"
#include "core/vxBaseSyntaxProvider.h"
#include "core/vxSQLContext.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxQueryBuilderCore.h"
#include "platform/Exception.h"

namespace {
bool IsApply(TSQLJoinKind *AKind)
{
    return AKind && (AKind->InheritsFrom(TSQLJoinKindCrossApply::StaticClass()) ||
                     AKind->InheritsFrom(TSQLJoinKindOuterApply::StaticClass()));
}

bool IsOuter(TvxQueryBuilderLinkSideType AType)
{
    return AType == ltOuter;
}
} // namespace

// The working set of one reordering: members of one connected set, in the
// order they will be written, and the FROM links that connect them.
class TDatasourcesSet
{
public:
    QList<TvxDatasourceBase *> Datasources;
    QList<TvxLink *> Links;

    void LoadAllLinkedForDatasource(TvxDatasourceBase *ADatasource, QList<TvxDatasourceBase *> &ADatasources,
                                    QList<TvxLink *> &ALinks);
    void ReorderByTemplate(const QList<TvxDatasourceBase *> &ATemplate);
    void WriteToGroup(TvxDatasourceGroup *AGroup);
    bool CanAddDatasource(TvxDatasourceBase *ADatasource, const QList<TvxDatasourceBase *> &AWritten);
    static bool IsLinkMine(TvxLink *ALink, TvxDatasourceBase *ADatasource,
                           const QList<TvxDatasourceBase *> &AWritten);
    // The join-kind class of ADatasource (nil: none).
    TSQLJoinKindClass AssignLinksToDatasource(TvxDatasourceBase *ADatasource,
                                              const QList<TvxDatasourceBase *> &AWritten);
    void MoveToParentGroup(TvxDatasourceGroup *AGroup);
    void MoveFromChild(TvxDatasourceGroup *AGroup);
};

void TDatasourcesSet::LoadAllLinkedForDatasource(TvxDatasourceBase *ADatasource,
                                                 QList<TvxDatasourceBase *> &ADatasources, QList<TvxLink *> &ALinks)
{
    ADatasources.removeOne(ADatasource);
    if (!Datasources.contains(ADatasource))
        Datasources << ADatasource;
    int i = ALinks.size() - 1;
    while (i >= 0) {
        TvxLink *link = ALinks.at(i);
        const bool take = (ADatasources.size() == 1 && !ALinks.isEmpty()) ||
                          link->Datasources().contains(ADatasource) ||
                          Datasources.contains(link->LeftDatasource());
        if (take) {
            ALinks.removeAt(i);
            Links << link;
            for (TvxDatasourceBase *member : link->Datasources())
                if (!Datasources.contains(member) && ADatasources.contains(member))
                    LoadAllLinkedForDatasource(member, ADatasources, ALinks);
        }
        i = std::min(i, static_cast<int>(ALinks.size())) - 1;
    }
}

void TDatasourcesSet::ReorderByTemplate(const QList<TvxDatasourceBase *> &ATemplate)
{
    if (Datasources.size() < 2)
        return;
    int front = 0;
    for (int j = 0; j + 1 < ATemplate.size(); ++j) {
        const int index = Datasources.indexOf(ATemplate.at(j));
        if (index < 0)
            continue;
        Datasources.swapItemsAt(index, front);
        ++front;
    }
}

bool TDatasourcesSet::IsLinkMine(TvxLink *ALink, TvxDatasourceBase *ADatasource,
                                 const QList<TvxDatasourceBase *> &AWritten)
{
    const bool concerns = ALink->Simple() ? (ADatasource->ContainsDatasource(ALink->RightDatasource(), true) ||
                                             ADatasource->ContainsDatasource(ALink->LeftDatasource(), true))
                                          : ALink->DatasourceOwner() == ADatasource;
    if (!concerns)
        return false;
    QList<TvxDatasourceBase *> rest = ALink->Datasources();
    for (TvxDatasourceBase *written : AWritten)
        rest.removeAll(written);
    return rest.size() == 1 && rest.first() == ADatasource;
}

bool TDatasourcesSet::CanAddDatasource(TvxDatasourceBase *ADatasource, const QList<TvxDatasourceBase *> &AWritten)
{
    bool result = AWritten.isEmpty() && !IsApply(ADatasource->JoinKind());
    TvxLink *reference = nullptr;
    TvxQueryBuilderLinkSideType lt = ltInner, rt = ltInner;
    for (TvxLink *link : Links) {
        if (!IsLinkMine(link, ADatasource, AWritten))
            continue;
        if (AWritten.isEmpty())
            return false;
        result = true;
        if (link->NewFlag())
            continue;
        if (!reference) {
            reference = link;
            if (link->DatasourceOwner() == ADatasource ||
                (link->Simple() && ADatasource->ContainsDatasource(link->RightDatasource(), true))) {
                lt = link->LeftType();
                rt = link->RightType();
            } else {
                lt = link->RightType();
                rt = link->LeftType();
            }
            continue;
        }
        if (link->Place() == lpWhere)
            continue;
        if (link->DatasourceOwner() == ADatasource)
            result = link->LeftType() == lt && link->RightType() == rt;
        else
            result = link->LeftType() == rt && link->RightType() == lt;
        if (!result)
            return false;
    }
    return result;
}

TSQLJoinKindClass TDatasourcesSet::AssignLinksToDatasource(TvxDatasourceBase *ADatasource,
                                                           const QList<TvxDatasourceBase *> &AWritten)
{
    TvxLink *newLink = nullptr;
    bool seen = false;
    TvxQueryBuilderLinkSideType l = ltInner, r = ltInner;
    bool unsupported = false;
    QList<TvxLink *> toSwap;
    for (int i = Links.size() - 1; i >= 0; --i) {
        TvxLink *link = Links.at(i);
        if (!IsLinkMine(link, ADatasource, AWritten))
            continue;
        Links.removeAt(i);
        if (link->NewFlag()) {
            newLink = link; // the earliest in list order wins
            // Several links made in one update: one whose owner was guessed
            // before the order was known goes to the member that joins it.
            if (link->Simple() && link->DatasourceOwner() != ADatasource)
                toSwap << link;
            continue;
        }
        seen = true;
        l = link->LeftType();
        r = link->RightType();
        unsupported = link->IsUnSupportExpression();
        if (link->Simple() && link->DatasourceOwner() != ADatasource)
            toSwap << link;
    }
    for (TvxLink *link : toSwap)
        link->SwapSides();
    TvxBaseSyntaxProvider *provider = ADatasource->SQLContext()->SyntaxProvider();
    if (seen && newLink) {
        newLink->SetLeftType(l);
        newLink->SetRightType(r);
        return JoinKindClassForSides(l, r);
    }
    if (seen)
        return unsupported ? ADatasource->JoinKindClass() : JoinKindClassForSides(l, r);
    if (!newLink)
        return provider && provider->IsSupportCrossJoin() ? &TSQLJoinKindCross::StaticClass() : nullptr;
    if (newLink->IsUnSupportExpression())
        return ADatasource->JoinKindClass();
    return JoinKindClassForSides(newLink->LeftType(), newLink->RightType());
}

void TDatasourcesSet::MoveFromChild(TvxDatasourceGroup *AGroup)
{
    auto *child = qobject_cast<TvxDatasourceGroup *>(Datasources.first());
    VX_ASSERT(child != nullptr);
    Datasources.clear();
    {
        TvxModelUpdateScope update(child);
        while (child->Count() > 0) {
            TvxDatasourceBase *member = child->Items(0);
            member->SetGroup(AGroup);
            Datasources << member;
        }
        while (child->LinksCount() > 0) {
            TvxLink *link = child->Links(0);
            link->SetDatasourceGroup(AGroup);
            Links << link;
        }
    }
    delete child;
}

void TDatasourcesSet::MoveToParentGroup(TvxDatasourceGroup *AGroup)
{
    TvxDatasourceGroup *parent = AGroup->Group();
    VX_ASSERT(parent != nullptr);
    const int at = parent->IndexOf(AGroup);
    for (int i = Datasources.size() - 1; i >= 0; --i) {
        TvxDatasourceBase *member = Datasources.at(i);
        member->SetGroup(parent);
        if (parent->IndexOf(member) != at + 1) {
            parent->InternalExtract(member);
            parent->InternalInsert(at + 1, member);
        }
        QList<TvxDatasource *> inside;
        member->GetDatasources(inside);
        for (int k = 0; k < parent->LinksCount(); ++k) {
            TvxLink *link = parent->Links(k);
            if (!link->Datasources().contains(AGroup))
                continue;
            const bool refers = std::any_of(inside.begin(), inside.end(), [link](TvxDatasource *ds) {
                return link->ReferencedDatasources().contains(ds);
            });
            if (!refers)
                continue;
            if (link->DatasourceOwner() == AGroup)
                link->ReplaceDatasourceInList(AGroup, member);
            link->UpdateDatasources(link->DatasourceOwner());
        }
    }
}

void TDatasourcesSet::WriteToGroup(TvxDatasourceGroup *AGroup)
{
    QList<TvxDatasourceBase *> written;
    TvxDatasourceBase *crossJoined = nullptr;
    TvxBaseSyntaxProvider *provider = AGroup->SQLContext()->SyntaxProvider();
    while (!Datasources.isEmpty()) {
        TvxDatasourceBase *member = nullptr;
        TSQLJoinKindClass kind = nullptr;
        for (TvxDatasourceBase *candidate : Datasources)
            if (CanAddDatasource(candidate, written)) {
                member = candidate;
                break;
            }
        if (member) {
            kind = AssignLinksToDatasource(member, written);
        } else {
            member = Datasources.last();
            for (TvxDatasourceBase *candidate : Datasources)
                if (!IsApply(candidate->JoinKind())) {
                    member = candidate;
                    break;
                }
            if (provider && provider->IsSupportCrossJoin()) {
                kind = &TSQLJoinKindCross::StaticClass();
                crossJoined = member;
            }
        }
        Datasources.removeOne(member);
        written << member;
        // The first member of the top group is comma-separated from what
        // precedes it; in a nested group every member carries its kind.
        if (written.size() == 1 && AGroup->FromClause() == AGroup)
            kind = nullptr;
        TSQLJoinKind *old = member->JoinKind();
        if (!kind) {
            if (old)
                member->ReplaceJoinKind(nullptr);
        } else if (!old || &old->ClassType() != kind) {
            auto *node = static_cast<TSQLJoinKind *>(kind->Create(AGroup->SQLContext()));
            if (old)
                node->Assign(old);
            member->ReplaceJoinKind(node);
        }
    }
    if (written.size() > 2 && provider && provider->IsForceBinaryANSIJoins()) {
        while (written.size() > 2) {
            TvxDatasourceBase *a = written.at(0);
            TvxDatasourceBase *b = written.at(1);
            auto *nested = new TvxDatasourceGroup(AGroup->FromClause(), AGroup->QueryBuilder(), AGroup);
            AGroup->InternalExtract(nested);
            nested->LoadFromAST(TSQLFromGroup::Create(AGroup->SQLContext()));
            a->SetGroup(nested);
            b->SetGroup(nested);
            // The pair's join (the second member's) becomes the group's own
            // position in the chain; the next member joins the group.
            written[0] = nested;
            written.removeAt(1);
            for (int k = AGroup->LinksCount() - 1; k >= 0; --k) {
                TvxLink *link = AGroup->Links(k);
                const QList<TvxDatasourceBase *> &members = link->Datasources();
                const bool inside = (members.size() == 1 && members.first() == b) ||
                                    (link->Simple() && members.size() == 2 && members.contains(a) &&
                                     members.contains(b));
                if (inside) {
                    link->SetDatasourceGroup(nested);
                } else {
                    link->ReplaceDatasourceInList(a, nested);
                    link->ReplaceDatasourceInList(b, nested);
                }
            }
        }
    }
    for (TvxDatasourceBase *member : written) {
        member->FreeResultAST();
        AGroup->InternalAdd(member);
    }
    if (crossJoined && crossJoined->Group()) {
        auto *link = new TvxLink(crossJoined->Group(), crossJoined->QueryBuilder());
        link->SetLinkParamsInternal(crossJoined, nullptr, false, lpFrom);
        crossJoined->Group()->CreateLinkControl(link);
    }
}

// ---------------------------------------------------------------------------

void TvxDatasourceGroup::RequestReorder()
{
    if (fGroup) {
        TvxModelUpdateScope update(fFromClause);
        fReorderNeeded = true;
        NotifySQLUpdated();
        fGroup->RequestReorder();
    } else {
        TvxModelUpdateScope update(this);
        fReorderNeeded = true;
        NotifySQLUpdated();
    }
}

void TvxDatasourceGroup::DoSQLUpdated()
{
    if (fReorderNeeded) {
        fReorderNeeded = false;
        Reorder();
    }
    TvxDatasourceBase::DoSQLUpdated();
}

bool TvxDatasourceGroup::IsReorderNeeded()
{
    if (fItems.isEmpty())
        return !fLinks.isEmpty();
    for (TvxLink *link : fLinks)
        if (link->NewFlag())
            return true;
    if (fItems.size() == 1)
        return true;
    QList<TvxDatasourceBase *> placed;
    for (int i = 0; i < fItems.size(); ++i) {
        TvxDatasourceBase *member = fItems.at(i);
        placed << member;
        QList<TvxLink *> owned;
        for (TvxLink *link : fLinks)
            if (link->DatasourceOwner() == member)
                owned << link;
        TSQLJoinKind *kind = member->JoinKind();
        if (i == 0 && !owned.isEmpty())
            return true;
        if (!kind && !owned.isEmpty())
            return true;
        if (kind && owned.isEmpty())
            return true;
        if (auto *group = qobject_cast<TvxDatasourceGroup *>(member); group && group->Count() == 0)
            return true;
        if (kind)
            for (TvxLink *link : owned) {
                for (TvxDatasourceBase *joined : link->Datasources())
                    if (!placed.contains(joined))
                        return true;
                if (IsOuter(link->LeftType()) != kind->IsLeftOuter() ||
                    IsOuter(link->RightType()) != kind->IsRightOuter())
                    return true;
            }
    }
    // A dialect that writes joins two members at a time: a chain of more
    // than two joined members still has to be nested.
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (provider && provider->IsForceBinaryANSIJoins() && fItems.size() > 2)
        for (int i = 2; i < fItems.size(); ++i)
            if (fItems.at(i)->JoinKind() && fItems.at(i - 1)->JoinKind())
                return true;
    return false;
}

void TvxDatasourceGroup::Reorder()
{
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!builder || !builder->CanReorderDatasources() || !IsReorderNeeded()) {
        NotifySQLUpdatedRecursive();
        for (TvxLink *link : fLinks)
            link->SetNewFlag(false);
        return;
    }
    TvxModelUpdateScope update(this);
    QList<TvxLink *> links;
    for (TvxLink *link : fLinks)
        if (link->Place() == lpFrom)
            links << link;
    QList<TvxDatasourceBase *> members = fItems;
    const QList<TvxDatasourceBase *> order = fItems;
    std::vector<std::unique_ptr<TDatasourcesSet>> sets;
    while (!members.isEmpty()) {
        auto set = std::make_unique<TDatasourcesSet>();
        set->LoadAllLinkedForDatasource(members.first(), members, links);
        while (set->Datasources.size() == 1 && !set->Links.isEmpty()) {
            TvxLink *link = set->Links.takeFirst();
            links.removeOne(link);
            delete link;
        }
        for (int i = set->Links.size() - 1; i >= 0; --i) {
            TvxLink *link = set->Links.at(i);
            if (link->LinkExpressionString().isEmpty() && !link->IsUnSupportExpression()) {
                set->Links.removeAt(i);
                links.removeOne(link);
                delete link;
            }
        }
        // Several members whose links all had empty conditions: written as
        // members no link qualifies (cross joins or commas).
        VX_ASSERT(set->Datasources.size() >= 1);
        set->ReorderByTemplate(order);
        sets.push_back(std::move(set));
    }
    for (int i = static_cast<int>(sets.size()) - 1; i >= 0; --i) {
        TDatasourcesSet &set = *sets[static_cast<size_t>(i)];
        if (set.Datasources.size() == 1 && qobject_cast<TvxDatasourceGroup *>(set.Datasources.first()))
            set.MoveFromChild(this);
    }
    if (fGroup) {
        bool moved = false;
        for (int i = static_cast<int>(sets.size()) - 1; i >= 0; --i) {
            if (!sets[static_cast<size_t>(i)]->Links.isEmpty())
                continue;
            sets[static_cast<size_t>(i)]->MoveToParentGroup(this);
            sets.erase(sets.begin() + i);
            moved = true;
        }
        if (moved)
            fGroup->RequestReorder();
    }
    for (int i = static_cast<int>(sets.size()) - 1; i >= 0; --i) {
        TDatasourcesSet &set = *sets[static_cast<size_t>(i)];
        if (set.Datasources.isEmpty()) {
            sets.erase(sets.begin() + i);
        } else if (set.Datasources.size() == 1) {
            auto *group = qobject_cast<TvxDatasourceGroup *>(set.Datasources.first());
            if (group && group->Count() == 0) {
                sets.erase(sets.begin() + i);
                fItems.removeOne(group);
                delete group;
            }
        }
    }
    fItems.clear();
    for (auto &set : sets)
        set->WriteToGroup(this);
    // New WHERE links repeat the outer sides of the FROM link they stand for.
    for (TvxLink *where : QList<TvxLink *>(fLinks)) {
        if (where->Place() != lpWhere || !where->Simple() || !where->NewFlag())
            continue;
        for (TvxLink *from : fLinks) {
            if (from->NewFlag() || !from->Simple())
                continue;
            const bool same = from->LeftDatasource() == where->LeftDatasource() &&
                              from->RightDatasource() == where->RightDatasource();
            const bool crosswise = from->LeftDatasource() == where->RightDatasource() &&
                                   from->RightDatasource() == where->LeftDatasource();
            if (!same && !crosswise)
                continue;
            const bool lo = IsOuter(from->LeftType()), ro = IsOuter(from->RightType());
            TSQLJoinKindClass kind;
            if (!lo && !ro)
                kind = &TSQLJoinKindInner::StaticClass();
            else if (lo && ro)
                kind = &TSQLJoinKindOuter::StaticClass();
            else if (same)
                kind = lo ? &TSQLJoinKindLeft::StaticClass() : &TSQLJoinKindRight::StaticClass();
            else
                kind = lo ? &TSQLJoinKindRight::StaticClass() : &TSQLJoinKindLeft::StaticClass();
            where->SetJoinKindClass(kind);
            break;
        }
    }
    for (int i = fLinks.size() - 1; i >= 0; --i) {
        if (i >= fLinks.size())
            continue;
        TvxLink *link = fLinks.at(i);
        if (link->Place() == lpFrom && link->LinkExpressionString().isEmpty() && !link->IsUnSupportExpression())
            delete link;
    }
    for (TvxLink *link : fLinks)
        link->SetNewFlag(false);
    NotifySQLUpdatedRecursive();
    fReorderNeeded = false;
}
