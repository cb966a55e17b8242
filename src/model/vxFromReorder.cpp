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
#include <climits>
#include <set>
#include <unordered_map>
#include <vector>

#include <QHash>
#include <QSet>

#include "core/vxASTExpressions.h"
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

// Whether the link's condition prints empty. A plain binary operation (the
// "a.x = b.y" of almost every link) always writes its operator, so only the
// other conditions are printed to find out: printing every link's condition
// on every reordering was most of the cost of adding a link to a large query.
bool IsLinkExpressionEmpty(TvxLink *ALink)
{
    TSQLExpressionItem *expression = ALink->LinkExpression();
    if (!expression)
        return true;
    if (auto *binary = dynamic_cast<TSQLExpressionOperatorBinary *>(expression);
        binary && !binary->Extender() && binary->LExpression && binary->RExpression && binary->OperatorObj &&
        !binary->OperatorObj->Extender() && !binary->OperatorObj->OperatorName.trimmed().isEmpty())
        return false;
    return ALink->LinkExpressionString().isEmpty();
}
} // namespace

// The FROM links no set has taken yet, in their list order. A set takes them
// by scanning the list from its end; finding the next link a scan takes goes
// through indexes instead of a look at every link: the list positions of the
// links left (a Fenwick tree of counts, for index <-> position), the links
// left by the members they join and by their left data source.
class TLinkPool
{
public:
    explicit TLinkPool(const QList<TvxLink *> &ALinks) : fLinks(ALinks), fTree(ALinks.size() + 1, 0)
    {
        const int n = static_cast<int>(fLinks.size());
        fCount = n;
        for (int p = 0; p < n; ++p) {
            for (int k = p + 1; k <= n; k += k & -k)
                ++fTree[static_cast<size_t>(k)];
            TvxLink *link = fLinks.at(p);
            for (TvxDatasourceBase *member : link->Datasources())
                fByMember[member].insert(p);
            if (link->LeftDatasource())
                fByLeft[link->LeftDatasource()].push_back(p);
        }
        fLeft.assign(static_cast<size_t>(n), true);
    }

    int Size() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    TvxLink *Link(int APos) const { return fLinks.at(APos); }

    // The list position of the link at AIndex of the links left.
    int PosOf(int AIndex) const
    {
        int pos = 0, rest = AIndex + 1;
        for (int step = TopBit(); step > 0; step >>= 1)
            if (pos + step < static_cast<int>(fTree.size()) && fTree[static_cast<size_t>(pos + step)] < rest) {
                pos += step;
                rest -= fTree[static_cast<size_t>(pos)];
            }
        return pos; // 0-based position
    }

    // The index among the links left of the link at APos (which is left).
    int IndexOf(int APos) const
    {
        int count = 0;
        for (int k = APos; k > 0; k -= k & -k)
            count += fTree[static_cast<size_t>(k)];
        return count;
    }

    void Remove(int APos)
    {
        fLeft[static_cast<size_t>(APos)] = false;
        --fCount;
        for (int k = APos + 1; k < static_cast<int>(fTree.size()); k += k & -k)
            --fTree[static_cast<size_t>(k)];
        for (TvxDatasourceBase *member : fLinks.at(APos)->Datasources())
            if (auto it = fByMember.find(member); it != fByMember.end())
                it->second.erase(APos);
        fLeftInSet.erase(APos);
    }

    // A data source joined the set being loaded: the links left whose left
    // data source it is are now taken by any scan.
    void AddedToSet(TvxDatasourceBase *ADatasource)
    {
        auto it = fByLeft.find(ADatasource);
        if (it == fByLeft.end())
            return;
        for (int pos : it->second)
            if (fLeft[static_cast<size_t>(pos)])
                fLeftInSet.insert(pos);
    }
    void NewSet() { fLeftInSet.clear(); }

    // The last position at or before APos of a link left that joins
    // ADatasource or whose left data source is in the set; -1: none.
    int LastTaken(TvxDatasourceBase *ADatasource, int APos) const
    {
        int result = -1;
        if (auto it = fByMember.find(ADatasource); it != fByMember.end())
            result = Last(it->second, APos);
        return std::max(result, Last(fLeftInSet, APos));
    }

private:
    static int Last(const std::set<int> &ASet, int APos)
    {
        auto it = ASet.upper_bound(APos);
        return it == ASet.begin() ? -1 : *std::prev(it);
    }
    int TopBit() const
    {
        int bit = 1;
        while (bit * 2 < static_cast<int>(fTree.size()))
            bit *= 2;
        return bit;
    }

