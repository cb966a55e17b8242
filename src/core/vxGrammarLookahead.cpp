#include "core/vxGrammarLookahead_p.h"

#include "core/vxScanner.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>

using NT = TvxGrammarNodeType;

namespace {

// Bounds on the work of one prediction and on what the tables keep (a
// thread's tables of one grammar stay within a few tens of megabytes however
// odd the texts; past the bounds the interpreter calculates as it would
// without them).
// Tokens one prediction may read: enough for a list of some hundred values
// (x IN ('a', 'b', ...)) that a left-out alternative reads as well before it
// dies after the list; reading on through cached states costs far less than
// the way list the interpreter would carry over the same tokens.
constexpr int kMaxTokens = 1024;
constexpr size_t kMaxConfigs = 4096;        // places in one state
constexpr size_t kMaxStates = 20000;        // states of one grammar's tables (edges keep 16 bits)
constexpr size_t kMaxKeptConfigs = 500000;  // places all its states keep
constexpr size_t kMaxAlternatives = 255;
// Rule calls one prediction may follow from its choice point. Deeper, the
// places of nested brackets would differ at every level (a new state for each,
// and more of them for each reading of a bracket), so a first parse of deeply
// nested text would spend its time making states no later text meets again:
// the prediction answers that it can't tell, and the interpreter calculates.
// 48 calls are about five to nine levels of brackets: predictions on the
// corpus answer as they do at 64, on fresh statements a few dozen more of a
// million decisions are left to the interpreter, and a first parse of deeply
// nested text makes a quarter fewer states.
constexpr int kMaxStackDepth = 48;

struct TTablesOfThread
{
    static constexpr size_t kKeep = 16;
    std::vector<std::unique_ptr<TvxLookahead>> Items;
};

TTablesOfThread &TablesOfThread()
{
    thread_local TTablesOfThread tables;
    return tables;
}

// The layout of the saved tables: a head, then each table's items (each
// table padded to 8 bytes). A change of the layout, of the tables' items or
// of the bounds above changes kFormat, so older blobs are never taken.
constexpr uint64_t kFormat = 2;
constexpr uint64_t kMagic = 0x3144484141584C56ull; // "VLXAAHD1"
constexpr size_t kTableCount = 17;
// A bundle of blobs starts with an index: this word, the number of blobs and
// an entry per blob.
constexpr uint64_t kIndexMagic = 0x3158444E49414C56ull; // "VLAINDX1"
struct TIndexEntry
{
    uint64_t Check;
    uint64_t Offset; // from the start of the bundle
    uint64_t Size;
};
struct TBlobHead
{
    uint64_t Magic;
    uint64_t Check;
    uint64_t Size; // of the whole blob, head included
    uint64_t NodeCount;
    uint64_t OpenCount;
    uint64_t UnitedCount;
    uint64_t KeptConfigs;
    uint64_t Counts[kTableCount]; // items of each table
};

size_t Padded(size_t ABytes)
{
    return (ABytes + 7) & ~size_t(7);
}

struct TTrainedBlob
{
    const unsigned char *Data;
    size_t Size;
    uint64_t Check;
};

struct TTrained
{
    std::mutex Lock;
    std::vector<TTrainedBlob> Blobs;
};

TTrained &TrainedBlobs()
{
    static TTrained trained;
    return trained;
}

std::atomic<int> &UseTrainedFlag()
{
    static std::atomic<int> flag{[] {
        const char *off = std::getenv("VXQB_LOOKAHEAD_UNTRAINED");
        return off && std::strcmp(off, "1") == 0 ? 0 : 1;
    }()};
    return flag;
}

// A hash of words, for the check value of a grammar's shape.
struct TCheckHash
{
    uint64_t Value = 0x243F6A8885A308D3ull;
    void Add(uint64_t AWord)
    {
        Value = (Value ^ AWord) * 0x9E3779B97F4A7C15ull;
        Value ^= Value >> 29;
    }
    void Add(const TvxKindSet &ASet)
    {
        const std::vector<uint64_t> &bits = ASet.Bits();
        size_t words = bits.size();
        while (words > 0 && bits[words - 1] == 0)
            --words;
        Add(words);
        for (size_t w = 0; w < words; ++w)
            Add(bits[w]);
    }
};

// The nodes of a grammar by id (the grammar's numbering is checked by the
// shape: used only where it is usable).
std::vector<const TvxGrammarNode *> NodesOf(const TvxGrammar &AGrammar)
{
    std::vector<const TvxGrammarNode *> nodes(static_cast<size_t>(AGrammar.NodeCount()), nullptr);
    std::vector<const TvxGrammarNode *> todo;
    for (int r = 0; r < AGrammar.RuleCount(); ++r)
        todo.push_back(&AGrammar.Rule(r).Body);
    while (!todo.empty()) {
        const TvxGrammarNode *n = todo.back();
        todo.pop_back();
        if (n->Id >= 0 && static_cast<size_t>(n->Id) < nodes.size())
            nodes[static_cast<size_t>(n->Id)] = n;
        for (const TvxGrammarNode &c : n->Children)
            todo.push_back(&c);
    }
    return nodes;
}

} // namespace

TvxLookahead &TvxLookahead::ForGrammar(const TvxGrammar &AGrammar)
{
    TTablesOfThread &tables = TablesOfThread();
    for (auto &t : tables.Items)
        if (t->Grammar() == &AGrammar && t->Stamp() == AGrammar.Stamp())
            return *t;
    if (tables.Items.size() >= TTablesOfThread::kKeep)
        tables.Items.erase(tables.Items.begin());
    tables.Items.emplace_back(new TvxLookahead(AGrammar));
    return *tables.Items.back();
}

std::vector<TvxLookahead *> TvxLookahead::OfThisThread()
{
    std::vector<TvxLookahead *> result;
    for (const auto &t : TablesOfThread().Items)
        result.push_back(t.get());
    return result;
}

void TvxLookahead::ForgetThisThread()
{
    TablesOfThread().Items.clear();
}

void TvxLookahead::SetUseTrained(bool AOn)
{
    UseTrainedFlag().store(AOn ? 1 : 0);
}

bool TvxLookahead::UseTrained()
{
    return UseTrainedFlag().load() != 0;
}

const unsigned char *TvxLookahead::TrainedBlob(uint64_t ACheck, size_t &ASize)
{
    TTrained &trained = TrainedBlobs();
    std::lock_guard<std::mutex> lock(trained.Lock);
    // The last one registered: a program may put blobs of its own over the
    // built-in ones.
    for (auto b = trained.Blobs.rbegin(); b != trained.Blobs.rend(); ++b)
        if (b->Check == ACheck) {
            ASize = b->Size;
            return b->Data;
        }
    return nullptr;
}

