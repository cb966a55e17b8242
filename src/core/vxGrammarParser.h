#pragma once
// The grammar interpreter: runs a dialect's TvxGrammar as the parser's first
// pass (way calculation) and replays the winning way into a generic concrete
// tree, from which per-rule builders of the dialect make syntax-tree nodes.
//
// First pass, per construct (the order of the ways is the contract):
//   token        Expect (way dies unless its next token has the kind and is
//                not partial)
//   rule         the rule's body on the same list
//   ( A | B )    for each alternative in order: a copy of the incoming ways,
//                its guards, its look-ahead, mark i, run; results appended in
//                alternative order
//   [ X ]        skip copy (exit guards) marked 0; the ways that pass X's
//                guards and look-ahead marked 1 and run through X; taken ways
//                first, then the skipping ones
//   { X }        exit copy marked 0; then per pass: guards, look-ahead, mark 1,
//                run X, append a copy of the survivors marked 0 to the exits;
//                fewer passes first
// Within one way list, a later way at the same token as an earlier one can
// never win nor reach further, so such ways are dropped where lists merge.
// A per-parse memo keeps what each rule produced from each start token, so a
// rule runs once per position; results are grafted onto every way that calls
// the rule there, in the order the plain interpretation gives.

#include "core/vxGrammar.h"
#include "core/vxOwned.h"
#include "core/vxParser.h"

#include <QString>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <array>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TastNode;
class TvxAfterTable;
class TvxGrammarParser;
class TvxLookahead;
class TvxRunTable;
// TvxRunTable::kMaxWalks.
constexpr int TvxRunTableWalks = 4;
struct TvxMemoResult;
struct TvxReplayProgram;
struct TvxMemoStore;

// A read-only view of a run of values in a concrete tree's storage.
template <class T>
class TvxConcreteSpan
{
public:
    using value_type = T;
    using iterator = const T *;
    using const_iterator = const T *;

    TvxConcreteSpan() = default;
    TvxConcreteSpan(const T *AData, size_t ASize) : fData(AData), fSize(ASize) {}

    const T *begin() const { return fData; }
    const T *end() const { return fData + fSize; }
    const T *data() const { return fData; }
    size_t size() const { return fSize; }
    bool empty() const { return fSize == 0; }
    const T &operator[](size_t AIndex) const { return fData[AIndex]; }
    const T &front() const { return fData[0]; }
    const T &back() const { return fData[fSize - 1]; }

    friend bool operator==(const TvxConcreteSpan &A, const std::vector<T> &B)
    {
        return std::equal(A.begin(), A.end(), B.begin(), B.end());
    }

private:
    const T *fData = nullptr;
    size_t fSize = 0;
};

struct TvxConcreteStore;

// What every node of a concrete tree shares: kept once in the tree's storage
// (TvxConcreteStore), not in each node.
struct TvxConcreteTree
{
    const TvxGrammar *Grammar = nullptr;
    TvxBaseScanner *Scanner = nullptr;
};

// One rule as the second pass met it: the alternative taken (for a rule whose
// body is a group of alternatives, else -1), every decision read inside the
// rule itself, and its tokens and sub-rules in text order.
//
// A tree lives in one flat storage: the nodes sit in blocks and each node's
// lists are runs of shared arrays. The root (the node Replay returns) owns
// that storage, so deleting the root frees the whole tree at once; the
// storage goes back to a per-thread pool and the next parse re-uses it. The
// tree reads its tokens from the parser's scanner, which must outlive it.
//
// The replay records each node's decisions and items only. The lists of its
// tokens and of its sub-rules alone (ChildCount, Child, FindChild, TokenCount,
// TokenIndex, Token, TokenText, HasTokenKind) are made for the whole tree on
// the first call of any of them, which may come from any thread; builders
// that read items in order (TvxRuleReader) never pay for them.
class TvxConcreteNode
{
public:
    struct TItem
    {
        int TokenIndex = -1;                    // a token, or
        const TvxConcreteNode *Node = nullptr;  // a sub-rule
        bool IsToken() const { return Node == nullptr; }
    };

    ~TvxConcreteNode();
    TvxConcreteNode(const TvxConcreteNode &) = delete;
    TvxConcreteNode &operator=(const TvxConcreteNode &) = delete;

    int Rule() const { return fRule; }
    QString RuleName() const { return fTree->Grammar->Rule(fRule).Name; }
    int Alternative() const { return fAlternative; }
    TvxConcreteSpan<int> Decisions() const { return TvxConcreteSpan<int>(fDecisions, fDecisionCount); }
    TvxConcreteSpan<TItem> Items() const { return TvxConcreteSpan<TItem>(fItems, fItemCount); }

