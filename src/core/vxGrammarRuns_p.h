#pragma once
// Engine internal (included by vxGrammarParser.cpp): the kept runs of small
// rules on a lone way.
//
// In a pass to the end of the text, a rule run on the lone way (one way,
// nothing held aside) is decided by the kinds of the tokens it reads: the
// decisions it makes, the tokens it takes, the choices it predicts and how
// far its look-ahead reaches are the same wherever those kinds come in a
// row (with only plain blanks between them). A run that stayed lone from
// start to end and read at most kMaxWindow significant tokens (the ones it
// took, the one after them, and any its look-ahead read) is kept in a table
// by the rule and the kinds of those tokens: a trie whose leaves hold the
// runs. A later run of the rule before the same kinds is taken from the
// table instead of being interpreted.
//
// A run may also have asked what can follow the rule where it was called
// (TvxGrammarParser::LoneExitMayTake: may a skipped option's way take the next
// token?): it keeps the kinds it asked about and the answers, and is taken
// only where the calls that lead to the rule give the same answers.
//
// A predicate that reads only the parser's settings (or whose settings make
// it keep or drop every way, TvxPredicateSettled) answers alike in every pass
// with the same settings: a run that passed one is kept, in the table of
// those answers.
//
// A table is made per thread for one grammar, one set of parser options and
// the answers its settled predicates give, the first time a pass uses it,
// and kept for later parses. A table that
// reaches its bound is emptied and fills again, so a thread's tables stay
// small whatever the texts and keep what the texts of the moment need. A
// rule whose runs are seldom found in the table is left to the interpreter
// for a while (Tried).
//
// A table need not start empty: the build keeps the runs of each dialect's
// sample text (tools/lookahead) in the same read-only data as the trained
// look-ahead tables, and a table whose check value matches starts from them,
// read in place and never written. Its trained nodes, runs and decisions
// are numbered first, the thread's after them; an edge the thread adds to a
// trained node goes to the thread's own edge table, which a look-up from a
// trained node asks when the trained edges miss. Emptying a full table
// drops only the thread's part. A kept run holds only what the grammar
// decides (alternatives taken, token kinds, places in its window), never a
// thread's look-ahead states, so a trained run answers as a run the thread
// kept itself would.

#include <cstdint>
#include <string>
#include <vector>

#include "core/vxGrammar.h"

class TvxRunTable
{
public:
    // Significant tokens a kept run may have read.
    static constexpr int kMaxWindow = 8;

    // What a run did. Token positions are indexes in its window: 0 is the
    // way's last token before the run, 1..Window the significant tokens
    // after it, in order.
    struct TRun
    {
        int32_t DecisionsAt = 0;
        int32_t DecisionCount = 0;
        int32_t Predicted = 0; // choices it predicted
        int32_t Room = 0;      // rule nesting it needs beyond its own level
        int8_t Window = 0;     // tokens it read
        int8_t Taken = 0;      // its last token (0: it took none)
        int8_t Reach = -1;     // how far its look-ahead's left-out sides may go, or -1
        int8_t Walks = 0;      // questions to its callers (after its decisions: kind * 2 + answer)
    };
    // Questions a run may ask its callers.
    static constexpr int kMaxWalks = 4;

    // The table of AGrammar, AOptions (the parser's option bits) and
    // ASettled (what each predicate of the grammar settles to, as
    // TvxPredicateSettled; empty when none settles) for this thread.
    static TvxRunTable &For(const TvxGrammar &AGrammar, unsigned AOptions, const std::vector<int8_t> &ASettled);