    QList<TvxLink *> fLinks;
    std::vector<int> fTree;
    std::vector<bool> fLeft;
    int fCount = 0;
    std::unordered_map<TvxDatasourceBase *, std::set<int>> fByMember;
    std::unordered_map<TvxDatasourceBase *, std::vector<int>> fByLeft;
    std::set<int> fLeftInSet;
};

// The members no set has taken yet, in their order.
class TMemberPool
{
public:
    explicit TMemberPool(const QList<TvxDatasourceBase *> &AMembers) : fMembers(AMembers)
    {
        for (TvxDatasourceBase *member : AMembers)
            ++fLeft[member];
        fCount = static_cast<int>(AMembers.size());
    }
    int Size() const { return fCount; }
    bool IsEmpty() const { return fCount == 0; }
    bool Contains(TvxDatasourceBase *AMember) const
    {
        auto it = fLeft.find(AMember);
        return it != fLeft.end() && it->second > 0;
    }
    // Takes out the first occurrence of AMember, if any.
    void RemoveOne(TvxDatasourceBase *AMember)
    {
        auto it = fLeft.find(AMember);
        if (it == fLeft.end() || it->second == 0)
            return;
        --it->second;
        --fCount;
        ++fTaken[AMember];
    }
    TvxDatasourceBase *First()
    {
        // An occurrence is taken out from the front: skip as many
        // occurrences of each member as were taken.
        while (fFront < fMembers.size()) {
            TvxDatasourceBase *member = fMembers.at(fFront);
            auto it = fTaken.find(member);
            if (it == fTaken.end() || it->second == 0)
                return member;
            --it->second;
            ++fFront;
        }
        return nullptr;
    }

private:
    QList<TvxDatasourceBase *> fMembers;
    qsizetype fFront = 0;
    int fCount = 0;
    std::unordered_map<TvxDatasourceBase *, int> fLeft;
    std::unordered_map<TvxDatasourceBase *, int> fTaken;
};

// The working set of one reordering: members of one connected set, in the
// order they will be written, and the FROM links that connect them.
class TDatasourcesSet
{
public:
    QList<TvxDatasourceBase *> Datasources;
    QList<TvxLink *> Links;

    void LoadAllLinkedForDatasource(TvxDatasourceBase *ADatasource, TMemberPool &ADatasources, TLinkPool &ALinks);
    void ReorderByTemplate(const QList<TvxDatasourceBase *> &ATemplate);
    // True when it made a member or a link of its own (nested pairs, a
    // cross-join link).
    bool WriteToGroup(TvxDatasourceGroup *AGroup);
    bool CanAddDatasource(TvxDatasourceBase *ADatasource);
    bool IsLinkMine(TvxLink *ALink, TvxDatasourceBase *ADatasource) const;
    // The join-kind class of ADatasource (nil: none).
    TSQLJoinKindClass AssignLinksToDatasource(TvxDatasourceBase *ADatasource);
    void MoveToParentGroup(TvxDatasourceGroup *AGroup);
    void MoveFromChild(TvxDatasourceGroup *AGroup);

private:
    QSet<TvxDatasourceBase *> fInSet;
    // While writing: the members written so far, and the set's links by the
    // members they join (indexes into Links, in list order).
    QSet<TvxDatasourceBase *> fWritten;
    std::unordered_map<TvxDatasourceBase *, std::vector<int>> fLinksOf;
    std::vector<bool> fAssigned;
};

// Scans the links left from the last to the first, taking every link that
// joins ADatasource or whose left data source is already in the set (every
// link, while only one member is left outside), and loads the members a
// taken link joins at once. The index of the scan follows the list as the
// loading shortens it, as a plain scan over a list would.
void TDatasourcesSet::LoadAllLinkedForDatasource(TvxDatasourceBase *ADatasource, TMemberPool &ADatasources,
                                                 TLinkPool &ALinks)
{
    ADatasources.RemoveOne(ADatasource);
    if (!fInSet.contains(ADatasource)) {
        fInSet.insert(ADatasource);
        Datasources << ADatasource;
        ALinks.AddedToSet(ADatasource);
    }
    int i = ALinks.Size() - 1;
    while (i >= 0) {
        int pos;
        if (ADatasources.Size() == 1 && !ALinks.IsEmpty()) {
            pos = ALinks.PosOf(i);
        } else {
            pos = ALinks.LastTaken(ADatasource, ALinks.PosOf(i));
            if (pos < 0)
                break;
            i = ALinks.IndexOf(pos);
        }
        TvxLink *link = ALinks.Link(pos);
        ALinks.Remove(pos);
        Links << link;
        for (TvxDatasourceBase *member : link->Datasources())
            if (!fInSet.contains(member) && ADatasources.Contains(member))
                LoadAllLinkedForDatasource(member, ADatasources, ALinks);
        i = std::min(i, ALinks.Size()) - 1;
    }
}

