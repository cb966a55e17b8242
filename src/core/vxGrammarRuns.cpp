#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include "core/vxGrammarLookahead_p.h"
#include "core/vxGrammarRuns_p.h"

namespace {

// Bounds on what a table keeps (a few megabytes at most); a table that
// reaches one is emptied and fills again.
constexpr size_t kMaxNodes = size_t(1) << 16;
constexpr size_t kMaxDecisions = size_t(1) << 19;
constexpr size_t kFirstEdgeSlots = 1024; // a power of two, made when the first node gets a second edge
// Trained nodes are numbered below this (so that edge keys fit 32 bits), and
// trained decisions below this.
constexpr size_t kMaxTrainedNodes = (size_t(1) << 16) - 1;
constexpr size_t kMaxTrainedDecisions = size_t(1) << 24;

struct TTablesOfThread
{
    static constexpr size_t kKeep = 16;
    std::vector<std::unique_ptr<TvxRunTable>> Items;
};

TTablesOfThread &TablesOfThread()
{
    thread_local TTablesOfThread tables;
    return tables;
}

thread_local bool gCountTaken = false;

// The layout of saved runs: a head, then the roots, nodes, runs, decisions
// and edge slots, each padded to 8 bytes. A change of the layout, of what a
// run holds or of how it is taken changes kFormat (part of the check value).
constexpr uint64_t kFormat = 1;
constexpr uint64_t kMagic = 0x31534E5552584C56ull; // "VLXRUNS1"
struct TBlobHead
{
    uint64_t Magic;
    uint64_t Check;
    uint64_t Size; // of the whole blob, head included
    uint64_t RuleCount;
    uint64_t NodeCount;
    uint64_t RunCount;
    uint64_t DecisionCount;
    uint64_t EdgeSlots; // 0 or a power of two
};
// A bundle's index takes no blob shorter than the look-ahead tables' head.
constexpr size_t kMinBlob = 256;

size_t Padded(size_t ABytes)
{
    return (ABytes + 7) & ~size_t(7);
}

struct TCheckHash
{
    uint64_t Value = 0x452821E638D01377ull;
    void Add(uint64_t AWord)
    {
        Value = (Value ^ AWord) * 0x9E3779B97F4A7C15ull;
        Value ^= Value >> 29;
    }
    void Add(const std::vector<int> &AItems)
    {
        Add(AItems.size());
        for (int i : AItems)
            Add(uint64_t(uint32_t(i)));
    }
};

void AddGuards(TCheckHash &AHash, const TvxGrammarNode &ANode)
{
    if (!ANode.Guards.empty() || !ANode.ExitGuards.empty()) {
        AHash.Add(uint64_t(uint32_t(ANode.Id)));
        AHash.Add(ANode.Guards);
        AHash.Add(ANode.ExitGuards);
    }
    for (const TvxGrammarNode &c : ANode.Children)
        AddGuards(AHash, c);
}

// The hash of a grammar's guards, made once per grammar loaded (a thread's
// first table of a grammar would walk every node for it).
uint64_t GuardHash(const TvxGrammar &AGrammar)
{
    static std::mutex lock;
    static std::vector<std::pair<uint64_t, uint64_t>> known; // by the grammar's stamp
    std::lock_guard<std::mutex> guard(lock);
    for (const auto &k : known)
        if (k.first == AGrammar.Stamp())
            return k.second;
    TCheckHash hash;
    for (int r = 0; r < AGrammar.RuleCount(); ++r)
        AddGuards(hash, AGrammar.Rule(r).Body);
    if (known.size() >= 64)
        known.erase(known.begin());
    known.emplace_back(AGrammar.Stamp(), hash.Value);
    return hash.Value;
}

} // namespace

TvxRunTable &TvxRunTable::For(const TvxGrammar &AGrammar, unsigned AOptions, const std::vector<int8_t> &ASettled)
{
    TTablesOfThread &tables = TablesOfThread();
    for (auto &t : tables.Items)
        if (t->Grammar() == &AGrammar && t->Stamp() == AGrammar.Stamp() && t->Options() == AOptions &&
            t->Settled() == ASettled)
            return *t;
    if (tables.Items.size() >= TTablesOfThread::kKeep)
        tables.Items.erase(tables.Items.begin());
    tables.Items.emplace_back(new TvxRunTable(AGrammar, AOptions, ASettled));
    return *tables.Items.back();
}

