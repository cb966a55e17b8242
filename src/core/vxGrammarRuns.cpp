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
constexpr size_t kFirstEdgeSlots = 1024; // a power of two

struct TTablesOfThread
{
    static constexpr size_t kKeep = 16;
    std::vector<std::unique_ptr<TvxRunTable>> Items;
};

} // namespace

TvxRunTable &TvxRunTable::For(const TvxGrammar &AGrammar, unsigned AOptions)
{
    thread_local TTablesOfThread tables;
    for (auto &t : tables.Items)
        if (t->Grammar() == &AGrammar && t->Stamp() == AGrammar.Stamp() && t->Options() == AOptions)
            return *t;
    if (tables.Items.size() >= TTablesOfThread::kKeep)
        tables.Items.erase(tables.Items.begin());
    tables.Items.emplace_back(new TvxRunTable(AGrammar, AOptions));
    return *tables.Items.back();
}

TvxRunTable::TvxRunTable(const TvxGrammar &AGrammar, unsigned AOptions)
    : fGrammar(&AGrammar), fStamp(AGrammar.Stamp()), fOptions(AOptions)
{
    Clear();
    // Blanks are told apart by the terminals the look-ahead tables know; a
    // grammar those tables cannot serve keeps no runs.
    const TvxLookahead &lookahead = TvxLookahead::ForGrammar(AGrammar);
    fTerminalKinds = lookahead.TerminalKinds();
    fKeepsNone = !lookahead.Usable();
}

void TvxRunTable::Clear()
{
    fRoots.assign(static_cast<size_t>(fGrammar->RuleCount()), -1);
    fPayoff.assign(static_cast<size_t>(fGrammar->RuleCount()), TPayoff());
    fNodeRuns.clear();
    fRuns.clear();
    fDecisions.clear();
    fEdgeKeys.assign(kFirstEdgeSlots, 0);
    fEdgeValues.assign(kFirstEdgeSlots, -1);
    fEdgeMask = kFirstEdgeSlots - 1;
    fEdgeShift = 64 - std::countr_zero(kFirstEdgeSlots);
    fEdgeCount = 0;
}

int TvxRunTable::NewNode()
{
    fNodeRuns.push_back(-1);
    return static_cast<int>(fNodeRuns.size()) - 1;
}

void TvxRunTable::AddEdge(int AFrom, int AKind, int ATo)
{
    if ((fEdgeCount + 1) * 2 > fEdgeKeys.size()) {
        std::vector<uint64_t> keys;
        keys.swap(fEdgeKeys);
        std::vector<int> values;
        values.swap(fEdgeValues);
        const size_t size = keys.size() * 2;
        fEdgeKeys.assign(size, 0);
        fEdgeValues.assign(size, -1);
        fEdgeMask = size - 1;
        fEdgeShift = 64 - std::countr_zero(size);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!keys[i])
                continue;
            size_t s = Slot(keys[i]);
            while (fEdgeKeys[s])
                s = (s + 1) & fEdgeMask;
            fEdgeKeys[s] = keys[i];
            fEdgeValues[s] = values[i];
        }
    }
    const uint64_t key = EdgeKey(AFrom, AKind);
    size_t s = Slot(key);
    while (fEdgeKeys[s])
        s = (s + 1) & fEdgeMask;
    fEdgeKeys[s] = key;
    fEdgeValues[s] = ATo;
    ++fEdgeCount;
}

// The node at the end of ARule's path through AKinds (ACount of them), made
// where missing, or -1 when the path meets a node that ends a run (the same
// tokens lead to a shorter run). AMade tells whether the last node is new.
int TvxRunTable::Path(int ARule, const int *AKinds, int ACount, bool &AMade)
{
    int &root = fRoots[static_cast<size_t>(ARule)];
    if (root < 0)
        root = NewNode();
    int node = root;
    AMade = false;
    for (int i = 0; i < ACount; ++i) {
        if (RunAt(node))
            return -1;
        int next = Next(node, AKinds[i]);
        AMade = next < 0;
        if (AMade) {
            next = NewNode();
            AddEdge(node, AKinds[i], next);
        }
        node = next;
    }
    return node;
}

void TvxRunTable::Add(int ARule, const int *AKinds, int ACount, TRun ARun, const int *ADecisions)
{
    if (fKeepsNone || ACount < 1 || ACount > kMaxWindow)
        return;
    if (fNodeRuns.size() + static_cast<size_t>(ACount) + 1 > kMaxNodes ||
        fDecisions.size() + static_cast<size_t>(ARun.DecisionCount) > kMaxDecisions)
        Clear();
    bool made;
    const int node = Path(ARule, AKinds, ACount, made);
    // A node that was there already ends a run or leads to longer ones.
    if (node < 0 || !made)
        return;
    ARun.DecisionsAt = static_cast<int32_t>(fDecisions.size());
    fDecisions.insert(fDecisions.end(), ADecisions, ADecisions + ARun.DecisionCount);
    fNodeRuns[static_cast<size_t>(node)] = static_cast<int>(fRuns.size());
    fRuns.push_back(ARun);
}

void TvxRunTable::AddLong(int ARule, const int *AKinds)
{
    if (fKeepsNone)
        return;
    if (fNodeRuns.size() + kMaxWindow + 1 > kMaxNodes)
        Clear();
    bool made;
    Path(ARule, AKinds, kMaxWindow, made);
}