    int ChildCount() const { return static_cast<int>(Children().size()); }
    const TvxConcreteNode &Child(int AIndex) const { return *Children()[AIndex]; }
    // The first (or ANth) sub-rule of rule index ARule (TvxGrammar::RuleIndex);
    // nullptr when none.
    const TvxConcreteNode *FindChild(int ARule, int ANth = 0) const;
    // The same by rule name.
    const TvxConcreteNode *FindChild(const QString &ARule, int ANth = 0) const
    {
        return FindChild(fTree->Grammar->RuleIndex(ARule), ANth);
    }

    int TokenCount() const { return static_cast<int>(Tokens().size()); }
    // Scanner index of the ANth token of this rule itself.
    int TokenIndex(int AIndex) const { return Tokens()[AIndex]; }
    const TvxToken *Token(int AIndex) const { return fTree->Scanner->GetToken(TokenIndex(AIndex)); }
    QString TokenText(int AIndex) const { return Token(AIndex)->val(); }
    bool HasTokenKind(int AKind) const;

    // Readable form for diagnostics: rule/alternative(tokens and children).
    QString Dump() const;

private:
    friend class TvxGrammarParser;
    friend struct TvxConcreteStore;
    TvxConcreteNode() = default;
    // This node's tokens and sub-rules alone (made for the whole tree on the
    // first call).
    TvxConcreteSpan<int> Tokens() const;
    TvxConcreteSpan<const TvxConcreteNode *> Children() const;

    // What the builders read, first: a node is made once and read once or
    // twice, and most of the bytes it takes are written and read cold. The
    // token and sub-rule lists are not kept here: the tree finds them from
    // where the node's items lie in its storage.
    const TItem *fItems = nullptr;
    int fRule = -1;
    int fAlternative = -1;
    uint32_t fItemCount = 0;
    uint32_t fDecisionCount = 0;
    const int *fDecisions = nullptr;
    TvxConcreteTree *fTree = nullptr; // the tree's storage (a TvxConcreteStore), set once per block
};

// Per-rule builders of a dialect: rule name to a function that turns the
// rule's concrete node into a syntax-tree node, owned by the caller (or
// nullptr for rules whose caller reads their tokens itself).
using TvxRuleBuilder = std::function<TvxOwned<TastNode>(TvxGrammarParser &AParser, const TvxConcreteNode &ANode)>;
// The plain-function form most builders have: the parser calls it directly.
using TvxRuleBuilderFunction = TvxOwned<TastNode> (*)(TvxGrammarParser &AParser, const TvxConcreteNode &ANode);

class TvxRuleBuilders
{
public:
    TvxRuleBuilders() : fStamp(NextStamp()) {}
    TvxRuleBuilders(const TvxRuleBuilders &AOther)
        : fItems(AOther.fItems), fHandsOn(AOther.fHandsOn), fStamp(NextStamp())
    {
    }
    TvxRuleBuilders(TvxRuleBuilders &&AOther) noexcept
        : fItems(std::move(AOther.fItems)), fHandsOn(std::move(AOther.fHandsOn)), fStamp(NextStamp())
    {
        AOther.fStamp = NextStamp();
    }
    TvxRuleBuilders &operator=(const TvxRuleBuilders &AOther)
    {
        fItems = AOther.fItems;
        fHandsOn = AOther.fHandsOn;
        fStamp = NextStamp();
        return *this;
    }
    TvxRuleBuilders &operator=(TvxRuleBuilders &&AOther) noexcept
    {
        fItems = std::move(AOther.fItems);
        fHandsOn = std::move(AOther.fHandsOn);
        fStamp = NextStamp();
        AOther.fStamp = NextStamp();
        return *this;
    }

    // Every bit set in AHandsOn: for all alternatives (and for a rule whose
    // body is no choice).
    static constexpr uint64_t kAllAlternatives = ~uint64_t(0);