std::vector<TvxRunTable *> TvxRunTable::OfThisThread()
{
    std::vector<TvxRunTable *> result;
    for (const auto &t : TablesOfThread().Items)
        result.push_back(t.get());
    return result;
}

void TvxRunTable::ForgetThisThread()
{
    TablesOfThread().Items.clear();
}

void TvxRunTable::SetCountTaken(bool AOn)
{
    gCountTaken = AOn;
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
    if (fKeepsNone)
        return;
    fCheck = MakeCheck();
    fCounting = gCountTaken;
    if (TvxLookahead::UseTrained() && !fCounting)
        LoadTrained();
}

uint64_t TvxRunTable::MakeCheck() const
{
    TCheckHash hash;
    hash.Add(TvxLookahead::ForGrammar(*fGrammar).Check());
    hash.Add(kFormat);
    hash.Add(kMaxWindow);
    hash.Add(kMaxWalks);
    hash.Add(kLongRuns);
    hash.Add(kKindBits);
    hash.Add(sizeof(TRun));
    hash.Add(sizeof(TNode));
    hash.Add(sizeof(TEdge));
    hash.Add(fOptions);
    hash.Add(fSettled.size());
    for (int8_t s : fSettled)
        hash.Add(uint64_t(uint8_t(s)));
    hash.Add(uint64_t(fGrammar->HasPredicateSettles()));
    hash.Add(uint64_t(fGrammar->PredicateCount()));
    for (int i = 0; i < fGrammar->PredicateCount(); ++i)
        hash.Add(uint64_t(uint32_t(fGrammar->PredicateAhead(i))));
    hash.Add(uint64_t(fGrammar->RuleCount()));
    hash.Add(GuardHash(*fGrammar));
    return hash.Value;
}

