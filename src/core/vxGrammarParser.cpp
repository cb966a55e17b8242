#include "core/vxGrammarParser.h"
#include "core/vxGrammarMemo_p.h"

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"

#include <algorithm>
#include <atomic>

using NT = TvxGrammarNodeType;

// --- TvxConcreteNode ----------------------------------------------------------

namespace {

// Spare node memory and emptied lists of this thread's concrete trees.
struct TConcretePool
{
    static constexpr size_t kKeep = 4096;         // spares of each sort
    static constexpr size_t kKeepCapacity = 1024; // longer lists are freed
    std::vector<void *> Nodes;
    std::vector<std::vector<int>> Ints;
    std::vector<std::vector<TvxConcreteNode::TItem>> Items;
    std::vector<std::vector<std::unique_ptr<TvxConcreteNode>>> Children;
    bool Alive = true;
    ~TConcretePool()
    {
        Alive = false;
        for (void *p : Nodes)
            ::operator delete(p);
    }

    template <typename V>
    static V Take(std::vector<V> &ASpares)
    {
        if (ASpares.empty())
            return V();
        V v = std::move(ASpares.back());
        ASpares.pop_back();
        return v;
    }
    template <typename V>
    void Give(std::vector<V> &ASpares, V &AList)
    {
        if (!Alive || ASpares.size() >= kKeep || AList.capacity() == 0 || AList.capacity() > kKeepCapacity)
            return;
        AList.clear();
        ASpares.push_back(std::move(AList));
    }
};

TConcretePool &ConcretePool()
{
    thread_local TConcretePool pool;
    return pool;
}

} // namespace

TvxConcreteNode::TvxConcreteNode(const TvxGrammar *AGrammar, TvxBaseScanner *AScanner, int ARule)
    : fGrammar(AGrammar), fScanner(AScanner), fRule(ARule)
{
    TConcretePool &pool = ConcretePool();
    fDecisions = TConcretePool::Take(pool.Ints);
    fTokens = TConcretePool::Take(pool.Ints);
    fChildren = TConcretePool::Take(pool.Children);
    fItems = TConcretePool::Take(pool.Items);
}

TvxConcreteNode::~TvxConcreteNode()
{
    fChildren.clear(); // the sub-rules give theirs back first
    TConcretePool &pool = ConcretePool();
    pool.Give(pool.Ints, fDecisions);
    pool.Give(pool.Ints, fTokens);
    pool.Give(pool.Children, fChildren);
    pool.Give(pool.Items, fItems);
}

void *TvxConcreteNode::operator new(size_t ASize)
{
    TConcretePool &pool = ConcretePool();
    if (ASize == sizeof(TvxConcreteNode) && !pool.Nodes.empty()) {
        void *p = pool.Nodes.back();
        pool.Nodes.pop_back();
        return p;
    }
    return ::operator new(ASize);
}

void TvxConcreteNode::operator delete(void *APointer, size_t ASize)
{
    TConcretePool &pool = ConcretePool();
    if (ASize == sizeof(TvxConcreteNode) && pool.Alive && pool.Nodes.size() < TConcretePool::kKeep) {
        pool.Nodes.push_back(APointer);
        return;
    }
    ::operator delete(APointer);
}

const TvxConcreteNode *TvxConcreteNode::FindChild(const QString &ARule, int ANth) const
{
    const int r = fGrammar->RuleIndex(ARule);
    for (const auto &c : fChildren)
        if (c->fRule == r && ANth-- == 0)
            return c.get();
    return nullptr;
}

bool TvxConcreteNode::HasTokenKind(int AKind) const
{
    for (int t : fTokens)
        if (fScanner->GetToken(t)->kind() == AKind)
            return true;
    return false;
}

QString TvxConcreteNode::Dump() const
{
    QString s = RuleName();
    if (fAlternative >= 0)
        s += QLatin1Char('/') + QString::number(fAlternative);
    s += QLatin1Char('(');
    bool first = true;
    for (const TItem &item : fItems) {
        if (!first)
            s += QLatin1Char(' ');
        first = false;
        s += item.IsToken() ? fScanner->GetToken(item.TokenIndex)->val() : item.Node->Dump();
    }
    s += QLatin1Char(')');
    return s;
}

