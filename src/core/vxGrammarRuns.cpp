#include <algorithm>
#include <bit>
#include <memory>

#include "core/vxGrammarRuns_p.h"

using NT = TvxGrammarNodeType;

namespace {

// Bounds on what a table keeps (a few megabytes at most).
constexpr size_t kMaxNodes = size_t(1) << 18;
constexpr size_t kMaxDecisions = size_t(1) << 21;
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
    fRoots.assign(static_cast<size_t>(AGrammar.RuleCount()), -1);
    fEdgeKeys.assign(kFirstEdgeSlots, 0);
    fEdgeValues.assign(kFirstEdgeSlots, -1);
    fEdgeMask = kFirstEdgeSlots - 1;
    fEdgeShift = 64 - std::countr_zero(kFirstEdgeSlots);
    auto addKind = [this](int AKind) {
        if (AKind < 0)
            return;
        const size_t w = static_cast<size_t>(AKind) >> 6;
        if (w >= fTerminalKinds.size())
            fTerminalKinds.resize(w + 1, 0);
        fTerminalKinds[w] |= uint64_t(1) << (AKind & 63);
    };
    struct TWalk
    {
        const TvxGrammar &Grammar;
        const decltype(addKind) &AddKind;
        void operator()(const TvxGrammarNode &ANode) const
        {
            if (ANode.Type == NT::Terminal)
                AddKind(ANode.Kind);
            else if (ANode.Type == NT::TokenSet)
                for (int k : Grammar.TokenSet(ANode.Index).Kinds())
                    AddKind(k);
            for (const TvxGrammarNode &c : ANode.Children)
                (*this)(c);
        }
    };
    const TWalk walk{AGrammar, addKind};
    for (int r = 0; r < AGrammar.RuleCount(); ++r)
        walk(AGrammar.Rule(r).Body);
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

void TvxRunTable::Add(int ARule, const int *AKinds, int ACount, TRun ARun, const int *ADecisions)
{
    if (fFull || ACount < 1 || ACount > kMaxWindow)
        return;
    if (fNodeRuns.size() + static_cast<size_t>(ACount) + 1 > kMaxNodes ||
        fDecisions.size() + static_cast<size_t>(ARun.DecisionCount) > kMaxDecisions) {
        fFull = true;
        return;
    }
    int &root = fRoots[static_cast<size_t>(ARule)];
    if (root < 0)
        root = NewNode();
    int node = root;
    bool made = false;
    for (int i = 0; i < ACount; ++i) {
        if (RunAt(node))
            return; // a shorter run ends here (the same tokens lead to it)
        int next = Next(node, AKinds[i]);
        made = next < 0;
        if (made) {
            next = NewNode();
            AddEdge(node, AKinds[i], next);
        }
        node = next;
    }
    // A node that was there already ends a run or leads to longer ones.
    if (!made)
        return;
    ARun.DecisionsAt = static_cast<int32_t>(fDecisions.size());
    fDecisions.insert(fDecisions.end(), ADecisions, ADecisions + ARun.DecisionCount);
    fNodeRuns[static_cast<size_t>(node)] = static_cast<int>(fRuns.size());
    fRuns.push_back(ARun);
}

void TvxRunTable::AddLong(int ARule, const int *AKinds)
{
    if (fFull)
        return;
    if (fNodeRuns.size() + kMaxWindow + 1 > kMaxNodes) {
        fFull = true;
        return;
    }
    int &root = fRoots[static_cast<size_t>(ARule)];
    if (root < 0)
        root = NewNode();
    int node = root;
    for (int i = 0; i < kMaxWindow; ++i) {
        if (RunAt(node))
            return;
        int next = Next(node, AKinds[i]);
        if (next < 0) {
            next = NewNode();
            AddEdge(node, AKinds[i], next);
        }
        node = next;
    }
}