    // ABuilder builds ARule's nodes. AHandsOn names the alternatives of ARule
    // (bit i for alternative i, kAllAlternatives for a rule without
    // alternatives) in which the builder, given a node that holds one
    // sub-rule and nothing else, returns that sub-rule's node as it is; the
    // parser then builds the sub-rule in the node's place without calling
    // the builder (the precedence levels of expressions mostly hand on a
    // single operand). Registering a rule again replaces both.
    void Register(const QString &ARule, TvxRuleBuilder ABuilder, uint64_t AHandsOn = 0)
    {
        fItems[ARule] = std::move(ABuilder);
        if (AHandsOn)
            fHandsOn[ARule] = AHandsOn;
        else
            fHandsOn.erase(ARule);
        fStamp = NextStamp();
    }
    const TvxRuleBuilder *Find(const QString &ARule) const
    {
        auto it = fItems.find(ARule);
        return it == fItems.end() ? nullptr : &it->second;
    }
    // The alternatives in which ARule's builder hands a lone sub-rule's node
    // on (see Register); 0 when none.
    uint64_t HandsOn(const QString &ARule) const
    {
        auto it = fHandsOn.find(ARule);
        return it == fHandsOn.end() ? 0 : it->second;
    }
    const std::unordered_map<QString, TvxRuleBuilder> &Items() const { return fItems; }
    // Changes with every change of the set (and differs between any two
    // sets): parsers cache their per-rule lookups by it.
    uint64_t Stamp() const { return fStamp; }

private:
    static uint64_t NextStamp();
    std::unordered_map<QString, TvxRuleBuilder> fItems;
    std::unordered_map<QString, uint64_t> fHandsOn;
    uint64_t fStamp;
};

class TvxGrammarParser : public TvxBaseParser
{
public:
    // The grammar and builders must outlive the parser (a dialect keeps them
    // once per process). Entry rules default to selectStatement,
    // subSelectStatement, dbObject, expression, selectItem,
    // expressionLogical, subTableSource, identifier and expressionsList.
    TvxGrammarParser(TvxBaseScanner *AScanner, TvxBaseSQLContext *ASQLContext, const TvxGrammar &AGrammar,
                     const TvxRuleBuilders *ABuilders = nullptr);
    ~TvxGrammarParser() override;

    const TvxGrammar &Grammar() const { return fGrammar; }

    void SetEntryRule(TvxParseEntry AEntry, const QString &ARule);
    int EntryRule(TvxParseEntry AEntry) const { return fEntryRules[static_cast<int>(AEntry)]; }

    // First-pass entries: each runs its entry rule.
    void ParseSelectWayCalc(TvxWayPointsList &ways) override;
    void ParseSubQueryWayCalc(TvxWayPointsList &ways) override;
    void ParseObjectNameWayCalc(TvxWayPointsList &ways) override;
    void ParseExpressionWayCalc(TvxWayPointsList &ways) override;
    void ParseSelectItemWayCalc(TvxWayPointsList &ways) override;
    void ParseLogicalExpressionWayCalc(TvxWayPointsList &ways) override;
    void ParseFromSourceWayCalc(TvxWayPointsList &ways) override;
    void ParseIdentifierWayCalc(TvxWayPointsList &ways) override;
    void ParseExpressionsListWayCalc(TvxWayPointsList &ways) override;

    // Second-pass entries: after UnrollWay and one GetWayNode for the root,
    // each replays its entry rule and builds the node with the rule's builder.
    TSQLSelectStatement *ParseSelect() override;
    TSQLSubSelectStatement *ParseSubQuery() override;
    TSQLDatabaseObject *ParseObjectName() override;
    TSQLExpressionItem *ParseExpression() override;
    TSQLSelectItem *ParseSelectItem() override;
    TSQLExpressionItem *ParseLogicalExpression() override;
    TSQLFromSource *ParseFromSource() override;
    TastTokenIdentifier *ParseIdentifier() override;
    TSQLExpressionsList *ParseExpressionsList() override;

    // The whole parse of an entry in one call: first pass, end of text,
    // winning way, second pass and the entry's builder. Raises
    // EvxSQLError(AMessage) at the bad token when the text does not parse.
    std::unique_ptr<TastNode> ParseNode(TvxParseEntry AEntry,
                                        const QString &AMessage = QStringLiteral("Parse failed."),
                                        TvxParseErrorKind AKind = ekInvalidSelectStatement);

    // The first pass of one rule on a way list (a rule's "WayCalc").
    void RuleWayCalc(int ARule, TvxWayPointsList &ways);
    void RuleWayCalc(const QString &ARule, TvxWayPointsList &ways);

    // Second pass: after UnrollWay and one GetWayNode for the root, replays
    // the rule from the current way into a concrete tree.
    std::unique_ptr<TvxConcreteNode> Replay(int ARule);
    std::unique_ptr<TvxConcreteNode> ReplayEntry(TvxParseEntry AEntry) { return Replay(EntryRule(AEntry)); }