void TDatasourcesSet::ReorderByTemplate(const QList<TvxDatasourceBase *> &ATemplate)
{
    if (Datasources.size() < 2)
        return;
    // Each member of the template but the last, in turn, is swapped to the
    // front; the positions are kept in a map as the swaps move members, so a
    // set is put in order in one pass over the template.
    QHash<TvxDatasourceBase *, int> at;
    at.reserve(Datasources.size());
    for (int i = Datasources.size() - 1; i >= 0; --i)
        at.insert(Datasources.at(i), i); // the first occurrence wins, as indexOf
    int front = 0;
    for (int j = 0; j + 1 < ATemplate.size(); ++j) {
        const auto found = at.constFind(ATemplate.at(j));
        if (found == at.constEnd())
            continue;
        const int index = found.value();
        TvxDatasourceBase *moved = Datasources.at(index);
        TvxDatasourceBase *displaced = Datasources.at(front);
        Datasources.swapItemsAt(index, front);
        at[moved] = front;
        at[displaced] = index;
        ++front;
        if (front >= Datasources.size())
            break;
    }
}

bool TDatasourcesSet::IsLinkMine(TvxLink *ALink, TvxDatasourceBase *ADatasource) const
{
    const bool concerns = ALink->Simple() ? (ADatasource->ContainsDatasource(ALink->RightDatasource(), true) ||
                                             ADatasource->ContainsDatasource(ALink->LeftDatasource(), true))
                                          : ALink->DatasourceOwner() == ADatasource;
    if (!concerns)
        return false;
    // Mine: ADatasource is the one member of the link not written yet.
    int rest = 0;
    for (TvxDatasourceBase *member : ALink->Datasources()) {
        if (fWritten.contains(member))
            continue;
        if (++rest > 1 || member != ADatasource)
            return false;
    }
    return rest == 1;
}

