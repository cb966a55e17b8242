#pragma once
// Grammar tables: a dialect's grammar, written as text in the grammar
// notation below, loaded once into rule tables with FIRST and FOLLOW sets
// (bit sets over the dialect's token kinds). TvxGrammarParser interprets them.
//
// Notation (one rule a line; a line that starts with white space continues
// the previous line; "#" starts a comment line):
//
//   [- ] name = body            (the name may be written in backticks)
//   @set name = terminals...     a named token set, matched as one terminal
//
// In a body:
//   KEYWORD          a bare word: a keyword of the dialect's token table
//                    (upper case by convention, e.g. SELECT, END-EXEC);
//                    a bare word that is no keyword names a rule, then a
//                    token class or a token set
//   "text"           a symbol of the token table
//   *class name*     a token class (e.g. *identifier*, *quoted identifier*)
//                    or a token set
//   `name`           a rule; when no rule has that name, a token class or set
//   A B              sequence
//   ( A | B | ... )  alternatives, tried in the order written; records the
//                    number of the alternative taken (from 0). A group with
//                    one alternative is only grouping.
//   A | B            at the top of a body: alternatives, as above
//   [ X ]            option: records 1 when taken, 0 when skipped
//   { X }            repetition, zero or more: 1 before each pass, 0 at the end
//   ε                the empty alternative (records nothing itself)
//   label: A         at the start of an alternative: names it for the
//                    grammar's generated header (vxqb_grammargen); without a
//                    label an alternative is named after its first item
//   ?name            a predicate registered by the dialect: deletes ways. At
//                    the start of an alternative or of the body of an option
//                    or repetition it guards entry (tested before the
//                    look-ahead); elsewhere it filters the ways at that point
//   [ X ]~?name      guards the skip of an option: the skipping ways must pass
//   { X }~?name      guards the exit of a repetition (each time ways leave it)
//   [ X ]~< t... >   the skip (exit) is allowed only before one of the
//   { X }~< t... >   listed terminals
//
// Every option, repetition and group of two or more alternatives is one
// choice point. FIRST sets are computed from the grammar alone, ignoring
// predicates. An alternative or option body that can match nothing is
// entered when the next token can begin it or can follow it.

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TvxAfterTable;
class TvxBaseParser;
struct TvxLookaheadShape;
class TvxTokenTable;
class TvxWayPointsList;

// Error in a grammar text; the message names the rule.
class EvxGrammarError : public vxplatform::Exception
{
public:
    using vxplatform::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("EvxGrammarError"); }
};

// A set of token kinds as bits.
class TvxKindSet
{
public:
    TvxKindSet() = default;
    explicit TvxKindSet(int AKindCount) : fBits((AKindCount + 63) / 64, 0) {}

    void Add(int AKind)
    {
        const size_t w = static_cast<size_t>(AKind) >> 6;
        if (w >= fBits.size())
            fBits.resize(w + 1, 0);
        fBits[w] |= uint64_t(1) << (AKind & 63);
    }
    bool Contains(int AKind) const
    {
        if (AKind < 0)
            return false;
        const size_t w = static_cast<size_t>(AKind) >> 6;
        return w < fBits.size() && ((fBits[w] >> (AKind & 63)) & 1u);
    }
    // Adds every kind of AOther; answers whether anything was new.
    bool Unite(const TvxKindSet &AOther);
    bool IsEmpty() const;
    std::vector<int> Kinds() const;
    const std::vector<uint64_t> &Bits() const { return fBits; }

private:
    std::vector<uint64_t> fBits;
};

// A predicate deletes ways from the list (it may look at the tokens after
// each way and at the parser's settings, never at the ways' decisions) and
// answers whether ways remain.
using TvxGrammarPredicate = std::function<bool(TvxBaseParser &AParser, TvxWayPointsList &AWays)>;

// What a predicate does for a whole pass, told before the pass from the
// parser's settings alone: it keeps every way, drops every way, or must look
// at the tokens after each way (Reads: it runs).
enum class TvxPredicateSettled : int8_t { Reads = -1, Drops = 0, Keeps = 1 };
using TvxPredicateSettle = std::function<TvxPredicateSettled(const TvxBaseParser &AParser)>;