// --- TvxGrammarParser -----------------------------------------------------------

namespace {

const char *const kDefaultEntryRules[vxParseEntryCount] = {
    "selectStatement",   "subSelectStatement", "dbObject",   "expression",     "selectItem",
    "expressionLogical", "subTableSource",     "identifier", "expressionsList"};

// Keeps the depth counter in step on every exit.
struct TDepthGuard
{
    int &Depth;
    explicit TDepthGuard(int &ADepth) : Depth(ADepth) { ++Depth; }
    ~TDepthGuard() { --Depth; }
};

inline void AppendMove(TvxWayPointsList &ADst, TvxWayPointsList &ASrc)
{
    auto &d = ADst.Raw();
    auto &s = ASrc.Raw();
    if (d.empty()) {
        d.swap(s);
        return;
    }
    d.insert(d.end(), s.begin(), s.end());
    s.clear(); // the references moved
}

} // namespace

TvxGrammarParser::TvxGrammarParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext,
                                   const TvxGrammar &AGrammar, const TvxRuleBuilders *ABuilders)
    : TvxBaseParser(AScanner, ASQLContext), fGrammar(AGrammar), fBuilders(ABuilders),
      fMaxDepth(AGrammar.DepthLimit())
{
    // A parser is made per parse: the name lookups are made once per grammar
    // and builders set, and kept by the thread for the next parsers.
    struct TLookups
    {
        uint64_t Grammar = 0;
        uint64_t Builders = 0;
        std::array<int, vxParseEntryCount> EntryRules;
        std::vector<const TvxRuleBuilder *> RuleBuilders;
    };
    constexpr size_t kKept = 8;
    thread_local std::vector<TLookups> kept;
    const uint64_t buildersStamp = fBuilders ? fBuilders->Stamp() : 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].Grammar == fGrammar.Stamp() && kept[i].Builders == buildersStamp &&
            kept[i].RuleBuilders.size() == static_cast<size_t>(fGrammar.RuleCount())) {
            fEntryRules = kept[i].EntryRules;
            fRuleBuilders = kept[i].RuleBuilders;
            return;
        }
    }
    for (int i = 0; i < vxParseEntryCount; ++i)
        fEntryRules[i] = fGrammar.RuleIndex(QString::fromLatin1(kDefaultEntryRules[i]));
    fRuleBuilders.assign(fGrammar.RuleCount(), nullptr);
    if (fBuilders)
        for (int r = 0; r < fGrammar.RuleCount(); ++r)
            fRuleBuilders[r] = fBuilders->Find(fGrammar.Rule(r).Name);
    if (kept.size() >= kKept)
        kept.erase(kept.begin());
    kept.push_back(TLookups{fGrammar.Stamp(), buildersStamp, fEntryRules, fRuleBuilders});
}

uint64_t TvxRuleBuilders::NextStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

TvxGrammarParser::~TvxGrammarParser()
{
    ResetMemo();
}

void TvxGrammarParser::SetEntryRule(TvxParseEntry AEntry, const QString &ARule)
{
    const int r = fGrammar.RuleIndex(ARule);
    VX_ASSERT_MSG(r >= 0, QStringLiteral("unknown entry rule ") + ARule);
    fEntryRules[static_cast<int>(AEntry)] = r;
}

void TvxGrammarParser::ParseSelectWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::Select), ways); }
void TvxGrammarParser::ParseSubQueryWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::SubQuery), ways); }
void TvxGrammarParser::ParseObjectNameWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::ObjectName), ways); }
void TvxGrammarParser::ParseExpressionWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::Expression), ways); }
void TvxGrammarParser::ParseSelectItemWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::SelectItem), ways); }
void TvxGrammarParser::ParseLogicalExpressionWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::LogicalExpression), ways); }
void TvxGrammarParser::ParseFromSourceWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::FromSource), ways); }
void TvxGrammarParser::ParseIdentifierWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::Identifier), ways); }
void TvxGrammarParser::ParseExpressionsListWayCalc(TvxWayPointsList &ways) { RuleWayCalc(EntryRule(TvxParseEntry::ExpressionsList), ways); }