void TvxLookahead::AddTrained(const unsigned char *AData, size_t ASize)
{
    TTrained &trained = TrainedBlobs();
    std::lock_guard<std::mutex> lock(trained.Lock);
    uint64_t magic = 0;
    if (ASize >= 16)
        std::memcpy(&magic, AData, sizeof magic);
    if (magic == kIndexMagic) {
        // A bundle: its index names each blob's check value, so no blob is
        // read (its pages are not touched) before a grammar asks for it.
        uint64_t count = 0;
        std::memcpy(&count, AData + 8, sizeof count);
        if (count > (ASize - 16) / sizeof(TIndexEntry))
            return;
        for (uint64_t i = 0; i < count; ++i) {
            TIndexEntry e;
            std::memcpy(&e, AData + 16 + i * sizeof e, sizeof e);
            if (e.Offset > ASize || e.Size > ASize - e.Offset || e.Size < sizeof(TBlobHead) ||
                reinterpret_cast<uintptr_t>(AData + e.Offset) % 8 != 0)
                continue;
            trained.Blobs.push_back(TTrainedBlob{AData + e.Offset, static_cast<size_t>(e.Size), e.Check});
        }
        return;
    }
    size_t at = 0;
    while (at + sizeof(TBlobHead) <= ASize) {
        TBlobHead head;
        std::memcpy(&head, AData + at, sizeof head);
        // Tables are read in place: a blob must start on 8 bytes.
        if (head.Magic != kMagic || head.Size < sizeof head || head.Size > ASize - at ||
            reinterpret_cast<uintptr_t>(AData + at) % 8 != 0)
            break;
        trained.Blobs.push_back(TTrainedBlob{AData + at, static_cast<size_t>(head.Size), head.Check});
        at += Padded(static_cast<size_t>(head.Size));
    }
}

std::string TvxLookahead::Bundle(const std::vector<std::string> &ABlobs)
{
    const uint64_t count = ABlobs.size();
    std::string index(16 + count * sizeof(TIndexEntry), '\0');
    std::memcpy(index.data(), &kIndexMagic, 8);
    std::memcpy(index.data() + 8, &count, 8);
    std::string body;
    size_t at = Padded(index.size());
    for (size_t i = 0; i < ABlobs.size(); ++i) {
        TBlobHead head;
        if (ABlobs[i].size() < sizeof head)
            continue;
        std::memcpy(&head, ABlobs[i].data(), sizeof head);
        const TIndexEntry e{head.Check, at + body.size(), ABlobs[i].size()};
        std::memcpy(index.data() + 16 + i * sizeof e, &e, sizeof e);
        body += ABlobs[i];
        body.append(Padded(body.size()) - body.size(), '\0');
    }
    index.append(Padded(index.size()) - index.size(), '\0');
    return index + body;
}

uint64_t TvxLookahead::Check() const
{
    TCheckHash hash;
    hash.Add(fShape->Check);
    hash.Add(kFormat);
    hash.Add(kMaxTokens);
    hash.Add(kMaxConfigs);
    hash.Add(kMaxStates);
    hash.Add(kMaxKeptConfigs);
    hash.Add(kMaxStackDepth);
    hash.Add(sizeof(TState));
    hash.Add(sizeof(TConfig));
    return hash.Value;
}

std::string TvxLookahead::Save()
{
    if (fBlob)
        Flatten();
    TBlobHead head{};
    head.Magic = kMagic;
    head.Check = Check();
    head.NodeCount = fNodeCount;
    head.OpenCount = fOpenCount;
    head.UnitedCount = 0;
    head.KeptConfigs = fKeptConfigs;
    std::string body;
    size_t table = 0;
    EachTable(*this, [&](const auto &AItems) {
        using T = typename std::decay_t<decltype(AItems)>::value_type;
        // The unions made by pairs of sets are only remembered to be found
        // again faster: a quarter of the blob, so they are left out.
        const size_t count = std::is_same_v<T, TUnited> ? 0 : AItems.size();
        head.Counts[table++] = count;
        const size_t bytes = count * sizeof(T);
        body.append(reinterpret_cast<const char *>(AItems.data()), bytes);
        body.append(Padded(bytes) - bytes, '\0');
    });
    head.Size = sizeof head + body.size();
    std::string blob(reinterpret_cast<const char *>(&head), sizeof head);
    return blob + body;
}

void TvxLookahead::LoadTrained()
{
    if (!fUsable || !UseTrained())
        return;
    const uint64_t check = Check();
    const unsigned char *data = nullptr;
    size_t size = 0;
    {
        TTrained &trained = TrainedBlobs();
        std::lock_guard<std::mutex> lock(trained.Lock);
        for (const TTrainedBlob &b : trained.Blobs)
            if (b.Check == check) {
                data = b.Data;
                size = b.Size;
                break;
            }
    }
    if (!data)
        return;
    TBlobHead head;
    std::memcpy(&head, data, sizeof head);
    if (head.Magic != kMagic || head.Check != check)
        return;
    // The blob must hold what its head says, for as many nodes as the
    // grammar has, with its tables' counts consistent.
    size_t need = sizeof head;
    size_t table = 0;
    EachTable(*this, [&](const auto &AItems) {
        using T = typename std::decay_t<decltype(AItems)>::value_type;
        need += Padded(static_cast<size_t>(head.Counts[table++]) * sizeof(T));
    });
    enum { kStates, kTables, kConfigs, kConfigStart, kStateHash, kOpenSlots, kFinal, kStart, kStacks, kStackDepth,
           kStackSlots, kUnionItems, kUnionStart, kUnionDepth, kUnionHash, kUnionSlots, kUnited };
    const uint64_t *n = head.Counts;
    if (need != head.Size || size != head.Size || head.NodeCount != fNodeCount || n[kStart] != fNodeCount ||
        n[kConfigStart] != n[kStates] + 1 || n[kStateHash] != n[kStates] || n[kStacks] == 0 ||
        n[kStackDepth] != n[kStacks] || n[kUnionStart] != n[kUnionDepth] + 1 || n[kUnionHash] != n[kUnionDepth] ||
        n[kStates] > kMaxStates)
        return;
    // Open-addressing tables are powers of two (or empty).
    for (int t : {kOpenSlots, kStackSlots, kUnionSlots})
        if (n[t] & (n[t] - 1))
            return;
    // Read in place, for good.
    const unsigned char *at = data + sizeof head;
    std::vector<const void *> tables;
    EachTable(*this, [&](const auto &AItems) {
        using T = typename std::decay_t<decltype(AItems)>::value_type;
        tables.push_back(at);
        at += Padded(static_cast<size_t>(head.Counts[tables.size() - 1]) * sizeof(T));
    });
    TBase base;
    base.States = static_cast<const TState *>(tables[kStates]);
    base.Tables = static_cast<const uint32_t *>(tables[kTables]);
    base.TableCount = static_cast<size_t>(n[kTables]);
    base.Configs = static_cast<const TConfig *>(tables[kConfigs]);
    base.ConfigStart = static_cast<const uint32_t *>(tables[kConfigStart]);
    base.StateHash = static_cast<const uint64_t *>(tables[kStateHash]);
    base.OpenSlots = static_cast<const int32_t *>(tables[kOpenSlots]);
    base.OpenSlotCount = static_cast<size_t>(n[kOpenSlots]);
    base.OpenCount = static_cast<size_t>(head.OpenCount);
    base.Start = static_cast<const int32_t *>(tables[kStart]);
    base.Stacks = static_cast<const TFrame *>(tables[kStacks]);
    base.StackDepth = static_cast<const int32_t *>(tables[kStackDepth]);
    base.StackSlots = static_cast<const int32_t *>(tables[kStackSlots]);
    base.StackSlotCount = static_cast<size_t>(n[kStackSlots]);
    base.UnionItems = static_cast<const int32_t *>(tables[kUnionItems]);
    base.UnionStart = static_cast<const uint32_t *>(tables[kUnionStart]);
    base.UnionDepth = static_cast<const int32_t *>(tables[kUnionDepth]);
    base.UnionHash = static_cast<const uint64_t *>(tables[kUnionHash]);
    base.UnionSlots = static_cast<const int32_t *>(tables[kUnionSlots]);
    base.UnionSlotCount = static_cast<size_t>(n[kUnionSlots]);
    const auto *finals = static_cast<const int32_t *>(tables[kFinal]);
    fBase = base;
    fBlob = data;
    fBaseStates = static_cast<size_t>(n[kStates]);
    fBaseStacks = static_cast<size_t>(n[kStacks]);
    fBaseUnions = static_cast<size_t>(n[kUnionDepth]);
    // The thread's own tables start empty (the trained ones hold the empty
    // stack); the few final states are the thread's to extend.
    fStacks.clear();
    fStackDepth.clear();
    fStart.clear();
    fStart.shrink_to_fit();
    fFinalStates.assign(finals, finals + n[kFinal]);
    fOpenCount = 0;
    fUnitedCount = static_cast<size_t>(head.UnitedCount);
    fKeptConfigs = static_cast<size_t>(head.KeptConfigs);
    fTrained = true;
}

