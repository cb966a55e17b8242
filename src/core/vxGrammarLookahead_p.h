#pragma once
// Engine internal (included by vxGrammarParser.cpp): look-ahead automata of a
// grammar's choice points. Where the next token leaves several alternatives
// of a choice point open, the tokens after it often leave one: the automaton
// of the choice point reads them and names that alternative, so the
// interpreter follows one way instead of splitting the way list.
//
// An automaton state is the set of places in the grammar each alternative may
// have reached after the tokens read so far (with the rules it entered on
// the way there: a place holds the set of call stacks it may have been
// reached with, so text that may be read several ways at every level of
// nested brackets keeps one place per grammar node, not one per reading). Leaving the rule the choice point is in, a place goes on
// after every call of that rule in the grammar and to the end of the text,
// so what the automaton says holds whatever called the rule: the per-parse
// memo, which keeps a rule's results for every caller, stays right. The
// places are a superset of what the interpreter's ways can reach (predicates,
// guards and the follow filter are not applied, but for the next-token
// guards a part's look-ahead set holds), so an alternative the
// automaton drops is one whose ways all die. States are made the first time
// a token leads to them and kept by the thread for later parses.
//
// A thread need not start from nothing: the build trains the tables of each
// dialect's grammar on sample text (tools/lookahead) and links them into the
// programs as read-only data; a thread's tables of a grammar whose check
// value matches start from them, read in place: one copy for all threads,
// never written. The trained states, stacks and unions are numbered first;
// what the thread makes is numbered after them in tables of its own, the
// edges it adds to a trained state go to a shadow state of its own, and
// looking a state, a stack or a union up by what it holds searches the
// trained tables, then the thread's. What a state answers depends only on
// its places, so trained tables answer as tables made by the thread would:
// only the work of making them is saved.

#include "core/vxGrammar.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TvxBaseScanner;

// What the look-ahead tables read of a grammar's shape, by node id: made once
// when the grammar is loaded, read by every thread.
struct TvxLookaheadShape
{
    explicit TvxLookaheadShape(const TvxGrammar &AGrammar);
    // The automata number at most 2^kNodeBits - 1 nodes (else the shape is
    // not usable).
    static constexpr int kNodeBits = 22;
    bool Usable = true;                   // every node could be numbered
    std::vector<int> Parent;              // -1 for a rule's body
    std::vector<int> Index;               // index in the parent
    std::vector<int> RuleOf;              // the rule whose body a node is in
    std::vector<std::vector<int>> CallSites; // per rule: the nodes that call it
    std::vector<uint64_t> TerminalKinds;  // kinds any terminal or token set matches
    // Token kinds that every kind set a step of the automata reads (each
    // node's FIRST, each part's look-ahead, each exit set, the FOLLOW of each
    // rule and of each call of one, each token set a terminal matches) holds
    // alike, and that no terminal names alone, are read alike by every step:
    // they share a class, and a state's edges are kept per class (the
    // universal grammar's 429 kinds fall into 146). Per kind below the
    // grammar's KindCount.
    std::vector<uint16_t> ClassOf;
    int ClassCount = 0;
    // The nodes by id, of the grammar the shape was made for (a copy of the
    // grammar shares the shape but not the nodes: its tables number their own).
    const TvxGrammar *Owner = nullptr;
    std::vector<const TvxGrammarNode *> Nodes;
    // A hash of everything a step of the automata reads of the grammar (the
    // nodes, their kind sets, the token sets, the classes): trained tables
    // are taken only by a grammar whose check value is theirs.
    uint64_t Check = 0;

private:
    void MakeClasses(const TvxGrammar &AGrammar);
};

class TvxLookahead
{
public:
    static constexpr int kUnknown = -1;

    // The tables of AGrammar for this thread, made on first use.
    static TvxLookahead &ForGrammar(const TvxGrammar &AGrammar);

    // Before the first significant token after token AFrom, at ADecision (a
    // choice, an option or a repetition): the only alternative that can go
    // on through the tokens that follow (a choice: its index; an option or a
    // repetition: 1 for the body, 0 for the skip or exit), or kUnknown when
    // several can, none can, or it can't be told cheaply. The parse must end
    // where the text does. ADepthRoom is how many more rule activations the
    // parse may make: an alternative whose ways would go deeper is not
    // dropped (the interpreter reports that depth as too complex). AReach
    // is set to the last token that the alternatives left out may take (a
    // bound: their ways take none after it).
    int Predict(const TvxGrammarNode &ADecision, TvxBaseScanner &AScanner, int AFrom, int ADepthRoom, int &AReach);

