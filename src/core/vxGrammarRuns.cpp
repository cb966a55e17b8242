#include <algorithm>
#include <bit>
#include <memory>

#include "core/vxGrammarLookahead_p.h"
#include "core/vxGrammarRuns_p.h"

namespace {

// Bounds on what a table keeps (a few megabytes at most); a table that
// reaches one is emptied and fills again.
constexpr size_t kMaxNodes = size_t(1) << 16;
constexpr size_t kMaxDecisions = size_t(1) << 19;
constexpr size_t kFirstEdgeSlots = 1024; // a power of two, made when the first node gets a second edge

struct TTablesOfThread
{
    static constexpr size_t kKeep = 16;
    std::vector<std::unique_ptr<TvxRunTable>> Items;
};

} // namespace

TvxRunTable &TvxRunTable::For(const TvxGrammar &AGrammar, unsigned AOptions, const std::vector<int8_t> &ASettled)
{
    thread_local TTablesOfThread tables;
    for (auto &t : tables.Items)
        if (t->Grammar() == &AGrammar && t->Stamp() == AGrammar.Stamp() && t->Options() == AOptions &&
            t->Settled() == ASettled)
            return *t;
    if (tables.Items.size() >= TTablesOfThread::kKeep)
        tables.Items.erase(tables.Items.begin());
    tables.Items.emplace_back(new TvxRunTable(AGrammar, AOptions, ASettled));
    return *tables.Items.back();
}

TvxRunTable::TvxRunTable(const TvxGrammar &AGrammar, unsigned AOptions, const std::vector<int8_t> &ASettled)
    : fGrammar(&AGrammar), fStamp(AGrammar.Stamp()), fOptions(AOptions), fSettled(ASettled)
{
    Clear();
    // Blanks are told apart by the terminals the look-ahead tables know; a
    // grammar those tables cannot serve keeps no runs.
    const TvxLookahead &lookahead = TvxLookahead::ForGrammar(AGrammar);
    fTerminalKinds = lookahead.TerminalKinds();
    fPlainLow = fTerminalKinds.empty() ? ~uint64_t(0) : ~fTerminalKinds[0];
    fKeepsNone = !lookahead.Usable();
}

void TvxRunTable::Reserve()
{
    // Room for the bounds at once, when the first run is kept (a thread
    // whose parses keep none maps nothing): the memory is only reserved, its
    // pages are taken as the table fills, and growing never copies the table
    // into fresh pages (each of which a new thread takes as a page fault).
    fNodes.reserve(kMaxNodes);
    fRuns.reserve(kMaxNodes);
    fDecisions.reserve(kMaxDecisions);
}

void TvxRunTable::Clear()
{
    fRoots.assign(static_cast<size_t>(fGrammar->RuleCount()), -1);
    fPayoff.assign(static_cast<size_t>(fGrammar->RuleCount()), TPayoff());
    fNodes.clear();
    fRuns.clear();
    fDecisions.clear();
    // No node has other edges yet: the hash table is made when one does
    // (a table whose paths never branch, as many of a thread's tables stay,
    // takes no pages for it).
    fEdges.clear();
    fEdgeMask = 0;
    fEdgeShift = 64;
    fEdgeCount = 0;
}

int32_t *TvxRunTable::AddEdge(int AFrom, int AKind, int ATo)
{
    TNode &from = fNodes[static_cast<size_t>(AFrom)];
    if (from.Kind < 0) {
        from.Kind = AKind;
        from.Value = ATo;
        return &from.Value;
    }
    from.More = true;
    if ((fEdgeCount + 1) * 2 > fEdges.size()) {
        std::vector<TEdge> old;
        old.swap(fEdges);
        const size_t size = old.empty() ? kFirstEdgeSlots : old.size() * 2;
        fEdges.assign(size, TEdge{0, -1});
        fEdgeMask = size - 1;
        fEdgeShift = 64 - std::countr_zero(size);
        for (const TEdge &e : old) {
            if (!e.Key)
                continue;
            size_t s = Slot(e.Key);
            while (fEdges[s].Key)
                s = (s + 1) & fEdgeMask;
            fEdges[s] = e;
        }
    }
    const uint32_t key = EdgeKey(AFrom, AKind);
    size_t s = Slot(key);
    while (fEdges[s].Key)
        s = (s + 1) & fEdgeMask;
    fEdges[s] = TEdge{key, ATo};
    ++fEdgeCount;
    return &fEdges[s].Value;
}

// The node at the end of ARule's path through AKinds (ACount of them), made
// where missing, or -1 when the path meets a run (the same tokens lead to a
// shorter run) or a kind no path holds. AMade tells whether the last node is
// new.
int TvxRunTable::Path(int ARule, const int *AKinds, int ACount, bool &AMade, int32_t *&ALast)
{
    for (int i = 0; i < ACount; ++i)
        if (static_cast<unsigned>(AKinds[i]) >= kKindLimit)
            return -1;
    int &root = fRoots[static_cast<size_t>(ARule)];
    if (root < 0)
        root = NewNode();
    int node = root;
    AMade = false;
    for (int i = 0; i < ACount; ++i) {
        int next = Next(node, AKinds[i]);
        if (RunOf(next))
            return -1;
        AMade = next < 0;
        if (AMade) {
            next = NewNode();
            ALast = AddEdge(node, AKinds[i], next);
        }
        node = next;
    }
    return node;
}

void TvxRunTable::Add(int ARule, const int *AKinds, int ACount, TRun ARun, const int *ADecisions,
                      const int *AWalks)
{
    if (fKeepsNone || ACount < 1 || ACount > kMaxWindow)
        return;
    if (fNodes.capacity() == 0)
        Reserve();
    if (fNodes.size() + static_cast<size_t>(ACount) + 1 > kMaxNodes ||
        fDecisions.size() + static_cast<size_t>(ARun.DecisionCount) + static_cast<size_t>(ARun.Walks) > kMaxDecisions)
        Clear();
    bool made;
    int32_t *last = nullptr;
    const int node = Path(ARule, AKinds, ACount, made, last);
    // A node that was there already ends a run or leads to longer ones.
    if (node < 0 || !made)
        return;
    ARun.DecisionsAt = static_cast<int32_t>(fDecisions.size());
    fDecisions.insert(fDecisions.end(), ADecisions, ADecisions + ARun.DecisionCount);
    fDecisions.insert(fDecisions.end(), AWalks, AWalks + ARun.Walks);
    *last = -2 - static_cast<int32_t>(fRuns.size());
    fRuns.push_back(ARun);
}

void TvxRunTable::AddLong(int ARule, const int *AKinds)
{
    if (fKeepsNone)
        return;
    if (fNodes.capacity() == 0)
        Reserve();
    if (fNodes.size() + kMaxWindow + 1 > kMaxNodes)
        Clear();
    bool made;
    int32_t *last = nullptr;
    Path(ARule, AKinds, kMaxWindow, made, last);
}