void TvxGrammarParser::RuleWayCalc(int ARule, TvxWayPointsList &ways)
{
    VX_ASSERT_MSG(ARule >= 0 && ARule < fGrammar.RuleCount(), QStringLiteral("the grammar has no such entry rule"));
    if (ways.IsEmpty())
        return;
    RunRule(ARule, ways);
}

void TvxGrammarParser::RuleWayCalc(const QString &ARule, TvxWayPointsList &ways)
{
    RuleWayCalc(fGrammar.RuleIndex(ARule), ways);
}

namespace {
// Memo stores above this many decisions are not kept for re-use.
constexpr size_t kMemoKeepLimit = size_t(1) << 22;
} // namespace

namespace {

std::vector<std::unique_ptr<TvxMemoStore>> &MemoPool()
{
    thread_local std::vector<std::unique_ptr<TvxMemoStore>> pool;
    return pool;
}

} // namespace

TvxMemoStore *TvxMemoStore::Acquire()
{
    auto &pool = MemoPool();
    if (pool.empty())
        return new TvxMemoStore();
    TvxMemoStore *store = pool.back().release();
    pool.pop_back();
    return store;
}

void TvxMemoStore::Release(TvxMemoStore *AStore)
{
    if (AStore->Data.capacity() > kMemoKeepLimit || MemoPool().size() >= 4) {
        delete AStore;
        return;
    }
    // Only the slots a parse touched: a store that once served a long
    // statement is re-used by short ones (identifier checks) at little cost.
    std::fill(AStore->Heads.begin(), AStore->Heads.begin() + AStore->HeadsUsed, -1);
    AStore->HeadsUsed = 0;
    AStore->Entries.clear();
    AStore->Results.clear();
    AStore->Data.clear();
    MemoPool().emplace_back(AStore);
}

void TvxGrammarParser::ResetMemo()
{
    if (!fMemo)
        return;
    for (const TvxMemoResult &r : fMemo->Results)
        ReleaseWayPoint(r.Tip);
    TvxMemoStore::Release(fMemo);
    fMemo = nullptr;
}

int TvxGrammarParser::FindMemo(int ARule, int AStart) const
{
    if (!fMemo)
        return -1;
    const size_t slot = static_cast<size_t>(AStart + 1);
    if (slot >= fMemo->Heads.size())
        return -1;
    for (int e = fMemo->Heads[slot]; e >= 0; e = fMemo->Entries[e].Next)
        if (fMemo->Entries[e].Rule == ARule)
            return e;
    return -1;
}

// --- first pass -------------------------------------------------------------------

bool TvxGrammarParser::ApplyGuards(const std::vector<int> &AGuards, TvxWayPointsList &L)
{
    for (int g : AGuards) {
        if (L.IsEmpty())
            return false;
        fGrammar.Predicate(g)(*this, L);
    }
    return !L.IsEmpty();
}

bool TvxGrammarParser::EnterPart(const TvxGrammarNode &APart, TvxWayPointsList &L)
{
    if (!ApplyGuards(APart.Guards, L))
        return false;
    return FilterWaysByKindBits(L, APart.Lookahead.Bits());
}

void TvxGrammarParser::ApplyExit(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    if (L.IsEmpty())
        return;
    if (!ApplyGuards(ANode.ExitGuards, L))
        return;
    if (ANode.HasExitSet && !FilterWaysByKindBits(L, ANode.ExitSet.Bits()))
        return;
    if (FollowFilter())
        FilterWaysByKindBits(L, ANode.Follow.Bits());
}

namespace {

// Token positions already met by the way list being merged, stamped so that
// no merge clears them. One table serves every parser of the thread: a merge
// runs no parser inside, and a table kept between statements saves a large
// allocation per statement.
struct TSeenTable
{
    std::vector<uint32_t> Seen;
    uint32_t Stamp = 0;
};

TSeenTable &SeenTable()
{
    thread_local TSeenTable table;
    return table;
}

} // namespace

void TvxGrammarParser::Dedup(TvxWayPointsList &L)
{
    if (!fUseDedup || L.Count() < 2)
        return;
    TSeenTable &t = SeenTable();
    if (++t.Stamp == 0) {
        std::fill(t.Seen.begin(), t.Seen.end(), 0);
        t.Stamp = 1;
    }
    const uint32_t stamp = t.Stamp;
    std::vector<uint32_t> &seen = t.Seen;
    L.KeepIf([&seen, stamp](PvxWayPoint w) {
        const size_t idx = static_cast<size_t>(w->TokenNum + 1);
        if (idx >= seen.size())
            seen.resize(std::max(idx + 1, seen.size() * 2 + 64), 0);
        if (seen[idx] == stamp)
            return false;
        seen[idx] = stamp;
        return true;
    });
}