namespace {

// The entry of AKey (never 0) in an open-addressing table of entries with a
// Key (0: free) holding ACount keys, made when missing; the table doubles
// first (at least to AMinSize) when it would be more than half full. ASlot
// spreads a key over the table.
template <class TEntry, class TSlotOf>
TEntry &EntryOfKey(std::vector<TEntry> &ATable, size_t &ACount, uint64_t AKey, size_t AMinSize, const TSlotOf &ASlot)
{
    if ((ACount + 1) * 2 > ATable.size()) {
        std::vector<TEntry> slots(std::max<size_t>(ATable.size() * 2, AMinSize));
        const size_t mask = slots.size() - 1;
        for (const TEntry &e : ATable) {
            if (!e.Key)
                continue;
            size_t k = ASlot(e.Key) & mask;
            while (slots[k].Key)
                k = (k + 1) & mask;
            slots[k] = e;
        }
        ATable.swap(slots);
    }
    const size_t mask = ATable.size() - 1;
    size_t k = ASlot(AKey) & mask;
    while (ATable[k].Key && ATable[k].Key != AKey)
        k = (k + 1) & mask;
    if (!ATable[k].Key) {
        ATable[k].Key = AKey;
        ++ACount;
    }
    return ATable[k];
}

} // namespace

uint32_t *TvxLookahead::AddSide(uint64_t AKey)
{
    return &EntryOfKey(fSide, fSideCount, AKey, 64, SideSlot).Value;
}

namespace {

// Puts AId in an open-addressing table of ids (-1: free) holding ACount,
// doubling it first when it would be more than half full (AHash: an id's
// hash).
template <class THash>
void PutSlot(std::vector<int32_t> &ASlots, size_t &ACount, int32_t AId, const THash &AHash)
{
    if ((ACount + 1) * 2 > ASlots.size()) {
        std::vector<int32_t> slots(std::max<size_t>(ASlots.size() * 2, 256), -1);
        const size_t mask = slots.size() - 1;
        for (int32_t id : ASlots) {
            if (id < 0)
                continue;
            size_t k = static_cast<size_t>(AHash(id)) & mask;
            while (slots[k] >= 0)
                k = (k + 1) & mask;
            slots[k] = id;
        }
        ASlots.swap(slots);
    }
    const size_t mask = ASlots.size() - 1;
    size_t k = static_cast<size_t>(AHash(AId)) & mask;
    while (ASlots[k] >= 0)
        k = (k + 1) & mask;
    ASlots[k] = AId;
    ++ACount;
}

template <class T>
void Prepend(std::vector<T> &AItems, const T *ABase, size_t ACount)
{
    AItems.insert(AItems.begin(), ABase, ABase + ACount);
}

} // namespace

void TvxLookahead::Flatten()
{
    const TBase base = fBase;
    // The edges the thread added to trained states, by state and class.
    struct TAdded
    {
        int State, Class;
        uint32_t Edge;
    };
    std::vector<TAdded> added;
    for (size_t s = 0; s < fShadowOf.size(); ++s) {
        if (!fShadowOf[s])
            continue;
        const TState &shadow = fShadows[fShadowOf[s] - 1u];
        if (shadow.TableAt < 0) {
            for (int i = 0; i < shadow.EdgeCount; ++i)
                added.push_back(TAdded{static_cast<int>(s), shadow.Classes[i], shadow.Edges[i]});
            continue;
        }
        for (int c = 0; c < fShape->ClassCount; ++c)
            if (const uint32_t edge = fTables[static_cast<size_t>(shadow.TableAt) + static_cast<size_t>(c)];
                edge != kNoEdge)
                added.push_back(TAdded{static_cast<int>(s), c, edge});
    }
    fShadowOf.clear();
    fShadows.clear();
    const size_t baseConfigs = base.ConfigStart[fBaseStates];
    const size_t baseItems = base.UnionStart[fBaseUnions];
    // States: the thread's edge tables go after the trained ones, its places
    // after theirs.
    for (TState &st : fStates)
        if (st.TableAt >= 0)
            st.TableAt += static_cast<int32_t>(base.TableCount);
    Prepend(fStates, base.States, fBaseStates);
    Prepend(fTables, base.Tables, base.TableCount);
    Prepend(fConfigs, base.Configs, baseConfigs);
    for (uint32_t &at : fConfigStart)
        at += static_cast<uint32_t>(baseConfigs);
    fConfigStart.erase(fConfigStart.begin());
    Prepend(fConfigStart, base.ConfigStart, fBaseStates + 1);
    Prepend(fStateHash, base.StateHash, fBaseStates);
    Prepend(fStacks, base.Stacks, fBaseStacks);
    Prepend(fStackDepth, base.StackDepth, fBaseStacks);
    Prepend(fUnionItems, base.UnionItems, baseItems);
    for (uint32_t &at : fUnionStart)
        at += static_cast<uint32_t>(baseItems);
    fUnionStart.erase(fUnionStart.begin());
    Prepend(fUnionStart, base.UnionStart, fBaseUnions + 1);
    Prepend(fUnionDepth, base.UnionDepth, fBaseUnions);
    Prepend(fUnionHash, base.UnionHash, fBaseUnions);
    // The interning tables: the trained ones with the thread's items put in.
    const auto merge = [](std::vector<int32_t> &AOwn, const int32_t *ABase, size_t ABaseSlots, size_t ABaseCount,
                          const auto &AHash) {
        std::vector<int32_t> own;
        own.swap(AOwn);
        AOwn.assign(ABase, ABase + ABaseSlots);
        size_t count = ABaseCount;
        for (int32_t id : own)
            if (id >= 0)
                PutSlot(AOwn, count, id, AHash);
        return count;
    };
    fOpenCount = merge(fOpenSlots, base.OpenSlots, base.OpenSlotCount, base.OpenCount,
                       [this](int32_t AId) { return fStateHash[static_cast<size_t>(AId)]; });
    size_t trainedStacks = 0;
    for (size_t i = 0; i < base.StackSlotCount; ++i)
        trainedStacks += base.StackSlots[i] >= 0;
    merge(fStackSlots, base.StackSlots, base.StackSlotCount, trainedStacks, [this](int32_t AId) {
        const TFrame &f = fStacks[static_cast<size_t>(AId)];
        return Mix((uint64_t(uint32_t(f.second)) << 32) | uint32_t(f.first));
    });
    merge(fUnionSlots, base.UnionSlots, base.UnionSlotCount, fBaseUnions,
          [this](int32_t AId) { return fUnionHash[static_cast<size_t>(AId)]; });
    // Start states, and the edges of trained states the thread made.
    fStart.assign(base.Start, base.Start + fNodeCount);
    for (const TAdded &e : added)
        AddEdgeTo(fStates[static_cast<size_t>(e.State)], e.Class, e.Edge);
    std::vector<TSide> side;
    side.swap(fSide);
    fSideCount = 0;
    fBase = TBase();
    fBaseStates = fBaseStacks = fBaseUnions = 0;
    fBlob = nullptr;
    for (const TSide &e : side)
        if (e.Key)
            fStart[static_cast<size_t>(e.Key & 0xFFFFFFFFu)] = static_cast<int32_t>(e.Value);
}