// Predicates of a dialect by name.
class TvxPredicateTable
{
public:
    void Register(const QString &AName, TvxGrammarPredicate APredicate);
    // A predicate whose answer the parser's settings may fix for a pass
    // (ASettle: see TvxPredicateSettled). ASettle must answer Keeps only where
    // APredicate would keep every way, and Drops only where it would drop
    // every way, while the settings stay as they are.
    void Register(const QString &AName, TvxGrammarPredicate APredicate, TvxPredicateSettle ASettle);
    const TvxGrammarPredicate *Find(const QString &AName) const;
    // How many tokens after a way the predicate reads the kinds of, when it
    // reads nothing else (1 for ExcludeKinds and FilterKinds, 2 for
    // ExcludeSecondKinds); 0 for every other predicate.
    int Ahead(const QString &AName) const;
    // The predicate's settle (When's: from its condition), or nullptr.
    const TvxPredicateSettle *Settle(const QString &AName) const;

    // Ready-made predicates.
    static TvxGrammarPredicate ExcludeSecondKinds(std::vector<int> AKinds);
    static TvxGrammarPredicate ExcludeKinds(std::vector<int> AKinds);
    static TvxGrammarPredicate FilterKinds(std::vector<int> AKinds);
    // Keeps the ways only when ACondition answers true (a flag, a version bound).
    static TvxGrammarPredicate When(std::function<bool(const TvxBaseParser &)> ACondition);

private:
    std::unordered_map<QString, TvxGrammarPredicate> fItems;
    std::unordered_map<QString, int> fAhead;
    std::unordered_map<QString, TvxPredicateSettle> fSettles;
};

enum class TvxGrammarNodeType { Terminal, TokenSet, Rule, Sequence, Choice, Option, Repeat, Predicate };

// The interpreter visits thousands of these per statement, most of them
// once, so the fields are laid out by how often it reads them: the first 64
// bytes (a node starts a cache line) hold what every visit reads (type,
// kind or index, id, the children and the entry guards), the next 64 what a
// choice, an option or a repetition reads at its decision (its prediction
// table, the exit guards and exit set flag), then the look-ahead and follow
// sets, then what the first pass reads seldom.
struct alignas(64) TvxGrammarNode
{
    TvxGrammarNodeType Type = TvxGrammarNodeType::Sequence;
    int Kind = -1;      // Terminal: the token kind
    int Index = -1;     // Rule: rule index; TokenSet: set index; Predicate: predicate index
    int Id = -1;        // number of the node in the grammar (0 .. NodeCount() - 1)
    std::vector<TvxGrammarNode> Children; // Sequence items; Choice alternatives; Option/Repeat: one body
    // Predicates that guard entry (a Choice alternative, an Option or Repeat
    // body). A guard that reads only the next token's kind is applied by the
    // part's Lookahead instead and is not listed.
    std::vector<int> Guards;

    // Choice: per token kind, the only alternative whose look-ahead holds the
    // kind, -1 when none does, -2 when several do (computed).
    std::vector<int16_t> Predict;
    // Option skip / Repeat exit guard.
    std::vector<int> ExitGuards;
    bool HasExitSet = false;
    bool Nullable = false; // computed
    // Option and Repeat: where the body's Lookahead and the node's Follow
    // sit in the grammar's packed sets (TvxGrammar::BodyMayStart and
    // FollowHolds read them there, beside the fields above; computed).
    uint16_t BodyWords = 0;
    uint16_t FollowWords = 0;
    int32_t BodyAt = 0;
    int32_t FollowAt = 0;

    // Entry look-ahead (FIRST, with FOLLOW when the part can match nothing;
    // computed).
    alignas(64) TvxKindSet Lookahead;
    TvxKindSet Follow; // computed
    TvxKindSet ExitSet;
    TvxKindSet First; // computed
    int Line = 0;     // line of the grammar text (diagnostics)

    int PredictAlternative(int AKind) const
    {
        return AKind >= 0 && static_cast<size_t>(AKind) < Predict.size() ? Predict[AKind] : -1;
    }
    bool HasDecision() const
    {
        return Type == TvxGrammarNodeType::Choice || Type == TvxGrammarNodeType::Option ||
               Type == TvxGrammarNodeType::Repeat;
    }
};

