#include "core/vxGrammarParser.h"

#if defined(__GLIBC__)
#include <pthread.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <type_traits>

#include "core/vxASTClauses.h"
#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "core/vxASTTokens.h"
#include "core/vxGrammarAfter_p.h"
#include "core/vxGrammarLookahead_p.h"
#include "core/vxGrammarMemo_p.h"
#include "core/vxPodArray_p.h"
#include "core/vxGrammarRuns_p.h"

using NT = TvxGrammarNodeType;

// --- TvxConcreteNode ----------------------------------------------------------

namespace {


} // namespace

// The flat storage of one concrete tree. While the replay runs, the items and
// decisions of the rules it is inside sit on stacks (innermost rule on top);
// when a rule ends, its node is made, its runs move to the shared arrays, the
// node's spans point at them, and the stacks drop back to where they stood
// when it began. The nodes are thus made in the order the rules end: the top
// node is the last one. The decisions all come from the unrolled way, so the
// replay makes room for every one of them beforehand; when the items' shared
// array moves as it grows, the spans made so far follow it (growth doubles,
// so this stays linear; a re-used store seldom grows).
// The token and sub-rule lists are made on demand (Index), once the tree is
// complete, in arrays of their own sized beforehand: nothing moves after.
struct TvxConcreteStore : TvxConcreteTree
{
    using TItem = TvxConcreteNode::TItem;
    static constexpr size_t kBlock = 256;         // nodes per block
    static constexpr size_t kKeepNodes = 1 << 16; // larger stores are not pooled
    static constexpr size_t kKeepEntries = 1 << 20;

    // Blocks of raw room: the nodes in them are made once and never
    // destroyed (they own nothing).
    struct TBlockFree
    {
        void operator()(TvxConcreteNode *ABlock) const { ::operator delete(static_cast<void *>(ABlock)); }
    };
    std::vector<std::unique_ptr<TvxConcreteNode, TBlockFree>> Blocks;
    size_t Used = 0;
    TvxPodArray<int> Ints; // decisions
    TvxPodArray<TItem> Items;
    TvxPodArray<int> DecStack;
    TvxPodArray<TItem> ItemStack;
    // The rules the replay is inside (innermost last).
    struct TFrame
    {
        const int *Dec; // marks on the stacks where its runs begin
        TItem *Item;
        const int32_t *Return; // where its caller's program goes on (none for the top rule)
        int32_t Rule;
    };
    TvxPodArray<TFrame> Frames;
    // The token and sub-rule lists (Index): the tokens and the sub-rules of
    // all items in order, and per place in Items the tokens before it (a
    // node's lists are the parts of these its items span). The root, whose
    // lists are its top node's.
    TvxPodArray<int> Tokens;
    TvxPodArray<const TvxConcreteNode *> Children;
    TvxPodArray<uint32_t> TokensBefore;
    TvxConcreteNode *Root = nullptr;
    const TvxConcreteNode *Top = nullptr;
    std::atomic<bool> Indexed{false};
    std::mutex IndexLock;

    // The replay's slow paths (out of line: the replay keeps its cursors in
    // registers and passes them in).

    // The nodes made so far when the next free one is ANext (nullptr before
    // the first block).
    size_t UsedAt(const TvxConcreteNode *ANext) const
    {
        return ANext ? (Used / kBlock) * kBlock + static_cast<size_t>(ANext - Blocks[Used / kBlock].get()) : 0;
    }
    // The first node of the next block, once the current one (whose next
    // free node is ANext) is full. Every node of a block belongs to this
    // store for good, so its tree is set once.
    __attribute__((noinline)) TvxConcreteNode *NextBlock(const TvxConcreteNode *ANext)
    {
        Used = ANext ? UsedAt(ANext) : 0;
        const size_t block = Used / kBlock;
        if (block == Blocks.size()) {
            auto *room = static_cast<TvxConcreteNode *>(::operator new(kBlock * sizeof(TvxConcreteNode)));
            Blocks.emplace_back(room);
            for (size_t i = 0; i < kBlock; ++i)
                (new (room + i) TvxConcreteNode)->fTree = this;
        }
        return Blocks[block].get();
    }
    // Room for one more frame above ATop; returns the new top.
    __attribute__((noinline)) TFrame *GrowFrames(TFrame *ATop)
    {
        const size_t size = static_cast<size_t>(ATop - Frames.Data());
        Frames.Truncate(size);
        return Frames.Reserve(size + 1);
    }
    // Room for one more item above ATop, and ASlack more past it; returns the
    // new top. The marks of the frames below AFrameTop follow the items (both
    // places are alive while they do).
    __attribute__((noinline)) TItem *GrowStack(TItem *ATop, TFrame *AFrameTop, size_t ASlack)
    {
        TItem *const old = ItemStack.Data();
        const size_t size = static_cast<size_t>(ATop - old);
        TvxPodArray<TItem> moved;
        moved.Reserve(std::max(ItemStack.Capacity() * 2, size + 1 + ASlack));
        moved.Append(old, size);
        for (TFrame *f = Frames.Data(); f != AFrameTop; ++f)
            f->Item = moved.Data() + (f->Item - old);
        ItemStack.Swap(moved);
        return ItemStack.Data() + size;
    }
    // Room for ACount more items past AItems (where the runs made so far
    // end) before nodes are made at ANext. When the items move, the spans of
    // the nodes made so far follow them. Returns where the runs end now.
    __attribute__((noinline)) TItem *GrowItems(TItem *AItems, size_t ACount, const TvxConcreteNode *ANext)
    {
        const TItem *from = Items.Data();
        const size_t size = static_cast<size_t>(AItems - from);
        Items.Truncate(size);
        if (size + ACount <= Items.Capacity())
            return AItems;
        TvxPodArray<TItem> moved;
        moved.Reserve(std::max(Items.Capacity() * 2, size + ACount));
        moved.Append(from, size);
        const size_t used = UsedAt(ANext);
        for (size_t i = 0; i < used; ++i) {
            TvxConcreteNode &n = Blocks[i / kBlock].get()[i % kBlock];
            n.fItems = moved.Data() + (n.fItems - from);
        }
        Items.Swap(moved);
        return Items.Data() + size;
    }

    // Makes the token and sub-rule lists of every node (once per tree).
    void Index()
    {
        if (Indexed.load(std::memory_order_acquire))
            return;
        std::lock_guard<std::mutex> lock(IndexLock);
        if (Indexed.load(std::memory_order_relaxed))
            return;
        const size_t size = Items.Size();
        Tokens.Truncate(0);
        Children.Truncate(0);
        TokensBefore.Truncate(0);
        int *tok = Tokens.Reserve(size);
        const TvxConcreteNode **child = Children.Reserve(size);
        uint32_t *before = TokensBefore.Reserve(size + 1);
        uint32_t tokens = 0;
        for (size_t i = 0; i < size; ++i) {
            before[i] = tokens;
            const TItem &it = Items[i];
            if (it.Node) {
                *child++ = it.Node;
            } else {
                *tok++ = it.TokenIndex;
                ++tokens;
            }
        }
        before[size] = tokens;
        Tokens.Grown(tokens);
        Children.Grown(size - tokens);
        TokensBefore.Grown(size + 1);
        Indexed.store(true, std::memory_order_release);
    }

    void Clear()
    {
        Used = 0;
        Top = nullptr;
        Grammar = nullptr;
        Scanner = nullptr;
        Ints.Truncate(0);
        Items.Truncate(0);
        DecStack.Truncate(0);
        ItemStack.Truncate(0);
        Frames.Truncate(0);
        Tokens.Truncate(0);
        Children.Truncate(0);
        TokensBefore.Truncate(0);
        Root = nullptr;
        Indexed.store(false, std::memory_order_relaxed);
    }

    bool WorthKeeping() const
    {
        return Blocks.size() * kBlock <= kKeepNodes && Ints.Capacity() <= kKeepEntries &&
               Items.Capacity() <= kKeepEntries;
    }

    static TvxConcreteStore *Acquire();
    static void Release(TvxConcreteStore *AStore);
};

namespace {

// Emptied stores of this thread's finished trees.
struct TConcretePool
{
    static constexpr size_t kKeep = 8;
    std::vector<TvxConcreteStore *> Stores;
    bool Alive = true;
    ~TConcretePool()
    {
        Alive = false;
        for (TvxConcreteStore *s : Stores)
            delete s;
    }
};

TConcretePool &ConcretePool()
{
    thread_local TConcretePool pool;
    return pool;
}

} // namespace

TvxConcreteStore *TvxConcreteStore::Acquire()
{
    TConcretePool &pool = ConcretePool();
    if (pool.Stores.empty())
        return new TvxConcreteStore;
    TvxConcreteStore *s = pool.Stores.back();
    pool.Stores.pop_back();
    return s;
}

// A tree may end on another thread than the one that made it: its store
// then joins that thread's pool.
void TvxConcreteStore::Release(TvxConcreteStore *AStore)
{
    TConcretePool &pool = ConcretePool();
    if (!pool.Alive || pool.Stores.size() >= TConcretePool::kKeep || !AStore->WorthKeeping()) {
        delete AStore;
        return;
    }
    AStore->Clear();
    pool.Stores.push_back(AStore);
}

// Only the root is ever destroyed (the nodes in blocks are not): it owns the
// tree's storage.
TvxConcreteNode::~TvxConcreteNode()
{
    auto *store = static_cast<TvxConcreteStore *>(fTree);
    if (store && store->Root == this)
        TvxConcreteStore::Release(store);
}

TvxConcreteSpan<int> TvxConcreteNode::Tokens() const
{
    auto *store = static_cast<TvxConcreteStore *>(fTree);
    store->Index();
    const size_t at = static_cast<size_t>(fItems - store->Items.Data());
    const uint32_t from = store->TokensBefore[at];
    return TvxConcreteSpan<int>(store->Tokens.Data() + from, store->TokensBefore[at + fItemCount] - from);
}

TvxConcreteSpan<const TvxConcreteNode *> TvxConcreteNode::Children() const
{
    auto *store = static_cast<TvxConcreteStore *>(fTree);
    store->Index();
    const size_t at = static_cast<size_t>(fItems - store->Items.Data());
    const size_t from = at - store->TokensBefore[at];
    const size_t to = at + fItemCount - store->TokensBefore[at + fItemCount];
    return TvxConcreteSpan<const TvxConcreteNode *>(store->Children.Data() + from, to - from);
}

const TvxConcreteNode *TvxConcreteNode::FindChild(int ARule, int ANth) const
{
    for (const TvxConcreteNode *c : Children())
        if (c->fRule == ARule && ANth-- == 0)
            return c;
    return nullptr;
}