void TvxGrammarParser::RunChildren(const TvxGrammarNode &ASeq, TvxWayPointsList &L)
{
    for (const TvxGrammarNode &c : ASeq.Children) {
        if (L.IsEmpty())
            return;
        Run(c, L);
    }
}

void TvxGrammarParser::RunPart(const TvxGrammarNode &APart, TvxWayPointsList &L)
{
    if (APart.Type == NT::Sequence)
        RunChildren(APart, L);
    else
        Run(APart, L);
}

void TvxGrammarParser::Run(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    if (L.IsEmpty())
        return;
    switch (ANode.Type) {
    case NT::Terminal:
        Expect(L, ANode.Kind);
        break;
    case NT::TokenSet:
        ExpectAny(L, fGrammar.TokenSet(ANode.Index).Bits());
        break;
    case NT::Rule:
        RunRule(ANode.Index, L);
        break;
    case NT::Predicate:
        fGrammar.Predicate(ANode.Index)(*this, L);
        break;
    case NT::Sequence:
        if (ApplyGuards(ANode.Guards, L))
            RunChildren(ANode, L);
        break;
    case NT::Choice:
        RunChoice(ANode, L);
        break;
    case NT::Option:
        RunOption(ANode, L);
        break;
    case NT::Repeat:
        RunRepeat(ANode, L);
        break;
    }
}

TvxGrammarParser::TChoiceCounts &TvxGrammarParser::ChoiceCounts()
{
    thread_local TChoiceCounts counts;
    return counts;
}

bool TvxGrammarParser::ExitMayPass(const TvxGrammarNode &ANode, int AKind) const
{
    if (!ANode.ExitGuards.empty())
        return true;
    if (ANode.HasExitSet && !ANode.ExitSet.Contains(AKind))
        return false;
    return !FollowFilter() || ANode.Follow.Contains(AKind);
}

void TvxGrammarParser::RunChoice(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    int kind = -1;
    if (fUsePrediction) {
        if (L.Count() == 1) {
            // Alternatives whose look-ahead lacks the next token would be
            // filtered to nothing: with one left, it runs on the list itself.
            kind = NextKind(L[0]);
            const int only = ANode.PredictAlternative(kind);
            if (only == -1) {
                ++ChoiceCounts().Predicted;
                L.Clear();
                return;
            }
            if (only >= 0) {
                ++ChoiceCounts().Predicted;
                const TvxGrammarNode &alt = ANode.Children[only];
                if (!ApplyGuards(alt.Guards, L))
                    return;
                MarkWays(L, only);
                RunPart(alt, L);
                Dedup(L);
                return;
            }
            ++ChoiceCounts().Ambiguous;
        } else {
            ++ChoiceCounts().SeveralWays;
        }
    }
    TvxPooledWayList saved;
    TvxPooledWayList result;
    saved->MoveFrom(L);
    const int n = static_cast<int>(ANode.Children.size());
    const bool oneWay = fUsePrediction && saved->Count() == 1;
    for (int i = 0; i < n; ++i) {
        const TvxGrammarNode &alt = ANode.Children[i];
        if (oneWay && !alt.Lookahead.Contains(kind))
            continue; // its look-ahead filter would leave nothing
        L.CopyFrom(*saved);
        if (!EnterPart(alt, L))
            continue;
        MarkWays(L, i);
        RunPart(alt, L);
        AppendMove(*result, L);
    }
    L.MoveFrom(*result);
    Dedup(L);
}