TvxLookaheadShape::TvxLookaheadShape(const TvxGrammar &AGrammar)
{
    const int count = AGrammar.NodeCount();
    if (count >= (1 << kNodeBits) - 1)
        Usable = false;
    Parent.assign(count, -1);
    Index.assign(count, 0);
    RuleOf.assign(count, -1);
    Nodes.assign(count, nullptr);
    CallSites.resize(AGrammar.RuleCount());
    std::vector<char> met(count, 0);
    auto addKinds = [this](const std::vector<uint64_t> &ABits) {
        if (ABits.size() > TerminalKinds.size())
            TerminalKinds.resize(ABits.size(), 0);
        for (size_t i = 0; i < ABits.size(); ++i)
            TerminalKinds[i] |= ABits[i];
    };
    struct TWalk
    {
        TvxLookaheadShape &Self;
        const TvxGrammar &Grammar;
        std::vector<char> &Met;
        int Rule;
        const decltype(addKinds) &AddKinds;
        void operator()(const TvxGrammarNode &ANode, int AParent, int AIndex)
        {
            if (ANode.Id < 0 || ANode.Id >= static_cast<int>(Met.size())) {
                Self.Usable = false;
                return;
            }
            Met[ANode.Id] = 1;
            Self.Nodes[ANode.Id] = &ANode;
            Self.Parent[ANode.Id] = AParent;
            Self.Index[ANode.Id] = AIndex;
            Self.RuleOf[ANode.Id] = Rule;
            switch (ANode.Type) {
            case NT::Terminal:
                if (ANode.Kind >= 0) {
                    TvxKindSet kind;
                    kind.Add(ANode.Kind);
                    AddKinds(kind.Bits());
                }
                break;
            case NT::TokenSet:
                AddKinds(Grammar.TokenSet(ANode.Index).Bits());
                break;
            case NT::Rule:
                Self.CallSites[ANode.Index].push_back(ANode.Id);
                break;
            default:
                break;
            }
            if (ANode.HasDecision() && ANode.Children.size() > kMaxAlternatives)
                Self.Usable = false;
            for (size_t i = 0; i < ANode.Children.size(); ++i)
                (*this)(ANode.Children[i], ANode.Id, static_cast<int>(i));
        }
    };
    for (int r = 0; r < AGrammar.RuleCount(); ++r) {
        TWalk walk{*this, AGrammar, met, r, addKinds};
        walk(AGrammar.Rule(r).Body, -1, 0);
    }
    for (char m : met)
        if (!m)
            Usable = false;
    Owner = &AGrammar;
    MakeClasses(AGrammar);
    if (!Usable)
        return;
    TCheckHash hash;
    hash.Add(uint64_t(AGrammar.KindCount()));
    hash.Add(uint64_t(AGrammar.RuleCount()));
    hash.Add(uint64_t(count));
    hash.Add(uint64_t(ClassCount));
    for (int r = 0; r < AGrammar.RuleCount(); ++r)
        hash.Add(AGrammar.Rule(r).Follow);
    for (int id = 0; id < count; ++id) {
        const TvxGrammarNode &n = *Nodes[id];
        hash.Add(uint64_t(n.Type) | uint64_t(uint32_t(n.Kind)) << 8 | uint64_t(n.Nullable) << 40 |
                 uint64_t(n.HasExitSet) << 41);
        hash.Add(uint64_t(uint32_t(n.Index)) | uint64_t(uint32_t(Parent[id])) << 32);
        hash.Add(n.Children.size());
        hash.Add(n.First);
        hash.Add(n.Lookahead);
        if (n.HasExitSet)
            hash.Add(n.ExitSet);
        if (n.Type == NT::Rule)
            hash.Add(n.Follow);
        if (n.Type == NT::TokenSet)
            hash.Add(AGrammar.TokenSet(n.Index));
    }
    for (uint16_t c : ClassOf)
        hash.Add(c);
    Check = hash.Value;
}

void TvxLookaheadShape::MakeClasses(const TvxGrammar &AGrammar)
{
    const size_t kinds = static_cast<size_t>(std::max(AGrammar.KindCount(), 1));
    // The distinct kind sets (by their bits less the trailing zero words).
    struct TSet
    {
        uint64_t Hash;
        const uint64_t *Bits;
        size_t Words;
    };
    std::vector<TSet> sets;
    std::vector<int> alone{vxTokenEof}; // kinds a step compares with itself
    auto note = [&sets](const TvxKindSet &ASet) {
        const std::vector<uint64_t> &bits = ASet.Bits();
        size_t words = bits.size();
        while (words > 0 && bits[words - 1] == 0)
            --words;
        if (words == 0)
            return;
        uint64_t hash = words;
        for (size_t w = 0; w < words; ++w)
            hash = (hash ^ bits[w]) * 0x9E3779B97F4A7C15ull + (hash >> 29);
        sets.push_back(TSet{hash, bits.data(), words});
    };
    std::vector<const TvxGrammarNode *> todo;
    // The sets a step reads: every node's FIRST, a part's look-ahead, an
    // exit set, the FOLLOW of a rule and of each call of one.
    for (int r = 0; r < AGrammar.RuleCount(); ++r) {
        note(AGrammar.Rule(r).Follow);
        todo.push_back(&AGrammar.Rule(r).Body);
    }
    while (!todo.empty()) {
        const TvxGrammarNode *n = todo.back();
        todo.pop_back();
        note(n->First);
        if (n->Type == TvxGrammarNodeType::Rule)
            note(n->Follow);
        note(n->Lookahead);
        if (n->HasExitSet)
            note(n->ExitSet);
        if (n->Type == TvxGrammarNodeType::Terminal && n->Kind >= 0)
            alone.push_back(n->Kind);
        if (n->Type == TvxGrammarNodeType::TokenSet)
            note(AGrammar.TokenSet(n->Index));
        for (const TvxGrammarNode &c : n->Children)
            todo.push_back(&c);
    }
    std::sort(sets.begin(), sets.end(), [](const TSet &A, const TSet &B) {
        if (A.Hash != B.Hash)
            return A.Hash < B.Hash;
        if (A.Words != B.Words)
            return A.Words < B.Words;
        return std::lexicographical_compare(A.Bits, A.Bits + A.Words, B.Bits, B.Bits + B.Words);
    });
    sets.erase(std::unique(sets.begin(), sets.end(),
                           [](const TSet &A, const TSet &B) {
                               return A.Hash == B.Hash && A.Words == B.Words &&
                                      std::equal(A.Bits, A.Bits + A.Words, B.Bits);
                           }),
               sets.end());
    // Each set splits the classes of the kinds it holds: those kinds move
    // to a new class per class they leave (the classes are numbered in the
    // order of their first kind at the end). The work is the kinds the sets
    // hold, not every kind for every set.
    std::vector<int> classOf(kinds, 0);
    std::vector<int> splitTo{-1};     // per class: where its kinds in the current set go
    std::vector<uint32_t> splitBy{0}; // per class: the set (counted from 1) splitTo is for
    uint32_t setNo = 0;
    for (const TSet &set : sets) {
        ++setNo;
        for (size_t w = 0; w < set.Words && w * 64 < kinds; ++w)
            for (uint64_t v = set.Bits[w]; v; v &= v - 1) {
                const size_t k = w * 64 + static_cast<size_t>(std::countr_zero(v));
                if (k >= kinds)
                    break;
                const size_t c = static_cast<size_t>(classOf[k]);
                if (splitBy[c] != setNo) {
                    splitBy[c] = setNo;
                    splitTo[c] = static_cast<int>(splitTo.size());
                    splitTo.push_back(-1);
                    splitBy.push_back(0);
                }
                classOf[k] = splitTo[c];
            }
    }
    size_t count = splitTo.size();
    std::vector<int> renumber;
    std::sort(alone.begin(), alone.end());
    alone.erase(std::unique(alone.begin(), alone.end()), alone.end());
    // A kind a terminal names gets a class of its own.
    std::vector<char> isAlone(kinds, 0);
    for (int k : alone)
        if (static_cast<size_t>(k) < kinds)
            isAlone[static_cast<size_t>(k)] = 1;
    {
        renumber.assign(count, -1);
        size_t made = 0;
        for (size_t k = 0; k < kinds; ++k) {
            if (isAlone[k]) {
                classOf[k] = static_cast<int>(made++);
                continue;
            }
            int &to = renumber[static_cast<size_t>(classOf[k])];
            if (to < 0)
                to = static_cast<int>(made++);
            classOf[k] = to;
        }
        count = made;
    }
    if (count > 0xFFFF) {
        Usable = false;
        return;
    }
    ClassOf.assign(classOf.begin(), classOf.end());
    ClassCount = static_cast<int>(count);
}