// What the lone-way walk reads of a grammar node on most visits, 32 bytes
// a node in one array (TvxGrammar::Brief): a node's children sit side by
// side there, each node near its parent's siblings, so a sequence's items
// share cache lines instead of taking one each. The rest of the node is
// reached by Id (TvxGrammar::Node) when a decision needs it.
struct TvxGrammarBrief
{
    enum : uint8_t { HasGuards = 1, HasExitGuards = 2, HasExitSetFlag = 4 };
    TvxGrammarNodeType Type = TvxGrammarNodeType::Sequence;
    int32_t Value = -1; // Terminal: the token kind; else the node's Index
    int32_t Id = -1;
    int32_t First = 0; // the children: Count briefs from this one on
    // Option and Repeat: as in the node. Choice: BodyAt and BodyWords place
    // its Predict table among the grammar's packed ones (BodyWords * 64
    // entries; TvxGrammar::PredictAlternative).
    int32_t BodyAt = 0;
    int32_t FollowAt = 0;
    uint16_t BodyWords = 0;
    uint16_t FollowWords = 0;
    uint16_t Count = 0;
    uint8_t Flags = 0;
};
static_assert(sizeof(TvxGrammarBrief) == 32);

struct TvxGrammarRule
{
    QString Name;
    int Line = 0;
    TvxGrammarNode Body;
    TvxKindSet First;
    TvxKindSet Follow;
    bool Nullable = false;
};

class TvxGrammar
{
public:
    // Loads and checks a grammar text. Raises EvxGrammarError naming the rule
    // on an unknown rule, token or predicate, a repetition whose body can
    // match nothing, left recursion or a malformed line.
    TvxGrammar(const QString &AText, const TvxTokenTable &ATokens, const TvxPredicateTable &APredicates);
    // A copy has the same rules and stamp; its briefs point at its own nodes.
    TvxGrammar(const TvxGrammar &AOther);
    TvxGrammar &operator=(const TvxGrammar &) = delete;
    // Loads the text of a resource (":/GRAMMAR/NAME").
    static std::unique_ptr<TvxGrammar> FromResource(const QString &AResourceName, const TvxTokenTable &ATokens,
                                                    const TvxPredicateTable &APredicates);

    int RuleCount() const { return static_cast<int>(fRules.size()); }
    const TvxGrammarRule &Rule(int AIndex) const { return fRules[AIndex]; }
    int RuleIndex(const QString &AName) const; // -1 when unknown
    const TvxKindSet &TokenSet(int AIndex) const { return fSets[AIndex]; }
    const TvxGrammarPredicate &Predicate(int AIndex) const { return fPredicates[AIndex]; }
    QString PredicateName(int AIndex) const { return fPredicateNames[AIndex]; }
    // TvxPredicateTable::Ahead of the predicate.
    int PredicateAhead(int AIndex) const { return fPredicateAhead[AIndex]; }
    int PredicateCount() const { return static_cast<int>(fPredicates.size()); }
    // TvxPredicateTable::Settle of the predicate (an empty function when none).
    const TvxPredicateSettle &PredicateSettle(int AIndex) const { return fPredicateSettles[AIndex]; }
    bool HasPredicateSettles() const { return fHasPredicateSettles; }
    int KindCount() const { return fKindCount; }
    // Nodes of all rule bodies, numbered in rule order, each before its children.
    int NodeCount() const { return fNodeCount; }

    // Nesting a parse may reach, in rule activations: the brackets a statement
    // may nest (BracketLevelLimit) times the rules one bracket level of this
    // grammar activates (the precedence rules from a bracketed expression to
    // the next bracket: 5 by default). Deeper text fails as "too complex"
    // before the stack runs out.
    static constexpr int BracketLevelLimit = 300;
    int RulesPerBracketLevel() const { return fRulesPerBracketLevel; }
    void SetRulesPerBracketLevel(int AValue) { fRulesPerBracketLevel = AValue > 0 ? AValue : 1; }
    int DepthLimit() const { return BracketLevelLimit * fRulesPerBracketLevel; }

    // Filters the skip of every option and the exit of every repetition by
    // the tokens that can follow it (on by default; never changes a result).
    bool AutoFollow() const { return fAutoFollow; }