void TvxGrammarParser::RunOption(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    const TvxGrammarNode &body = ANode.Children[0];
    if (fUsePrediction && L.Count() == 1) {
        // One side that cannot start at the next token runs on nothing: the
        // other runs on the list itself.
        const int kind = NextKind(L[0]);
        if (!body.Lookahead.Contains(kind)) {
            ApplyExit(ANode, L);
            MarkWays(L, 0);
            return;
        }
        if (!ExitMayPass(ANode, kind)) {
            if (EnterPart(body, L)) {
                MarkWays(L, 1);
                RunPart(body, L);
                Dedup(L);
            }
            return;
        }
    }
    TvxPooledWayList skip;
    skip->CopyFrom(L);
    ApplyExit(ANode, *skip);
    MarkWays(*skip, 0);
    if (EnterPart(body, L)) {
        MarkWays(L, 1);
        RunPart(body, L);
    }
    AppendMove(L, *skip);
    Dedup(L);
}

void TvxGrammarParser::RunRepeat(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    const TvxGrammarNode &body = ANode.Children[0];
    // With one way, an exit or a pass that cannot start at the next token
    // would be filtered to nothing: neither is copied.
    const auto exitDead = [&] { return fUsePrediction && L.Count() == 1 && !ExitMayPass(ANode, NextKind(L[0])); };
    if (fUsePrediction && L.Count() == 1 && !body.Lookahead.Contains(NextKind(L[0]))) {
        ApplyExit(ANode, L);
        MarkWays(L, 0);
        return;
    }
    TvxPooledWayList done;
    if (!exitDead()) {
        done->CopyFrom(L);
        ApplyExit(ANode, *done);
        MarkWays(*done, 0);
    }
    const bool plainExit = ANode.ExitGuards.empty() && !ANode.HasExitSet && !FollowFilter();
    while (!L.IsEmpty()) {
        if (!EnterPart(body, L))
            break;
        MarkWays(L, 1);
        RunPart(body, L);
        if (L.IsEmpty())
            break;
        Dedup(L);
        if (plainExit) {
            AddMarkedWays(*done, L, 0);
        } else if (exitDead()) {
            continue;
        } else {
            TvxPooledWayList exits;
            exits->CopyFrom(L);
            ApplyExit(ANode, *exits);
            AddMarkedWays(*done, *exits, 0);
        }
    }
    L.MoveFrom(*done);
    Dedup(L);
}

void TvxGrammarParser::RunRuleBody(int ARule, TvxWayPointsList &L)
{
    Run(fGrammar.Rule(ARule).Body, L);
}

int TvxGrammarParser::StoreMemo(int ARule, int AStart, PvxWayPoint ARoot, const TvxWayPointsList &AResults)
{
    if (!fMemo)
        fMemo = TvxMemoStore::Acquire();
    const size_t slot = static_cast<size_t>(AStart + 1);
    if (slot >= fMemo->Heads.size())
        fMemo->Heads.resize(std::max(slot + 1, fMemo->Heads.size() * 2), -1);
    fMemo->HeadsUsed = std::max(fMemo->HeadsUsed, slot + 1);
    const int entry = static_cast<int>(fMemo->Entries.size());
    fMemo->Entries.push_back(TvxMemoEntry{ARule, static_cast<int>(fMemo->Results.size()), AResults.Count(), fMemo->Heads[slot]});
    fMemo->Heads[slot] = entry;
    for (int i = 0; i < AResults.Count(); ++i) {
        PvxWayPoint tip = AResults[i];
        RetainWayPoint(tip);
        fMemo->Results.push_back(TvxMemoResult{tip->TokenNum, -1, 0, tip, ARoot});
    }
    return entry;
}

void TvxGrammarParser::Materialize(TvxMemoResult &r)
{
    if (r.Offset >= 0)
        return;
    const size_t offset = fMemo->Data.size();
    for (PvxWayPoint p = r.Tip; p != r.Root; p = p->Parent) {
        VX_ASSERT(p);
        fMemo->Data.push_back(p->Data);
    }
    std::reverse(fMemo->Data.begin() + offset, fMemo->Data.end());
    r.Offset = static_cast<int>(offset);
    r.Length = static_cast<int>(fMemo->Data.size() - offset);
    if (fWayPointLimit > 0 && static_cast<int64_t>(fMemo->Data.size()) > fWayPointLimit * 4)
        RaiseTooComplex();
}

void TvxGrammarParser::Graft(TvxMemoResult &r, PvxWayPoint AWay, TvxWayPointsList &AOut)
{
    Materialize(r);
    if (r.Length == 0) {
        // The rule made no decision: the way itself moves on.
        AWay->TokenNum = r.End;
        AOut.Add(AWay);
        return;
    }
    PvxWayPoint p = AWay;
    for (int i = 0; i < r.Length; ++i)
        p = NewWay(p, fMemo->Data[r.Offset + i]);
    p->TokenNum = r.End;
    AOut.Add(p);
}