TvxLookahead::TvxLookahead(const TvxGrammar &AGrammar)
    : fGrammar(&AGrammar), fStamp(AGrammar.Stamp()), fShape(AGrammar.LookaheadShape())
{
    fUsable = fShape->Usable;
    fClassOf = fShape->ClassOf.data();
    fNodeCount = static_cast<size_t>(AGrammar.NodeCount());
    if (fShape->Owner == &AGrammar && fShape->Nodes.size() == fNodeCount) {
        fNodes = fShape->Nodes.data();
    } else {
        fOwnNodes = NodesOf(AGrammar);
        fNodes = fOwnNodes.data();
    }
    fStart.assign(fNodeCount, -1);
    fStacks.reserve(256);
    fStackDepth.reserve(256);
    fStacks.push_back(TFrame{-1, -1}); // the empty stack
    fStackDepth.push_back(0);
    fUnionStart.push_back(0);
    fConfigStart.push_back(0);
    LoadTrained();
}

int TvxLookahead::PushStack(int AStacks, int ACallSite)
{
    // Stacks are interned by (rest, call site) in an open-addressing table.
    const auto slotOf = [](int ARest, int ASite) {
        return static_cast<size_t>(Mix((uint64_t(uint32_t(ARest)) << 32) | uint32_t(ASite)));
    };
    const size_t hash = slotOf(AStacks, ACallSite);
    if (fBase.StackSlotCount > 0) {
        // A trained stack first.
        const size_t mask = fBase.StackSlotCount - 1;
        size_t i = hash & mask;
        while (fBase.StackSlots[i] >= 0) {
            const TFrame &frame = fBase.Stacks[fBase.StackSlots[i]];
            if (frame.first == ACallSite && frame.second == AStacks)
                return fBase.StackSlots[i];
            i = (i + 1) & mask;
        }
    }
    if ((fStacks.size() + 1) * 2 > fStackSlots.size()) {
        std::vector<int32_t> slots(std::max<size_t>(fStackSlots.size() * 2, 256), -1);
        const size_t mask = slots.size() - 1;
        for (size_t own = 0; own < fStacks.size(); ++own) {
            const size_t id = fBaseStacks + own;
            if (id == 0)
                continue; // the empty stack is no frame
            size_t i = slotOf(fStacks[own].second, fStacks[own].first) & mask;
            while (slots[i] >= 0)
                i = (i + 1) & mask;
            slots[i] = static_cast<int32_t>(id);
        }
        fStackSlots.swap(slots);
    }
    const size_t mask = fStackSlots.size() - 1;
    size_t i = hash & mask;
    while (fStackSlots[i] >= 0) {
        const TFrame &frame = Frame(fStackSlots[i]);
        if (frame.first == ACallSite && frame.second == AStacks)
            return fStackSlots[i];
        i = (i + 1) & mask;
    }
    const int id = static_cast<int>(fBaseStacks + fStacks.size());
    const int depth = StackDepth(AStacks) + 1;
    fStacks.push_back(TFrame{ACallSite, AStacks});
    fStackDepth.push_back(depth);
    fStackSlots[i] = id;
    return id;
}

int TvxLookahead::InternUnion(size_t AFrom)
{
    const int32_t *items = fUniteScratch.data() + AFrom;
    const size_t size = fUniteScratch.size() - AFrom;
    if (size == 1)
        return items[0]; // one stack is no union
    uint64_t hash = size;
    for (size_t k = 0; k < size; ++k)
        hash = Mix(hash * 31 + uint32_t(items[k]));
    if (fBase.UnionSlotCount > 0) {
        // A trained union first.
        const size_t mask = fBase.UnionSlotCount - 1;
        size_t k = static_cast<size_t>(hash) & mask;
        while (fBase.UnionSlots[k] >= 0) {
            const size_t id = static_cast<size_t>(fBase.UnionSlots[k]);
            if (fBase.UnionHash[id] == hash && fBase.UnionStart[id + 1] - fBase.UnionStart[id] == size &&
                std::equal(items, items + size, fBase.UnionItems + fBase.UnionStart[id]))
                return static_cast<int>(id) | kUnion;
            k = (k + 1) & mask;
        }
    }
    const size_t count = fUnionDepth.size();
    if ((count + 1) * 2 > fUnionSlots.size()) {
        std::vector<int32_t> slots(std::max<size_t>(fUnionSlots.size() * 2, 64), -1);
        const size_t mask = slots.size() - 1;
        for (size_t own = 0; own < count; ++own) {
            size_t k = static_cast<size_t>(fUnionHash[own]) & mask;
            while (slots[k] >= 0)
                k = (k + 1) & mask;
            slots[k] = static_cast<int32_t>(fBaseUnions + own);
        }
        fUnionSlots.swap(slots);
    }
    const size_t mask = fUnionSlots.size() - 1;
    size_t k = static_cast<size_t>(hash) & mask;
    while (fUnionSlots[k] >= 0) {
        const size_t own = static_cast<size_t>(fUnionSlots[k]) - fBaseUnions;
        if (fUnionHash[own] == hash && fUnionStart[own + 1] - fUnionStart[own] == size &&
            std::equal(items, items + size, fUnionItems.begin() + fUnionStart[own]))
            return static_cast<int>(fBaseUnions + own) | kUnion;
        k = (k + 1) & mask;
    }
    int depth = 0;
    for (size_t n = 0; n < size; ++n)
        depth = std::max(depth, FrameDepth(items[n]));
    fUnionItems.insert(fUnionItems.end(), items, items + size);
    fUnionStart.push_back(static_cast<uint32_t>(fUnionItems.size()));
    fUnionDepth.push_back(depth);
    fUnionHash.push_back(hash);
    const int id = static_cast<int>(fBaseUnions + count);
    fUnionSlots[k] = id;
    return id | kUnion;
}