    // Of the last Predict: the last token it read (its blanks included),
    // and the deepest rule nesting its answer needed.
    int LastRead() const { return fLastRead; }
    int Deepest() const { return fDeepest; }

    // The token kinds some terminal or token set of the grammar matches, as
    // bits (kind k: bit k & 63 of item k >> 6).
    const std::vector<uint64_t> &TerminalKinds() const { return fShape->TerminalKinds; }
    // Whether the grammar's nodes could all be numbered (else Predict never
    // answers).
    bool Usable() const { return fUsable; }

    const TvxGrammar *Grammar() const { return fGrammar; }
    uint64_t Stamp() const { return fStamp; }

    // Trained tables: ASize bytes at AData holding a bundle of blobs (see
    // Bundle), or blobs of Save one after another (each padded to 8 bytes).
    // The bytes are not copied: they must stay for the life of the process
    // (the programs' read-only data). Blobs of another format or of no
    // grammar loaded are never used.
    static void AddTrained(const unsigned char *AData, size_t ASize);
    // Blobs of Save with an index in front, by which AddTrained registers
    // them without reading them.
    static std::string Bundle(const std::vector<std::string> &ABlobs);
    // Whether tables made from now on start from trained ones (on, unless
    // the environment sets VXQB_LOOKAHEAD_UNTRAINED to 1): off, every thread
    // makes its tables from nothing.
    static void SetUseTrained(bool AOn);
    static bool UseTrained();
    // The trained blob registered last with check value ACheck (of any
    // kind: the kept runs share the bundle), its size in ASize; nullptr if
    // none.
    static const unsigned char *TrainedBlob(uint64_t ACheck, size_t &ASize);
    // The tables of this thread (oldest first), and forgetting them: the
    // next ForGrammar of each grammar makes new ones.
    static std::vector<TvxLookahead *> OfThisThread();
    static void ForgetThisThread();
    // The tables as a blob for AddTrained, tagged with the grammar's check
    // value.
    std::string Save();
    // Whether the tables started from trained ones, and how many states they
    // hold.
    bool Trained() const { return fTrained; }
    size_t StateCount() const { return fBaseStates + fStates.size(); }
    uint64_t Check() const;

private:
    explicit TvxLookahead(const TvxGrammar &AGrammar);