std::string TvxRunTable::Save(uint32_t AMinTaken) const
{
    if (fKeepsNone || Trained() || fNodes.empty())
        return std::string();
    if (fCounting && AMinTaken > 0) {
        // A table of the runs taken often enough, their paths made again
        // with each node's edges in the order of how often the runs past
        // them were taken: a node's first edge, the one a look-up reads at
        // once, leads to the runs most texts take.
        TvxRunTable kept(*fGrammar, fOptions, fSettled);
        kept.fBase = TBase();
        kept.Clear();
        kept.fCounting = false;
        std::vector<std::vector<std::pair<int, int>>> edges(fNodes.size());
        for (size_t i = 0; i < fNodes.size(); ++i)
            if (fNodes[i].Kind >= 0)
                edges[i].emplace_back(fNodes[i].Kind, fNodes[i].Value);
        for (const TEdge &e : fEdges)
            if (e.Key)
                edges[(e.Key >> kKindBits) - 1].emplace_back(static_cast<int>(e.Key & (kKindLimit - 1)), e.Value);
        // Uses of the runs past each node (of those kept).
        std::vector<uint64_t> weight(fNodes.size(), 0);
        auto weigh = [&](auto &&ASelf, int AStep) -> uint64_t {
            if (RunOf(AStep)) {
                const uint32_t taken = fTaken[static_cast<size_t>(-2 - AStep)];
                return taken >= AMinTaken ? taken : 0;
            }
            if (AStep < 0)
                return 0;
            uint64_t sum = 0;
            for (const auto &edge : edges[static_cast<size_t>(AStep)])
                sum += ASelf(ASelf, edge.second);
            return weight[static_cast<size_t>(AStep)] = sum;
        };
        auto weightOf = [&](int AStep) -> uint64_t {
            if (RunOf(AStep))
                return fTaken[static_cast<size_t>(-2 - AStep)];
            return AStep >= 0 ? weight[static_cast<size_t>(AStep)] : 0;
        };
        int kinds[kMaxWindow];
        auto walk = [&](auto &&ASelf, int ARule, int ANode, int ADepth) -> void {
            if (ADepth >= kMaxWindow)
                return; // a path of runs too long to keep
            std::vector<std::pair<int, int>> out = edges[static_cast<size_t>(ANode)];
            std::stable_sort(out.begin(), out.end(), [&](const auto &A, const auto &B) {
                return weightOf(A.second) > weightOf(B.second);
            });
            for (const auto &[kind, to] : out) {
                if (weightOf(to) == 0)
                    break;
                kinds[ADepth] = kind;
                if (const TRun *run = RunOf(to)) {
                    if (fTaken[static_cast<size_t>(-2 - to)] >= AMinTaken)
                        kept.Add(ARule, kinds, ADepth + 1, *run, Decisions(*run), Walks(*run));
                } else {
                    ASelf(ASelf, ARule, to, ADepth + 1);
                }
            }
        };
        for (int r = 0; r < static_cast<int>(fRoots.size()); ++r)
            if (fRoots[static_cast<size_t>(r)] >= 0)
                weigh(weigh, fRoots[static_cast<size_t>(r)]);
        for (int r = 0; r < static_cast<int>(fRoots.size()); ++r) {
            if (fRoots[static_cast<size_t>(r)] >= 0)
                walk(walk, r, fRoots[static_cast<size_t>(r)], 0);
            else
                kept.fRoots[static_cast<size_t>(r)] = fRoots[static_cast<size_t>(r)]; // long runs noted
        }
        kept.fPayoff = fPayoff;
        return kept.Save();
    }
    TBlobHead head{};
    head.Magic = kMagic;
    head.Check = fCheck;
    head.RuleCount = fRoots.size();
    head.NodeCount = fNodes.size();
    head.RunCount = fRuns.size();
    head.DecisionCount = fDecisions.size();
    head.EdgeSlots = fEdges.size();
    std::string body;
    auto append = [&](const void *AData, size_t ABytes) {
        body.append(static_cast<const char *>(AData), ABytes);
        body.append(Padded(body.size()) - body.size(), '\0');
    };
    append(fRoots.data(), fRoots.size() * sizeof(int32_t));
    // Whether each rule's runs paid (0) or it was left to the interpreter.
    std::vector<uint32_t> skipped(fPayoff.size());
    for (size_t r = 0; r < fPayoff.size(); ++r)
        skipped[r] = fPayoff[r].Skipped;
    append(skipped.data(), skipped.size() * sizeof(uint32_t));
    // Field by field: the padding of a node is not part of the blob.
    std::vector<unsigned char> nodes(fNodes.size() * sizeof(TNode), 0);
    for (size_t i = 0; i < fNodes.size(); ++i) {
        unsigned char *at = nodes.data() + i * sizeof(TNode);
        std::memcpy(at + offsetof(TNode, Kind), &fNodes[i].Kind, sizeof(int32_t));
        std::memcpy(at + offsetof(TNode, Value), &fNodes[i].Value, sizeof(int32_t));
        at[offsetof(TNode, More)] = fNodes[i].More ? 1 : 0;
    }
    append(nodes.data(), nodes.size());
    static_assert(sizeof(TRun) == 4 * sizeof(int32_t) + 4 && sizeof(TEdge) == 2 * sizeof(int32_t));
    append(fRuns.data(), fRuns.size() * sizeof(TRun));
    append(fDecisions.data(), fDecisions.size() * sizeof(int));
    append(fEdges.data(), fEdges.size() * sizeof(TEdge));
    if (sizeof head + body.size() < kMinBlob)
        body.append(kMinBlob - sizeof head - body.size(), '\0');
    head.Size = sizeof head + body.size();
    return std::string(reinterpret_cast<const char *>(&head), sizeof head) + body;
}