int *TvxLookahead::FindUnited(uint64_t AKey)
{
    // Keys are never 0: the two sets united differ.
    return &EntryOfKey(fUnitedSlots, fUnitedCount, AKey, 256,
                       [](uint64_t AKey) { return static_cast<size_t>(Mix(AKey)); })
                .Set;
}

int TvxLookahead::UniteStacks(int AFirst, int ASecond)
{
    if (AFirst == ASecond)
        return AFirst;
    if (AFirst > ASecond)
        std::swap(AFirst, ASecond);
    const uint64_t key = (uint64_t(uint32_t(AFirst)) << 32) | uint32_t(ASecond);
    if (const int found = *FindUnited(key); found >= 0)
        return found;
    // The stacks of each set, sorted by call site; stacks of one call site
    // unite what is under them (the recursion goes as deep as the stacks).
    // The lists are read by index: a nested union may move fUnionItems.
    const auto countOf = [this](int ASet) {
        if (!(ASet & kUnion))
            return size_t(1); // the set itself is the one stack
        size_t count = 0;
        UnionItems(static_cast<size_t>(ASet & ~kUnion), count);
        return count;
    };
    const auto itemOf = [this](int ASet, size_t AIndex) {
        if (!(ASet & kUnion))
            return int32_t(ASet);
        size_t count = 0;
        return UnionItems(static_cast<size_t>(ASet & ~kUnion), count)[AIndex];
    };
    size_t i = 0, j = 0;
    const size_t endA = countOf(AFirst), endB = countOf(ASecond);
    const auto itemA = [&](size_t AIndex) { return itemOf(AFirst, AIndex); };
    const auto itemB = [&](size_t AIndex) { return itemOf(ASecond, AIndex); };
    const size_t from = fUniteScratch.size();
    while (i < endA && j < endB) {
        const int32_t a = itemA(i);
        const int32_t b = itemB(j);
        const int32_t siteA = Frame(a).first;
        const int32_t siteB = Frame(b).first;
        if (siteA < siteB) {
            fUniteScratch.push_back(a);
            ++i;
        } else if (siteB < siteA) {
            fUniteScratch.push_back(b);
            ++j;
        } else {
            if (a == b) {
                fUniteScratch.push_back(a);
            } else {
                const int rest = UniteStacks(Frame(a).second, Frame(b).second);
                fUniteScratch.push_back(PushStack(rest, siteA));
            }
            ++i;
            ++j;
        }
    }
    for (; i < endA; ++i)
        fUniteScratch.push_back(itemA(i));
    for (; j < endB; ++j)
        fUniteScratch.push_back(itemB(j));
    const int set = InternUnion(from);
    fUniteScratch.resize(from);
    *FindUnited(key) = set; // found again: the nested calls may have grown the table
    return set;
}

uint64_t TvxLookahead::HashConfigs(const TConfig *AConfigs, size_t ACount)
{
    uint64_t hash = ACount;
    for (size_t k = 0; k < ACount; ++k) {
        const TConfig &c = AConfigs[k];
        hash = Mix(hash ^ c.Key());
    }
    return hash;
}

int TvxLookahead::NewState(const TState &AState, const TConfig *AConfigs, size_t ACount)
{
    const int id = static_cast<int>(fBaseStates + fStates.size());
    fStates.push_back(AState);
    fConfigs.insert(fConfigs.end(), AConfigs, AConfigs + ACount);
    fConfigStart.push_back(static_cast<uint32_t>(fConfigs.size()));
    fStateHash.push_back(0);
    return id;
}

int TvxLookahead::AddState(const std::vector<TConfig> &AConfigs, int APrediction)
{
    if (APrediction != kOpen) {
        const size_t at = static_cast<size_t>(APrediction + 1);
        if (at >= fFinalStates.size())
            fFinalStates.resize(at + 1, -1);
        if (fFinalStates[at] >= 0)
            return fFinalStates[at];
        TState st;
        st.Prediction = static_cast<int16_t>(APrediction);
        return fFinalStates[at] = NewState(st, nullptr, 0);
    }
    const uint64_t hash = HashConfigs(AConfigs.data(), AConfigs.size());
    if (fBase.OpenSlotCount > 0) {
        // A trained state first.
        const size_t mask = fBase.OpenSlotCount - 1;
        size_t k = static_cast<size_t>(hash) & mask;
        while (fBase.OpenSlots[k] >= 0) {
            const int id = fBase.OpenSlots[k];
            if (fBase.StateHash[id] == hash) {
                size_t count = 0;
                const TConfig *configs = ConfigsOf(id, count);
                if (count == AConfigs.size() && std::equal(AConfigs.begin(), AConfigs.end(), configs))
                    return id;
            }
            k = (k + 1) & mask;
        }
    }
    if ((fOpenCount + 1) * 2 > fOpenSlots.size()) {
        std::vector<int32_t> slots(std::max<size_t>(fOpenSlots.size() * 2, 256), -1);
        const size_t mask = slots.size() - 1;
        for (int32_t id : fOpenSlots) {
            if (id < 0)
                continue;
            size_t k = static_cast<size_t>(fStateHash[static_cast<size_t>(id) - fBaseStates]) & mask;
            while (slots[k] >= 0)
                k = (k + 1) & mask;
            slots[k] = id;
        }
        fOpenSlots.swap(slots);
    }
    const size_t mask = fOpenSlots.size() - 1;
    size_t k = static_cast<size_t>(hash) & mask;
    while (fOpenSlots[k] >= 0) {
        const int id = fOpenSlots[k];
        if (fStateHash[static_cast<size_t>(id) - fBaseStates] == hash) {
            size_t count = 0;
            const TConfig *configs = ConfigsOf(id, count);
            if (count == AConfigs.size() && std::equal(AConfigs.begin(), AConfigs.end(), configs))
                return id;
        }
        k = (k + 1) & mask;
    }
    const int id = NewState(TState(), AConfigs.data(), AConfigs.size());
    fStateHash[static_cast<size_t>(id) - fBaseStates] = hash;
    fOpenSlots[k] = id;
    ++fOpenCount;
    fKeptConfigs += AConfigs.size();
    return id;
}

void TvxLookahead::AddEdge(int AState, int AClass, uint32_t AEdge)
{
    if (static_cast<size_t>(AState) >= fBaseStates) {
        AddEdgeTo(fStates[static_cast<size_t>(AState) - fBaseStates], AClass, AEdge);
        return;
    }
    if (fShadowOf.empty())
        fShadowOf.assign(fBaseStates, 0);
    uint16_t &shadow = fShadowOf[static_cast<size_t>(AState)];
    if (!shadow) {
        fShadows.emplace_back();
        shadow = static_cast<uint16_t>(fShadows.size());
    }
    AddEdgeTo(fShadows[shadow - 1u], AClass, AEdge);
}

void TvxLookahead::AddEdgeTo(TState &st, int AClass, uint32_t AEdge)
{
    if (st.TableAt < 0 && st.EdgeCount < kInlineEdges) {
        st.Classes[st.EdgeCount] = static_cast<uint16_t>(AClass);
        st.Edges[st.EdgeCount] = AEdge;
        ++st.EdgeCount;
        return;
    }
    if (st.TableAt < 0) {
        st.TableAt = static_cast<int32_t>(fTables.size());
        fTables.resize(fTables.size() + static_cast<size_t>(fShape->ClassCount), kNoEdge);
        for (int i = 0; i < st.EdgeCount; ++i)
            fTables[static_cast<size_t>(st.TableAt) + st.Classes[i]] = st.Edges[i];
    }
    fTables[static_cast<size_t>(st.TableAt) + static_cast<size_t>(AClass)] = AEdge;
    ++st.EdgeCount;
}