    // A place of one alternative: before or after a node (or before the part
    // of an option or repetition, or its skip, whose look-ahead is yet to be
    // checked), with the set of stacks of rule calls made since the choice
    // point that it may have been reached with.
    enum TMode : int32_t { mBefore = 0, mAfter = 1, mExit = 2, mEnter = 3 };
    // Packed in 8 bytes (the states keep many): the alternative, the node
    // (plus one, so the end of the text is 0) and the mode in one word, in
    // the order places sort by, then the stack.
    static constexpr int kNodeBits = TvxLookaheadShape::kNodeBits;
    struct TConfig
    {
        uint32_t Place;
        int32_t Stack;
        TConfig() = default;
        TConfig(int32_t AAlt, int32_t AMode, int32_t ANode, int32_t AStack)
            : Place(uint32_t(AAlt) << (kNodeBits + 2) | uint32_t(ANode + 1) << 2 | uint32_t(AMode)), Stack(AStack)
        {
        }
        int32_t Alt() const { return int32_t(Place >> (kNodeBits + 2)); }
        int32_t Node() const { return int32_t((Place >> 2) & ((1u << kNodeBits) - 1)) - 1; }
        int32_t Mode() const { return int32_t(Place & 3); }
        // Everything but the alternative.
        uint32_t Future() const { return Place & ((1u << (kNodeBits + 2)) - 1); }
        uint64_t Key() const { return uint64_t(uint32_t(Stack)) << 32 | Place; }
        bool operator<(const TConfig &A) const
        {
            return Place != A.Place ? Place < A.Place : Stack < A.Stack;
        }
        bool operator==(const TConfig &A) const { return Place == A.Place && Stack == A.Stack; }
    };
    static constexpr int kOpen = -3;
    // What the walk reads of a state, kept small and flat: its prediction
    // and its edges (class of token kinds to the next state and the rule
    // nesting the places reach on the way there, packed as next | depth <<
    // 16, with the top bit set when the next state answers: the walk reads
    // no state but the one it leaves on each token). A state with more edges
    // than fit here gets a table over all classes.
    static constexpr int kInlineEdges = 4;
    static constexpr uint32_t kNoEdge = 0xFFFFFFFFu;
    struct TState
    {
        int16_t Prediction = kOpen;
        uint16_t EdgeCount = 0;
        int32_t TableAt = -1; // offset of its table in fTables, or -1
        uint16_t Classes[kInlineEdges] = {};
        uint32_t Edges[kInlineEdges] = {};
    };
    static constexpr uint32_t kAnswers = 0x80000000u;
    static uint32_t PackEdge(int ANext, int ADepth, bool AAnswers)
    {
        return uint32_t(ANext) | (uint32_t(std::min(ADepth, 0x7FFF)) << 16) | (AAnswers ? kAnswers : 0u);
    }
    static uint32_t FindEdge(const TState &AState, const uint32_t *ATables, int AClass)
    {
        if (AState.TableAt >= 0)
            return ATables[static_cast<size_t>(AState.TableAt) + static_cast<size_t>(AClass)];
        for (int i = 0; i < AState.EdgeCount; ++i)
            if (AState.Classes[i] == AClass)
                return AState.Edges[i];
        return kNoEdge;
    }
    void AddEdge(int AState, int AClass, uint32_t AEdge);
    void AddEdgeTo(TState &AState, int AClass, uint32_t AEdge);
    // A state by number, with the edge tables its TableAt points in.
    const TState &StateAt(int AState, const uint32_t *&ATables) const
    {
        if (static_cast<size_t>(AState) < fBaseStates) {
            ATables = fBase.Tables;
            return fBase.States[AState];
        }
        ATables = fTables.data();
        return fStates[static_cast<size_t>(AState) - fBaseStates];
    }

    int StartState(const TvxGrammarNode &ADecision);
    // Makes the edge of AState for token kind AKind of class AClass (and the
    // state it leads to).
    uint32_t Step(int AState, int AKind, int AClass);
    int AddState(const std::vector<TConfig> &AConfigs, int APrediction);
    // Sets of stacks: the set of AStacks with ACallSite pushed on each, and
    // the union of two sets.
    int PushStack(int AStacks, int ACallSite);
    int UniteStacks(int AFirst, int ASecond);
    int InternUnion(size_t AFrom); // the stacks in fUniteScratch from AFrom on
    int StackDepth(int AStacks) const
    {
        return AStacks & kUnion ? UnionDepth(static_cast<size_t>(AStacks & ~kUnion)) : FrameDepth(AStacks);
    }
    static bool SameFutures(const std::vector<TConfig> &AConfigs);
    bool IsTerminalKind(int AKind) const
    {
        const std::vector<uint64_t> &kinds = fShape->TerminalKinds;
        return AKind >= 0 && static_cast<size_t>(AKind >> 6) < kinds.size() && ((kinds[AKind >> 6] >> (AKind & 63)) & 1u);
    }