void TvxGrammarParser::SortKey(const TvxGrammarNode &ANode, const int *&ACursor, std::vector<int> &AKey) const
{
    // The order of two ways after a construct is decided by the construct's
    // own decision, then by what it ran last, then by their earlier order.
    switch (ANode.Type) {
    case NT::Terminal:
    case NT::TokenSet:
    case NT::Predicate:
        break;
    case NT::Rule:
        SortKey(fGrammar.Rule(ANode.Index).Body, ACursor, AKey);
        break;
    case NT::Sequence: {
        std::vector<std::vector<int>> parts(ANode.Children.size());
        for (size_t i = 0; i < ANode.Children.size(); ++i)
            SortKey(ANode.Children[i], ACursor, parts[i]);
        for (size_t i = parts.size(); i-- > 0;)
            AKey.insert(AKey.end(), parts[i].begin(), parts[i].end());
        break;
    }
    case NT::Choice: {
        const int d = *ACursor++;
        AKey.push_back(d);
        SortKey(ANode.Children[d], ACursor, AKey);
        break;
    }
    case NT::Option: {
        const int d = *ACursor++;
        AKey.push_back(d == 1 ? 0 : 1);
        if (d == 1)
            SortKey(ANode.Children[0], ACursor, AKey);
        break;
    }
    case NT::Repeat: {
        std::vector<std::vector<int>> passes;
        while (*ACursor++ == 1) {
            passes.emplace_back();
            SortKey(ANode.Children[0], ACursor, passes.back());
        }
        AKey.push_back(static_cast<int>(passes.size()));
        for (size_t i = passes.size(); i-- > 0;)
            AKey.insert(AKey.end(), passes[i].begin(), passes[i].end());
        break;
    }
    }
}

void TvxGrammarParser::RunRule(int ARule, TvxWayPointsList &L)
{
    TDepthGuard depth(fDepth);
    if (fMaxDepth > 0 && fDepth > fMaxDepth)
        RaiseTooComplex();
    if (!fUseMemo) {
        RunRuleBody(ARule, L);
        return;
    }
    if (L.Count() == 1) {
        PvxWayPoint w = L[0];
        const int start = w->TokenNum;
        const int entry = FindMemo(ARule, start);
        if (entry >= 0) {
            TvxPooledWayList out;
            RetainWayPoint(w); // L's hold goes when L is replaced
            const TvxMemoEntry e = fMemo->Entries[entry];
            for (int i = 0; i < e.Count; ++i)
                Graft(fMemo->Results[e.First + i], w, *out);
            L.MoveFrom(*out);
            ReleaseWayPoint(w);
            return;
        }
        RetainWayPoint(w);
        try {
            RunRuleBody(ARule, L);
            StoreMemo(ARule, start, w, L);
        } catch (...) {
            ReleaseWayPoint(w);
            throw;
        }
        ReleaseWayPoint(w);
        return;
    }

    // Several ways: take each way's results from the memo (running the rule
    // for positions not seen yet), then merge them in the order that running
    // the rule on the whole list gives.
    struct TSource
    {
        PvxWayPoint Way;
        int Entry;
        TvxWayPointsList *Fresh; // results of a run just made, or nullptr
    };
    std::vector<TSource> sources;
    std::vector<TvxWayPointsList *> taken;
    auto giveBack = [&] {
        for (TvxWayPointsList *l : taken)
            WayPointListsCache().Put(l);
        for (const TSource &s : sources)
            ReleaseWayPoint(s.Way);
    };
    try {
        sources.reserve(L.Count());
        for (int i = 0; i < L.Count(); ++i) {
            PvxWayPoint w = L[i];
            RetainWayPoint(w);
            sources.push_back(TSource{w, -1, nullptr});
        }
        L.Clear();
        for (TSource &s : sources) {
            const int start = s.Way->TokenNum;
            s.Entry = FindMemo(ARule, start);
            if (s.Entry >= 0)
                continue;
            TvxWayPointsList *run = WayPointListsCache().Get();
            taken.push_back(run);
            run->Add(s.Way);
            RunRuleBody(ARule, *run);
            s.Entry = StoreMemo(ARule, start, s.Way, *run);
            s.Fresh = run;
        }
        // Merge order.
        struct TRef
        {
            int Source;
            int Result;
            std::vector<int> Key;
        };
        std::vector<TRef> refs;
        int nonEmpty = 0;
        for (int si = 0; si < static_cast<int>(sources.size()); ++si) {
            const int count = fMemo->Entries[sources[si].Entry].Count;
            if (count)
                ++nonEmpty;
            for (int r = 0; r < count; ++r)
                refs.push_back(TRef{si, r, {}});
        }
        if (nonEmpty > 1) {
            for (TRef &ref : refs) {
                TvxMemoResult &mr = fMemo->Results[fMemo->Entries[sources[ref.Source].Entry].First + ref.Result];
                Materialize(mr);
                const int *cursor = fMemo->Data.data() + mr.Offset;
                SortKey(fGrammar.Rule(ARule).Body, cursor, ref.Key);
            }
            std::stable_sort(refs.begin(), refs.end(),
                             [](const TRef &a, const TRef &b) { return a.Key < b.Key; });
        }
        for (const TRef &ref : refs) {
            const TSource &s = sources[ref.Source];
            if (s.Fresh)
                L.Add(s.Fresh->Items(ref.Result));
            else
                Graft(fMemo->Results[fMemo->Entries[s.Entry].First + ref.Result], s.Way, L);
        }
    } catch (...) {
        giveBack();
        throw;
    }
    giveBack();
    Dedup(L);
}