bool TvxConcreteNode::HasTokenKind(int AKind) const
{
    for (int t : Tokens())
        if (fTree->Scanner->GetToken(t)->kind() == AKind)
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
    for (const TItem &item : Items()) {
        if (!first)
            s += QLatin1Char(' ');
        first = false;
        s += item.IsToken() ? fTree->Scanner->GetToken(item.TokenIndex)->val() : item.Node->Dump();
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

// Keeps the calls of the rules being run (TvxGrammarParser::fCallSites) in
// step on every exit.
// The growing is out of line: the recursion of a nested text passes through
// the constructs that hold this scope, and an inline vector growth would
// give each of their frames room for its spills.
struct TCallSiteScope
{
    std::vector<int> &Sites;
    TCallSiteScope(std::vector<int> &ASites, int ANode) : Sites(ASites) { Push(ASites, ANode); }
    static void Push(std::vector<int> &ASites, int ANode)
    {
        // The growing call adds the site itself: no value is held across it.
        if (ASites.size() == ASites.capacity()) [[unlikely]] {
            GrowPush(ASites, ANode);
            return;
        }
        if (ASites.size() == ASites.capacity())
            __builtin_unreachable(); // room was checked: no growth path inline
        ASites.push_back(ANode);
    }
    ~TCallSiteScope() { Sites.pop_back(); }
    [[gnu::noinline]] static void GrowPush(std::vector<int> &ASites, int ANode)
    {
        ASites.reserve(std::max<size_t>(16, ASites.capacity() * 2));
        ASites.push_back(ANode);
    }
};

// Counts the constructs that hold ways aside while part of them runs on (see
// TvxGrammarParser::fPending).
struct TPendingScope
{
    int &Count;
    const bool On;
    TPendingScope(int &ACount, bool AOn) : Count(ACount), On(AOn)
    {
        if (On)
            ++Count;
    }
    ~TPendingScope()
    {
        if (On)
            --Count;
    }
};

// Appending to ways already there grows the list: out of line, so the
// loops this is inlined in keep no slots for the growth.
[[gnu::noinline]] void AppendMoveTo(std::vector<PvxWayPoint> &ADst, std::vector<PvxWayPoint> &ASrc)
{
    ADst.insert(ADst.end(), ASrc.begin(), ASrc.end());
    ASrc.clear(); // the references moved
}

inline void AppendMove(TvxWayPointsList &ADst, TvxWayPointsList &ASrc)
{
    auto &d = ADst.Raw();
    auto &s = ASrc.Raw();
    if (d.empty()) {
        d.swap(s);
        return;
    }
    AppendMoveTo(d, s);
}

} // namespace

// The second pass's program of a grammar: every rule's body as a flat run
// of steps, which the replay walks with one jump per step instead of walking
// the grammar's nested nodes. A rule's run ends with kEnd; a sequence is its
// parts' runs one after the other; predicates have no step. Where a step
// goes on elsewhere, it holds the distance from itself to there, so the
// replay needs no base to read the program from.
//   kToken                 the next token
//   kRule R S              rule R (a node of its own), whose run is S away
//   kChoice N T0 .. TN-1   the next decision d goes on Td away; each
//                          alternative's run ends with kJump past the rest
//   kOption SKIP           the next decision; not 1: goes on SKIP away
//   kRepeat EXIT           the same; the body's run ends with kJump back
//   kJump TO
//   kEndChoice             kEnd of a rule whose body is a choice: its first
//                          decision is the alternative
//   kRuleLast R S          kRule as the last step of a way through its rule
//                          (the step after it ends the rule)
//   kOptionEnd SKIP        kOption or kRepeat whose skip ends a rule that
//                          has no alternatives
// A jump to the end of a rule is that end itself, and a jump to a jump goes
// to the last one's target: an alternative ends without a step of its own.
// For a set of builders, HandOnCode settles in a copy of the code the steps
// that end a rule where the rule's hand-on levels decide them alone (see
// TvxGrammarParser::ReplayRule): one that always hands on its last sub-rule
// takes it without asking its builder, one that never hands on closes
// without looking.
struct TvxReplayProgram
{
    enum : int32_t { kToken, kRule, kChoice, kOption, kRepeat, kJump, kEnd, kEndChoice, kRuleLast, kOptionEnd,
                     // Only in the code settled for a set of builders (HandOnCode):
                     kRuleLastAll,   // kRuleLast before kEnd in a rule that hands on in every case
                     kEndKeep,       // kEnd of a rule that does not hand on in every case
                     kEndChoiceKeep, // kEndChoice of a rule that hands on in no alternative
                     kOptionEndKeep, // kOptionEnd of a rule that does not hand on in every case
                     kStepKinds };
    std::vector<int32_t> Code;
    std::vector<int32_t> RuleStart; // per rule: its first step

    explicit TvxReplayProgram(const TvxGrammar &AGrammar)
    {
        RuleStart.resize(AGrammar.RuleCount());
        for (int r = 0; r < AGrammar.RuleCount(); ++r) {
            const TvxGrammarNode &body = AGrammar.Rule(r).Body;
            RuleStart[r] = static_cast<int32_t>(Code.size());
            Emit(body);
            Code.push_back(body.Type == NT::Choice ? kEndChoice : kEnd);
        }
        for (const TTarget &j : fJumps) {
            int32_t to = Code[j.Word];
            while (Code[to] == kJump)
                to = Code[to + 1];
            if (Code[to] == kEnd || Code[to] == kEndChoice)
                Code[j.Step] = Code[to]; // its second word is never read
            else
                Code[j.Word] = to;
        }
        for (const TTarget &t : fTargets) {
            int32_t to = Code[t.Word];
            while (Code[to] == kJump)
                to = Code[to + 1];
            Code[t.Word] = to;
            if ((Code[t.Step] == kOption || Code[t.Step] == kRepeat) && Code[to] == kEnd)
                Code[t.Step] = kOptionEnd;
        }
        // Absolute places to distances.
        for (const TTarget &j : fJumps)
            if (Code[j.Step] == kJump)
                Code[j.Word] -= j.Step;
        for (const TTarget &t : fTargets)
            Code[t.Word] -= t.Step;
        for (const TTarget &r : fRules) {
            Code[r.Word] = RuleStart[Code[r.Word - 1]] - r.Step;
            if (Code[r.Step + 3] == kEnd || Code[r.Step + 3] == kEndChoice)
                Code[r.Step] = kRuleLast;
        }
    }

    // AHandsOn (per rule, as TvxRuleBuilders::HandsOn) of the builders
    // the code is settled for. The steps of each rule are found by following
    // its code from its start, as a jump turned into a rule's end leaves a
    // word behind that is no step.
    template <class THandsOn>
    std::vector<int32_t> HandOnCode(const THandsOn &AHandsOn) const
    {
        constexpr uint64_t kAll = ~uint64_t(0);
        std::vector<int32_t> code = Code;
        std::vector<bool> seen(Code.size(), false);
        std::vector<int32_t> todo;
        for (size_t r = 0; r < RuleStart.size(); ++r) {
            const uint64_t handsOn = AHandsOn(static_cast<int>(r));
            todo.push_back(RuleStart[r]);
            while (!todo.empty()) {
                const int32_t at = todo.back();
                todo.pop_back();
                if (seen[static_cast<size_t>(at)])
                    continue;
                seen[static_cast<size_t>(at)] = true;
                const int32_t *pc = Code.data() + at;
                switch (*pc) {
                case kToken:
                    todo.push_back(at + 1);
                    break;
                case kRule:
                    todo.push_back(at + 3);
                    break;
                case kRuleLast:
                    todo.push_back(at + 3);
                    if (pc[3] == kEnd)
                        code[static_cast<size_t>(at)] = handsOn == kAll ? kRuleLastAll : kRule;
                    else if (handsOn == 0)
                        code[static_cast<size_t>(at)] = kRule;
                    break;
                case kChoice:
                    for (int32_t i = 0; i < pc[1]; ++i)
                        todo.push_back(at + pc[2 + i]);
                    break;
                case kOption:
                case kRepeat:
                    todo.push_back(at + 2);
                    todo.push_back(at + pc[1]);
                    break;
                case kOptionEnd:
                    todo.push_back(at + 2);
                    if (handsOn != kAll)
                        code[static_cast<size_t>(at)] = kOptionEndKeep;
                    break;
                case kJump:
                    todo.push_back(at + pc[1]);
                    break;
                case kEnd:
                    if (handsOn != kAll)
                        code[static_cast<size_t>(at)] = kEndKeep;
                    break;
                case kEndChoice:
                    if (handsOn == 0)
                        code[static_cast<size_t>(at)] = kEndChoiceKeep;
                    break;
                }
            }
        }
        return code;
    }

private:
    struct TTarget
    {
        int32_t Step; // where the step is
        int32_t Word; // the word of it that holds where it goes on
    };
    std::vector<TTarget> fJumps;   // the kJump steps
    std::vector<TTarget> fTargets; // where a choice or a skip goes on
    std::vector<TTarget> fRules;   // where a sub-rule's run is
    int32_t Here() const { return static_cast<int32_t>(Code.size()); }
    void Emit(const TvxGrammarNode &ANode)
    {
        switch (ANode.Type) {
        case NT::Terminal:
        case NT::TokenSet:
            Code.push_back(kToken);
            break;
        case NT::Rule:
            fRules.push_back({Here(), Here() + 2});
            Code.push_back(kRule);
            Code.push_back(ANode.Index);
            Code.push_back(0);
            break;
        case NT::Predicate:
            break;
        case NT::Sequence:
            for (const TvxGrammarNode &c : ANode.Children)
                Emit(c);
            break;
        case NT::Choice: {
            const int32_t step = Here();
            const size_t count = ANode.Children.size();
            Code.push_back(kChoice);
            Code.push_back(static_cast<int32_t>(count));
            const size_t table = Code.size();
            Code.resize(table + count);
            std::vector<size_t> ends;
            for (size_t i = 0; i < count; ++i) {
                Code[table + i] = Here();
                fTargets.push_back({step, static_cast<int32_t>(table + i)});
                Emit(ANode.Children[i]);
                fJumps.push_back({Here(), Here() + 1});
                Code.push_back(kJump);
                ends.push_back(Code.size());
                Code.push_back(0);
            }
            for (size_t e : ends)
                Code[e] = Here();
            break;
        }
        case NT::Option: {
            fTargets.push_back({Here(), Here() + 1});
            Code.push_back(kOption);
            const size_t skip = Code.size();
            Code.push_back(0);
            Emit(ANode.Children[0]);
            Code[skip] = Here();
            break;
        }
        case NT::Repeat: {
            const int32_t top = Here();
            fTargets.push_back({top, top + 1});
            Code.push_back(kRepeat);
            const size_t exit = Code.size();
            Code.push_back(0);
            Emit(ANode.Children[0]);
            fJumps.push_back({Here(), Here() + 1});
            Code.push_back(kJump);
            Code.push_back(top);
            Code[exit] = Here();
            break;
        }
        }
    }
};

namespace {

// The replay program of a grammar, shared by the threads that parse with it
// while any of them keeps it (it is read only): a new thread finds it made.
std::shared_ptr<const TvxReplayProgram> SharedReplayProgram(const TvxGrammar &AGrammar)
{
    struct TMade
    {
        uint64_t Stamp;
        std::weak_ptr<const TvxReplayProgram> Program;
    };
    static std::mutex lock;
    static std::vector<TMade> made;
    std::lock_guard<std::mutex> guard(lock);
    for (const TMade &m : made)
        if (m.Stamp == AGrammar.Stamp())
            if (std::shared_ptr<const TvxReplayProgram> program = m.Program.lock())
                return program;
    made.erase(std::remove_if(made.begin(), made.end(),
                              [&](const TMade &m) { return m.Stamp == AGrammar.Stamp() || m.Program.expired(); }),
               made.end());
    auto program = std::make_shared<const TvxReplayProgram>(AGrammar);
    made.push_back(TMade{AGrammar.Stamp(), program});
    return program;
}

} // namespace

namespace {

// The name lookups of parsers (see the constructor) for a grammar and
// builders set, made by any thread and shared while a thread keeps them
// (they are read only): a new thread's first parser takes them instead of
// looking up every rule's builders again. Out of line and cold: the
// constructor runs for every parse, these only for a thread's first parser
// of a grammar and builders set.
template <typename TLookups>
struct TSharedLookups
{
    template <typename T>
    using TWeak = std::weak_ptr<typename T::element_type>;
    struct TItem
    {
        uint64_t Grammar;
        uint64_t Builders;
        decltype(TLookups::EntryRules) EntryRules;
        TWeak<decltype(TLookups::RuleBuilders)> RuleBuilders;
        TWeak<decltype(TLookups::Replay)> Replay;
        TWeak<decltype(TLookups::HandOnCode)> HandOnCode;
    };
    std::mutex Lock;
    std::vector<TItem> Items;

    static TSharedLookups &Instance()
    {
        static TSharedLookups shared;
        return shared;
    }

    // Fills ALookups (Grammar and Builders set) from the shared ones, if any.
    [[gnu::noinline, gnu::cold]] static bool Take(TLookups &ALookups, size_t ARuleCount, bool AWithBuilders)
    {
        TSharedLookups &shared = Instance();
        std::lock_guard<std::mutex> guard(shared.Lock);
        for (const TItem &item : shared.Items) {
            if (item.Grammar != ALookups.Grammar || item.Builders != ALookups.Builders)
                continue;
            auto refs = item.RuleBuilders.lock();
            auto replay = item.Replay.lock();
            auto handOn = item.HandOnCode.lock();
            if (!refs || refs->size() != ARuleCount || !replay || (AWithBuilders && !handOn))
                return false;
            ALookups.EntryRules = item.EntryRules;
            ALookups.RuleBuilders = std::move(refs);
            ALookups.Replay = std::move(replay);
            ALookups.HandOnCode = std::move(handOn);
            return true;
        }
        return false;
    }

    [[gnu::noinline, gnu::cold]] static void Put(const TLookups &ALookups)
    {
        TSharedLookups &shared = Instance();
        std::lock_guard<std::mutex> guard(shared.Lock);
        shared.Items.erase(std::remove_if(shared.Items.begin(), shared.Items.end(),
                                          [&](const TItem &AItem) {
                                              return AItem.RuleBuilders.expired() ||
                                                     (AItem.Grammar == ALookups.Grammar &&
                                                      AItem.Builders == ALookups.Builders);
                                          }),
                           shared.Items.end());
        shared.Items.push_back(TItem{ALookups.Grammar, ALookups.Builders, ALookups.EntryRules, ALookups.RuleBuilders,
                                     ALookups.Replay, ALookups.HandOnCode});
    }
};

} // namespace

TvxGrammarParser::TvxGrammarParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext,
                                   const TvxGrammar &AGrammar, const TvxRuleBuilders *ABuilders)
    : TvxBaseParser(AScanner, ASQLContext), fGrammar(AGrammar), fBuilders(ABuilders),
      fMaxDepth(AGrammar.DepthLimit())
{
    vxTakeKeptBuffer(fTrail);
    vxTakeKeptBuffer(fHandedDecisions);
    // A parser is made per parse: the name lookups are made once per grammar
    // and builders set, and kept by the thread for the next parsers.
    struct TLookups
    {
        uint64_t Grammar = 0;
        uint64_t Builders = 0;
        std::array<int, vxParseEntryCount> EntryRules;
        std::shared_ptr<const std::vector<TRuleBuilderRef>> RuleBuilders;
        std::shared_ptr<const TvxReplayProgram> Replay;
        std::shared_ptr<const std::vector<int32_t>> HandOnCode;
    };
    constexpr size_t kKept = 8;
    thread_local std::vector<TLookups> kept;
    const uint64_t buildersStamp = fBuilders ? fBuilders->Stamp() : 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i].Grammar == fGrammar.Stamp() && kept[i].Builders == buildersStamp &&
            kept[i].RuleBuilders->size() == static_cast<size_t>(fGrammar.RuleCount())) {
            fEntryRules = kept[i].EntryRules;
            fRuleBuilderRefs = kept[i].RuleBuilders;
            fRuleBuilders = fRuleBuilderRefs->data();
            fReplay = kept[i].Replay;
            fHandOnCode = kept[i].HandOnCode;
            return;
        }
    }
    TLookups shared{fGrammar.Stamp(), buildersStamp, {}, nullptr, nullptr, nullptr};
    if (TSharedLookups<TLookups>::Take(shared, static_cast<size_t>(fGrammar.RuleCount()), fBuilders != nullptr)) {
        if (kept.size() >= kKept)
            kept.erase(kept.begin());
        fEntryRules = shared.EntryRules;
        fRuleBuilderRefs = shared.RuleBuilders;
        fRuleBuilders = fRuleBuilderRefs->data();
        fReplay = shared.Replay;
        fHandOnCode = shared.HandOnCode;
        kept.push_back(std::move(shared));
        return;
    }
    for (int i = 0; i < vxParseEntryCount; ++i)
        fEntryRules[i] = fGrammar.RuleIndex(QString::fromLatin1(kDefaultEntryRules[i]));
    auto refs = std::make_shared<std::vector<TRuleBuilderRef>>(fGrammar.RuleCount(), TRuleBuilderRef{});
    if (fBuilders)
        for (int r = 0; r < fGrammar.RuleCount(); ++r) {
            TRuleBuilderRef &ref = (*refs)[r];
            ref.Builder = fBuilders->Find(fGrammar.Rule(r).Name);
            ref.HandsOn = ref.Builder ? fBuilders->HandsOn(fGrammar.Rule(r).Name) : 0;
            if (ref.Builder)
                if (const TvxRuleBuilderFunction *f = ref.Builder->target<TvxRuleBuilderFunction>())
                    ref.Function = *f;
        }
    if (kept.size() >= kKept)
        kept.erase(kept.begin());
    fRuleBuilderRefs = std::move(refs);
    fRuleBuilders = fRuleBuilderRefs->data();
    // The replay program depends on the grammar alone.
    for (const TLookups &k : kept)
        if (k.Grammar == fGrammar.Stamp() && k.RuleBuilders->size() == static_cast<size_t>(fGrammar.RuleCount()))
            fReplay = k.Replay;
    if (!fReplay)
        fReplay = SharedReplayProgram(fGrammar);
    if (fBuilders) {
        const std::vector<TRuleBuilderRef> &builders = *fRuleBuilderRefs;
        fHandOnCode = std::make_shared<const std::vector<int32_t>>(
            fReplay->HandOnCode([&](int ARule) { return builders[static_cast<size_t>(ARule)].HandsOn; }));
    }
    kept.push_back(TLookups{fGrammar.Stamp(), buildersStamp, fEntryRules, fRuleBuilderRefs, fReplay, fHandOnCode});
    TSharedLookups<TLookups>::Put(kept.back());
}