    // Starts from the trained tables of the grammar, if any match: they are
    // read in place (read-only data every thread shares) and never copied;
    // what the thread makes goes to its own tables, numbered after them.
    void LoadTrained();
    // Makes the tables one again for Save: the trained ones copied, the
    // thread's appended (numbered as before), its edges of trained states
    // and its start states put in.
    void Flatten();
    const unsigned char *fBlob = nullptr; // the trained tables read in place, if any
    struct TFrame
    {
        int32_t first;  // the call site
        int32_t second; // the set of stacks under it
    };
    // The trained tables (all empty without them).
    struct TBase
    {
        const TState *States = nullptr;
        const uint32_t *Tables = nullptr;
        const TConfig *Configs = nullptr;
        const uint32_t *ConfigStart = nullptr;
        const uint64_t *StateHash = nullptr;
        const int32_t *OpenSlots = nullptr;
        size_t OpenSlotCount = 0;
        size_t OpenCount = 0;
        size_t TableCount = 0;
        const int32_t *Start = nullptr;
        const TFrame *Stacks = nullptr;
        const int32_t *StackDepth = nullptr;
        const int32_t *StackSlots = nullptr;
        size_t StackSlotCount = 0;
        const int32_t *UnionItems = nullptr;
        const uint32_t *UnionStart = nullptr;
        const int32_t *UnionDepth = nullptr;
        const uint64_t *UnionHash = nullptr;
        const int32_t *UnionSlots = nullptr;
        size_t UnionSlotCount = 0;
    };
    TBase fBase;
    size_t fBaseStates = 0; // trained states (the thread's are numbered from here)
    size_t fBaseStacks = 0; // trained stacks, the empty one included (0 without them)
    size_t fBaseUnions = 0; // trained unions
    // Edges the thread added to trained states: per trained state, 1 + the
    // index of its shadow (0: none; made on the first such edge), a state
    // of the thread's that holds those edges only (its edge table in the
    // thread's).
    std::vector<uint16_t> fShadowOf;
    std::vector<TState> fShadows;
    uint32_t ShadowEdge(int AState, int AClass) const
    {
        if (fShadowOf.empty())
            return kNoEdge;
        const uint16_t shadow = fShadowOf[static_cast<size_t>(AState)];
        return shadow ? FindEdge(fShadows[shadow - 1u], fTables.data(), AClass) : kNoEdge;
    }
    // Start states the thread made for decisions the trained tables have
    // none for, by key (open addressing; key 0: free).
    struct TSide
    {
        uint64_t Key = 0;
        uint32_t Value = 0;
        uint32_t Spare = 0;
    };
    std::vector<TSide> fSide;
    size_t fSideCount = 0;
    uint32_t *AddSide(uint64_t AKey);
    static size_t SideSlot(uint64_t AKey) { return static_cast<size_t>((AKey * 0x9E3779B97F4A7C15ull) >> 40); }
    // The value of AKey in the side table, or kNoEdge.
    uint32_t FindSide(uint64_t AKey) const
    {
        if (fSide.empty())
            return kNoEdge;
        const size_t mask = fSide.size() - 1;
        for (size_t k = SideSlot(AKey) & mask;; k = (k + 1) & mask) {
            const TSide &e = fSide[k];
            if (e.Key == AKey)
                return e.Value;
            if (!e.Key)
                return kNoEdge;
        }
    }
    static uint64_t SideStartKey(int ANode) { return 1ull << 48 | uint32_t(ANode); }
    const TFrame &Frame(int AStack) const
    {
        return static_cast<size_t>(AStack) < fBaseStacks ? fBase.Stacks[AStack]
                                                          : fStacks[static_cast<size_t>(AStack) - fBaseStacks];
    }
    int FrameDepth(int AStack) const
    {
        return static_cast<size_t>(AStack) < fBaseStacks ? fBase.StackDepth[AStack]
                                                          : fStackDepth[static_cast<size_t>(AStack) - fBaseStacks];
    }
    int UnionDepth(size_t AUnion) const
    {
        return AUnion < fBaseUnions ? fBase.UnionDepth[AUnion] : fUnionDepth[AUnion - fBaseUnions];
    }
    // The stacks of union AUnion (its index).
    const int32_t *UnionItems(size_t AUnion, size_t &ACount) const
    {
        if (AUnion < fBaseUnions) {
            ACount = fBase.UnionStart[AUnion + 1] - fBase.UnionStart[AUnion];
            return fBase.UnionItems + fBase.UnionStart[AUnion];
        }
        const size_t own = AUnion - fBaseUnions;
        ACount = fUnionStart[own + 1] - fUnionStart[own];
        return fUnionItems.data() + fUnionStart[own];
    }