    // The whole parse of one rule: first pass, end of text, winning way,
    // second pass. Raises EvxSQLError(AMessage) at the bad token when no way
    // reaches the end of the text.
    std::unique_ptr<TvxConcreteNode> ParseTree(int ARule, const QString &AMessage,
                                               TvxParseErrorKind AKind = ekInvalidSelectStatement);
    std::unique_ptr<TvxConcreteNode> ParseEntryTree(TvxParseEntry AEntry, const QString &AMessage,
                                                    TvxParseErrorKind AKind = ekInvalidSelectStatement)
    {
        return ParseTree(EntryRule(AEntry), AMessage, AKind);
    }
    // Decisions of the way that won the last ParseTree (root first).
    const QString &WinningWay() const { return fWinningWay; }

    // Runs the builder registered for the node's rule.
    TvxOwned<TastNode> Build(const TvxConcreteNode &ANode);

    // Way-list merging and the memo (both on by default; neither changes a
    // result, both keep ambiguous input linear).
    bool UseDedup() const { return fUseDedup; }
    void SetUseDedup(bool AValue) { fUseDedup = AValue; }
    bool UseMemo() const { return fUseMemo; }
    void SetUseMemo(bool AValue) { fUseMemo = AValue; }
    // The follow filter of the grammar (TvxGrammar::AutoFollow) for this
    // parser: off here, every option skip and repetition exit is tried even
    // when no token that can follow it comes next.
    bool UseFollow() const { return fUseFollow; }
    void SetUseFollow(bool AValue) { fUseFollow = AValue; }
    // Prediction (on by default; never changes a result): with one way, a
    // choice point reads the next token's kind and follows the only
    // alternative whose look-ahead holds it without copying the way list; an
    // option or repetition whose body or skip (exit) cannot start there runs
    // only the other side. In a pass that must end at the end of the text
    // (BeginPassToEnd), where the next token leaves several sides open, the
    // grammar's look-ahead automata read on (vxGrammarLookahead_p.h) and the
    // only side that can go on is followed alone.
    bool UsePrediction() const { return fUsePrediction; }
    void SetUsePrediction(bool AValue) { fUsePrediction = AValue; }
    // Pass-through levels (on by default; never changes a built node): the
    // second pass of the entry operations (ParseSelect ...) makes no concrete
    // node for a rule that holds one sub-rule alone where its builder would
    // hand that sub-rule's node on (TvxRuleBuilders::Register), so a value
    // that passes a chain of precedence rules costs no node per level. The
    // trees of Replay and ParseTree keep every node.
    bool UsePassThrough() const { return fUsePassThrough; }
    void SetUsePassThrough(bool AValue) { fUsePassThrough = AValue; }

    // How the choice points of this thread's parses went with prediction on:
    // one way and one viable alternative (by the next token, or by the
    // tokens after it), one way and several viable alternatives (the full
    // calculation ran), several ways.
    struct TChoiceCounts
    {
        int64_t Predicted = 0;
        int64_t Ambiguous = 0;
        int64_t SeveralWays = 0;
    };
    // A parser adds its own counts to the thread's when it is destroyed.
    static TChoiceCounts &ChoiceCounts();

    // Nesting of rules one parse may reach; beyond it "statement too complex".
    // Starts at the grammar's DepthLimit(); 0 means no limit.
    int MaxDepth() const { return fMaxDepth; }
    void SetMaxDepth(int AValue) { fMaxDepth = AValue; }

    // Forgets the memo (done at the start of every ParseTree; call it before
    // a first pass that the caller drives itself).
    void ResetMemo();