    // The trie: the root of a rule (-1 when none of its runs is kept), and
    // what one more token kind leads to from a node: the next node (>= 0),
    // nothing (-1), or a run, which ends the path (RunOf tells it from a
    // node and gives it). A root never ends a run: a run reads a token.
    int Root(int ARule) const { return fRoots[static_cast<size_t>(ARule)]; }
    // A rule none of whose runs was kept, that read too many tokens to be
    // kept kLongRuns times in a row: its runs are no longer tried.
    static constexpr int kLongRuns = 16;
    bool Long(int ARule) const { return fRoots[static_cast<size_t>(ARule)] <= -1 - kLongRuns; }
    void NoteLong(int ARule)
    {
        int &root = fRoots[static_cast<size_t>(ARule)];
        if (root < 0 && root > -1 - kLongRuns)
            --root;
    }
    // A node's first child edge sits in the node itself, and the nodes of a
    // path made at once are numbered in a row, so a walk down a path read
    // from one place mostly stays in one stretch of memory; a node's other
    // edges are in a hash table, whose slot holds the key beside its
    // target. A run is named in the edge that reaches it.
    int Next(int ANode, int AKind) const
    {
        if (ANode >= fBase.NodeCount) {
            const TNode &n = fNodes[static_cast<size_t>(ANode - fBase.NodeCount)];
            if (n.Kind == AKind)
                return n.Value;
            if (!n.More || static_cast<unsigned>(AKind) >= kKindLimit)
                return -1;
            return Probe(fEdges.data(), fEdgeMask, fEdgeShift, EdgeKey(ANode, AKind));
        }
        const TNode &n = fBase.Nodes[ANode];
        if (n.Kind == AKind)
            return n.Value;
        if (static_cast<unsigned>(AKind) >= kKindLimit)
            return -1;
        // The thread's edges first: those it added to a trained node.
        const uint32_t key = EdgeKey(ANode, AKind);
        if (fEdgeCount != 0) {
            const int to = Probe(fEdges.data(), fEdgeMask, fEdgeShift, key);
            if (to != -1)
                return to;
        }
        return n.More ? Probe(fBase.Edges, fBase.EdgeMask, fBase.EdgeShift, key) : -1;
    }
    // The run a step of Next led to, or nullptr when it led to a node or
    // nowhere.
    const TRun *RunOf(int AStep) const
    {
        if (AStep > -2)
            return nullptr;
        const int run = -2 - AStep;
        return run < fBase.RunCount ? &fBase.Runs[run] : &fRuns[static_cast<size_t>(run - fBase.RunCount)];
    }
    const int *Decisions(const TRun &ARun) const
    {
        const int at = ARun.DecisionsAt;
        return at < fBase.DecisionCount ? fBase.Decisions + at
                                        : fDecisions.data() + static_cast<size_t>(at - fBase.DecisionCount);
    }
    // The run a step of Next named (ARun) and its decisions, at once.
    const int *RunAndDecisions(int AStep, const TRun *&ARun) const
    {
        const int run = -2 - AStep;
        if (run < fBase.RunCount) {
            ARun = &fBase.Runs[run];
            return fBase.Decisions + ARun->DecisionsAt;
        }
        ARun = &fRuns[static_cast<size_t>(run - fBase.RunCount)];
        return fDecisions.data() + static_cast<size_t>(ARun->DecisionsAt - fBase.DecisionCount);
    }
    // The questions to its callers, each as kind * 2 + answer (Walks of them).
    const int *Walks(const TRun &ARun) const { return Decisions(ARun) + ARun.DecisionCount; }

    // Whether a blank token of match kind AKind is stepped over alike by
    // every terminal and every look-ahead: a complete blank whose kind no
    // terminal of the grammar matches.
    bool PlainBlank(int AKind) const
    {
        // Blanks have the first kinds: their answers are kept in one word.
        if (static_cast<unsigned>(AKind) < 64)
            return (fPlainLow >> AKind) & 1u;
        if (AKind < 0)
            return false;
        const size_t w = static_cast<size_t>(AKind) >> 6;
        return w >= fTerminalKinds.size() || !((fTerminalKinds[w] >> (AKind & 63)) & 1u);
    }