    const TvxGrammar *fGrammar;
    uint64_t fStamp;
    bool fUsable = true;
    bool fTrained = false;
    int fLastRead = -1;
    int fDeepest = 0;
    std::shared_ptr<const TvxLookaheadShape> fShape;
    const TvxGrammarNode *const *fNodes = nullptr; // by id: the shape's, or fOwnNodes
    const uint16_t *fClassOf = nullptr;             // the shape's ClassOf
    size_t fNodeCount = 0;
    std::vector<const TvxGrammarNode *> fOwnNodes;
    // A set of stacks is one stack or a union. A stack is a frame: a call
    // site with the set of stacks under it (0: the empty stack). A union
    // lists two or more stacks, at most one per call site, sorted by call
    // site (the empty stack first). Both are interned, so equal sets have one
    // number. The thread's own tables below hold what it made after the
    // trained ones (an item of number n at n less the trained count).
    static constexpr int32_t kUnion = 0x40000000; // a union's number: its index | kUnion
    std::vector<TFrame> fStacks; // 0 is the empty stack
    std::vector<int32_t> fStackDepth;
    std::vector<int32_t> fStackSlots; // interning table of fStacks (-1: free)
    std::vector<int32_t> fUnionItems;              // the stacks of every union, one union after another
    std::vector<uint32_t> fUnionStart;             // per union: where its stacks start (one more entry)
    std::vector<int32_t> fUnionDepth;              // per union: its deepest stack
    std::vector<uint64_t> fUnionHash;              // per union: the hash of its stacks
    std::vector<int32_t> fUnionSlots;              // interning table of the unions (-1: free)
    // Unions made, by the two sets united (open addressing; key 0: free).
    struct TUnited
    {
        uint64_t Key = 0;
        int32_t Set = -1;
        int32_t Spare = 0; // kept 0: no byte of a slot is left undefined
    };
    std::vector<TUnited> fUnitedSlots;
    size_t fUnitedCount = 0;
    int *FindUnited(uint64_t AKey);
    std::vector<int32_t> fUniteScratch; // the stacks of the unions being made, nested calls above
    static uint64_t Mix(uint64_t AValue)
    {
        AValue ^= AValue >> 33;
        AValue *= 0xFF51AFD7ED558CCDull;
        AValue ^= AValue >> 33;
        return AValue;
    }
    std::vector<TState> fStates;
    // The places of every state, one state after another (per state: where
    // its places start, one more entry).
    std::vector<TConfig> fConfigs;
    std::vector<uint32_t> fConfigStart;
    const TConfig *ConfigsOf(int AState, size_t &ACount) const
    {
        if (static_cast<size_t>(AState) < fBaseStates) {
            const uint32_t from = fBase.ConfigStart[AState];
            ACount = fBase.ConfigStart[AState + 1] - from;
            return fBase.Configs + from;
        }
        const size_t own = static_cast<size_t>(AState) - fBaseStates;
        const uint32_t from = fConfigStart[own];
        ACount = fConfigStart[own + 1] - from;
        return fConfigs.data() + from;
    }
    int NewState(const TState &AState, const TConfig *AConfigs, size_t ACount);
    std::vector<uint32_t> fTables;                   // edge tables of states with many edges
    // Open states by their places (open addressing over state numbers, -1:
    // free, with each state's hash).
    std::vector<int32_t> fOpenSlots;
    std::vector<uint64_t> fStateHash;
    size_t fOpenCount = 0;
    static uint64_t HashConfigs(const TConfig *AConfigs, size_t ACount);
    std::vector<int32_t> fFinalStates; // by prediction + 1 (-1: none yet)
    std::vector<int32_t> fStart; // per node id (with trained tables: empty, the side table holds the thread's)
    size_t fKeptConfigs = 0;
    // Scratch of Step: the places met so far (open addressing; a slot is in
    // use when its stamp is the current one, so a new step clears nothing).
    bool SeenBefore(uint64_t AKey);
    struct TSeen
    {
        uint64_t Key = 0;
        uint32_t Stamp = 0;
    };
    std::vector<TSeen> fSeen;
    uint32_t fSeenStamp = 0;
    size_t fSeenCount = 0;
    std::vector<TConfig> fWork;
    std::vector<TConfig> fMoved;
    std::vector<int> fComplete; // alternatives that can end the text

    // Every table that a blob of Save holds, in the order it holds them.
    template <class TSelf, class TVisit>
    static void EachTable(TSelf &ASelf, TVisit &&AVisit)
    {
        AVisit(ASelf.fStates);
        AVisit(ASelf.fTables);
        AVisit(ASelf.fConfigs);
        AVisit(ASelf.fConfigStart);
        AVisit(ASelf.fStateHash);
        AVisit(ASelf.fOpenSlots);
        AVisit(ASelf.fFinalStates);
        AVisit(ASelf.fStart);
        AVisit(ASelf.fStacks);
        AVisit(ASelf.fStackDepth);
        AVisit(ASelf.fStackSlots);
        AVisit(ASelf.fUnionItems);
        AVisit(ASelf.fUnionStart);
        AVisit(ASelf.fUnionDepth);
        AVisit(ASelf.fUnionHash);
        AVisit(ASelf.fUnionSlots);
        AVisit(ASelf.fUnitedSlots);
    }
};