    // For an Option or Repeat node: ANode.Children[0].Lookahead.Contains(AKind)
    // and ANode.Follow.Contains(AKind), read from copies of the sets packed
    // side by side in rule order (the first pass asks them at most options
    // and repetitions it passes, and a node's own fields and a dense table
    // stay in cache better than each set's own block).
    bool BodyMayStart(const TvxGrammarNode &ANode, int AKind) const
    {
        return PackedHolds(ANode.BodyAt, ANode.BodyWords, AKind);
    }
    bool FollowHolds(const TvxGrammarNode &ANode, int AKind) const
    {
        return PackedHolds(ANode.FollowAt, ANode.FollowWords, AKind);
    }
    void SetAutoFollow(bool AValue) { fAutoFollow = AValue; }

    // The brief of a rule's body (see TvxGrammarBrief), of a brief's
    // children, and the node a brief stands for.
    const TvxGrammarBrief &RuleBrief(int ARule) const { return fBriefs[static_cast<size_t>(ARule)]; }
    const TvxGrammarBrief *Briefs() const { return fBriefs.data(); }
    const TvxGrammarNode &Node(const TvxGrammarBrief &ABrief) const
    {
        return *fNodes[static_cast<size_t>(ABrief.Id)];
    }
    bool BodyMayStart(const TvxGrammarBrief &ABrief, int AKind) const
    {
        return PackedHolds(ABrief.BodyAt, ABrief.BodyWords, AKind);
    }
    bool FollowHolds(const TvxGrammarBrief &ABrief, int AKind) const
    {
        return PackedHolds(ABrief.FollowAt, ABrief.FollowWords, AKind);
    }
    // A choice's TvxGrammarNode::PredictAlternative.
    int PredictAlternative(const TvxGrammarBrief &AChoice, int AKind) const
    {
        return static_cast<unsigned>(AKind) < unsigned(AChoice.BodyWords) * 64u
                   ? fPredicts[static_cast<size_t>(AChoice.BodyAt) + static_cast<unsigned>(AKind)]
                   : -1;
    }

    // Differs between any two grammars loaded in the process (a copy keeps
    // it: it has the same rules), so tables derived from the rules can be
    // cached by it.
    uint64_t Stamp() const { return fStamp; }

    // Tables derived from the rules for the parser's fast paths, made at load
    // and read by every thread (vxGrammarAfter_p.h, vxGrammarLookahead_p.h).
    const TvxAfterTable &AfterTable() const { return *fAfterTable; }
    const std::shared_ptr<const TvxLookaheadShape> &LookaheadShape() const { return fLookaheadShape; }

private:
    friend class TvxGrammarLoader;
    bool PackedHolds(int32_t AAt, unsigned AWords, int AKind) const
    {
        const unsigned w = static_cast<unsigned>(AKind) >> 6; // a negative kind is past every set
        return w < AWords && ((fPacked[static_cast<size_t>(AAt) + w] >> (AKind & 63)) & 1u);
    }
    void Pack(TvxGrammarNode &ANode);
    void MakeBriefs();
    void Compute();
    void Validate();

    std::vector<TvxGrammarRule> fRules;
    std::unordered_map<QString, int> fRuleIndex;
    std::vector<TvxKindSet> fSets;
    std::unordered_map<QString, int> fSetIndex;
    std::vector<TvxGrammarPredicate> fPredicates;
    std::vector<QString> fPredicateNames;
    std::vector<int> fPredicateAhead;
    std::vector<TvxPredicateSettle> fPredicateSettles;
    bool fHasPredicateSettles = false;
    int fKindCount = 3;
    int fNodeCount = 0;
    bool fAutoFollow = true;
    uint64_t fStamp = 0;
    int fRulesPerBracketLevel = 5;
    std::shared_ptr<const TvxAfterTable> fAfterTable;
    std::shared_ptr<const TvxLookaheadShape> fLookaheadShape;
    std::vector<uint64_t> fPacked; // see BodyMayStart
    std::vector<TvxGrammarBrief> fBriefs; // rule bodies first, by rule index
    std::vector<const TvxGrammarNode *> fNodes; // by Id
    std::vector<int16_t> fPredicts; // the choices' Predict tables, side by side
};