// --- second pass ------------------------------------------------------------------

std::unique_ptr<TvxConcreteNode> TvxGrammarParser::Replay(int ARule)
{
    VX_ASSERT_MSG(ARule >= 0 && ARule < fGrammar.RuleCount(), QStringLiteral("the grammar has no such entry rule"));
    return ReplayRule(ARule, 0);
}

std::unique_ptr<TvxConcreteNode> TvxGrammarParser::ReplayRule(int ARule, int ADepth)
{
    auto node = std::make_unique<TvxConcreteNode>(&fGrammar, Scanner, ARule);
    const TvxGrammarNode &body = fGrammar.Rule(ARule).Body;
    if (body.Type == NT::Choice) {
        const int d = GetWayNode()->Data;
        VX_ASSERT(d >= 0 && d < static_cast<int>(body.Children.size()));
        node->fAlternative = d;
        node->fDecisions.push_back(d);
        ReplayNode(body.Children[d], *node);
    } else {
        ReplayNode(body, *node);
    }
    return node;
}

void TvxGrammarParser::ReplayNode(const TvxGrammarNode &ANode, TvxConcreteNode &AOut)
{
    switch (ANode.Type) {
    case NT::Terminal:
    case NT::TokenSet:
        AdvanceToken();
        AOut.fTokens.push_back(tnum);
        AOut.fItems.push_back(TvxConcreteNode::TItem{tnum, nullptr});
        break;
    case NT::Rule: {
        auto child = ReplayRule(ANode.Index, 0);
        AOut.fItems.push_back(TvxConcreteNode::TItem{-1, child.get()});
        AOut.fChildren.push_back(std::move(child));
        break;
    }
    case NT::Predicate:
        break;
    case NT::Sequence:
        for (const auto &c : ANode.Children)
            ReplayNode(c, AOut);
        break;
    case NT::Choice: {
        const int d = GetWayNode()->Data;
        VX_ASSERT(d >= 0 && d < static_cast<int>(ANode.Children.size()));
        AOut.fDecisions.push_back(d);
        ReplayNode(ANode.Children[d], AOut);
        break;
    }
    case NT::Option: {
        const int d = GetWayNode()->Data;
        AOut.fDecisions.push_back(d);
        if (d == 1)
            ReplayNode(ANode.Children[0], AOut);
        break;
    }
    case NT::Repeat:
        for (;;) {
            const int d = GetWayNode()->Data;
            AOut.fDecisions.push_back(d);
            if (d != 1)
                break;
            ReplayNode(ANode.Children[0], AOut);
        }
        break;
    }
}