    // Whether runs of ARule are looked up and kept this time. Each rule's
    // look-ups are counted: one whose runs are seldom found in the table
    // (most of its runs differ, or they read too many tokens) costs more in
    // look-ups and keeping than it saves, and is left to the interpreter for
    // a while; then it is tried again, as the texts may have changed.
    bool Tried(int ARule)
    {
        TPayoff &p = fPayoff[static_cast<size_t>(ARule)];
        if (p.Skipped == 0)
            return true;
        if (++p.Skipped == kPayoffRetry)
            p.Skipped = 0;
        return false;
    }
    void NoteLookup(int ARule, bool ATaken)
    {
        TPayoff &p = fPayoff[static_cast<size_t>(ARule)];
        p.Taken += ATaken;
        if (ATaken)
            p.HandOvers = 0;
        if (++p.Lookups == kPayoffLookups) {
            if (p.Taken * kPayoffShare < p.Lookups)
                p.Skipped = 1;
            p.Lookups = 0;
            p.Taken = 0;
        }
    }
    // A run of ARule that was looked up and not found ended: AHandedOver
    // tells whether the lone way was handed over to the lists inside it (a
    // run with a hand-over is never kept, and the same tokens hand over
    // again). A rule none of whose look-ups was taken since its payoff was
    // last judged, whose runs hand over kHandOvers times in a row (none
    // without a hand-over between), would not pay: it is left to the
    // interpreter at once, for kHandOverRetry calls (a rule whose runs are
    // taken at times is judged by its payoff alone).
    void NoteMissed(int ARule, bool AHandedOver)
    {
        TPayoff &p = fPayoff[static_cast<size_t>(ARule)];
        if (!AHandedOver) {
            p.HandOvers = 0;
        } else if (p.Taken == 0 && ++p.HandOvers == kHandOvers) {
            p.HandOvers = 0;
            p.Skipped = kPayoffRetry - kHandOverRetry;
            p.Lookups = 0;
            p.Taken = 0;
        }
    }
    static constexpr uint32_t kHandOvers = 16;
    static constexpr uint32_t kHandOverRetry = 1024;
    // Look-ups a rule's payoff is judged on, the share of them (one in
    // kPayoffShare) that must be taken from the table, and the calls a rule
    // that did not pay is left to the interpreter.
    static constexpr uint32_t kPayoffLookups = 512;
    static constexpr uint32_t kPayoffShare = 4;
    static constexpr uint32_t kPayoffRetry = 1 << 15;
    // Calls a rule left to the interpreter when the runs were trained is
    // left to it in a table that starts from them.
    static constexpr uint32_t kTrainedSkip = 512;

    // A grammar the look-ahead tables cannot serve keeps no runs.
    bool KeepsNone() const { return fKeepsNone; }
    // Keeps the run of ARule that read the tokens of kinds AKinds (ACount of
    // them), made the decisions ADecisions and asked its callers AWalks
    // (ARun.Walks of them). A run already kept, or one whose path meets
    // another run's leaf, is left as it is.
    void Add(int ARule, const int *AKinds, int ACount, TRun ARun, const int *ADecisions, const int *AWalks);
    // Notes a run of ARule that read more than kMaxWindow tokens, the first
    // of kinds AKinds (kMaxWindow of them): their path, with no run at its
    // end, tells later look-ups that runs beginning so are too long.
    void AddLong(int ARule, const int *AKinds);

    const TvxGrammar *Grammar() const { return fGrammar; }
    uint64_t Stamp() const { return fStamp; }
    unsigned Options() const { return fOptions; }
    const std::vector<int8_t> &Settled() const { return fSettled; }

    // The tables of this thread (oldest first), and forgetting them: the
    // next For of each key makes a new one.
    static std::vector<TvxRunTable *> OfThisThread();
    static void ForgetThisThread();
    // A hash of what the kept runs depend on: the grammar's shape (as the
    // look-ahead tables check it), its guards and the reach of its
    // predicates, the options, the settled answers and the layout of the
    // table. Trained runs are taken only by a table of the same value.
    uint64_t Check() const { return fCheck; }
    // The runs as a blob for TvxLookahead::Bundle (found again by Check);
    // empty for a table that started from trained runs or keeps none. A
    // table that counted its runs' uses keeps those taken at least
    // AMinTaken times.
    std::string Save(uint32_t AMinTaken = 0) const;
    // Whether the tables this thread makes from now on count how often each
    // of their runs is taken (for Save; off unless set).
    static void SetCountTaken(bool AOn);
    // A run (a step of Next that RunOf named) was taken.
    void NoteTaken(int AStep)
    {
        if (fCounting) [[unlikely]]
            ++fTaken[static_cast<size_t>(-2 - AStep)];
    }
    // Whether the table started from trained runs, and how many nodes and
    // runs it holds (trained ones included).
    bool Trained() const { return fBase.NodeCount > 0; }
    size_t NodeCount() const { return static_cast<size_t>(fBase.NodeCount) + fNodes.size(); }
    size_t RunCount() const { return static_cast<size_t>(fBase.RunCount) + fRuns.size(); }

private:
    TvxRunTable(const TvxGrammar &AGrammar, unsigned AOptions, const std::vector<int8_t> &ASettled);
    uint64_t MakeCheck() const;
    void LoadTrained();