uint64_t TvxRuleBuilders::NextStamp()
{
    static std::atomic<uint64_t> stamps{0};
    return ++stamps;
}

TvxGrammarParser::~TvxGrammarParser()
{
    ResetMemo();
    vxGiveKeptBuffer(fTrail);
    vxGiveKeptBuffer(fHandedDecisions);
    TChoiceCounts &counts = ChoiceCounts();
    counts.Predicted += fCounts.Predicted;
    counts.Ambiguous += fCounts.Ambiguous;
    counts.SeveralWays += fCounts.SeveralWays;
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

namespace {

#if defined(__GLIBC__)
// The main thread's stack as the kernel lays it out: its top is the end of
// the page holding the program's file name (the last thing the kernel puts
// on the stack), and it may grow down to the stack size limit. Answers false
// on any other thread and when the limit is unlimited. (pthread_getattr_np
// finds the same bounds for the main thread by reading /proc/self/maps.)
bool MainThreadStack(void *&ALow, size_t &ASize)
{
    if (gettid() != getpid())
        return false;
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    const auto *fileName = reinterpret_cast<const char *>(getauxval(AT_EXECFN));
    const long page = sysconf(_SC_PAGESIZE);
    if (!fileName || page <= 0)
        return false;
    const uintptr_t end = reinterpret_cast<uintptr_t>(fileName) + std::strlen(fileName) + 1;
    const uintptr_t top = (end + uintptr_t(page) - 1) & ~(uintptr_t(page) - 1);
    const size_t size = static_cast<size_t>(limit.rlim_cur) & ~(size_t(page) - 1);
    if (size == 0 || size >= top)
        return false;
    ALow = reinterpret_cast<void *>(top - size);
    ASize = size;
    return true;
}
#endif

// The lowest stack address a parse on this thread may reach: a sixteenth of
// the thread's stack (at least 256 KB) stays free for what runs past the parse.
// The rule-depth limit is counted in rule activations, whose frames are
// several times larger in instrumented builds; this keeps those builds off
// the guard page too. Null when the stack's bounds are unknown.
const char *ThreadStackFloor()
{
    thread_local const char *floor = [] {
        const char *result = nullptr;
#if defined(__GLIBC__)
        void *low = nullptr;
        size_t size = 0;
        bool known = MainThreadStack(low, size);
        if (!known) {
            pthread_attr_t attr;
            if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                known = pthread_attr_getstack(&attr, &low, &size) == 0 && low && size > 0;
                pthread_attr_destroy(&attr);
            }
        }
        if (known) {
            const size_t reserve = std::min(std::max<size_t>(size / 16, 256 * 1024), size / 2);
            result = static_cast<const char *>(low) + reserve;
        }
#endif
        return result;
    }();
    return floor;
}

} // namespace