void TvxGrammarParser::FindWay(int ARule, const QString &AMessage, TvxParseErrorKind AKind)
{
    VX_ASSERT_MSG(ARule >= 0 && ARule < fGrammar.RuleCount(), QStringLiteral("the grammar has no such entry rule"));
    ResetMemo();
    fLastGoodToken = -1;
    fWinningWay.clear();
    PvxWayPoint root = NewWay(nullptr, 0);
    RetainWayPoint(root);
    struct TRootGuard
    {
        PvxWayPoint Root;
        ~TRootGuard() { ReleaseWayPoint(Root); }
    } rootGuard{root};
    int bad = -1;
    {
        TvxPooledWayList ways;
        ways->Add(root);
        try {
            RuleWayCalc(ARule, *ways);
            Expect(*ways, vxTokenEof);
        } catch (...) {
            ResetMemo();
            throw;
        }
        ResetMemo();
        if (!ways->IsEmpty()) {
            UnrollWay(ways->First());
            fWinningWay = UnrollWayStr(ways->First());
        } else {
            bad = BadToken();
        }
    }
    if (bad >= 0)
        throw EvxSQLError(AMessage, Scanner->GetToken(bad), AKind);
    GetWayNode(); // the root
}

std::unique_ptr<TvxConcreteNode> TvxGrammarParser::ParseTree(int ARule, const QString &AMessage,
                                                            TvxParseErrorKind AKind)
{
    FindWay(ARule, AMessage, AKind);
    return Replay(ARule);
}

std::unique_ptr<TastNode> TvxGrammarParser::ParseNode(TvxParseEntry AEntry, const QString &AMessage,
                                                      TvxParseErrorKind AKind)
{
    FindWay(EntryRule(AEntry), AMessage, AKind);
    return std::unique_ptr<TastNode>(BuildEntry(AEntry));
}

template <typename T>
T *TvxGrammarParser::BuildEntryAs(TvxParseEntry AEntry)
{
    const std::unique_ptr<TvxConcreteNode> tree = ReplayEntry(AEntry);
    TvxOwned<TastNode> node = Build(*tree);
    if (!node)
        return nullptr;
    VX_ASSERT_MSG(dynamic_cast<T *>(node.get()),
                  QStringLiteral("the builder of rule %1 made a node of another class").arg(tree->RuleName()));
    return vxOwnedCast<T>(std::move(node)).release();
}

TSQLSelectStatement *TvxGrammarParser::ParseSelect() { return BuildEntryAs<TSQLSelectStatement>(TvxParseEntry::Select); }
TSQLSubSelectStatement *TvxGrammarParser::ParseSubQuery() { return BuildEntryAs<TSQLSubSelectStatement>(TvxParseEntry::SubQuery); }
TSQLDatabaseObject *TvxGrammarParser::ParseObjectName() { return BuildEntryAs<TSQLDatabaseObject>(TvxParseEntry::ObjectName); }
TSQLExpressionItem *TvxGrammarParser::ParseExpression() { return BuildEntryAs<TSQLExpressionItem>(TvxParseEntry::Expression); }
TSQLSelectItem *TvxGrammarParser::ParseSelectItem() { return BuildEntryAs<TSQLSelectItem>(TvxParseEntry::SelectItem); }
TSQLExpressionItem *TvxGrammarParser::ParseLogicalExpression() { return BuildEntryAs<TSQLExpressionItem>(TvxParseEntry::LogicalExpression); }
TSQLFromSource *TvxGrammarParser::ParseFromSource() { return BuildEntryAs<TSQLFromSource>(TvxParseEntry::FromSource); }
TastTokenIdentifier *TvxGrammarParser::ParseIdentifier() { return BuildEntryAs<TastTokenIdentifier>(TvxParseEntry::Identifier); }
TSQLExpressionsList *TvxGrammarParser::ParseExpressionsList() { return BuildEntryAs<TSQLExpressionsList>(TvxParseEntry::ExpressionsList); }

TvxOwned<TastNode> TvxGrammarParser::Build(const TvxConcreteNode &ANode)
{
    const TvxRuleBuilder *b = fRuleBuilders[ANode.Rule()];
    VX_ASSERT_MSG(b, QStringLiteral("no builder for rule ") + ANode.RuleName());
    return (*b)(*this, ANode);
}