bool TDatasourcesSet::CanAddDatasource(TvxDatasourceBase *ADatasource)
{
    bool result = fWritten.isEmpty() && !IsApply(ADatasource->JoinKind());
    TvxLink *reference = nullptr;
    TvxQueryBuilderLinkSideType lt = ltInner, rt = ltInner;
    auto of = fLinksOf.find(ADatasource);
    if (of == fLinksOf.end())
        return result;
    for (int index : of->second) {
        if (fAssigned[static_cast<size_t>(index)])
            continue;
        TvxLink *link = Links.at(index);
        if (!IsLinkMine(link, ADatasource))
            continue;
        if (fWritten.isEmpty())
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

TSQLJoinKindClass TDatasourcesSet::AssignLinksToDatasource(TvxDatasourceBase *ADatasource)
{
    TvxLink *newLink = nullptr;
    bool seen = false;
    TvxQueryBuilderLinkSideType l = ltInner, r = ltInner;
    bool unsupported = false;
    QList<TvxLink *> toSwap;
    static const std::vector<int> none;
    auto of = fLinksOf.find(ADatasource);
    const std::vector<int> &mine = of == fLinksOf.end() ? none : of->second;
    for (auto it = mine.rbegin(); it != mine.rend(); ++it) {
        if (fAssigned[static_cast<size_t>(*it)])
            continue;
        TvxLink *link = Links.at(*it);
        if (!IsLinkMine(link, ADatasource))
            continue;
        fAssigned[static_cast<size_t>(*it)] = true;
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

bool TDatasourcesSet::WriteToGroup(TvxDatasourceGroup *AGroup)
{
    bool reshaped = false;
    QList<TvxDatasourceBase *> written;
    TvxDatasourceBase *crossJoined = nullptr;
    TvxBaseSyntaxProvider *provider = AGroup->SQLContext()->SyntaxProvider();
    // A link can only be a member's own when the member is one it joins.
    fWritten.clear();
    fLinksOf.clear();
    fAssigned.assign(static_cast<size_t>(Links.size()), false);
    for (int index = 0; index < Links.size(); ++index) {
        const QList<TvxDatasourceBase *> &members = Links.at(index)->Datasources();
        for (int k = 0; k < members.size(); ++k)
            if (members.indexOf(members.at(k)) == k)
                fLinksOf[members.at(k)].push_back(index);
    }
    while (!Datasources.isEmpty()) {
        TvxDatasourceBase *member = nullptr;
        TSQLJoinKindClass kind = nullptr;
        for (TvxDatasourceBase *candidate : Datasources)
            if (CanAddDatasource(candidate)) {
                member = candidate;
                break;
            }
        if (member) {
            kind = AssignLinksToDatasource(member);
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
        fWritten.insert(member);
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
    {
        QList<TvxLink *> left;
        for (int index = 0; index < Links.size(); ++index)
            if (!fAssigned[static_cast<size_t>(index)])
                left << Links.at(index);
        Links = left;
        fLinksOf.clear();
    }
    if (written.size() > 2 && provider && provider->IsForceBinaryANSIJoins()) {
        while (written.size() > 2) {
            TvxDatasourceBase *a = written.at(0);
            TvxDatasourceBase *b = written.at(1);
            reshaped = true;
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
        reshaped = true;
    }
    return reshaped;
}

// ---------------------------------------------------------------------------

// What a reordering can change of a group's members and links, taken before
// it: afterwards only the members and links it changed are marked, so adding
// one link to a large query does not run the change loop (caption, events,
// the box) of every member. A reordering that moved members between groups,
// or made or dropped a member or a link of its own, marks the whole group as
// before.
class TReorderSnapshot
{
public:
    explicit TReorderSnapshot(TvxDatasourceGroup *AGroup)
    {
        for (int i = 0; i < AGroup->Count(); ++i) {
            TvxDatasourceBase *member = AGroup->Items(i);
            fMembers.insert(member, MemberOf(member, i));
        }
        for (int i = 0; i < AGroup->LinksCount(); ++i) {
            TvxLink *link = AGroup->Links(i);
            fLinks.insert(link, LinkOf(link));
        }
    }

    void Notify(TvxDatasourceGroup *AGroup, bool AReshaped) const
    {
        if (AReshaped || !IsInPlace(AGroup)) {
            AGroup->NotifySQLUpdatedRecursive();
            return;
        }
        AGroup->NotifySQLUpdated();
        QSet<TvxDatasourceBase *> changed;
        QSet<TvxLink *> kept;
        for (int i = 0; i < AGroup->LinksCount(); ++i) {
            TvxLink *link = AGroup->Links(i);
            kept.insert(link);
            const TLinkState now = LinkOf(link);
            const TLinkState was = fLinks.value(link);
            if (link->NewFlag() || !(now == was)) {
                link->NotifySQLUpdated();
                changed.insert(was.Owner);
                changed.insert(now.Owner);
            }
        }
        // A link that went (an empty condition, a member alone): its owner's
        // join is written again.
        for (auto it = fLinks.constBegin(); it != fLinks.constEnd(); ++it)
            if (!kept.contains(it.key()))
                changed.insert(it.value().Owner);
        for (int i = 0; i < AGroup->Count(); ++i) {
            TvxDatasourceBase *member = AGroup->Items(i);
            if (changed.contains(member) || !(MemberOf(member, i) == fMembers.value(member)))
                member->NotifySQLUpdatedRecursive();
        }
    }

private:
    struct TMemberState
    {
        int Index = -1;
        TSQLJoinKind *Kind = nullptr;
        const void *KindClass = nullptr;
        bool operator==(const TMemberState &) const = default;
    };
    struct TLinkState
    {
        TvxDatasourceBase *Owner = nullptr;
        TvxDatasource *Left = nullptr;
        TvxDatasource *Right = nullptr;
        int LeftType = -1;
        int RightType = -1;
        TSQLExpressionItem *Expression = nullptr;
        bool operator==(const TLinkState &) const = default;
    };

    static TMemberState MemberOf(TvxDatasourceBase *AMember, int AIndex)
    {
        TSQLJoinKind *kind = AMember->JoinKind();
        return {AIndex, kind, kind ? static_cast<const void *>(&kind->ClassType()) : nullptr};
    }
    static TLinkState LinkOf(TvxLink *ALink)
    {
        return {ALink->DatasourceOwner(),           ALink->LeftDatasource(),
                ALink->RightDatasource(),           static_cast<int>(ALink->LeftType()),
                static_cast<int>(ALink->RightType()), ALink->LinkExpression()};
    }

    // The same members and no new link of the reordering's own (a member that
    // left, joined or was made, or a cross-join link made for it, has its
    // neighbours and its trees to tell).
    bool IsInPlace(TvxDatasourceGroup *AGroup) const
    {
        if (AGroup->Count() != fMembers.size())
            return false;
        for (int i = 0; i < AGroup->Count(); ++i) {
            TvxDatasourceBase *member = AGroup->Items(i);
            if (!fMembers.contains(member) || member->Group() != AGroup)
                return false;
        }
        for (int i = 0; i < AGroup->LinksCount(); ++i)
            if (!fLinks.contains(AGroup->Links(i)))
                return false;
        return true;
    }

    QHash<TvxDatasourceBase *, TMemberState> fMembers;
    QHash<TvxLink *, TLinkState> fLinks;
};

// ---------------------------------------------------------------------------

// A top group as the reordering left it, kept while the group has a plain
// shape: data sources only (no nested group, no APPLY), every FROM link a
// simple comparison of two of them whose condition prints, and a dialect
// that does not nest joins two at a time. Such a group is a fixed point of
// the reordering: its connected sets stand one after the other, each in the
// order the reordering writes it, every link owned by the member it joins.
// Members and links added after it can then be written without the walk
// over the sets when the reordering would leave all that stood before where
// it is: data sources added at the end with no link (each a set of its own),
// or one data source at the end whose new links all join it to the last set
// before it (it is written after that set, its join kind from the links).
struct TvxSettledOrder
{
    struct TMember
    {
        TvxDatasourceBase *Member = nullptr;
        TSQLJoinKind *Kind = nullptr;
        const void *KindClass = nullptr;
    };
    struct TLink
    {
        TvxLink *Link = nullptr;
        TvxDatasourceBase *Owner = nullptr;
        TvxDatasourceBase *Other = nullptr;
        int Count = 0;
        TvxDatasource *Left = nullptr;
        TvxDatasource *Right = nullptr;
        int LeftType = -1;
        int RightType = -1;
        TSQLExpressionItem *Expression = nullptr;
        int Place = -1;
        bool Simple = false;
        bool NewFlag = false;
        bool operator==(const TLink &) const = default;
    };

    TvxBaseSyntaxProvider *Provider = nullptr;
    std::vector<TMember> Members;
    std::vector<TLink> Links;
    // The index of the first member of each connected set.
    std::vector<int> SetStarts;
    QHash<TvxDatasourceBase *, int> IndexOf;
    QSet<TvxLink *> Recorded;
    // Whether the group may no longer hold what was recorded: a recorded
    // member or link was about to change, or the member or link list
    // changed other than by appends. Until then the record is known to be a
    // prefix of the group without comparing it member by member.
    bool Touched = false;
    quint64 ItemsRevision = 0;
    quint64 LinksRevision = 0;

    static TMember MemberOf(TvxDatasourceBase *AMember)
    {
        TSQLJoinKind *kind = AMember->JoinKind();
        return {AMember, kind, kind ? static_cast<const void *>(&kind->ClassType()) : nullptr};
    }
    static TLink LinkOf(TvxLink *ALink)
    {
        const QList<TvxDatasourceBase *> &members = ALink->Datasources();
        return {ALink,
                ALink->DatasourceOwner(),
                members.size() > 1 ? members.at(1) : nullptr,
                static_cast<int>(members.size()),
                ALink->LeftDatasource(),
                ALink->RightDatasource(),
                static_cast<int>(ALink->LeftType()),
                static_cast<int>(ALink->RightType()),
                ALink->LinkExpression(),
                static_cast<int>(ALink->Place()),
                ALink->Simple(),
                ALink->NewFlag()};
    }
    // Member ADatasource of the group, a data source that is no group.
    bool IsPlainMember(TvxDatasourceGroup *AGroup, TvxDatasourceBase *AMember) const
    {
        return AMember && AMember->Group() == AGroup && dynamic_cast<TvxDatasource *>(AMember) &&
               !IsApply(AMember->JoinKind());
    }
    // A FROM link of the plain shape: a simple comparison of two members
    // (the owner first) whose condition prints.
    bool IsPlainFromLink(TvxLink *ALink) const
    {
        const QList<TvxDatasourceBase *> &members = ALink->Datasources();
        if (ALink->Place() != lpFrom || !ALink->Simple() || members.size() != 2 || members.at(0) == members.at(1) ||
            members.at(0) != ALink->DatasourceOwner() || !IndexOf.contains(members.at(0)) ||
            !IndexOf.contains(members.at(1)))
            return false;
        TvxDatasourceBase *left = ALink->LeftDatasource();
        TvxDatasourceBase *right = ALink->RightDatasource();
        if (!((left == members.at(0) && right == members.at(1)) || (left == members.at(1) && right == members.at(0))))
            return false;
        return !IsLinkExpressionEmpty(ALink) && !ALink->IsUnSupportExpression();
    }
    // The group still holds what was recorded, the members and links added
    // since after it.
    bool IsPrefixOf(TvxDatasourceGroup *AGroup) const
    {
        if (AGroup->Count() < static_cast<int>(Members.size()) || AGroup->LinksCount() < static_cast<int>(Links.size()))
            return false;
        for (size_t i = 0; i < Members.size(); ++i) {
            TvxDatasourceBase *member = AGroup->Items(static_cast<int>(i));
            const TMember now = MemberOf(member);
            if (member != Members[i].Member || member->Group() != AGroup || now.Kind != Members[i].Kind ||
                now.KindClass != Members[i].KindClass)
                return false;
        }
        for (size_t i = 0; i < Links.size(); ++i)
            if (!(LinkOf(AGroup->Links(static_cast<int>(i))) == Links[i]))
                return false;
        return true;
    }
    void AddMember(TvxDatasourceBase *AMember)
    {
        IndexOf.insert(AMember, static_cast<int>(Members.size()));
        Members.push_back(MemberOf(AMember));
    }
    void AddLink(TvxLink *ALink)
    {
        Recorded.insert(ALink);
        Links.push_back(LinkOf(ALink));
    }
    void Touch(TvxLink *ALink)
    {
        if (!Touched)
            Touched = Recorded.contains(ALink);
    }
    void Touch(TvxDatasourceBase *AMember)
    {
        if (!Touched)
            Touched = IndexOf.contains(AMember);
    }
    // What was recorded still stands at the front of the group.
    bool Holds(TvxDatasourceGroup *AGroup, quint64 AItemsRevision, quint64 ALinksRevision)
    {
        if (!Touched && AItemsRevision == ItemsRevision && ALinksRevision == LinksRevision) {
#ifndef NDEBUG
            VX_ASSERT_MSG(IsPrefixOf(AGroup), QStringLiteral("A change of the FROM tree went unseen"));
#endif
            return true;
        }
        if (!IsPrefixOf(AGroup))
            return false;
        Untouch(AItemsRevision, ALinksRevision);
        return true;
    }
    void Untouch(quint64 AItemsRevision, quint64 ALinksRevision)
    {
        Touched = false;
        ItemsRevision = AItemsRevision;
        LinksRevision = ALinksRevision;
    }
};

void TvxDatasourceGroup::TSettledOrderDeleter::operator()(TvxSettledOrder *AOrder) const
{
    delete AOrder;
}

void TvxDatasourceGroup::LinkChanging(TvxLink *ALink)
{
    if (fSettledOrder)
        fSettledOrder->Touch(ALink);
}

void TvxDatasourceGroup::MemberChanging(TvxDatasourceBase *AMember)
{
    if (fSettledOrder)
        fSettledOrder->Touch(AMember);
}

void TvxDatasourceGroup::SettleOrder(bool AReshaped, const QList<int> &ASetStarts)
{
    fSettledOrder.reset();
    TvxBaseSyntaxProvider *provider = SQLContext()->SyntaxProvider();
    if (AReshaped || fGroup || fFromClause != this || !provider || provider->IsForceBinaryANSIJoins())
        return;
    std::unique_ptr<TvxSettledOrder, TSettledOrderDeleter> order(new TvxSettledOrder);
    order->Provider = provider;
    for (TvxDatasourceBase *member : fItems) {
        if (!order->IsPlainMember(this, member) || order->IndexOf.contains(member))
            return;
        order->AddMember(member);
    }
    for (TvxLink *link : fLinks) {
        if (link->NewFlag() || (link->Place() == lpFrom && !order->IsPlainFromLink(link)))
            return;
        order->AddLink(link);
    }
    order->SetStarts.assign(ASetStarts.begin(), ASetStarts.end());
    order->Untouch(fItems.Revision(), fLinks.Revision());
    fSettledOrder = std::move(order);
}

bool TvxDatasourceGroup::ExtendSettledOrder()
{
    TvxSettledOrder *order = fSettledOrder.get();
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!order || fGroup || !builder || !builder->CanReorderDatasources() ||
        SQLContext()->SyntaxProvider() != order->Provider ||
        !order->Holds(this, fItems.Revision(), fLinks.Revision()))
        return false;
    const int known = static_cast<int>(order->Members.size());
    QList<TvxDatasourceBase *> added;
    for (int i = known; i < fItems.size(); ++i) {
        TvxDatasourceBase *member = fItems.at(i);
        if (!order->IsPlainMember(this, member) || member->JoinKind() || order->IndexOf.contains(member) ||
            added.contains(member))
            return false;
        added << member;
    }
    QList<TvxLink *> links;
    for (int i = static_cast<int>(order->Links.size()); i < fLinks.size(); ++i)
        links << fLinks.at(i);

    if (links.isEmpty()) {
        // Each new data source is a set of its own after the others.
        {
            TvxModelUpdateScope update(this);
            NotifySQLUpdated();
        }
        for (TvxDatasourceBase *member : added) {
            order->SetStarts.push_back(static_cast<int>(order->Members.size()));
            order->AddMember(member);
        }
        fReorderNeeded = false;
        return true;
    }

    // One data source at the end, new or a set of its own, joined by the new
    // links to the last set before it.
    if (added.size() > 1 || fItems.isEmpty())
        return false;
    TvxDatasourceBase *last = fItems.last();
    const int lastIndex = static_cast<int>(fItems.size()) - 1;
    int from;
    if (!added.isEmpty()) {
        if (order->SetStarts.empty())
            return false;
        from = order->SetStarts.back();
    } else {
        const size_t sets = order->SetStarts.size();
        if (sets < 2 || order->SetStarts.back() != lastIndex || last->JoinKind())
            return false;
        from = order->SetStarts[sets - 2];
    }
    int leftType = -1, rightType = -1;
    for (TvxLink *link : links) {
        if (!link->NewFlag() || link->DatasourceOwner() == nullptr)
            return false;
        const QList<TvxDatasourceBase *> &members = link->Datasources();
        if (members.size() != 2 || !members.contains(last))
            return false;
        TvxDatasourceBase *other = members.at(0) == last ? members.at(1) : members.at(0);
        const int at = order->IndexOf.value(other, -1);
        if (at < from || at >= lastIndex)
            return false;
        // (IsPlainFromLink looks the ends up among the recorded members.)
        order->IndexOf.insert(last, lastIndex);
        const bool plain = order->IsPlainFromLink(link);
        if (!added.isEmpty())
            order->IndexOf.remove(last);
        if (!plain)
            return false;
        // The sides as the link has them once it belongs to the new member.
        const bool owned = link->DatasourceOwner() == last;
        const int l = static_cast<int>(owned ? link->LeftType() : link->RightType());
        const int r = static_cast<int>(owned ? link->RightType() : link->LeftType());
        if (leftType < 0) {
            leftType = l;
            rightType = r;
        } else if (l != leftType || r != rightType) {
            return false;
        }
    }

    TvxModelUpdateScope update(this);
    QList<TvxDatasourceBase *> owners;
    for (TvxLink *link : links) {
        if (!owners.contains(link->DatasourceOwner()))
            owners << link->DatasourceOwner();
        if (link->DatasourceOwner() != last)
            link->SwapSides();
    }
    TSQLJoinKindClass kind = JoinKindClassForSides(static_cast<TvxQueryBuilderLinkSideType>(leftType),
                                                   static_cast<TvxQueryBuilderLinkSideType>(rightType));
    if (kind)
        last->ReplaceJoinKind(static_cast<TSQLJoinKind *>(kind->Create(SQLContext())));
    last->FreeResultAST();
    NotifySQLUpdated();
    for (TvxLink *link : links)
        link->NotifySQLUpdated();
    // The members whose join the links change, in their order.
    std::sort(owners.begin(), owners.end(), [order, last](TvxDatasourceBase *a, TvxDatasourceBase *b) {
        return (a == last ? INT_MAX : order->IndexOf.value(a)) < (b == last ? INT_MAX : order->IndexOf.value(b));
    });
    if (!owners.contains(last))
        owners << last;
    for (TvxDatasourceBase *member : owners)
        member->NotifySQLUpdatedRecursive();
    for (TvxLink *link : links) {
        link->SetNewFlag(false);
        order->AddLink(link);
    }
    if (added.isEmpty()) {
        order->Members[static_cast<size_t>(lastIndex)] = TvxSettledOrder::MemberOf(last);
        order->SetStarts.pop_back();
    } else {
        order->AddMember(last);
    }
    // The record now holds what this extension changed.
    order->Untouch(fItems.Revision(), fLinks.Revision());
    fReorderNeeded = false;
    return true;
}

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
    QHash<TvxDatasourceBase *, QList<TvxLink *>> ownedBy;
    for (TvxLink *link : fLinks)
        ownedBy[link->DatasourceOwner()] << link;
    QSet<TvxDatasourceBase *> placed;
    for (int i = 0; i < fItems.size(); ++i) {
        TvxDatasourceBase *member = fItems.at(i);
        placed.insert(member);
        const QList<TvxLink *> owned = ownedBy.value(member);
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
    if (ExtendSettledOrder())
        return;
    fSettledOrder.reset();
    TvxQueryBuilderCore *builder = QueryBuilder();
    if (!builder || !builder->CanReorderDatasources() || !IsReorderNeeded()) {
        // Nothing moves: the group is marked (its SQL is written again), and
        // the links just made, whose ends show them; the members are as they
        // were.
        {
            TvxModelUpdateScope update(this);
            NotifySQLUpdated();
            for (TvxLink *link : fLinks)
                if (link->NewFlag())
                    link->NotifySQLUpdated();
        }
        for (TvxLink *link : fLinks)
            link->SetNewFlag(false);
        return;
    }
    TvxModelUpdateScope update(this);
    const TReorderSnapshot before(this);
    bool reshaped = false;
    QList<TvxLink *> links;
    for (TvxLink *link : fLinks)
        if (link->Place() == lpFrom)
            links << link;
    TMemberPool members(fItems);
    TLinkPool pool(links);
    const QList<TvxDatasourceBase *> order = fItems;
    std::vector<std::unique_ptr<TDatasourcesSet>> sets;
    // Whether the condition of a link the sets keep prints empty: writing the
    // sets back moves links but leaves their conditions' text as it is.
    QHash<TvxLink *, bool> kept;
    while (!members.IsEmpty()) {
        auto set = std::make_unique<TDatasourcesSet>();
        pool.NewSet();
        set->LoadAllLinkedForDatasource(members.First(), members, pool);
        // (A link a set took is no longer among the links left.)
        while (set->Datasources.size() == 1 && !set->Links.isEmpty()) {
            TvxLink *link = set->Links.takeFirst();
            delete link;
        }
        for (int i = set->Links.size() - 1; i >= 0; --i) {
            TvxLink *link = set->Links.at(i);
            const bool empty = IsLinkExpressionEmpty(link);
            if (empty && !link->IsUnSupportExpression()) {
                set->Links.removeAt(i);
                delete link;
            } else {
                kept.insert(link, empty);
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
        if (set.Datasources.size() == 1 && qobject_cast<TvxDatasourceGroup *>(set.Datasources.first())) {
            set.MoveFromChild(this);
            reshaped = true;
        }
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
        if (moved) {
            reshaped = true;
            fGroup->RequestReorder();
        }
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
                reshaped = true;
            }
        }
    }
    fItems.clear();
    QList<int> setStarts;
    for (auto &set : sets) {
        setStarts << static_cast<int>(fItems.size());
        reshaped = set->WriteToGroup(this) || reshaped;
    }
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
        if (link->Place() != lpFrom)
            continue;
        const auto known = kept.constFind(link);
        const bool empty = known != kept.constEnd() ? known.value() : IsLinkExpressionEmpty(link);
        if (empty && !link->IsUnSupportExpression())
            delete link;
    }
    before.Notify(this, reshaped);
    for (TvxLink *link : fLinks)
        link->SetNewFlag(false);
    fReorderNeeded = false;
    SettleOrder(reshaped, setStarts);
}