void TvxGrammarParser::RuleWayCalc(int ARule, TvxWayPointsList &ways)
{
    VX_ASSERT_MSG(ARule >= 0 && ARule < fGrammar.RuleCount(), QStringLiteral("the grammar has no such entry rule"));
    if (ways.IsEmpty())
        return;
    if (fDepth == 0)
        fStackFloor = ThreadStackFloor();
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
    if (AStore->Data.Capacity() > kMemoKeepLimit || MemoPool().size() >= 4) {
        delete AStore;
        return;
    }
    // Only the slots a parse touched: a store that once served a long
    // statement is re-used by short ones (identifier checks) at little cost.
    std::fill(AStore->Heads.begin(), AStore->Heads.begin() + AStore->HeadsUsed, -1);
    AStore->HeadsUsed = 0;
    AStore->Entries.Clear();
    AStore->Results.Clear();
    AStore->Data.Clear();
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

inline int TvxGrammarParser::FindMemo(int ARule, int AStart) const
{
    // Heads from HeadsUsed on are all empty.
    const size_t slot = static_cast<size_t>(AStart + 1);
    if (!fMemo || slot >= fMemo->HeadsUsed)
        return -1;
    for (int e = fMemo->Heads[slot]; e >= 0; e = fMemo->Entries[e].Next)
        if (fMemo->Entries[e].Rule == ARule)
            return e;
    return -1;
}

// --- first pass -------------------------------------------------------------------

bool TvxGrammarParser::RunGuards(const std::vector<int> &AGuards, TvxWayPointsList &L)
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

void TvxGrammarParser::DedupMany(TvxWayPointsList &L)
{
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

// One construct on a list that is not empty; in place in Run and in the loop
// over a sequence's parts, which saves a call per part.
[[gnu::always_inline]] inline void TvxGrammarParser::Dispatch(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    switch (ANode.Type) {
    case NT::Terminal:
        Expect(L, ANode.Kind);
        break;
    case NT::TokenSet:
        ExpectAny(L, fGrammar.TokenSet(ANode.Index).Bits());
        break;
    case NT::Rule:
        // The call's site is dropped on every exit; the unwinding path
        // finds the list from this parser, so the frames of the loops this
        // is inlined in hold no pointer to it.
        TCallSiteScope::Push(fCallSites, ANode.Id);
        try {
            RunRule(ANode.Index, L);
        } catch (...) {
            fCallSites.pop_back();
            throw;
        }
        fCallSites.pop_back();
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

[[gnu::always_inline]] inline void TvxGrammarParser::RunChildrenIn(const TvxGrammarNode &ASeq, TvxWayPointsList &L)
{
    for (const TvxGrammarNode &c : ASeq.Children) {
        if (L.IsEmpty())
            return;
        Dispatch(c, L);
    }
}

[[gnu::always_inline]] inline void TvxGrammarParser::RunPartIn(const TvxGrammarNode &APart, TvxWayPointsList &L)
{
    if (APart.Type == NT::Sequence)
        RunChildrenIn(APart, L);
    else
        Run(APart, L);
}

void TvxGrammarParser::RunChildren(const TvxGrammarNode &ASeq, TvxWayPointsList &L)
{
    RunChildrenIn(ASeq, L);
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
    Dispatch(ANode, L);
}

TvxGrammarParser::TChoiceCounts &TvxGrammarParser::ChoiceCounts()
{
    thread_local TChoiceCounts counts;
    return counts;
}

namespace {

// Whether a way before a token of kind AKind passes the node's skip (exit)
// sets: the listed terminals, then the follow filter when it is on.
inline bool ExitSetsAdmit(const TvxGrammar &AGrammar, const TvxGrammarNode &ANode, int AKind, bool AFollow)
{
    if (ANode.HasExitSet && !ANode.ExitSet.Contains(AKind))
        return false;
    return !AFollow || AGrammar.FollowHolds(ANode, AKind);
}

} // namespace

bool TvxGrammarParser::ExitMayPass(const TvxGrammarNode &ANode, int AKind) const
{
    return !ANode.ExitGuards.empty() || ExitSetsAdmit(fGrammar, ANode, AKind, FollowFilter());
}

inline int TvxGrammarParser::OneWaySide(const TvxGrammarNode &ANode, int AToken, int AKind)
{
    if (!fGrammar.BodyMayStart(ANode, AKind))
        return 0;
    if (!ExitMayPass(ANode, AKind))
        return 1;
    return PredictFar(ANode, AToken);
}

void TvxGrammarParser::BeginPassToEnd(bool ALookahead)
{
    ForgetHandedRuns();
    fPassToEnd = ALookahead;
    fKeepLone = true;
    fLoneKept = false;
    fLookaheadReach = -1;
    fLastGoodToken = -1;
    fLookahead = nullptr; // the tables are the thread's: looked up again by each pass
    fCallSites.clear();
    fAfter = nullptr;
    if (ALookahead && fUsePrediction) {
        const TvxAfterTable &after = TvxAfterTable::ForGrammar(fGrammar);
        if (after.Usable())
            fAfter = &after;
    }
    // Runs are kept where the look-ahead steps over blanks as every terminal
    // does (see PredictFar); the table is the thread's, per option set.
    fRuns = nullptr;
    fRunMarks = TRunMarks();
    fWindowAt = -2;
    if (ALookahead && fUsePrediction && Scanner->AllowSpaces() && Scanner->AllowComments()) {
        // What the predicates that read only the settings answer in this
        // pass: runs that passed them are kept in the table of those answers.
        fSettled.clear();
        if (fGrammar.HasPredicateSettles()) {
            fSettled.assign(static_cast<size_t>(fGrammar.PredicateCount()), int8_t(TvxPredicateSettled::Reads));
            for (int i = 0; i < fGrammar.PredicateCount(); ++i)
                if (const TvxPredicateSettle &settle = fGrammar.PredicateSettle(i))
                    fSettled[static_cast<size_t>(i)] = static_cast<int8_t>(settle(*this));
        }
        fRuns = &TvxRunTable::For(fGrammar, unsigned(fUseDedup) | unsigned(fUseMemo) << 1 | unsigned(fUseFollow) << 2,
                                  fSettled);
    }
}

inline int TvxGrammarParser::LoneSide(const TvxGrammarBrief &ANode, int AKind)
{
    if (!fGrammar.BodyMayStart(ANode, AKind))
        return 0;
    // ExitMayPass, from the brief unless the node lists exit kinds.
    if (!(ANode.Flags & TvxGrammarBrief::HasExitGuards)) {
        if ((ANode.Flags & TvxGrammarBrief::HasExitSetFlag) && !fGrammar.Node(ANode).ExitSet.Contains(AKind))
            return 1;
        if (FollowFilter() && !fGrammar.FollowHolds(ANode, AKind))
            return 1;
    }
    if (!LoneExitMayTake(ANode.Id, AKind))
        return 1;
    return PredictFar(fGrammar.Node(ANode), fLoneToken);
}

bool TvxGrammarParser::LoneExitMayTake(int ANodeId, int AKind)
{
    // The way that skips the option goes on after it in its rule, then after
    // the call of each rule it is in, and ends the text after the entry rule.
    // A way that would die for lack of room (the interpreter reports that
    // depth as too complex) is never left out: the walk enters no rule, but
    // the way may enter some before its token fails, so room for as many as
    // the grammar has is asked.
    if (!fAfter || AKind < 0 || (fMaxDepth > 0 && fDepth + fGrammar.RuleCount() >= fMaxDepth))
        return true;
    // An answer that depended on the calls that led here is noted for the
    // runs being recorded (TRunMarks::Walks).
    if (fAfter->MayFollow(ANodeId, AKind))
        return true;
    if (!fAfter->MayEnd(ANodeId))
        return false;
    int level;
    const bool answer = CallerMayTake(AKind, level);
    if (fRuns && level < static_cast<int>(fCallSites.size()))
        fRunMarks.NoteWalk(AKind, level, answer);
    return answer;
}

bool TvxGrammarParser::CallerMayTake(int AKind, int &ALevel) const
{
    int level = static_cast<int>(fCallSites.size());
    for (;;) {
        if (--level < 0) {
            ALevel = -1;
            return AKind == vxTokenEof;
        }
        const int node = fCallSites[static_cast<size_t>(level)];
        if (fAfter->MayFollow(node, AKind)) {
            ALevel = INT_MAX; // no call further out mattered
            return true;
        }
        if (!fAfter->MayEnd(node)) {
            ALevel = level;
            return false;
        }
    }
}

void TvxGrammarParser::TRunMarks::NoteWalk(int AKind, int ALevel, bool AAnswer)
{
    // Walks of one kind that leave a rule go on alike from its call: the one
    // that reached furthest out stands for them.
    for (int i = 0; i < WalkCount; ++i) {
        TWalk &w = Walks[static_cast<size_t>(i)];
        if (w.Kind == AKind) {
            if (ALevel < w.Level) {
                w.Level = ALevel;
                w.Answer = AAnswer;
            }
            return;
        }
    }
    if (WalkCount < static_cast<int>(Walks.size()))
        Walks[static_cast<size_t>(WalkCount++)] = TWalk{AKind, ALevel, AAnswer};
    else if (ALevel < Outer)
        Outer = ALevel;
}

int TvxGrammarParser::PredictFar(const TvxGrammarNode &ANode, int AToken)
{
    // Blanks are stepped over the same way by every terminal only when the
    // scanner allows both spaces and comments between tokens.
    if (!fPassToEnd || !fUsePrediction || !Scanner->AllowSpaces() || !Scanner->AllowComments())
        return -1;
    if (!fLookahead)
        fLookahead = &TvxLookahead::ForGrammar(fGrammar);
    const int room = fMaxDepth > 0 ? fMaxDepth - fDepth : INT_MAX;
    int reach = -1;
    const int side = fLookahead->Predict(ANode, *Scanner, AToken, room, reach);
    if (side >= 0 && reach > fLookaheadReach)
        fLookaheadReach = reach;
    if (fRuns) {
        fRunMarks.Farthest = std::max(fRunMarks.Farthest, fLookahead->LastRead());
        if (side >= 0) {
            fRunMarks.Need = std::max(fRunMarks.Need, fDepth + fLookahead->Deepest());
            fRunMarks.Reach = std::max(fRunMarks.Reach, reach);
        }
    }
    return side;
}

[[gnu::always_inline]] inline TvxGrammarParser::TChoicePick
TvxGrammarParser::PickAlternative(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    if (L.Count() != 1) {
        ++fCounts.SeveralWays;
        return TChoicePick{TChoicePick::kWays, -1};
    }
    // Alternatives whose look-ahead lacks the next token would be filtered
    // to nothing: with one left, it runs on the list itself.
    const int kind = NextKind(L[0]);
    const int only = ANode.PredictAlternative(kind);
    if (only == -1) {
        ++fCounts.Predicted;
        L.Clear();
        return TChoicePick{TChoicePick::kDone, kind};
    }
    // The kind is asked again after the far look-ahead rather than held
    // across it: RunChoice's frame keeps no slot for it.
    const int chosen = only >= 0 ? only : PredictFar(ANode, L[0]->TokenNum);
    if (chosen < 0) {
        ++fCounts.Ambiguous;
        return TChoicePick{TChoicePick::kWays, NextKind(L[0])};
    }
    ++fCounts.Predicted;
    const TvxGrammarNode &alt = ANode.Children[chosen];
    if (!ApplyGuards(alt.Guards, L))
        return TChoicePick{TChoicePick::kDone, -1};
    MarkChosen(L, chosen);
    return TChoicePick{chosen, -1};
}

// The new way point's making (the thread's cache, the limit) would keep
// slots in RunChoice's frame across the chosen alternative's run.
void TvxGrammarParser::MarkChosen(TvxWayPointsList &L, int AIndex)
{
    MarkWays(L, AIndex);
}

void TvxGrammarParser::RunChoice(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    // A chosen alternative that is a sequence runs in this frame: a nested
    // text passes through here at every bracket.
    int kind = -1;
    if (fUsePrediction) {
        const TChoicePick pick = PickAlternative(ANode, L);
        if (pick.Chosen >= 0) {
            RunPartIn(ANode.Children[pick.Chosen], L);
            Dedup(L);
            return;
        }
        if (pick.Chosen == TChoicePick::kDone)
            return;
        kind = pick.Kind;
    }
    RunChoiceWays(ANode, L, kind);
}

[[gnu::always_inline]] inline bool TvxGrammarParser::EnterAlternative(const TvxGrammarNode &AAlt, int AIndex,
                                                                      const TvxWayPointsList &ASaved, int AOneWayKind,
                                                                      TvxWayPointsList &L)
{
    const bool oneWay = AOneWayKind != kNoOneWay;
    // The kind's word and bit are worked out here for each alternative: held
    // across the loop they would take three slots of its frame.
    int kind = AOneWayKind;
    asm("" : "+r"(kind));
    if (oneWay && !AAlt.Lookahead.Contains(kind))
        return false; // its look-ahead filter would leave nothing
    return EnterAdmittedAlternative(AAlt, AIndex, ASaved, oneWay, L);
}

// Out of line: the copies of the ways and the new way points need room that
// the loop over the alternatives, whose frame a nested text has at every
// bracket, would otherwise keep across the alternatives' runs.
bool TvxGrammarParser::EnterAdmittedAlternative(const TvxGrammarNode &AAlt, int AIndex,
                                                const TvxWayPointsList &ASaved, bool AOneWay, TvxWayPointsList &L)
{
    if (AOneWay) {
        L.Add(ASaved.First());
        if (!ApplyGuards(AAlt.Guards, L))
            return false;
    } else {
        L.CopyFrom(ASaved);
        if (!EnterPart(AAlt, L))
            return false;
    }
    MarkWays(L, AIndex);
    return true;
}

[[gnu::always_inline]] inline void TvxGrammarParser::CollectWays(TvxWayPointsList &ADst, TvxWayPointsList &ASrc)
{
    AppendMove(ADst, ASrc);
}

// The alternatives of a choice each on a copy of the ways (kept out of
// RunChoice, whose predicted path is the hot one). A nested text passes
// through here at every bracket: the frame holds only what the loop needs
// across the run of an alternative.
void TvxGrammarParser::RunChoiceWays(const TvxGrammarNode &ANode, TvxWayPointsList &L, int kind)
{
    TvxPooledWayList saved;
    TvxPooledWayList result;
    saved->MoveFrom(L);
    // With one way (before a token of kind `kind`), an alternative's
    // look-ahead filter is answered from the kind and the way is added to
    // the list instead of copying it; only the guards run.
    const int oneWayKind = fUsePrediction && saved->Count() == 1 ? kind : kNoOneWay;
    // Later alternatives, and the ways of earlier ones, may meet the same
    // rules. (Counted down on every exit; as with the call sites, the
    // unwinding path reaches the count through this parser.)
    ++fPending;
    try {
        const TvxGrammarNode *alt = ANode.Children.data();
        const TvxGrammarNode *const end = alt + ANode.Children.size();
        for (int i = 0; alt != end; ++alt, ++i) {
            if (!EnterAlternative(*alt, i, *saved, oneWayKind, L))
                continue;
            RunPartIn(*alt, L);
            CollectWays(*result, L);
        }
    } catch (...) {
        --fPending;
        throw;
    }
    --fPending;
    L.MoveFrom(*result);
    Dedup(L);
}

bool TvxGrammarParser::EnterPartKnown(const TvxGrammarNode &APart, TvxWayPointsList &L, int AKind)
{
    if (!ApplyGuards(APart.Guards, L))
        return false;
    if (APart.Lookahead.Contains(AKind))
        return true;
    L.Clear();
    return false;
}

void TvxGrammarParser::ApplyExitKnown(const TvxGrammarNode &ANode, TvxWayPointsList &L, int AKind)
{
    if (L.IsEmpty() || !ApplyGuards(ANode.ExitGuards, L))
        return;
    if (!ExitSetsAdmit(fGrammar, ANode, AKind, FollowFilter()))
        L.Clear();
}

void TvxGrammarParser::RunOption(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    const TvxGrammarNode &body = ANode.Children[0];
    if (fUsePrediction && L.Count() == 1) {
        // One side that cannot start at the next token runs on nothing: the
        // other runs on the list itself. The filters of both sides are
        // known from the next token's kind; only guards run.
        const int kind = NextKind(L[0]);
        const int side = OneWaySide(ANode, L[0]->TokenNum, kind);
        if (side == 0) {
            ApplyExitKnown(ANode, L, kind);
            MarkWays(L, 0);
            return;
        }
        if (side == 1) {
            if (EnterPartKnown(body, L, kind)) {
                MarkWays(L, 1);
                RunPart(body, L);
                Dedup(L);
            }
            return;
        }
        RunOptionWays(ANode, L, kind);
        return;
    }
    RunOptionWays(ANode, L, -1);
}

// Both sides of an option, the skipping ways on a copy (kept out of
// RunOption, whose one-sided paths are the hot ones).
void TvxGrammarParser::RunOptionWays(const TvxGrammarNode &ANode, TvxWayPointsList &L, int kind)
{
    const TvxGrammarNode &body = ANode.Children[0];
    if (fUsePrediction && L.Count() == 1) {
        TvxPooledWayList skip;
        skip->Add(L[0]);
        ApplyExitKnown(ANode, *skip, kind);
        MarkWays(*skip, 0);
        if (EnterPartKnown(body, L, kind)) {
            TPendingScope pending(fPending, !skip->IsEmpty());
            MarkWays(L, 1);
            RunPart(body, L);
        }
        AppendMove(L, *skip);
        Dedup(L);
        return;
    }
    TvxPooledWayList skip;
    skip->CopyFrom(L);
    ApplyExit(ANode, *skip);
    MarkWays(*skip, 0);
    if (EnterPart(body, L)) {
        // The skipping ways go on from where the body starts: the body's
        // rules may be met again after the option.
        TPendingScope pending(fPending, !skip->IsEmpty());
        MarkWays(L, 1);
        RunPart(body, L);
    }
    AppendMove(L, *skip);
    Dedup(L);
}

void TvxGrammarParser::RunRepeat(const TvxGrammarNode &ANode, TvxWayPointsList &L)
{
    // With one way, the look-ahead and exit filters are known from the next
    // token's kind, and an exit or a pass that cannot start there would be
    // filtered to nothing: neither is copied.
    const bool known = fUsePrediction && L.Count() == 1;
    const int kind = known ? NextKind(L[0]) : -1;
    const int side = known ? OneWaySide(ANode, L[0]->TokenNum, kind) : -1;
    RunRepeatKnown(ANode, L, known, kind, side);
}

void TvxGrammarParser::RunRepeatKnown(const TvxGrammarNode &ANode, TvxWayPointsList &L, bool AKnown, int AKind,
                                      int ASide)
{
    if (ASide == 0) {
        ApplyExitKnown(ANode, L, AKind);
        MarkWays(L, 0);
        return;
    }
    TvxPooledWayList done;
    if (!AKnown) {
        done->CopyFrom(L);
        ApplyExit(ANode, *done);
        MarkWays(*done, 0);
    } else if (ASide < 0) {
        done->Add(L[0]);
        ApplyExitKnown(ANode, *done, AKind);
        MarkWays(*done, 0);
    }
    RepeatLoop(ANode, L, *done, AKnown, AKind, false);
}

void TvxGrammarParser::RepeatLoop(const TvxGrammarNode &ANode, TvxWayPointsList &L, TvxWayPointsList &ADone,
                                  bool AKnown, int AKind, bool AAfterPass)
{
    const TvxGrammarNode &body = ANode.Children[0];
    bool known = AKnown;
    int kind = AKind;
    const bool plainExit = ANode.ExitGuards.empty() && !ANode.HasExitSet && !FollowFilter();
    for (bool pass = !AAfterPass;; pass = true) {
        if (pass) {
            if (L.IsEmpty())
                break;
            if (!(known ? EnterPartKnown(body, L, kind) : EnterPart(body, L)))
                break;
            MarkWays(L, 1);
            // The exits so far go on from earlier tokens.
            TPendingScope pending(fPending, !ADone.IsEmpty());
            RunPart(body, L);
        }
        if (L.IsEmpty())
            break;
        Dedup(L);
        known = fUsePrediction && L.Count() == 1;
        if (known)
            kind = NextKind(L[0]);
        if (plainExit) {
            AddMarkedWays(ADone, L, 0);
        } else if (known) {
            const int next = OneWaySide(ANode, L[0]->TokenNum, kind);
            if (next == 1)
                continue;
            TvxPooledWayList exits;
            exits->Add(L[0]);
            ApplyExitKnown(ANode, *exits, kind);
            AddMarkedWays(ADone, *exits, 0);
            if (next == 0)
                L.Clear(); // no pass can go on
        } else {
            TvxPooledWayList exits;
            exits->CopyFrom(L);
            ApplyExit(ANode, *exits);
            AddMarkedWays(ADone, *exits, 0);
        }
    }
    L.MoveFrom(ADone);
    Dedup(L);
}

void TvxGrammarParser::RunRuleBody(int ARule, TvxWayPointsList &L)
{
    // Rules are run on lists that are not empty.
    Dispatch(fGrammar.Rule(ARule).Body, L);
}

int TvxGrammarParser::StoreMemo(int ARule, int AStart, PvxWayPoint ARoot, const TvxWayPointsList &AResults)
{
    if (!fMemo)
        fMemo = TvxMemoStore::Acquire();
    const size_t slot = static_cast<size_t>(AStart + 1);
    if (slot >= fMemo->Heads.Size())
        fMemo->Heads.Resize(std::max(slot + 1, fMemo->Heads.Size() * 2), -1);
    fMemo->HeadsUsed = std::max(fMemo->HeadsUsed, slot + 1);
    const int entry = static_cast<int>(fMemo->Entries.Size());
    fMemo->Entries.Push(TvxMemoEntry{ARule, static_cast<int>(fMemo->Results.Size()), AResults.Count(), fMemo->Heads[slot]});
    fMemo->Heads[slot] = entry;
    for (int i = 0; i < AResults.Count(); ++i) {
        PvxWayPoint tip = AResults[i];
        RetainWayPoint(tip);
        fMemo->Results.Push(TvxMemoResult{tip->TokenNum, -1, 0, tip, ARoot});
    }
    return entry;
}

void TvxGrammarParser::Materialize(TvxMemoResult &r)
{
    if (r.Offset >= 0)
        return;
    const size_t offset = fMemo->Data.Size();
    for (PvxWayPoint p = r.Tip; p != r.Root; p = p->Parent) {
        VX_ASSERT(p && !IsHandedRun(p->Data));
        fMemo->Data.Push(p->Data);
    }
    std::reverse(fMemo->Data.begin() + offset, fMemo->Data.end());
    r.Offset = static_cast<int>(offset);
    r.Length = static_cast<int>(fMemo->Data.Size() - offset);
    if (fWayPointLimit > 0 && static_cast<int64_t>(fMemo->Data.Size()) > fWayPointLimit * 4)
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

void TvxGrammarParser::ReverseSegments(std::vector<int> &AKey, size_t AFrom, size_t ALengths) const
{
    // AKey[AFrom..] holds segments whose lengths are fKeyLengths[ALengths..]:
    // puts the segments in the opposite order, each kept as it was.
    const size_t count = fKeyLengths.size() - ALengths;
    if (count > 1) {
        std::reverse(AKey.begin() + AFrom, AKey.end());
        size_t pos = AFrom;
        for (size_t j = fKeyLengths.size(); j-- > ALengths;) {
            const size_t len = static_cast<size_t>(fKeyLengths[j]);
            std::reverse(AKey.begin() + pos, AKey.begin() + pos + len);
            pos += len;
        }
    }
    fKeyLengths.resize(ALengths);
}

void TvxGrammarParser::SortKey(const TvxGrammarNode &ANode, const int *&ACursor, std::vector<int> &AKey) const
{
    // The order of two ways after a construct is decided by the construct's
    // own decision, then by what it ran last, then by their earlier order.
    // The key is written at the end of AKey.
    switch (ANode.Type) {
    case NT::Terminal:
    case NT::TokenSet:
    case NT::Predicate:
        break;
    case NT::Rule:
        SortKey(fGrammar.Rule(ANode.Index).Body, ACursor, AKey);
        break;
    case NT::Sequence: {
        // The children's keys, the last child's first.
        const size_t from = AKey.size();
        const size_t lengths = fKeyLengths.size();
        for (const TvxGrammarNode &c : ANode.Children) {
            const size_t start = AKey.size();
            SortKey(c, ACursor, AKey);
            if (AKey.size() > start)
                fKeyLengths.push_back(static_cast<int>(AKey.size() - start));
        }
        ReverseSegments(AKey, from, lengths);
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
        // The number of passes, then the passes' keys, the last pass's first.
        const size_t slot = AKey.size();
        AKey.push_back(0);
        const size_t lengths = fKeyLengths.size();
        int passes = 0;
        while (*ACursor++ == 1) {
            ++passes;
            const size_t start = AKey.size();
            SortKey(ANode.Children[0], ACursor, AKey);
            if (AKey.size() > start)
                fKeyLengths.push_back(static_cast<int>(AKey.size() - start));
        }
        AKey[slot] = passes;
        ReverseSegments(AKey, slot + 1, lengths);
        break;
    }
    }
}

void TvxGrammarParser::GraftMemo(int AEntry, TvxWayPointsList &L)
{
    PvxWayPoint w = L[0];
    TvxPooledWayList out;
    RetainWayPoint(w); // L's hold goes when L is replaced
    const TvxMemoEntry e = fMemo->Entries[AEntry];
    for (int i = 0; i < e.Count; ++i)
        Graft(fMemo->Results[e.First + i], w, *out);
    L.MoveFrom(*out);
    ReleaseWayPoint(w);
}

void TvxGrammarParser::RunRule(int ARule, TvxWayPointsList &L)
{
    // Every bracket of a nested text runs a few rules inside each other, so
    // this frame is kept small: what needs room (a lone way, several ways
    // merged) is done in calls of its own.
    //
    // One way and nothing held aside: no other way runs this rule from this
    // token, so no memo result of it would be looked up. With prediction the
    // way runs alone.
    if (fUsePrediction && fPending == 0 && L.Count() == 1) {
        RunRuleLone(ARule, L);
        return;
    }
    // With ways held aside, the rules of a nested text mostly run on one way
    // and keep their results; a body that is a plain sequence runs in the
    // frame that keeps them, not in one of its own.
    if (fPending != 0 && fUseMemo && L.Count() == 1) {
        const TvxGrammarNode &body = fGrammar.Rule(ARule).Body;
        if (body.Type == NT::Sequence && body.Guards.empty()) {
            RunRuleKept(ARule, body, L);
            return;
        }
    }
    TDepthGuard depth(fDepth);
    if ((fMaxDepth > 0 && fDepth > fMaxDepth) || StackIsLow())
        RaiseTooComplex();
    if (!fUseMemo) {
        RunRuleBody(ARule, L);
        return;
    }
    if (L.Count() != 1) {
        RunRuleWays(ARule, L);
        return;
    }
    PvxWayPoint w = L[0];
    const int start = w->TokenNum;
    const int entry = FindMemo(ARule, start);
    if (entry >= 0) {
        GraftMemo(entry, L);
        return;
    }
    if (fPending == 0) {
        // No result of it would be looked up (see above).
        RunRuleBody(ARule, L);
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
}

void TvxGrammarParser::RunRuleKept(int ARule, const TvxGrammarNode &ABody, TvxWayPointsList &L)
{
    TDepthGuard depth(fDepth);
    if ((fMaxDepth > 0 && fDepth > fMaxDepth) || StackIsLow())
        RaiseTooComplex();
    PvxWayPoint w = L[0];
    const int start = w->TokenNum;
    const int entry = FindMemo(ARule, start);
    if (entry >= 0) {
        GraftMemo(entry, L);
        return;
    }
    RetainWayPoint(w);
    try {
        RunChildrenIn(ABody, L);
        StoreMemo(ARule, start, w, L);
    } catch (...) {
        ReleaseWayPoint(w);
        throw;
    }
    ReleaseWayPoint(w);
}

void TvxGrammarParser::RunRuleLone(int ARule, TvxWayPointsList &L)
{
    const bool outermost = fDepth == 0;
    ToLone(L);
    if (LoneRule(ARule, L)) {
        if (fKeepLone && outermost)
            fLoneKept = true;
        else
            LoneToList(L);
    }
}

void TvxGrammarParser::RunRuleWays(int ARule, TvxWayPointsList &L)
{
    // Several ways: take each way's results from the memo (running the rule
    // for positions not seen yet), then merge them in the order that running
    // the rule on the whole list gives. The sources are kept on a stack
    // shared with the runs they make.
    const size_t base = fSources.size();
    struct TSourcesGuard
    {
        TvxGrammarParser &Parser;
        size_t Base;
        ~TSourcesGuard() { Parser.DropSources(Base); }
    } guard{*this, base};
    for (int i = 0; i < L.Count(); ++i) {
        PvxWayPoint w = L[i];
        RetainWayPoint(w);
        fSources.push_back(TRuleSource{w, -1, nullptr});
    }
    const size_t end = fSources.size();
    L.Clear();
    {
        TPendingScope pending(fPending, true); // the other sources
        for (size_t si = base; si < end; ++si) {
            const int start = fSources[si].Way->TokenNum;
            fSources[si].Entry = FindMemo(ARule, start);
            if (fSources[si].Entry >= 0)
                continue;
            TvxWayPointsList *run = WayPointListsCache().Get();
            fSources[si].Fresh = run;
            run->Add(fSources[si].Way);
            RunRuleBody(ARule, *run); // may grow fSources: index it afresh
            fSources[si].Entry = StoreMemo(ARule, start, fSources[si].Way, *run);
        }
    }
    // Merge order.
    fMergeRefs.clear();
    fMergeKeys.clear();
    int nonEmpty = 0;
    for (size_t si = base; si < end; ++si) {
        const int count = fMemo->Entries[fSources[si].Entry].Count;
        if (count)
            ++nonEmpty;
        for (int r = 0; r < count; ++r)
            fMergeRefs.push_back(TMergeRef{static_cast<int>(si), r, 0, 0});
    }
    if (nonEmpty > 1) {
        for (TMergeRef &ref : fMergeRefs) {
            TvxMemoResult &mr = fMemo->Results[fMemo->Entries[fSources[ref.Source].Entry].First + ref.Result];
            Materialize(mr);
            const int *cursor = fMemo->Data.Data() + mr.Offset;
            ref.KeyOffset = static_cast<int>(fMergeKeys.size());
            SortKey(fGrammar.Rule(ARule).Body, cursor, fMergeKeys);
            ref.KeyLength = static_cast<int>(fMergeKeys.size()) - ref.KeyOffset;
        }
        const int *keys = fMergeKeys.data();
        std::stable_sort(fMergeRefs.begin(), fMergeRefs.end(), [keys](const TMergeRef &a, const TMergeRef &b) {
            return std::lexicographical_compare(keys + a.KeyOffset, keys + a.KeyOffset + a.KeyLength,
                                                keys + b.KeyOffset, keys + b.KeyOffset + b.KeyLength);
        });
    }
    for (const TMergeRef &ref : fMergeRefs) {
        const TRuleSource &s = fSources[ref.Source];
        if (s.Fresh)
            L.Add(s.Fresh->Items(ref.Result));
        else
            Graft(fMemo->Results[fMemo->Entries[s.Entry].First + ref.Result], s.Way, L);
    }
    Dedup(L);
}

// --- a lone way ---------------------------------------------------------------------

bool TvxGrammarParser::ToLone(TvxWayPointsList &L)
{
    if (L.Count() != 1 || fPending != 0)
        return false;
    fLoneToken = L[0]->TokenNum;
    fKindAfter = -2; // the scanner may hold another text since
    fTrail.clear();
    return true;
}

void TvxGrammarParser::LoneToList(TvxWayPointsList &L)
{
    ++fHandOvers;
    // The decisions become way points under the one the way started from,
    // as marking them one by one would have made them: each point held by
    // the next, the last by the list.
    const int64_t n = static_cast<int64_t>(fTrail.size());
    TvxQBWayPointsCache &cache = WayPointsCache();
    if (n > 0 && fWayPointLimit > 0 &&
        (cache.LiveCount() - fLiveAtStart + n > fWayPointLimit || fWaysMade + n > fWayPointLimit * 8)) {
        for (const int d : fTrail) // raises "too complex" where marking would
            MarkWays(L, d);
    } else if (n > 0) {
        fWaysMade += n;
        auto &items = L.Raw();
        PvxWayPoint base = items[0];
        PvxWayPoint p = base;
        if (fKeepLone && n > 1) {
            // One point stands for the run (see kHandedRun).
            const int run = static_cast<int>(fHandedRuns.size());
            fHandedRuns.push_back(THandedRun{static_cast<int>(fHandedDecisions.size()), static_cast<int>(n)});
            fHandedDecisions.insert(fHandedDecisions.end(), fTrail.begin(), fTrail.end());
            p = cache.Get(p, kHandedRun - run);
            fLiveAtStart -= n - 1;
            fHandedSaved += n - 1;
        } else {
            for (const int d : fTrail)
                p = cache.Get(p, d);
        }
        --base->RefCount; // the list's hold went to the first new point
        p->RefCount = 1;
        items[0] = p;
    }
    fTrail.clear();
    L[0]->TokenNum = fLoneToken;
}

bool TvxGrammarParser::LoneDies(TvxWayPointsList &L)
{
    fTrail.clear();
    L.Clear();
    return false;
}

[[gnu::always_inline]] inline bool TvxGrammarParser::LoneExpect(int AKind, TvxWayPointsList &L)
{
    const int c = CandidateForExpect(fLoneToken + 1, AKind);
    if (Scanner->MatchKindAt(c) != AKind) [[unlikely]]
        return LoneDies(L);
    fLoneToken = c;
    NoteGoodToken(c);
    return true;
}

bool TvxGrammarParser::LoneExpectSet(const TvxKindSet &AKinds, TvxWayPointsList &L)
{
    const int c = CandidateForExpect(fLoneToken + 1, -1);
    // A partial token's match kind is negative, so never in the set.
    if (!AKinds.Contains(Scanner->MatchKindAt(c)))
        return LoneDies(L);
    fLoneToken = c;
    NoteGoodToken(c);
    return true;
}

bool TvxGrammarParser::FinishPassToEnd(TvxWayPointsList &AWays)
{
    if (fLoneKept) {
        fLoneKept = false;
        if (!LoneExpect(vxTokenEof, AWays))
            return false;
        UnrollHanded(AWays[0], true);
        return true;
    }
    Expect(AWays, vxTokenEof);
    if (AWays.IsEmpty())
        return false;
    UnrollHanded(AWays.First(), false);
    return true;
}

// UnrollWay for the ways of a pass to the end, whose points may stand for
// handed-over runs of decisions. With ATrail, the lone way's trail follows
// the points' decisions: they go in front of it in the trail's own buffer (a
// few values as a rule, the trail moved up in place), which becomes the
// way's, instead of the whole trail being copied into a zeroed buffer of its
// own; the trail takes the way's old buffer, emptied.
void TvxGrammarParser::UnrollHanded(PvxWayPoint ATip, bool ATrail)
{
    if (!ATrail && fHandedRuns.empty()) {
        UnrollWay(ATip);
        return;
    }
    // Hold the new tip before the old one goes: the new way may share it.
    if (ATip)
        RetainWayPoint(ATip);
    ReleaseWayPoint(fWayTip);
    fWayTip = ATip;
    CurrentWay.clear();
    // One walk counts the points and their decisions, the next writes the
    // decisions from the last one back.
    size_t count = 0;
    size_t decisions = 0;
    for (PvxWayPoint p = ATip; p; p = p->Parent) {
        ++count;
        decisions += IsHandedRun(p->Data) ? static_cast<size_t>(fHandedRuns[kHandedRun - p->Data].Count) : 1;
    }
    std::vector<int> &way = ATrail ? fTrail : fWayData;
    if (ATrail) {
        const size_t trail = fTrail.size();
        fTrail.resize(decisions + trail);
        if (trail > 0)
            std::memmove(fTrail.data() + decisions, fTrail.data(), trail * sizeof(int));
    } else {
        vxTakeKeptBuffer(fWayData);
        fWayData.resize(decisions);
    }
    int *data = way.data() + decisions;
    fWayRoot = nullptr;
    for (PvxWayPoint p = ATip; p; p = p->Parent) {
        if (IsHandedRun(p->Data)) {
            const THandedRun &run = fHandedRuns[kHandedRun - p->Data];
            data -= run.Count;
            std::memcpy(data, fHandedDecisions.data() + run.At, static_cast<size_t>(run.Count) * sizeof(int));
        } else {
            *--data = p->Data;
        }
        fWayRoot = p;
    }
    if (ATrail) {
        fWayData.swap(fTrail);
        fTrail.clear();
    }
    fWayPoints = count;
    wpnum = -1;
    t = nullptr;
    tnum = -1;
    fLastGoodToken = -1;
}

// The skip of an option or the exit of a repetition, the only side left.
[[gnu::always_inline]] inline bool TvxGrammarParser::LoneExit(const TvxGrammarBrief &ANode, TvxWayPointsList &L,
                                                             int AKind)
{
    if (ANode.Flags & (TvxGrammarBrief::HasExitGuards | TvxGrammarBrief::HasExitSetFlag)) [[unlikely]] {
        const TvxGrammarNode &node = fGrammar.Node(ANode);
        if (!node.ExitGuards.empty() && !LoneGuards(node.ExitGuards, L))
            return false;
        if (node.HasExitSet && !node.ExitSet.Contains(AKind))
            return LoneDies(L);
    }
    if (FollowFilter() && !fGrammar.FollowHolds(ANode, AKind))
        return LoneDies(L);
    fTrail.push_back(0);
    return true;
}

bool TvxGrammarParser::LoneGuard(int AGuard, TvxWayPointsList &L)
{
    // In a pass that keeps runs, a predicate the settings decide reads
    // nothing: its answer is the pass's.
    if (fRuns && !fSettled.empty()) {
        const int8_t settled = fSettled[static_cast<size_t>(AGuard)];
        if (settled == int8_t(TvxPredicateSettled::Keeps))
            return true;
        if (settled == int8_t(TvxPredicateSettled::Drops))
            return LoneDies(L);
    }
    // The point the way started from stands in for it, at its last token.
    PvxWayPoint w = L[0];
    const int32_t token = w->TokenNum;
    RetainWayPoint(w);
    w->TokenNum = fLoneToken;
    const int ahead = fGrammar.PredicateAhead(AGuard);
    if (ahead == 0) {
        fRunMarks.Outer = -1; // it may read more than the kinds of a run's tokens
    } else if (ahead > 1 && fRuns) {
        int t = Scanner->NextSignificant(fLoneToken + 1);
        for (int i = 1; i < ahead && !Scanner->GetToken(t)->IsEof(); ++i)
            t = Scanner->NextSignificant(t + 1);
        fRunMarks.Farthest = std::max(fRunMarks.Farthest, t);
    }
    fGrammar.Predicate(AGuard)(*this, L);
    w->TokenNum = token;
    ReleaseWayPoint(w);
    if (L.IsEmpty())
        return LoneDies(L);
    return true;
}

bool TvxGrammarParser::LoneGuards(const std::vector<int> &AGuards, TvxWayPointsList &L)
{
    for (int g : AGuards)
        if (!LoneGuard(g, L))
            return false;
    return true;
}

// A predicate, or a sequence with guards.
bool TvxGrammarParser::LoneOnList(const TvxGrammarBrief &ANode, TvxWayPointsList &L)
{
    if (ANode.Type == NT::Predicate)
        return LoneGuard(ANode.Value, L);
    if (!LoneGuards(fGrammar.Node(ANode).Guards, L))
        return false;
    return LoneChildren(ANode, L);
}

// One construct in place (in a sequence's loop and a rule's body: a call
// less per part).
[[gnu::always_inline]] inline bool TvxGrammarParser::LoneDispatchIn(const TvxGrammarBrief &ANode,
                                                                   TvxWayPointsList &L)
{
    switch (ANode.Type) {
    case NT::Terminal:
        return LoneExpect(ANode.Value, L);
    case NT::TokenSet:
        return LoneExpectSet(fGrammar.TokenSet(ANode.Value), L);
    case NT::Rule: {
        TCallSiteScope site(fCallSites, ANode.Id);
        return LoneRule(ANode.Value, L);
    }
    case NT::Predicate:
        return LoneOnList(ANode, L);
    case NT::Sequence:
        if (ANode.Flags & TvxGrammarBrief::HasGuards) [[unlikely]]
            return LoneOnList(ANode, L);
        return LoneChildren(ANode, L);
    case NT::Choice:
        return LoneChoice(ANode, L);
    case NT::Option:
    case NT::Repeat: {
        // Most options and repetitions are skipped: their body cannot start
        // at the next token (OneWaySide's first answer).
        const int kind = LoneKind();
        if (!fGrammar.BodyMayStart(ANode, kind))
            return LoneExit(ANode, L, kind);
        return ANode.Type == NT::Option ? LoneOption(ANode, L) : LoneRepeat(ANode, L);
    }
    }
    return true;
}

bool TvxGrammarParser::LoneDispatch(const TvxGrammarBrief &ANode, TvxWayPointsList &L)
{
    return LoneDispatchIn(ANode, L);
}

bool TvxGrammarParser::LoneChildren(const TvxGrammarBrief &ASeq, TvxWayPointsList &L)
{
    const TvxGrammarBrief *c = fGrammar.Briefs() + ASeq.First;
    const TvxGrammarBrief *end = c + ASeq.Count;
    for (; c != end; ++c)
        if (!LoneDispatchIn(*c, L)) [[unlikely]]
            break;
    if (c == end)
        return true;
    // The ways are on the list: the rest runs there, alone again whenever
    // one way is left.
    for (++c; c != end; ++c) {
        if (L.IsEmpty())
            return false;
        if (ToLone(L)) {
            if (!LoneDispatch(*c, L))
                continue;
            for (++c; c != end; ++c)
                if (!LoneDispatch(*c, L))
                    break;
            if (c == end)
                return true;
            continue;
        }
        Dispatch(fGrammar.Node(*c), L);
    }
    return ToLone(L);
}

bool TvxGrammarParser::LonePart(const TvxGrammarBrief &APart, TvxWayPointsList &L)
{
    if (APart.Type == NT::Sequence)
        return LoneChildren(APart, L);
    return LoneDispatch(APart, L);
}

bool TvxGrammarParser::LoneRule(int ARule, TvxWayPointsList &L)
{
    TDepthGuard depth(fDepth);
    if ((fMaxDepth > 0 && fDepth > fMaxDepth) || StackIsLow())
        RaiseTooComplex();
    if (fUseMemo) {
        const int entry = FindMemo(ARule, fLoneToken);
        if (entry >= 0) {
            LoneToList(L);
            GraftMemo(entry, L);
            return ToLone(L);
        }
    }
    if (fRuns)
        return LoneRuleRuns(ARule, L);
    return LoneDispatchIn(fGrammar.RuleBrief(ARule), L);
}

bool TvxGrammarParser::LoneRuleRuns(int ARule, TvxWayPointsList &L)
{
    if (fDepth > fRunMarks.Need)
        fRunMarks.Need = fDepth;
    if (!fRuns->Tried(ARule))
        return LoneDispatchIn(fGrammar.RuleBrief(ARule), L);
    const TRunLookup lookup = TakeRun(ARule);
    fRuns->NoteLookup(ARule, lookup == TRunLookup::Taken);
    if (lookup == TRunLookup::Taken)
        return true;
    if (lookup == TRunLookup::TooLong) {
        // Nor will any run around it be kept: it reads even more.
        fRunMarks.Farthest = INT_MAX;
        return LoneDispatchIn(fGrammar.RuleBrief(ARule), L);
    }
    const int token = fLoneToken;
    const size_t trail = fTrail.size();
    const int64_t predicted = fCounts.Predicted;
    const int64_t handOvers = fHandOvers;
    const int base = fDepth;
    const TRunMarks outer = fRunMarks;
    fRunMarks = TRunMarks();
    fRunMarks.Need = base;
    const bool lone = LoneDispatchIn(fGrammar.RuleBrief(ARule), L);
    const TRunMarks mine = fRunMarks;
    fRunMarks = outer;
    fRunMarks.Farthest = std::max(outer.Farthest, mine.Farthest);
    fRunMarks.Need = std::max(outer.Need, mine.Need);
    fRunMarks.Reach = std::max(outer.Reach, mine.Reach);
    fRunMarks.Outer = std::min(outer.Outer, mine.Outer);
    for (int i = 0; i < mine.WalkCount; ++i) {
        const TRunMarks::TWalk &w = mine.Walks[static_cast<size_t>(i)];
        fRunMarks.NoteWalk(w.Kind, w.Level, w.Answer);
    }
    // A run some of whose decisions hung on the calls that led to the rule
    // holds only where the same calls lead to it: it is not kept, unless
    // they were walks that a later run can ask again (KeepRun).
    const bool own = mine.Outer >= static_cast<int>(fCallSites.size());
    if (lone && own && fHandOvers == handOvers && !fRuns->KeepsNone())
        KeepRun(ARule, token, trail, predicted, base, mine);
    if (lookup == TRunLookup::Keep)
        fRuns->NoteMissed(ARule, fHandOvers != handOvers);
    return lone;
}

// The run of ARule kept for the tokens that come, done in one step: its
// decisions go on the trail, its last token becomes the way's, and what it
// predicted, read and needed counts as if it had run.
TvxGrammarParser::TRunLookup TvxGrammarParser::TakeRun(int ARule)
{
    static_assert(std::tuple_size_v<decltype(fWindow)> == TvxRunTable::kMaxWindow + 1 &&
                  std::tuple_size_v<decltype(fWindowKinds)> == TvxRunTable::kMaxWindow &&
                  TvxRunTableWalks == TvxRunTable::kMaxWalks);
    int node = fRuns->Root(ARule);
    if (node < 0)
        return fRuns->Long(ARule) ? TRunLookup::TooLong : TRunLookup::Keep;
    // Rules inside the run would look for memo entries from the next token
    // on: there must be none.
    if (fUseMemo && fMemo && fMemo->HeadsUsed > static_cast<size_t>(fLoneToken) + 1)
        return TRunLookup::Keep;
    if (fWindowAt != fLoneToken) {
        // A way that went on from inside the window (mostly by a run just
        // taken) keeps the part of it past its token: the window moves on.
        int from = 0;
        if (fLoneToken > fWindowAt)
            for (int i = 1; i <= fWindowKnown && fWindow[static_cast<size_t>(i)] <= fLoneToken; ++i)
                if (fWindow[static_cast<size_t>(i)] == fLoneToken) {
                    from = i;
                    break;
                }
        fWindowAt = fLoneToken;
        if (from > 0) {
            fWindowKnown -= from;
            for (int i = 0; i < fWindowKnown; ++i) {
                fWindow[static_cast<size_t>(i) + 1] = fWindow[static_cast<size_t>(i + from) + 1];
                fWindowKinds[static_cast<size_t>(i)] = fWindowKinds[static_cast<size_t>(i + from)];
            }
            fWindow[0] = fLoneToken;
        } else {
            fWindow[0] = fLoneToken;
            fWindowKnown = 0;
            fWindowEnds = false;
        }
    }
    for (int read = 0;; ++read) {
        if (read == fWindowKnown) {
            if (read == TvxRunTable::kMaxWindow)
                return TRunLookup::TooLong;
            if (fWindowEnds)
                return TRunLookup::Keep;
            const int prev = fWindow[static_cast<size_t>(read)];
            const int t = Scanner->NextSignificant(prev + 1);
            fWindowEnds = true;
            if (t <= prev)
                return TRunLookup::Keep;
            const int32_t *kinds = Scanner->ReadMatchKinds();
            for (int i = prev + 1; i < t; ++i)
                if (!fRuns->PlainBlank(kinds[i]))
                    return TRunLookup::Keep;
            fWindowEnds = false;
            fWindow[static_cast<size_t>(read) + 1] = t;
            fWindowKinds[static_cast<size_t>(read)] = kinds[t];
            ++fWindowKnown;
        }
        node = fRuns->Next(node, fWindowKinds[static_cast<size_t>(read)]);
        if (node < 0) {
            if (node == -1)
                return TRunLookup::Keep;
            break; // a run
        }
    }
    const TvxRunTable::TRun *run;
    const int *decisions = fRuns->RunAndDecisions(node, run);
    if (fMaxDepth > 0 && fDepth + run->Room > fMaxDepth)
        return TRunLookup::Keep;
    if (run->Walks > 0) {
        // What followed the call where the run was kept must follow this
        // one. Near the depth limit LoneExitMayTake asks nothing: the run is
        // interpreted there.
        if (!fAfter || (fMaxDepth > 0 && fDepth + run->Room + fGrammar.RuleCount() >= fMaxDepth))
            return TRunLookup::Keep;
        const int *walks = decisions + run->DecisionCount;
        int levels[TvxRunTable::kMaxWalks];
        for (int i = 0; i < run->Walks; ++i)
            if (CallerMayTake(walks[i] >> 1, levels[i]) != bool(walks[i] & 1))
                return TRunLookup::Keep;
        for (int i = 0; i < run->Walks; ++i)
            if (levels[i] < static_cast<int>(fCallSites.size()))
                fRunMarks.NoteWalk(walks[i] >> 1, levels[i], walks[i] & 1);
    }
    fRuns->NoteTaken(node);
    fTrail.insert(fTrail.end(), decisions, decisions + run->DecisionCount);
    if (run->Taken > 0) {
        fLoneToken = fWindow[static_cast<size_t>(run->Taken)];
        NoteGoodToken(fLoneToken);
    }
    fCounts.Predicted += run->Predicted;
    fRunMarks.Farthest = std::max(fRunMarks.Farthest, fWindow[static_cast<size_t>(run->Window)]);
    fRunMarks.Need = std::max(fRunMarks.Need, fDepth + run->Room);
    if (run->Reach >= 0) {
        const int reach = fWindow[static_cast<size_t>(run->Reach)];
        if (reach > fLookaheadReach)
            fLookaheadReach = reach;
        fRunMarks.Reach = std::max(fRunMarks.Reach, reach);
    }
    return TRunLookup::Taken;
}

// Keeps the run of ARule that just ended lone, begun after token AToken with
// the trail at ATrail: when the tokens it read are few, complete and
// separated by plain blanks only.
void TvxGrammarParser::KeepRun(int ARule, int AToken, size_t ATrail, int64_t APredicted, int ABase,
                               const TRunMarks &AMarks)
{
    constexpr int kMax = TvxRunTable::kMaxWindow;
    // The token after the run is the last it may have looked at, unless its
    // look-ahead read further.
    const int end = std::max(Scanner->NextSignificant(fLoneToken + 1), AMarks.Farthest);
    if (int64_t(end) - AToken > 4 * kMax) {
        fRuns->NoteLong(ARule); // too many tokens (or blanks) to be worth keeping
        return;
    }
    int window[kMax + 1];
    int kinds[kMax];
    window[0] = AToken;
    int count = 0;
    for (int prev = AToken; prev < end;) {
        const int t = Scanner->NextSignificant(prev + 1);
        if (t <= prev)
            return;
        if (count == kMax) {
            fRuns->AddLong(ARule, kinds);
            return;
        }
        const int32_t *matchKinds = Scanner->ReadMatchKinds();
        for (int i = prev + 1; i < t; ++i)
            if (!fRuns->PlainBlank(matchKinds[i]))
                return;
        const int kind = matchKinds[t];
        if (kind < 0)
            return; // a partial token or one of no kind: its kind for the look-ups differs
        window[++count] = t;
        kinds[count - 1] = kind;
        prev = t;
    }
    if (count == 0 || window[count] != end)
        return;
    auto place = [&](int AIndex) {
        for (int i = 0; i <= count; ++i)
            if (window[i] == AIndex)
                return i;
        return -1;
    };
    TvxRunTable::TRun run;
    run.Taken = static_cast<int8_t>(place(fLoneToken));
    if (run.Taken < 0)
        return;
    if (AMarks.Reach >= 0) {
        run.Reach = static_cast<int8_t>(place(AMarks.Reach));
        if (run.Reach < 0)
            return;
    }
    // The walks that left the rule are asked again where the run is taken.
    int walks[TvxRunTable::kMaxWalks];
    for (int i = 0; i < AMarks.WalkCount; ++i) {
        const TRunMarks::TWalk &w = AMarks.Walks[static_cast<size_t>(i)];
        if (w.Level < static_cast<int>(fCallSites.size()))
            walks[run.Walks++] = w.Kind * 2 + int(w.Answer);
    }
    run.DecisionCount = static_cast<int32_t>(fTrail.size() - ATrail);
    run.Predicted = static_cast<int32_t>(fCounts.Predicted - APredicted);
    run.Room = AMarks.Need - ABase;
    run.Window = static_cast<int8_t>(count);
    fRuns->Add(ARule, kinds, count, run, fTrail.data() + ATrail, walks);
}

bool TvxGrammarParser::LoneChoice(const TvxGrammarBrief &ABrief, TvxWayPointsList &L)
{
    const int kind = LoneKind();
    const int only = fGrammar.PredictAlternative(ABrief, kind);
    if (only == -1) {
        ++fCounts.Predicted;
        return LoneDies(L);
    }
    const int chosen = only >= 0 ? only : PredictFar(fGrammar.Node(ABrief), fLoneToken);
    if (chosen < 0) {
        ++fCounts.Ambiguous;
        LoneToList(L);
        RunChoiceWays(fGrammar.Node(ABrief), L, kind);
        return ToLone(L);
    }
    ++fCounts.Predicted;
    const TvxGrammarBrief &alt = fGrammar.Briefs()[ABrief.First + chosen];
    if ((alt.Flags & TvxGrammarBrief::HasGuards) && !LoneGuards(fGrammar.Node(alt).Guards, L))
        return false;
    fTrail.push_back(chosen);
    return LonePart(alt, L);
}

bool TvxGrammarParser::LoneOption(const TvxGrammarBrief &ABrief, TvxWayPointsList &L)
{
    const TvxGrammarBrief &body = fGrammar.Briefs()[ABrief.First];
    const int kind = LoneKind();
    const int side = LoneSide(ABrief, kind);
    if (side == 0)
        return LoneExit(ABrief, L, kind);
    if (side < 0) {
        LoneToList(L);
        RunOptionWays(fGrammar.Node(ABrief), L, kind);
        return ToLone(L);
    }
    if ((body.Flags & TvxGrammarBrief::HasGuards) && !LoneGuards(fGrammar.Node(body).Guards, L))
        return false;
    if (!fGrammar.BodyMayStart(ABrief, kind))
        return LoneDies(L);
    fTrail.push_back(1);
    return LonePart(body, L);
}

bool TvxGrammarParser::LoneRepeat(const TvxGrammarBrief &ABrief, TvxWayPointsList &L)
{
    const TvxGrammarBrief &body = fGrammar.Briefs()[ABrief.First];
    int kind = LoneKind();
    const int side = LoneSide(ABrief, kind);
    if (side == 0)
        return LoneExit(ABrief, L, kind);
    if (side < 0) {
        LoneToList(L);
        RunRepeatKnown(fGrammar.Node(ABrief), L, true, kind, side);
        return ToLone(L);
    }
    // Passes while only another pass can go on: no exit is held aside.
    const bool plainExit =
        !(ABrief.Flags & (TvxGrammarBrief::HasExitGuards | TvxGrammarBrief::HasExitSetFlag)) && !FollowFilter();
    for (;;) {
        if ((body.Flags & TvxGrammarBrief::HasGuards) && !LoneGuards(fGrammar.Node(body).Guards, L))
            return false;
        if (!fGrammar.BodyMayStart(ABrief, kind))
            return LoneDies(L);
        fTrail.push_back(1);
        if (!LonePart(body, L)) {
            TvxPooledWayList done;
            RepeatLoop(fGrammar.Node(ABrief), L, *done, false, -1, true);
            return ToLone(L);
        }
        kind = LoneKind();
        const int next = plainExit ? -1 : LoneSide(ABrief, kind);
        if (next == 1)
            continue;
        if (next == 0)
            return LoneExit(ABrief, L, kind);
        // An exit and another pass both may go on.
        LoneToList(L);
        TvxPooledWayList done;
        RepeatLoop(fGrammar.Node(ABrief), L, *done, true, kind, true);
        return ToLone(L);
    }
}

void TvxGrammarParser::DropSources(size_t ABase)
{
    for (size_t i = ABase; i < fSources.size(); ++i)
        if (fSources[i].Fresh)
            WayPointListsCache().Put(fSources[i].Fresh);
    for (size_t i = ABase; i < fSources.size(); ++i)
        ReleaseWayPoint(fSources[i].Way);
    fSources.resize(ABase);
}

// --- second pass ------------------------------------------------------------------

std::unique_ptr<TvxConcreteNode> TvxGrammarParser::Replay(int ARule)
{
    return ReplayWith(ARule, nullptr);
}

std::unique_ptr<TvxConcreteNode> TvxGrammarParser::ReplayWith(int ARule, const TRuleBuilderRef *AHandsOn)
{
    VX_ASSERT_MSG(ARule >= 0 && ARule < fGrammar.RuleCount(), QStringLiteral("the grammar has no such entry rule"));
    struct TStoreGuard
    {
        TvxConcreteStore *Store;
        ~TStoreGuard()
        {
            if (Store)
                TvxConcreteStore::Release(Store);
        }
    } guard{TvxConcreteStore::Acquire()};
    TvxConcreteStore &store = *guard.Store;
    store.Grammar = &fGrammar;
    store.Scanner = Scanner;
    const TvxConcreteNode *top = ReplayRule(ARule, store, AHandsOn);
    store.Top = top;
    // The root is a copy of the top node that owns the storage.
    std::unique_ptr<TvxConcreteNode> root(new TvxConcreteNode);
    root->fRule = top->fRule;
    root->fAlternative = top->fAlternative;
    root->fDecisions = top->fDecisions;
    root->fDecisionCount = top->fDecisionCount;
    root->fItems = top->fItems;
    root->fItemCount = top->fItemCount;
    root->fTree = guard.Store;
    guard.Store->Root = root.get();
    guard.Store = nullptr;
    return root;
}

// Runs the grammar's replay program from ARule's first step in an empty
// store. The rules being replayed are frames of a stack of their own, so
// nesting costs no call; when a rule ends, its node is made, its decisions
// and items move from the stacks into the node's runs and the node becomes
// an item of its caller. The stacks, the runs and the way are read and
// written through local cursors; every decision comes from the unrolled
// way, so the decision stack and runs have room for all of them beforehand
// and only the items, frames and nodes are checked as they grow.
// With AHandsOn (the builders of the rules), a rule that ends holding one
// sub-rule and nothing else, in an alternative whose builder hands that
// sub-rule's node on, makes no node: the sub-rule's node, already on the
// stack, stays there as its caller's item (the top rule always makes one).
TvxConcreteNode *TvxGrammarParser::ReplayRule(int ARule, TvxConcreteStore &AStore, const TRuleBuilderRef *AHandsOn)
{
    return AHandsOn ? ReplayRuleAs<true>(ARule, AStore, AHandsOn) : ReplayRuleAs<false>(ARule, AStore, nullptr);
}

// KHandsOn: whether AHandsOn is given (the steps test it at compile time).
template <bool KHandsOn>
TvxConcreteNode *TvxGrammarParser::ReplayRuleAs(int ARule, TvxConcreteStore &AStore, const TRuleBuilderRef *AHandsOn)
{
    using P = TvxReplayProgram;
    using TItem = TvxConcreteNode::TItem;
    using TFrame = TvxConcreteStore::TFrame;
    // A node's runs are copied two values at a time whatever their length
    // (most hold one or none; longer ones go on in a loop): the stacks and
    // runs keep kSlack values of room past their tops for it.
    constexpr size_t kSlack = 2;
    auto CopyRun = [](auto *ATo, const auto *AFrom, size_t ACount) __attribute__((always_inline)) {
        ATo[0] = AFrom[0];
        ATo[1] = AFrom[1];
        if (ACount > kSlack) [[unlikely]] {
            for (size_t i = kSlack; i < ACount; ++i)
                ATo[i] = AFrom[i];
        }
        return ATo + ACount;
    };
    VX_ASSERT(AStore.Used == 0 && AStore.Items.Size() == 0 && AStore.ItemStack.Size() == 0 &&
              AStore.Frames.Size() == 0 && AStore.Ints.Size() == 0 && AStore.DecStack.Size() == 0);
    TvxBaseScanner *const scanner = Scanner;

    const int *way = fWayData.data() + (wpnum + 1);
    const int *const wayEnd = fWayData.data() + fWayData.size();
    const size_t decisions = static_cast<size_t>(wayEnd - way);
    int *decTop = AStore.DecStack.Reserve(decisions + kSlack);
    int *ints = AStore.Ints.Reserve(decisions + kSlack);

    // The "end" pointers of the items stop kSlack short of the real ends.
    TItem *stackTop = AStore.ItemStack.Reserve(64);
    TItem *stackEnd = AStore.ItemStack.Data() + (AStore.ItemStack.Capacity() - kSlack);
    TItem *items = AStore.Items.Reserve(64);
    TItem *itemsEnd = AStore.Items.Data() + (AStore.Items.Capacity() - kSlack);
    TFrame *frameTop = AStore.Frames.Reserve(16);
    TFrame *frameEnd = AStore.Frames.Data() + AStore.Frames.Capacity();
    TvxConcreteNode *nodes = nullptr; // the current block's free part
    TvxConcreteNode *nodesEnd = nullptr;
    int token = tnum;

    // Each step jumps straight to the next one's code (labels as values):
    // one indirect jump per step, no loop and no range check.
    static const void *const steps[] = {&&token,     &&rule,      &&choice,       &&optionOrRepeat,
                                        &&optionOrRepeat, &&jump, &&end,   &&endChoice,
                                        &&ruleLast,  &&optionEnd, &&ruleLastAll,  &&endKeep,
                                        &&endChoiceKeep, &&optionEndKeep};
    static_assert(P::kToken == 0 && P::kRule == 1 && P::kChoice == 2 && P::kOption == 3 && P::kRepeat == 4 &&
                  P::kJump == 5 && P::kEnd == 6 && P::kEndChoice == 7 && P::kRuleLast == 8 &&
                  P::kOptionEnd == 9 && P::kRuleLastAll == 10 && P::kEndKeep == 11 && P::kEndChoiceKeep == 12 &&
                  P::kOptionEndKeep == 13 && P::kStepKinds == std::size(steps));
    // The code settled for the builders, when these are they.
    const int32_t *const code =
        KHandsOn && fHandOnCode && AHandsOn == fRuleBuilders ? fHandOnCode->data() : fReplay->Code.data();
    const int32_t *back = nullptr; // the top rule returns nowhere
    const int32_t *pc = code + fReplay->RuleStart[ARule];
    int32_t rule = ARule;
    int alternative;
    bool mayHandOn; // whether the rule that closes may hand its sub-rule on
enter:
    if (frameTop == frameEnd) [[unlikely]] {
        frameTop = AStore.GrowFrames(frameTop);
        frameEnd = AStore.Frames.Data() + AStore.Frames.Capacity();
    }
    *frameTop++ = TFrame{decTop, stackTop, back, rule};
    goto *steps[*pc];
token:
    token = scanner->NextSignificant(token + 1);
    if (stackTop == stackEnd) [[unlikely]] {
        stackTop = AStore.GrowStack(stackTop, frameTop, kSlack);
        stackEnd = AStore.ItemStack.Data() + (AStore.ItemStack.Capacity() - kSlack);
    }
    *stackTop++ = TItem{token, nullptr};
    ++pc;
    goto *steps[*pc];
ruleLast:
    // A sub-rule that ends its rule's way, where the rule holds nothing else
    // yet and hands the sub-rule's node on: the rule would make no node
    // (see close), so its frame gives way to the sub-rule's at once.
    if (KHandsOn && stackTop == frameTop[-1].Item && frameTop[-1].Return) {
        const int *const dec = frameTop[-1].Dec;
        const uint64_t handsOn = AHandsOn[frameTop[-1].Rule].HandsOn;
        bool passes;
        if (pc[3] == P::kEnd) {
            passes = handsOn == TvxRuleBuilders::kAllAlternatives;
        } else {
            const auto a = static_cast<unsigned>(decTop > dec ? *dec : -1);
            passes = decTop > dec && (a < 64 ? (handsOn >> a) & 1 : handsOn == TvxRuleBuilders::kAllAlternatives);
        }
        if (passes) {
            // The sub-rule's frame would hold what the rule's holds (its
            // decisions start where the rule's did, its items where the
            // rule's do, and it returns where the rule would): only the
            // rule changes.
            frameTop[-1].Rule = pc[1];
            decTop = const_cast<int *>(dec); // its decisions are never read
            pc += pc[2];
            goto *steps[*pc];
        }
    }
    goto rule;
ruleLastAll:
    // The same where the rule hands on in every case.
    if (KHandsOn && stackTop == frameTop[-1].Item && frameTop[-1].Return) {
        frameTop[-1].Rule = pc[1];
        decTop = const_cast<int *>(frameTop[-1].Dec); // its decisions are never read
        pc += pc[2];
        goto *steps[*pc];
    }
rule:
    rule = pc[1];
    back = pc + 3;
    pc += pc[2];
    goto enter;
choice : {
    VX_ASSERT_MSG(way < wayEnd, QStringLiteral("the second pass read past the recorded way"));
    const int d = *way++;
    VX_ASSERT(static_cast<unsigned>(d) < static_cast<unsigned>(pc[1])); // a count of alternatives is never negative
    *decTop++ = d;
    pc += pc[2 + d];
    goto *steps[*pc];
}
optionOrRepeat : {
    VX_ASSERT_MSG(way < wayEnd, QStringLiteral("the second pass read past the recorded way"));
    const int d = *way++;
    *decTop++ = d;
    pc += d == 1 ? 2 : pc[1];
    goto *steps[*pc];
}
optionEnd : {
    VX_ASSERT_MSG(way < wayEnd, QStringLiteral("the second pass read past the recorded way"));
    const int d = *way++;
    if (d == 1) {
        *decTop++ = d;
        pc += 2;
        goto *steps[*pc];
    }
    // The skip ends the rule: one that holds a sub-rule alone and hands it
    // on makes no node (as close tells).
    const TFrame &frame = frameTop[-1];
    if (KHandsOn && stackTop == frame.Item + 1 && frame.Item->Node && frame.Return &&
        AHandsOn[frame.Rule].HandsOn == TvxRuleBuilders::kAllAlternatives) {
        decTop = const_cast<int *>(frame.Dec); // its decisions are never read
        pc = frame.Return;
        --frameTop;
        goto *steps[*pc];
    }
    *decTop++ = d;
    goto end;
}
optionEndKeep : {
    // The same in a rule that does not hand on in every case.
    VX_ASSERT_MSG(way < wayEnd, QStringLiteral("the second pass read past the recorded way"));
    const int d = *way++;
    *decTop++ = d;
    if (d == 1) {
        pc += 2;
        goto *steps[*pc];
    }
    goto endKeep;
}
jump:
    pc += pc[1];
    goto *steps[*pc];
endChoice:
    alternative = *frameTop[-1].Dec;
    mayHandOn = true;
    goto close;
endChoiceKeep:
    alternative = *frameTop[-1].Dec;
    mayHandOn = false;
    goto close;
endKeep:
    alternative = -1;
    mayHandOn = false;
    goto close;
end:
    alternative = -1;
    mayHandOn = true;
close : {
    // The frame's fields are read one by one (a copy of it would go
    // through memory).
    --frameTop;
    const int *const dec = frameTop->Dec;
    TItem *const item = frameTop->Item;
    const int32_t *const ret = frameTop->Return;
    const int32_t nodeRule = frameTop->Rule;
    if (KHandsOn && mayHandOn && stackTop == item + 1 && item->Node && ret) {
        const uint64_t handsOn = AHandsOn[nodeRule].HandsOn;
        const auto a = static_cast<unsigned>(alternative); // -1: no alternatives
        if (a < 64 ? (handsOn >> a) & 1 : handsOn == TvxRuleBuilders::kAllAlternatives) {
            decTop = const_cast<int *>(dec); // its decisions are never read
            pc = ret;
            goto *steps[*pc];
        }
    }
    if (nodes == nodesEnd) [[unlikely]] {
        nodes = AStore.NextBlock(nodes);
        nodesEnd = nodes + TvxConcreteStore::kBlock;
    }
    TvxConcreteNode *const node = nodes++;
    node->fRule = nodeRule;
    node->fAlternative = alternative;
    const size_t decCount = static_cast<size_t>(decTop - dec);
    node->fDecisions = ints;
    node->fDecisionCount = static_cast<uint32_t>(decCount);
    ints = CopyRun(ints, dec, decCount);
    decTop = const_cast<int *>(dec);
    const size_t count = static_cast<size_t>(stackTop - item);
    if (count > static_cast<size_t>(itemsEnd - items)) [[unlikely]] {
        items = AStore.GrowItems(items, count + kSlack, node);
        itemsEnd = AStore.Items.Data() + (AStore.Items.Capacity() - kSlack);
    }
    node->fItems = items;
    node->fItemCount = static_cast<uint32_t>(count);
    items = CopyRun(items, item, count);
    stackTop = item;
    if (!ret) [[unlikely]] {
        // Done: the stacks are empty again; the runs keep what they hold.
        AStore.Used = AStore.UsedAt(nodes);
        AStore.Ints.Grown(static_cast<size_t>(ints - AStore.Ints.Data()) - AStore.Ints.Size());
        AStore.Items.Truncate(static_cast<size_t>(items - AStore.Items.Data()));
        wpnum = static_cast<int>(way - fWayData.data()) - 1;
        if (token != tnum) {
            tnum = token;
            t = scanner->GetToken(token);
        }
        return node;
    }
    if (stackTop == stackEnd) [[unlikely]] {
        stackTop = AStore.GrowStack(stackTop, frameTop, kSlack);
        stackEnd = AStore.ItemStack.Data() + (AStore.ItemStack.Capacity() - kSlack);
    }
    *stackTop++ = TItem{-1, node};
    pc = ret;
    goto *steps[*pc];
}
}

void TvxGrammarParser::FindWay(int ARule, const QString &AMessage, TvxParseErrorKind AKind)
{
    VX_ASSERT_MSG(ARule >= 0 && ARule < fGrammar.RuleCount(), QStringLiteral("the grammar has no such entry rule"));
    fWinningWay.clear();
    int bad = -1;
    // A pass that read ahead and failed runs again without when the ways it
    // left out may have gone further than the last good token.
    for (bool lookahead = true;; lookahead = false) {
        ResetMemo();
        BeginPassToEnd(lookahead);
        PvxWayPoint root = NewWay(nullptr, 0);
        RetainWayPoint(root);
        struct TRootGuard
        {
            PvxWayPoint Root;
            ~TRootGuard() { ReleaseWayPoint(Root); }
        } rootGuard{root};
        TvxPooledWayList ways;
        ways->Add(root);
        bool reached;
        try {
            RuleWayCalc(ARule, *ways);
            reached = FinishPassToEnd(*ways);
        } catch (...) {
            EndPassToEnd();
            ResetMemo();
            throw;
        }
        EndPassToEnd();
        ResetMemo();
        if (reached) {
            for (const int d : fWayData)
                fWinningWay += QString::number(d);
            break;
        }
        if (!lookahead || !BadTokenMayDiffer()) {
            bad = BadToken();
            break;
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
    const std::unique_ptr<TvxConcreteNode> tree =
        ReplayWith(EntryRule(AEntry), fUsePassThrough && fBuilders ? fRuleBuilders : nullptr);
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

namespace {

// A builder that is not a plain function, or none (kept out of line: Build
// itself stays a jump to the builder).
__attribute__((noinline)) TvxOwned<TastNode> CallBuilder(const TvxRuleBuilder *ABuilder, TvxGrammarParser &AParser,
                                                        const TvxConcreteNode &ANode)
{
    VX_ASSERT_MSG(ABuilder, QStringLiteral("no builder for rule ") + ANode.RuleName());
    return (*ABuilder)(AParser, ANode);
}

} // namespace

TvxOwned<TastNode> TvxGrammarParser::Build(const TvxConcreteNode &ANode)
{
    // A node that holds one sub-rule alone, in an alternative whose builder
    // hands that sub-rule's node on, is built as that sub-rule: a plain
    // column goes down the precedence levels of an expression without a call
    // per level.
    const TvxConcreteNode *node = &ANode;
    const TRuleBuilderRef *ref = &fRuleBuilders[node->fRule];
    while (ref->HandsOn && node->fItemCount == 1 && node->fItems[0].Node) {
        const unsigned alternative = static_cast<unsigned>(node->fAlternative); // -1: no alternatives
        const bool handsOn = alternative < 64 ? (ref->HandsOn >> alternative) & 1
                                              : ref->HandsOn == TvxRuleBuilders::kAllAlternatives;
        if (!handsOn)
            break;
        node = node->fItems[0].Node;
        ref = &fRuleBuilders[node->fRule];
    }
    if (ref->Function) [[likely]]
        return ref->Function(*this, *node);
    return CallBuilder(ref->Builder, *this, *node);
}