    // A first pass that the caller drives itself and ends at the end of the
    // text: BeginPassToEnd before it lets prediction read past the next token
    // (ALookahead) and forgets the last good token; FinishPassToEnd then
    // expects the end of text on its ways and unrolls the way that reaches
    // it (answering whether one did); EndPassToEnd after. When no way reached
    // the end, the ways that reading ahead left out may have taken tokens
    // beyond the last good one: then (BadTokenMayDiffer) the caller runs the
    // pass once more with ALookahead false, so the bad token is the one every
    // way stopped at.
    void BeginPassToEnd(bool ALookahead = true);
    bool FinishPassToEnd(TvxWayPointsList &AWays);
    void EndPassToEnd()
    {
        fPassToEnd = false;
        fAfter = nullptr;
        fRuns = nullptr;
        fKeepLone = false;
        fLoneKept = false;
        ForgetHandedRuns();
    }
    bool BadTokenMayDiffer() const { return fLookaheadReach > fLastGoodToken; }

private:
    void Run(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    [[gnu::always_inline]] inline void Dispatch(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    void RunChildren(const TvxGrammarNode &ASeq, TvxWayPointsList &L);
    // RunChildren's loop in the caller's frame: a chosen alternative or a
    // rule's body that is a sequence then takes no frame of its own.
    [[gnu::always_inline]] inline void RunChildrenIn(const TvxGrammarNode &ASeq, TvxWayPointsList &L);
    [[gnu::always_inline]] inline void RunPartIn(const TvxGrammarNode &APart, TvxWayPointsList &L);
    // Runs an alternative or a body whose guards were applied.
    void RunPart(const TvxGrammarNode &APart, TvxWayPointsList &L);
    bool ApplyGuards(const std::vector<int> &AGuards, TvxWayPointsList &L)
    {
        return AGuards.empty() ? !L.IsEmpty() : RunGuards(AGuards, L);
    }
    bool RunGuards(const std::vector<int> &AGuards, TvxWayPointsList &L);
    bool EnterPart(const TvxGrammarNode &APart, TvxWayPointsList &L);
    void ApplyExit(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    void RunChoice(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    // With prediction: the alternative a choice runs, its guards applied and
    // its decision marked (Chosen), or kDone (no way goes on) or kWays (all
    // alternatives run, before a token of kind Kind when L is one way).
    struct TChoicePick
    {
        static constexpr int kDone = -1;
        static constexpr int kWays = -2;
        int Chosen;
        int Kind;
    };
    [[gnu::always_inline]] inline TChoicePick PickAlternative(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    // MarkWays out of line, for the frame of RunChoice (see there).
    [[gnu::noinline]] void MarkChosen(TvxWayPointsList &L, int AIndex);
    // The full calculation of a choice (kind: the next token's, with one way).
    __attribute__((noinline)) void RunChoiceWays(const TvxGrammarNode &ANode, TvxWayPointsList &L, int kind);
    // RunChoiceWays' steps around an alternative's run: its ways made ready
    // on L (false: none), and its results moved onto ADst. AOneWayKind: the
    // next token's kind when ASaved is one way, else kNoOneWay.
    static constexpr int kNoOneWay = INT_MIN;
    [[gnu::always_inline]] inline bool EnterAlternative(const TvxGrammarNode &AAlt, int AIndex,
                                                        const TvxWayPointsList &ASaved, int AOneWayKind,
                                                        TvxWayPointsList &L);
    // The ways of an alternative that its look-ahead admits, made ready out
    // of the loop over the alternatives (see EnterAlternative).
    [[gnu::noinline]] bool EnterAdmittedAlternative(const TvxGrammarNode &AAlt, int AIndex,
                                                    const TvxWayPointsList &ASaved, bool AOneWay,
                                                    TvxWayPointsList &L);
    [[gnu::always_inline]] static inline void CollectWays(TvxWayPointsList &ADst, TvxWayPointsList &ASrc);
    // EnterPart and ApplyExit for a list of one way before a token of kind
    // AKind: the kind filters are answered from AKind.
    bool EnterPartKnown(const TvxGrammarNode &APart, TvxWayPointsList &L, int AKind);
    void ApplyExitKnown(const TvxGrammarNode &ANode, TvxWayPointsList &L, int AKind);
    void RunOption(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    // Both sides of an option (kind: the next token's, with one way).
    __attribute__((noinline)) void RunOptionWays(const TvxGrammarNode &ANode, TvxWayPointsList &L, int kind);
    void RunRepeat(const TvxGrammarNode &ANode, TvxWayPointsList &L);
    // A repetition after its first side was worked out (known: one way
    // before a token of kind AKind; ASide as OneWaySide gives it).
    void RunRepeatKnown(const TvxGrammarNode &ANode, TvxWayPointsList &L, bool AKnown, int AKind, int ASide);
    // The passes of a repetition, its exits so far in ADone; AAfterPass: a
    // pass has just run on L.
    void RepeatLoop(const TvxGrammarNode &ANode, TvxWayPointsList &L, TvxWayPointsList &ADone, bool AKnown,
                    int AKind, bool AAfterPass);
    void RunRule(int ARule, TvxWayPointsList &L);
    // The parts of RunRule that need room: the lone way and several ways
    // merged.
    __attribute__((noinline)) void RunRuleLone(int ARule, TvxWayPointsList &L);
    __attribute__((noinline)) void RunRuleWays(int ARule, TvxWayPointsList &L);
    // One way with ways held aside, a rule whose body is a sequence without
    // guards: the memo's result, or the body run in this frame and its
    // result kept (ABody: the rule's body).
    __attribute__((noinline)) void RunRuleKept(int ARule, const TvxGrammarNode &ABody, TvxWayPointsList &L);
    // The memo's results of a rule on the one way of L, in its place.
    void GraftMemo(int AEntry, TvxWayPointsList &L);

    // A lone way: one way with nothing held aside (no memo is kept then) is
    // run without way points. L holds the way point it started from; the
    // decisions made since are in fTrail and its last token is fLoneToken.
    // Each Lone* function answers true while the way stays lone, false when
    // L holds the ways again (none when the way died). Whatever the lone
    // path does not cover runs on L (LoneToList), and a single way that
    // comes back goes on alone (ToLone).
    bool ToLone(TvxWayPointsList &L);
    void LoneToList(TvxWayPointsList &L);
    // In a pass to the end, the trail the lone way hands over to the lists
    // becomes one way point whose Data names a run of fHandedDecisions
    // (kHandedRun - index into fHandedRuns) instead of a point per decision:
    // FinishPassToEnd unrolls such points (UnrollHanded), and a memo result
    // never spans one (the lists hold a memo only with ways held aside, when
    // no way is lone). The way-point limit counts every decision of a run
    // as a point, as it counted the points it stands for: fLiveAtStart is
    // lowered by the points a run saves while the pass lasts (the run's
    // point is the only way's ancestor: it lives until the pass ends).
    static constexpr int kHandedRun = -2;
    static bool IsHandedRun(int AData) { return AData <= kHandedRun; }
    // ATrail: the lone way's trail follows the points' decisions (the trail
    // is left empty).
    void UnrollHanded(PvxWayPoint ATip, bool ATrail);
    void ForgetHandedRuns()
    {
        fLiveAtStart += fHandedSaved;
        fHandedSaved = 0;
        fHandedRuns.clear();
        fHandedDecisions.clear();
    }
    bool LoneDies(TvxWayPointsList &L);
    // The kind of the token after the lone way's last one (kept while the
    // way stays there: several constructs in a row ask for it).
    int LoneKind()
    {
        if (fKindAfter != fLoneToken) {
            fKindAfter = fLoneToken;
            fNextKind = Scanner->NextSignificantKind(fLoneToken + 1);
        }
        return fNextKind;
    }
    bool LoneDispatch(const TvxGrammarBrief &ANode, TvxWayPointsList &L);
    [[gnu::always_inline]] inline bool LoneDispatchIn(const TvxGrammarBrief &ANode, TvxWayPointsList &L);
    bool LoneOnList(const TvxGrammarBrief &ANode, TvxWayPointsList &L);
    // A guard or predicate on the lone way, which stays lone: a predicate
    // looks at the tokens after a way and at the parser's settings, never at
    // its decisions. False when the way died.
    bool LoneGuard(int AGuard, TvxWayPointsList &L);
    bool LoneGuards(const std::vector<int> &AGuards, TvxWayPointsList &L);
    bool LoneChildren(const TvxGrammarBrief &ASeq, TvxWayPointsList &L);
    bool LonePart(const TvxGrammarBrief &APart, TvxWayPointsList &L);
    bool LoneRule(int ARule, TvxWayPointsList &L);
    // A lone rule in a pass that keeps runs: taken from the table, or run
    // and kept there (vxGrammarRuns_p.h).
    bool LoneRuleRuns(int ARule, TvxWayPointsList &L);
    // Taken: the run was done from the table. Keep: none is kept for the
    // kinds that come, the run may be kept. TooLong: the kept runs of the
    // rule that begin with the same kinds all read more tokens than a kept
    // run may, so this one does too.
    enum class TRunLookup { Taken, Keep, TooLong };
    TRunLookup TakeRun(int ARule);
    struct TRunMarks
    {
        int Farthest = -1; // the last token read ahead
        int Need = 0;      // the deepest rule nesting needed
        int Reach = -1;    // the farthest reach of the left-out sides of predictions
        // The lowest entry of fCallSites a decision depended on other than
        // through the walks below (-1: the end of the text).
        int Outer = INT_MAX;
        // The answers of LoneExitMayTake that depended on fCallSites: the
        // kind asked about, the answer and the lowest entry the walk reached
        // (-1: the end of the text); one per kind, and beyond kMaxWalks the
        // entry goes to Outer.
        struct TWalk
        {
            int Kind;
            int Level;
            bool Answer;
        };
        int WalkCount = 0;
        std::array<TWalk, TvxRunTableWalks> Walks;
        void NoteWalk(int AKind, int ALevel, bool AAnswer);
    };
    // What may follow the call of the rule being run (fCallSites' last
    // entry): LoneExitMayTake's walk from there, for a kind AKind, with the
    // entry it reached (ALevel).
    bool CallerMayTake(int AKind, int &ALevel) const;
    void KeepRun(int ARule, int AToken, size_t ATrail, int64_t APredicted, int ABase, const TRunMarks &AMarks);
    bool LoneChoice(const TvxGrammarBrief &ANode, TvxWayPointsList &L);
    bool LoneOption(const TvxGrammarBrief &ANode, TvxWayPointsList &L);
    bool LoneRepeat(const TvxGrammarBrief &ANode, TvxWayPointsList &L);
    [[gnu::always_inline]] inline bool LoneExit(const TvxGrammarBrief &ANode, TvxWayPointsList &L, int AKind);
    [[gnu::always_inline]] inline bool LoneExpect(int AKind, TvxWayPointsList &L);
    bool LoneExpectSet(const TvxKindSet &AKinds, TvxWayPointsList &L);
    void RunRuleBody(int ARule, TvxWayPointsList &L);
    // Drops the later of two ways at the same token (lists of one way pass
    // untouched).
    void Dedup(TvxWayPointsList &L)
    {
        if (fUseDedup && L.Count() >= 2)
            DedupMany(L);
    }
    void DedupMany(TvxWayPointsList &L);
    bool FollowFilter() const { return fUseFollow && fGrammar.AutoFollow(); }
    // Kind of the first significant token after the way.
    int NextKind(PvxWayPoint AWay) { return Scanner->NextSignificantKind(AWay->TokenNum + 1); }
    // False when no way before a token of kind AKind can pass the node's skip
    // (exit) filters; true when one may (exit guards are not predicted).
    bool ExitMayPass(const TvxGrammarNode &ANode, int AKind) const;
    // With one way at token AToken before several open sides of ANode: the
    // only side that can go on past the next tokens (see UsePrediction), or
    // -1.
    int PredictFar(const TvxGrammarNode &ANode, int AToken);
    // With one way at token AToken, before a token of kind AKind, at an
    // option or a repetition: 0 when only its skip (exit) can go on, 1 when
    // only its body can, -1 when both may.
    int OneWaySide(const TvxGrammarNode &ANode, int AToken, int AKind);
    // The same for the lone way, which also asks LoneExitMayTake before it
    // reads ahead.
    int LoneSide(const TvxGrammarBrief &ANode, int AKind);
    // With the lone way before a token of kind AKind at an option or a
    // repetition: false when the way that skips (leaves) it dies at that
    // token, told by what may come after the option in its rule and after
    // each call that led there (fCallSites); true when it may not die.
    bool LoneExitMayTake(int ANodeId, int AKind);

    inline int FindMemo(int ARule, int AStart) const; // entry index or -1
    int StoreMemo(int ARule, int AStart, PvxWayPoint ARoot, const TvxWayPointsList &AResults);
    void Graft(TvxMemoResult &AResult, PvxWayPoint AWay, TvxWayPointsList &AOut);
    // Copies the result's decisions to the memo's data (once).
    void Materialize(TvxMemoResult &AResult);
    void SortKey(const TvxGrammarNode &ANode, const int *&ACursor, std::vector<int> &AKey) const;
    void ReverseSegments(std::vector<int> &AKey, size_t AFrom, size_t ALengths) const;
    // Gives back the way lists and ways of the sources from ABase on.
    void DropSources(size_t ABase);

    // First pass of ARule to the end of the text; unrolls the winning way
    // and reads its root, or raises EvxSQLError at the bad token.
    void FindWay(int ARule, const QString &AMessage, TvxParseErrorKind AKind);
    template <typename T>
    T *BuildEntryAs(TvxParseEntry AEntry);

    struct TRuleBuilderRef;
    std::unique_ptr<TvxConcreteNode> ReplayWith(int ARule, const TRuleBuilderRef *AHandsOn);
    TvxConcreteNode *ReplayRule(int ARule, TvxConcreteStore &AStore, const TRuleBuilderRef *AHandsOn);
    template <bool KHandsOn>
    TvxConcreteNode *ReplayRuleAs(int ARule, TvxConcreteStore &AStore, const TRuleBuilderRef *AHandsOn);

    const TvxGrammar &fGrammar;
    const TvxRuleBuilders *fBuilders;
    // Per rule: the builder, and the plain function it holds (when it is
    // one), called without going through std::function.
    struct TRuleBuilderRef
    {
        const TvxRuleBuilder *Builder = nullptr;
        TvxRuleBuilderFunction Function = nullptr;
        uint64_t HandsOn = 0; // TvxRuleBuilders::HandsOn
    };
    // Shared by the parsers of a thread for the same grammar and builders.
    std::shared_ptr<const std::vector<TRuleBuilderRef>> fRuleBuilderRefs;
    const TRuleBuilderRef *fRuleBuilders = nullptr; // fRuleBuilderRefs' items
    // The grammar's replay program (shared the same way).
    std::shared_ptr<const TvxReplayProgram> fReplay;
    // Its code with the steps that end a rule settled by the builders'
    // hand-on levels, where the builders settle them (kept with
    // fRuleBuilderRefs; none without builders).
    std::shared_ptr<const std::vector<int32_t>> fHandOnCode;
    std::array<int, vxParseEntryCount> fEntryRules;
    bool fUseDedup = true;
    bool fUseMemo = true;
    bool fUseFollow = true;
    bool fUsePrediction = true;
    bool fUsePassThrough = true;
    int fMaxDepth;
    int fDepth = 0;
    // Below this address the thread's stack is kept free (set when a parse starts).
    const char *fStackFloor = nullptr;
    bool StackIsLow() const
    {
        // The stack pointer itself: asking for the frame's address would make
        // every rule level keep a frame pointer.
#if defined(__GNUC__) && defined(__x86_64__)
        const char *sp;
        asm("mov %%rsp, %0" : "=r"(sp));
#elif defined(__GNUC__) && defined(__aarch64__)
        const char *sp;
        asm("mov %0, sp" : "=r"(sp));
#else
        const char *sp = static_cast<const char *>(__builtin_frame_address(0));
#endif
        return fStackFloor && sp < fStackFloor;
    }
    TChoiceCounts fCounts; // this parser's, not yet added to ChoiceCounts()
    bool fPassToEnd = false;
    int fLookaheadReach = -1; // the last token the ways left out by reading ahead may take
    TvxLookahead *fLookahead = nullptr;
    // In a pass to the end: the node ids of the calls of the rules being run,
    // outermost first (the entry rule has none), and the tables that tell
    // what may follow them (see LoneExitMayTake).
    std::vector<int> fCallSites;
    const TvxAfterTable *fAfter = nullptr;
    // Constructs that hold ways aside (the alternatives still to run, the
    // skipping ways of an option, the exits of a repetition, the other ways
    // of a list) while part of them runs on. The memo is kept only then or
    // with several ways: with one way and nothing aside, a rule runs once
    // from a token and its result is never looked up.
    int fPending = 0;
    // The lone way's decisions since its way point, and its last token.
    std::vector<int> fTrail;
    // The trails handed over in this pass to the end (see kHandedRun): each
    // run's first decision and count, the decisions, and the points saved.
    struct THandedRun
    {
        int At;
        int Count;
    };
    std::vector<THandedRun> fHandedRuns;
    std::vector<int> fHandedDecisions;
    int64_t fHandedSaved = 0;
    int fLoneToken = -1;
    int fKindAfter = -2; // the token fNextKind follows
    int fNextKind = -1;
    // In a pass to the end, the outermost rule leaves a way that is still
    // lone as it is (fLoneKept): FinishPassToEnd unrolls it without making
    // way points for its decisions.
    bool fKeepLone = false;
    bool fLoneKept = false;
    // The kept runs of this pass (nullptr when runs are neither taken nor
    // kept), what the runs being recorded read and need, the hand-overs of
    // the lone way to the lists (a run with one is not kept), and the window
    // the runs are looked up by: the significant tokens after a token and
    // their kinds, read as far as a look-up needed (rules that begin at the
    // same token share it).
    TvxRunTable *fRuns = nullptr;
    // With fRuns: per predicate, what the settings settle it to in this pass
    // (TvxPredicateSettled; empty when the grammar has no such predicate).
    std::vector<int8_t> fSettled;
    TRunMarks fRunMarks;
    int64_t fHandOvers = 0;
    std::array<int, 9> fWindow{};
    std::array<int, 8> fWindowKinds{};
    int fWindowAt = -2;       // the token the window follows (-2: none)
    int fWindowKnown = 0;     // its tokens read so far
    bool fWindowEnds = false; // no more can be read into it
    // A rule run on several ways: each way (source) with its memo entry and
    // the results of a run just made; a stack shared by nested runs.
    struct TRuleSource
    {
        PvxWayPoint Way;
        int Entry;
        TvxWayPointsList *Fresh;
    };
    std::vector<TRuleSource> fSources;
    // Merge order of a rule's results on several ways: source, result and
    // the range of its sort key in fMergeKeys.
    struct TMergeRef
    {
        int Source;
        int Result;
        int KeyOffset;
        int KeyLength;
    };
    std::vector<TMergeRef> fMergeRefs;
    std::vector<int> fMergeKeys;
    // Segment lengths while a sort key is built (a stack).
    mutable std::vector<int> fKeyLengths;
    // The memo's storage (vxGrammarMemo_p.h); taken from a per-thread pool on
    // first use and given back by ResetMemo.
    TvxMemoStore *fMemo = nullptr;
    QString fWinningWay;
};