void TvxRunTable::LoadTrained()
{
    size_t size = 0;
    const unsigned char *data = TvxLookahead::TrainedBlob(fCheck, size);
    if (!data || size < sizeof(TBlobHead) || reinterpret_cast<uintptr_t>(data) % 8 != 0)
        return;
    TBlobHead head;
    std::memcpy(&head, data, sizeof head);
    if (head.Magic != kMagic || head.Check != fCheck || head.Size != size ||
        head.RuleCount != static_cast<uint64_t>(fGrammar->RuleCount()) || head.NodeCount == 0 ||
        head.NodeCount > kMaxTrainedNodes || head.RunCount > head.NodeCount ||
        head.DecisionCount > kMaxTrainedDecisions || (head.EdgeSlots & (head.EdgeSlots - 1)) ||
        head.EdgeSlots > 4 * kMaxTrainedNodes)
        return;
    const size_t need = sizeof head + 2 * Padded(head.RuleCount * sizeof(int32_t)) +
                        Padded(head.NodeCount * sizeof(TNode)) + Padded(head.RunCount * sizeof(TRun)) +
                        Padded(head.DecisionCount * sizeof(int)) + Padded(head.EdgeSlots * sizeof(TEdge));
    if (need > size)
        return;
    // Read in place, for good.
    const unsigned char *at = data + sizeof head;
    auto take = [&](size_t ABytes) {
        const unsigned char *p = at;
        at += Padded(ABytes);
        return p;
    };
    fBase.Roots = reinterpret_cast<const int32_t *>(take(head.RuleCount * sizeof(int32_t)));
    fBase.Skipped = reinterpret_cast<const uint32_t *>(take(head.RuleCount * sizeof(uint32_t)));
    fBase.Nodes = reinterpret_cast<const TNode *>(take(head.NodeCount * sizeof(TNode)));
    fBase.NodeCount = static_cast<int>(head.NodeCount);
    fBase.Runs = reinterpret_cast<const TRun *>(take(head.RunCount * sizeof(TRun)));
    fBase.RunCount = static_cast<int>(head.RunCount);
    fBase.Decisions = reinterpret_cast<const int *>(take(head.DecisionCount * sizeof(int)));
    fBase.DecisionCount = static_cast<int>(head.DecisionCount);
    fBase.Edges = reinterpret_cast<const TEdge *>(take(head.EdgeSlots * sizeof(TEdge)));
    fBase.EdgeMask = head.EdgeSlots ? static_cast<size_t>(head.EdgeSlots) - 1 : 0;
    fBase.EdgeShift = head.EdgeSlots ? 64 - std::countr_zero(static_cast<size_t>(head.EdgeSlots)) : 64;
    for (size_t r = 0; r < head.RuleCount; ++r)
        if (fBase.Skipped[r] >= kPayoffRetry) {
            fBase = TBase();
            return;
        }
    // The roots and payoffs are the thread's (a run it keeps may start a
    // rule's path).
    Clear();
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
    if (fBase.Roots)
        fRoots.assign(fBase.Roots, fBase.Roots + fGrammar->RuleCount());
    else
        fRoots.assign(static_cast<size_t>(fGrammar->RuleCount()), -1);
    fPayoff.assign(static_cast<size_t>(fGrammar->RuleCount()), TPayoff());
    // A rule whose runs did not pay in the training starts left to the
    // interpreter for a few calls only: the texts of the moment may differ.
    if (fBase.Skipped)
        for (size_t r = 0; r < fPayoff.size(); ++r)
            if (fBase.Skipped[r])
                fPayoff[r].Skipped = kPayoffRetry - kTrainedSkip;
    fNodes.clear();
    fRuns.clear();
    fTaken.clear();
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
    // A trained node is never written: its new edges are in the hash table.
    if (AFrom >= fBase.NodeCount) {
        TNode &from = OwnNode(AFrom);
        if (from.Kind < 0) {
            from.Kind = AKind;
            from.Value = ATo;
            return &from.Value;
        }
        from.More = true;
    }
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
    ARun.DecisionsAt = fBase.DecisionCount + static_cast<int32_t>(fDecisions.size());
    fDecisions.insert(fDecisions.end(), ADecisions, ADecisions + ARun.DecisionCount);
    fDecisions.insert(fDecisions.end(), AWalks, AWalks + ARun.Walks);
    *last = -2 - (fBase.RunCount + static_cast<int32_t>(fRuns.size()));
    fRuns.push_back(ARun);
    if (fCounting)
        fTaken.push_back(0);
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