    // Token kinds a path may hold (a run over others is not kept); with at
    // most 2^16 nodes of the thread's and fewer than 2^16 trained ones a
    // key fits 32 bits.
    static constexpr int kKindBits = 15;
    static constexpr unsigned kKindLimit = 1u << kKindBits;
    static uint32_t EdgeKey(int ANode, int AKind)
    {
        // Never 0: node numbers start at 0 and are shifted past the kind.
        return (uint32_t(ANode + 1) << kKindBits) | uint32_t(AKind);
    }
    // The top bits of the product: every bit of the key reaches them.
    static size_t Slot(uint32_t AKey, int AShift)
    {
        return static_cast<size_t>((uint64_t(AKey) * 0x9E3779B97F4A7C15ull) >> AShift);
    }
    size_t Slot(uint32_t AKey) const { return Slot(AKey, fEdgeShift); }
    // The target of key AKey in a hash table of edges, or -1.
    struct TEdge;
    static int Probe(const TEdge *AEdges, size_t AMask, int AShift, uint32_t AKey);
    int NewNode()
    {
        fNodes.push_back(TNode());
        return fBase.NodeCount + static_cast<int>(fNodes.size()) - 1;
    }
    // Reserves the room of the bounds (once: called while nothing is).
    void Reserve();
    // Forgets every run and what each rule's look-ups paid: a full table
    // starts again and keeps what the texts of the moment need.
    void Clear();
    // ALast: where the edge to the node returned keeps it, when it is new.
    int Path(int ARule, const int *AKinds, int ACount, bool &AMade, int32_t *&ALast);
    // Returns where the edge keeps its target (valid until the next change).
    int32_t *AddEdge(int AFrom, int AKind, int ATo);

    const TvxGrammar *fGrammar;
    uint64_t fStamp;
    unsigned fOptions;
    std::vector<int8_t> fSettled;
    uint64_t fCheck = 0;
    bool fKeepsNone = false;
    bool fCounting = false;
    std::vector<uint32_t> fTaken; // per run, when counting
    std::vector<uint64_t> fTerminalKinds; // kinds any terminal or token set matches
    uint64_t fPlainLow = ~uint64_t(0);    // PlainBlank of the kinds below 64
    std::vector<int> fRoots;              // per rule: its node, or -1 less the long runs noted
    struct TPayoff
    {
        uint32_t Lookups = 0;
        uint32_t Taken = 0;
        uint32_t Skipped = 0; // calls since the rule was left to the interpreter (0: it is tried)
        uint32_t HandOvers = 0; // runs in a row that handed over, none taken or keepable since
    };
    std::vector<TPayoff> fPayoff; // per rule
    // Per node: its first child edge (Kind -1: none) and whether it has
    // others (in fEdges).
    struct TNode
    {
        int32_t Kind = -1;
        int32_t Value = -1;
        bool More = false;
    };
    std::vector<TNode> fNodes; // the thread's, numbered after the trained ones
    TNode &OwnNode(int ANode) { return fNodes[static_cast<size_t>(ANode - fBase.NodeCount)]; }
    std::vector<TRun> fRuns;
    std::vector<int> fDecisions;
    // Edges (node, kind) -> node or -2 - run, open addressing; key 0 is a
    // free slot.
    struct TEdge
    {
        uint32_t Key;
        int32_t Value;
    };
    std::vector<TEdge> fEdges;
    size_t fEdgeMask = 0;
    int fEdgeShift = 64;
    size_t fEdgeCount = 0;
    // The trained runs, read in place (counts 0: none). The thread's nodes,
    // runs and decisions are numbered after them.
    struct TBase
    {
        const int32_t *Roots = nullptr; // per rule
        const uint32_t *Skipped = nullptr; // per rule: TPayoff::Skipped
        const TNode *Nodes = nullptr;
        int NodeCount = 0;
        const TRun *Runs = nullptr;
        int RunCount = 0;
        const int *Decisions = nullptr;
        int DecisionCount = 0;
        const TEdge *Edges = nullptr; // open addressing, as fEdges
        size_t EdgeMask = 0;
        int EdgeShift = 64;
    };
    TBase fBase;
};

inline int TvxRunTable::Probe(const TEdge *AEdges, size_t AMask, int AShift, uint32_t AKey)
{
    for (size_t i = Slot(AKey, AShift);; i = (i + 1) & AMask) {
        const TEdge &e = AEdges[i];
        if (e.Key == AKey)
            return e.Value;
        if (e.Key == 0)
            return -1;
    }
}