int TvxLookahead::StartState(const TvxGrammarNode &ADecision)
{
    if (fBlob) {
        if (const int32_t start = fBase.Start[ADecision.Id]; start >= 0)
            return start;
        if (const uint32_t start = FindSide(SideStartKey(ADecision.Id)); start != kNoEdge)
            return static_cast<int>(start);
    } else if (const int32_t start = fStart[ADecision.Id]; start >= 0) {
        return start;
    }
    std::vector<TConfig> configs;
    if (ADecision.Type == NT::Choice) {
        for (size_t i = 0; i < ADecision.Children.size(); ++i)
            configs.push_back(TConfig{static_cast<int32_t>(i), mEnter, ADecision.Children[i].Id, 0});
    } else {
        configs.push_back(TConfig{0, mExit, ADecision.Id, 0});
        configs.push_back(TConfig{1, mEnter, ADecision.Children[0].Id, 0});
    }
    std::sort(configs.begin(), configs.end());
    // A start state is never merged with another one: its places are not
    // closed yet, and the first token is read from it like from any state.
    const int start = NewState(TState(), configs.data(), configs.size());
    if (fBlob)
        *AddSide(SideStartKey(ADecision.Id)) = static_cast<uint32_t>(start);
    else
        fStart[ADecision.Id] = start;
    return start;
}

bool TvxLookahead::SeenBefore(uint64_t AKey)
{
    if ((fSeenCount + 1) * 2 > fSeen.size()) {
        // Grow (or start): the places met in this step move over.
        std::vector<TSeen> old;
        old.swap(fSeen);
        fSeen.assign(std::max<size_t>(old.size() * 2, 256), TSeen());
        const uint32_t stamp = fSeenStamp;
        fSeenStamp = 1;
        fSeenCount = 0;
        for (const TSeen &e : old)
            if (e.Stamp == stamp && stamp != 0)
                SeenBefore(e.Key);
    }
    // Every bit of the key moves the slot: places that differ only in their
    // stack (the high half) must not share one chain.
    const size_t mask = fSeen.size() - 1;
    size_t i = static_cast<size_t>(Mix(AKey)) & mask;
    while (fSeen[i].Stamp == fSeenStamp) {
        if (fSeen[i].Key == AKey)
            return true;
        i = (i + 1) & mask;
    }
    fSeen[i].Stamp = fSeenStamp;
    fSeen[i].Key = AKey;
    ++fSeenCount;
    return false;
}

// The places of state AState before a token of kind AKind, followed through
// everything that matches no token, then moved over the token.
uint32_t TvxLookahead::Step(int AState, int AKind, int AClass)
{
    // A new stamp empties the table of places met.
    if (++fSeenStamp == 0) {
        for (TSeen &e : fSeen)
            e.Stamp = 0;
        fSeenStamp = 1;
    }
    fSeenCount = 0;
    size_t count = 0;
    const TConfig *configs = ConfigsOf(AState, count);
    fWork.assign(configs, configs + count);
    std::vector<TConfig> &moved = fMoved;
    moved.clear();
    std::vector<int> &complete = fComplete; // alternatives that can end the text here
    complete.clear();
    int depth = 0;
    bool tooMany = false;
    bool tooDeep = false;
    // Before a node: a terminal is matched at once (the places moved over the
    // token are made unique below), a sequence goes on to its first item, the
    // rest waits in the work list. Entering a part whose look-ahead lacks the
    // token, or leaving one whose exit set does, leads nowhere.
    const auto before = [&](int32_t AAlt, const TvxGrammarNode *ANode, int32_t AStack) {
        // A part that must take a token and cannot start with this one leads
        // nowhere.
        if (!ANode->Nullable && !ANode->First.Contains(AKind))
            return;
        while (ANode->Type == NT::Sequence && !ANode->Children.empty())
            ANode = &ANode->Children[0];
        switch (ANode->Type) {
        case NT::Terminal:
            if (ANode->Kind == AKind)
                moved.push_back(TConfig{AAlt, mAfter, ANode->Id, AStack});
            break;
        case NT::TokenSet:
            if (fGrammar->TokenSet(ANode->Index).Contains(AKind))
                moved.push_back(TConfig{AAlt, mAfter, ANode->Id, AStack});
            break;
        default:
            fWork.push_back(TConfig{AAlt, mBefore, ANode->Id, AStack});
            break;
        }
    };
    const auto enter = [&](int32_t AAlt, const TvxGrammarNode &APart, int32_t AStack) {
        if (APart.Lookahead.Contains(AKind))
            before(AAlt, &APart, AStack);
    };
    const auto exit = [&](int32_t AAlt, const TvxGrammarNode &ANode, int32_t AStack) {
        if (!ANode.HasExitSet || ANode.ExitSet.Contains(AKind))
            fWork.push_back(TConfig{AAlt, mAfter, ANode.Id, AStack});
    };
    while (!fWork.empty() && !tooDeep) {
        const TConfig c = fWork.back();
        fWork.pop_back();
        if (SeenBefore(c.Key()))
            continue;
        if (fSeenCount > kMaxConfigs * 16) {
            tooMany = true;
            break;
        }
        if (c.Node() < 0) {
            if (AKind == vxTokenEof)
                complete.push_back(c.Alt());
            continue;
        }
        const TvxGrammarNode &n = *fNodes[c.Node()];
        switch (c.Mode()) {
        case mEnter:
            enter(c.Alt(), n, c.Stack);
            break;
        case mExit:
            exit(c.Alt(), n, c.Stack);
            break;
        case mBefore:
            switch (n.Type) {
            case NT::Terminal:
            case NT::TokenSet:
                before(c.Alt(), &n, c.Stack);
                break;
            case NT::Rule: {
                if (StackDepth(c.Stack) >= kMaxStackDepth) {
                    tooDeep = true;
                    break;
                }
                const int s = PushStack(c.Stack, c.Node());
                depth = std::max(depth, FrameDepth(s));
                before(c.Alt(), &fGrammar->Rule(n.Index).Body, s);
                break;
            }
            case NT::Sequence:
                if (n.Children.empty())
                    fWork.push_back(TConfig{c.Alt(), mAfter, c.Node(), c.Stack});
                else
                    before(c.Alt(), &n.Children[0], c.Stack);
                break;
            case NT::Choice:
                for (const TvxGrammarNode &alt : n.Children)
                    enter(c.Alt(), alt, c.Stack);
                break;
            case NT::Option:
            case NT::Repeat:
                enter(c.Alt(), n.Children[0], c.Stack);
                exit(c.Alt(), n, c.Stack);
                break;
            case NT::Predicate:
                fWork.push_back(TConfig{c.Alt(), mAfter, c.Node(), c.Stack});
                break;
            }
            break;
        case mAfter: {
            const int p = fShape->Parent[c.Node()];
            if (p < 0) {
                // The end of a rule: back to each call made since the choice
                // point, and from the empty stack after every call of the
                // rule and to the end.
                bool empty = c.Stack == 0;
                if (c.Stack & kUnion) {
                    size_t count = 0;
                    const int32_t *stacks = UnionItems(static_cast<size_t>(c.Stack & ~kUnion), count);
                    for (size_t k = 0; k < count; ++k) {
                        const int32_t stack = stacks[k];
                        if (stack == 0) {
                            empty = true;
                            continue;
                        }
                        const TFrame &frame = Frame(stack);
                        fWork.push_back(TConfig{c.Alt(), mAfter, frame.first, frame.second});
                    }
                } else if (!empty) {
                    const TFrame &frame = Frame(c.Stack);
                    fWork.push_back(TConfig{c.Alt(), mAfter, frame.first, frame.second});
                }
                if (empty) {
                    // Whatever comes after the rule starts with a token of
                    // its FOLLOW set (the end of the text is in every one).
                    const int rule = fShape->RuleOf[c.Node()];
                    if (!fGrammar->Rule(rule).Follow.Contains(AKind))
                        break;
                    // A call whose own FOLLOW lacks the token leads nowhere.
                    for (int site : fShape->CallSites[rule])
                        if (fNodes[site]->Follow.Contains(AKind))
                            fWork.push_back(TConfig{c.Alt(), mAfter, site, 0});
                    fWork.push_back(TConfig{c.Alt(), mAfter, -1, 0});
                }
                break;
            }
            const TvxGrammarNode &parent = *fNodes[p];
            switch (parent.Type) {
            case NT::Sequence: {
                const size_t next = static_cast<size_t>(fShape->Index[c.Node()]) + 1;
                if (next < parent.Children.size())
                    before(c.Alt(), &parent.Children[next], c.Stack);
                else
                    fWork.push_back(TConfig{c.Alt(), mAfter, p, c.Stack});
                break;
            }
            case NT::Repeat:
                fWork.push_back(TConfig{c.Alt(), mBefore, p, c.Stack}); // another pass or the exit
                break;
            default: // a choice or an option ends with its part
                fWork.push_back(TConfig{c.Alt(), mAfter, p, c.Stack});
                break;
            }
            break;
        }
        }
    }
    fWork.clear();

    int prediction = kOpen;
    if (!tooMany && !tooDeep) {
        // One place per alternative, mode and node: its stacks are united.
        std::sort(moved.begin(), moved.end());
        size_t kept = 0;
        for (size_t i = 0; i < moved.size(); ++i) {
            const TConfig &c = moved[i];
            TConfig *last = kept > 0 ? &moved[kept - 1] : nullptr;
            if (last && last->Place == c.Place)
                last->Stack = UniteStacks(last->Stack, c.Stack);
            else
                moved[kept++] = c;
        }
        moved.resize(kept);
    }
    if (tooMany || tooDeep || moved.size() > kMaxConfigs) {
        prediction = kUnknown;
        moved.clear();
    } else if (AKind == vxTokenEof) {
        // Nothing follows the end of the text: the ways that end it (or that
        // a grammar's own end-of-text terminal takes) are all.
        for (const TConfig &c : moved)
            complete.push_back(c.Alt());
        std::sort(complete.begin(), complete.end());
        complete.erase(std::unique(complete.begin(), complete.end()), complete.end());
        prediction = complete.size() == 1 ? complete[0] : kUnknown;
        moved.clear();
    } else {
        if (moved.empty()) {
            prediction = kUnknown; // every way dies here: the interpreter tells where
        } else if (moved.front().Alt() == moved.back().Alt()) {
            prediction = moved.front().Alt();
            moved.clear();
        } else if (SameFutures(moved)) {
            prediction = kUnknown; // the alternatives go on alike: no token tells them apart
            moved.clear();
        }
    }
    const uint32_t edge = PackEdge(AddState(moved, prediction), depth, prediction != kOpen);
    AddEdge(AState, AClass, edge);
    return edge;
}

// Whether every alternative in the (sorted) places has the same places:
// then each token keeps or drops them all alike.
bool TvxLookahead::SameFutures(const std::vector<TConfig> &AConfigs)
{
    size_t first = 0;
    while (first < AConfigs.size() && AConfigs[first].Alt() == AConfigs[0].Alt())
        ++first;
    if (AConfigs.size() % first != 0)
        return false;
    for (size_t i = first; i < AConfigs.size(); ++i) {
        const TConfig &a = AConfigs[i % first];
        const TConfig &b = AConfigs[i];
        if (a.Future() != b.Future() || a.Stack != b.Stack)
            return false;
        if (i % first == 0 ? b.Alt() == AConfigs[i - 1].Alt() : b.Alt() != AConfigs[i - 1].Alt())
            return false;
    }
    return true;
}

int TvxLookahead::Predict(const TvxGrammarNode &ADecision, TvxBaseScanner &AScanner, int AFrom, int ADepthRoom,
                          int &AReach)
{
    // The last token read and the deepest nesting, kept in locals on the
    // way and stored however the walk ends.
    struct TOut
    {
        TvxLookahead &Self;
        int LastRead;
        int Deepest = 0;
        ~TOut()
        {
            Self.fLastRead = LastRead;
            Self.fDeepest = Deepest;
        }
    } out{*this, AFrom};
    if (!fUsable || ADecision.Id < 0 || static_cast<size_t>(ADecision.Id) >= fNodeCount ||
        fNodes[ADecision.Id] != &ADecision)
        return kUnknown;
    int state = StartState(ADecision);
    int pos = AFrom + 1;
    int last = AFrom; // the last token every alternative still alive took
    // Edges keep the nesting in 15 bits: deeper is never predicted.
    const int room = std::min(ADepthRoom, 0x7FFE);
    for (int read = 0; read < kMaxTokens; ++read) {
        const int t = AScanner.NextSignificant(pos);
        out.LastRead = t;
        if (t > pos) {
            // The blanks before the token must be ones that every terminal
            // steps over (the first pass stops at a blank of its own kind).
            const int32_t *kinds = AScanner.ReadMatchKinds();
            for (int i = pos; i < t; ++i)
                if (kinds[i] < 0 || IsTerminalKind(kinds[i]))
                    return kUnknown;
        }
        const int kind = AScanner.KindAt(t);
        if (AScanner.MatchKindAt(t) != kind)
            return kUnknown; // a partial token
        if (kind < 0 || kind >= fGrammar->KindCount())
            return kUnknown; // no terminal takes it: every way dies there
        const int cls = fClassOf[kind];
        uint32_t edge;
        if (static_cast<size_t>(state) < fBaseStates) {
            // The trained states (never moved) come first.
            edge = FindEdge(fBase.States[state], fBase.Tables, cls);
            // The edges the thread added to a trained state.
            if (edge == kNoEdge)
                edge = ShadowEdge(state, cls);
        } else {
            edge = FindEdge(fStates[static_cast<size_t>(state) - fBaseStates], fTables.data(), cls);
        }
        if (edge == kNoEdge) {
            if (StateCount() >= kMaxStates || fKeptConfigs >= kMaxKeptConfigs)
                return kUnknown;
            edge = Step(state, kind, cls);
        }
        const int deep = static_cast<int>((edge >> 16) & 0x7FFF);
        if (deep > room)
            return kUnknown;
        if (deep > out.Deepest)
            out.Deepest = deep;
        state = static_cast<int>(edge & 0xFFFF);
        if (edge & kAnswers) {
            // The alternatives left out take no token after `last`.
            AReach = last;
            const uint32_t *tables = nullptr;
            return StateAt(state, tables).Prediction;
        }
        last = t;
        pos = t + 1;
    }
    return kUnknown;
}
