// Grammar loading and the interpreted first and second passes.
#include "ToySql.h"
#include "core/vxAST.h"
#include "core/vxGrammarLookahead_p.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <thread>

namespace {

using namespace toy;

struct TOutcome
{
    bool Ok = false;
    QString Way;        // decisions of the winning way
    QString Tree;       // concrete tree
    QString ErrorToken; // on failure
    TvxPos ErrorPos;
    QString Message;
    bool operator==(const TOutcome &AOther) const
    {
        return Ok == AOther.Ok && Way == AOther.Way && Tree == AOther.Tree && ErrorToken == AOther.ErrorToken &&
               ErrorPos == AOther.ErrorPos;
    }
};

std::ostream &operator<<(std::ostream &AOut, const TOutcome &AValue)
{
    return AOut << (AValue.Ok ? "ok " : "fail ") << AValue.Way.toStdString() << " " << AValue.Tree.toStdString()
                << " " << AValue.ErrorToken.toStdString() << "@" << AValue.ErrorPos.line << ":"
                << AValue.ErrorPos.col << " " << AValue.Message.toStdString();
}

struct TOptions
{
    bool Dedup = true;
    bool Memo = true;
    bool Follow = true;
    bool Predict = true;
    bool Strict = true;
    bool AllowComments = true;
    int64_t WayPointLimit = 4000000;
    int MaxDepth = -1; // the grammar's
};

// What AParser makes of its scanner's text from rule ARule: the tree and
// winning way, or the error.
TOutcome ParseWith(TToyParser &AParser, int ARule)
{
    TOutcome out;
    try {
        auto tree = AParser.ParseTree(ARule, QStringLiteral("Parse failed."));
        out.Ok = true;
        out.Way = AParser.WinningWay();
        out.Tree = tree->Dump();
    } catch (const EvxSQLError &e) {
        out.ErrorToken = e.ErrorTokenValue();
        out.ErrorPos = e.ErrorPos();
        out.Message = e.Message();
    }
    return out;
}

TOutcome Parse(const TvxGrammar &AGrammar, const QString &AText, const QString &ARule = QStringLiteral("r"),
               const TOptions &AOptions = TOptions())
{
    TToyScanner scanner;
    scanner.Init(AText);
    scanner.SetAllowComments(AOptions.AllowComments);
    TToyParser parser(&scanner, nullptr, AGrammar);
    parser.SetUseDedup(AOptions.Dedup);
    parser.SetUseMemo(AOptions.Memo);
    parser.SetUseFollow(AOptions.Follow);
    parser.SetUsePrediction(AOptions.Predict);
    parser.SetStrictLogicalExpressions(AOptions.Strict);
    parser.SetWayPointLimit(AOptions.WayPointLimit);
    if (AOptions.MaxDepth >= 0)
        parser.SetMaxDepth(AOptions.MaxDepth);
    return ParseWith(parser, AGrammar.RuleIndex(ARule));
}

TOutcome Parse(const QString &AGrammar, const QString &AText, const TOptions &AOptions = TOptions(),
               const TvxPredicateTable &APredicates = SqlPredicates())
{
    TvxGrammar g(AGrammar, Table(), APredicates);
    return Parse(g, AText, QStringLiteral("r"), AOptions);
}

} // namespace

TEST(Grammar, OptionBeforeTheSameToken)
{
    // r = a [b] b: "a b" only with the option skipped, "a b b" with it taken.
    const QString g = QStringLiteral("r = A [ B ] B");
    TOutcome skipped = Parse(g, QStringLiteral("a b"));
    ASSERT_TRUE(skipped.Ok);
    EXPECT_EQ(skipped.Way, QStringLiteral("00"));
    EXPECT_EQ(skipped.Tree, QStringLiteral("r(a b)"));
    TOutcome taken = Parse(g, QStringLiteral("a b b"));
    ASSERT_TRUE(taken.Ok);
    EXPECT_EQ(taken.Way, QStringLiteral("01"));
    EXPECT_EQ(taken.Tree, QStringLiteral("r(a b b)"));
    TOutcome tooMany = Parse(g, QStringLiteral("a b b b"));
    EXPECT_FALSE(tooMany.Ok);
    EXPECT_EQ(tooMany.ErrorPos, (TvxPos{6, 7, 1}));
}

TEST(Grammar, LaterConstructDecidesFirstBetweenCompleteWays)
{
    // A0-B1 ("a" then "b c") and A1-B0 ("a b" then "c") both reach the end;
    // the second pass builds A1-B0.
    const QString g = QStringLiteral("r = `p` `q`\n"
                                     "p = ( A | A B )\n"
                                     "q = ( C | B C )");
    for (bool memo : {false, true}) {
        TOptions o;
        o.Memo = memo;
        TOutcome out = Parse(g, QStringLiteral("a b c"), o);
        ASSERT_TRUE(out.Ok);
        EXPECT_EQ(out.Way, QStringLiteral("010"));
        EXPECT_EQ(out.Tree, QStringLiteral("r(p/1(a b) q/0(c))"));
    }
}

TEST(Grammar, OrderOfWaysAtEachChoicePoint)
{
    // Alternatives in the written order, taken options before skipped ones,
    // fewer repetition passes before more; ε keeps its place.
    const struct
    {
        const char *Grammar;
        const char *Text;
        const char *Way;
    } cases[] = {
        {"r = ( A | A )", "a", "00"},
        {"r = ( ε | A ) { A }", "a", "010"}, // the repetition decides last: no pass wins
        {"r = ( A | ε ) { A }", "a", "000"},
        {"r = [ A ] { A }", "a", "010"},
        {"r = { A } [ A ]", "a", "001"}, // the option decides last: taken wins
        {"r = { A } { A }", "a a", "01100"},
        {"r = { A } A", "a a", "010"},
        {"r = [ [ A ] B ] [ B ]", "b", "001"},
        {"r = [ ( A | B ) ] C", "b c", "011"},
    };
    for (const auto &c : cases) {
        for (bool memo : {false, true}) {
            TOptions o;
            o.Memo = memo;
            TOutcome out = Parse(QString::fromUtf8(c.Grammar), QString::fromLatin1(c.Text), o);
            ASSERT_TRUE(out.Ok) << c.Grammar;
            EXPECT_EQ(out.Way, QString::fromLatin1(c.Way)) << c.Grammar << " memo " << memo;
        }
    }
}

TEST(Grammar, EmptyTextFailsAtEndOfText)
{
    TOutcome out = Parse(SqlGrammarTables(), QString(), QStringLiteral("selectStatement"));
    ASSERT_FALSE(out.Ok);
    EXPECT_EQ(out.ErrorToken, QStringLiteral("EOF"));
    EXPECT_EQ(out.ErrorPos.line, 1);
    EXPECT_EQ(out.ErrorPos.col, 1);
    EXPECT_EQ(out.Message, QStringLiteral("Parse failed.\r\n Unexpected token \"EOF\" at line 1, pos 1"));
}

TEST(Grammar, ErrorNamesFirstTokenAfterFurthestMatch)
{
    TOutcome out = Parse(SqlGrammarTables(), QStringLiteral("select c1 from\n  t1 x1 y1"),
                         QStringLiteral("selectStatement"));
    ASSERT_FALSE(out.Ok);
    EXPECT_EQ(out.ErrorToken, QStringLiteral("y1"));
    EXPECT_EQ(out.ErrorPos.line, 2);
    EXPECT_EQ(out.ErrorPos.col, 9);

    TOutcome early = Parse(SqlGrammarTables(), QStringLiteral("select c1 from"), QStringLiteral("selectStatement"));
    ASSERT_FALSE(early.Ok);
    EXPECT_EQ(early.ErrorToken, QStringLiteral("EOF"));
}

// Where the next token leaves several sides of a choice point open, the
// tokens after it pick the only one that goes on: the way list is not split,
// and the way, the tree and a failure's bad token are the plain ones.
TEST(Grammar, TokensAfterTheNextPickTheOnlySideThatGoesOn)
{
    const struct
    {
        const char *Grammar;
        const char *Text;
        bool Ok;
        const char *WayOrBad;
    } cases[] = {
        // Alternatives, an option and a repetition told apart late.
        {"r = ( A A B | A A C )", "a a c", true, "01"},
        {"r = [ A B ] A C", "a c", true, "00"},
        {"r = { A \",\" } A", "a , a , a", true, "0110"},
        // Nested options told apart by counting (as dotted names are).
        {"r = [ [ A \".\" ] A \".\" ] A", "a . a", true, "010"},
        {"r = [ [ A \".\" ] A \".\" ] A", "a . a . a", true, "011"},
        // A rule called from two places: the end of its caller decides.
        {"r = ( `s` B | `s` C )\ns = A { A }", "a a a c", true, "01110"},
        // Failures: the bad token is the one the plain calculation names.
        {"r = ( A A B | A A C )", "a a a", false, "a"},
        {"r = [ [ A \".\" ] A \".\" ] A", "a . a . b", false, "b"},
        {"r = { A \",\" } A", "a , a ,", false, "EOF"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Grammar) + " / " + c.Text);
        TvxGrammar g(QString::fromUtf8(c.Grammar), Table(), TvxPredicateTable());
        TvxGrammarParser::TChoiceCounts &counts = TvxGrammarParser::ChoiceCounts();
        counts = {};
        const TOutcome out = Parse(g, QString::fromUtf8(c.Text));
        TOptions plainOptions;
        plainOptions.Predict = false;
        const TOutcome plain = Parse(g, QString::fromUtf8(c.Text), QStringLiteral("r"), plainOptions);
        EXPECT_EQ(out, plain);
        ASSERT_EQ(out.Ok, c.Ok) << out;
        EXPECT_EQ(c.Ok ? out.Way : out.ErrorToken, QString::fromUtf8(c.WayOrBad));
        if (c.Ok) {
            EXPECT_EQ(counts.Ambiguous, 0);
            EXPECT_EQ(counts.SeveralWays, 0);
        }
    }

    // Reading ahead does not run predicates: here it keeps only the second
    // alternative, whose predicate then drops it. The bad token is still the
    // one after the furthest match of the first alternative.
    TvxPredicateTable predicates;
    predicates.Register(QStringLiteral("never"), TvxPredicateTable::When([](const TvxBaseParser &) { return false; }));
    TvxGrammar g(QStringLiteral("r = ( A B C A | A ?never B C D )"), Table(), predicates);
    const TOutcome out = Parse(g, QStringLiteral("a b c d"));
    ASSERT_FALSE(out.Ok);
    EXPECT_EQ(out.ErrorToken, QStringLiteral("d"));
    EXPECT_EQ(out.ErrorPos.col, 7);
}

// A guard that reads only the next token's kind keeps its part out of the
// choice before the kinds it drops: alternatives that would go on alike are
// told at the first token, as an option's body is from its skip, and the
// ways are those of the calculation without prediction.
TEST(Grammar, NextTokenGuardsDecideAtTheFirstToken)
{
    TvxPredicateTable predicates;
    predicates.Register(QStringLiteral("notB"), TvxPredicateTable::ExcludeKinds({KeywordKind("b")}));
    predicates.Register(QStringLiteral("onlyA"), TvxPredicateTable::FilterKinds({KeywordKind("a")}));
    const struct
    {
        const char *Grammar;
        const char *Text;
        const char *Way; // of the winning way; "" when the text fails
        bool Told;       // no choice is left open
    } cases[] = {
        {"r = ( ?notB `t` | `t` )\nt = ( A | B ) { C }", "b c c", "011110", true},
        {"r = ( ?notB `t` | `t` )\nt = ( A | B ) { C }", "a c", "00010", false}, // both may go on: the first wins
        {"r = ( ?onlyA `t` | `t` )\nt = ( A | B ) { C }", "b c", "01110", true},
        {"r = ( ?onlyA `t` | `t` )\nt = ( A | B ) { C }", "a", "0000", false},
        {"r = [ ?notB `t` ] `t`\nt = ( A | B ) { C }", "b c", "00110", true},
        {"r = ( ?notB B C | ?onlyA A )", "b c", "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Grammar) + " / " + c.Text);
        TvxGrammar g(QString::fromUtf8(c.Grammar), Table(), predicates);
        TvxGrammarParser::TChoiceCounts &counts = TvxGrammarParser::ChoiceCounts();
        counts = {};
        const TOutcome out = Parse(g, QString::fromUtf8(c.Text));
        const TvxGrammarParser::TChoiceCounts seen = counts;
        TOptions plainOptions;
        plainOptions.Predict = false;
        plainOptions.Memo = false;
        EXPECT_EQ(out, Parse(g, QString::fromUtf8(c.Text), QStringLiteral("r"), plainOptions));
        EXPECT_EQ(out.Ok ? out.Way : QString(), QString::fromUtf8(c.Way)) << out;
        if (c.Told) {
            EXPECT_EQ(seen.Ambiguous, 0);
            EXPECT_EQ(seen.SeveralWays, 0);
        }
    }
}

// A first pass that its caller drives on past the rule does not read ahead:
// the tokens after the rule belong to the caller.
TEST(Grammar, PassDrivenByTheCallerKeepsEveryWay)
{
    TvxGrammar g(QStringLiteral("r = ( A | A A )"), Table(), TvxPredicateTable());
    TToyScanner scanner;
    scanner.Init(QStringLiteral("a a"));
    TToyParser parser(&scanner, nullptr, g);
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    RetainWayPoint(root);
    {
        TvxPooledWayList ways;
        ways->Add(root);
        parser.ResetMemo();
        parser.RuleWayCalc(g.RuleIndex(QStringLiteral("r")), *ways);
        // Both readings of r are there: "a" (then the caller's own "a") and "a a".
        ASSERT_EQ(ways->Count(), 2);
        parser.Expect(*ways, KeywordKind("a"));
        ASSERT_EQ(ways->Count(), 1);
        parser.Expect(*ways, vxTokenEof);
        EXPECT_EQ(ways->Count(), 1);
        parser.ResetMemo();
    }
    ReleaseWayPoint(root);
}

TEST(Grammar, CommentsBetweenTokensFollowAllowComments)
{
    const QString text = QStringLiteral("select /* note */ c1 -- end");
    TOptions on;
    EXPECT_TRUE(Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"), on).Ok);
    TOptions off;
    off.AllowComments = false;
    TOutcome out = Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"), off);
    ASSERT_FALSE(out.Ok);
    // The error names the first significant token after the furthest match.
    EXPECT_EQ(out.ErrorToken, QStringLiteral("c1"));
}

TEST(Grammar, UnterminatedStringFailsAtTheLiteral)
{
    TOutcome out = Parse(SqlGrammarTables(), QStringLiteral("select c1 from t1 where c1 = 'abc"),
                         QStringLiteral("selectStatement"));
    ASSERT_FALSE(out.Ok);
    EXPECT_EQ(out.ErrorToken, QStringLiteral("'abc"));
    EXPECT_EQ(out.ErrorPos.col, 30);
}

TEST(Grammar, PoolsHoldNoWayPointAfterAParse)
{
    const int64_t before = WayPointsCache().LiveCount();
    Parse(SqlGrammarTables(), QStringLiteral("select c1, f(c2) from t1 where c1 = 1 or c2 like 'x'"),
          QStringLiteral("selectStatement"));
    Parse(SqlGrammarTables(), QStringLiteral("select c1 from where"), QStringLiteral("selectStatement"));
    EXPECT_EQ(WayPointsCache().LiveCount(), before);
    EXPECT_GE(WayPointListsCache().Count(), 1);
    for (int i = 0; i < WayPointListsCache().Count(); ++i) {
        TvxWayPointsList *l = WayPointListsCache().Get();
        EXPECT_TRUE(l->IsEmpty());
        WayPointListsCache().Put(l);
    }
}

TEST(Grammar, PredicatesChangeWhatParses)
{
    const TvxGrammar &g = SqlGrammarTables();
    const QString rule = QStringLiteral("expressionLogical");
    TOptions strict;
    TOptions loose;
    loose.Strict = false;
    // NOT before LIKE is never a negation; NOT before a bracket is.
    TOutcome notLike = Parse(g, QStringLiteral("c1 not like 'x'"), rule, strict);
    ASSERT_TRUE(notLike.Ok);
    EXPECT_TRUE(notLike.Tree.startsWith(QStringLiteral("expressionLogical(expressionAnd(expressionNot/1(")));
    TOutcome negation = Parse(g, QStringLiteral("not (c1 = 1)"), rule, strict);
    ASSERT_TRUE(negation.Ok);
    EXPECT_TRUE(negation.Tree.startsWith(QStringLiteral("expressionLogical(expressionAnd(expressionNot/0(")));
    // A condition without its left operand only when not strict.
    EXPECT_FALSE(Parse(g, QStringLiteral("> 5"), rule, strict).Ok);
    EXPECT_TRUE(Parse(g, QStringLiteral("> 5"), rule, loose).Ok);
    EXPECT_FALSE(Parse(g, QStringLiteral("not like 'a'"), rule, strict).Ok);
    EXPECT_TRUE(Parse(g, QStringLiteral("not like 'a'"), rule, loose).Ok);
    EXPECT_TRUE(Parse(g, QStringLiteral("not in (1, 2)"), rule, loose).Ok);
}

TEST(Grammar, ExitGuardsAndTokenSets)
{
    TvxPredicateTable preds;
    preds.Register(QStringLiteral("never"), TvxPredicateTable::When([](const TvxBaseParser &) { return false; }));
    // The option may be skipped only before C.
    const QString exitSet = QStringLiteral("r = A [ B ]~<C> [ C ]");
    EXPECT_FALSE(Parse(exitSet, QStringLiteral("a"), {}, preds).Ok);
    EXPECT_TRUE(Parse(exitSet, QStringLiteral("a c"), {}, preds).Ok);
    EXPECT_TRUE(Parse(exitSet, QStringLiteral("a b"), {}, preds).Ok);
    // A repetition that may never stop matches nothing.
    EXPECT_FALSE(Parse(QStringLiteral("r = { A }~?never"), QStringLiteral("a a"), {}, preds).Ok);
    // Guarded alternative and mid-sequence predicate.
    EXPECT_EQ(Parse(QStringLiteral("r = ( ?never A | A )"), QStringLiteral("a"), {}, preds).Way, QStringLiteral("01"));
    EXPECT_FALSE(Parse(QStringLiteral("r = A ?never"), QStringLiteral("a"), {}, preds).Ok);
    // A token set matches as one terminal; @set names one in the grammar.
    TOutcome set = Parse(QStringLiteral("r = *any keyword* `kw`\n@set kw = SELECT FROM \"(\""),
                         QStringLiteral("where ("), {}, preds);
    ASSERT_TRUE(set.Ok);
    EXPECT_EQ(set.Tree, QStringLiteral("r(where ()"));
    EXPECT_FALSE(Parse(QStringLiteral("r = *any keyword*"), QStringLiteral("c1"), {}, preds).Ok);
}

TEST(Grammar, NotationForms)
{
    // Bulleted rule lines, continuation lines, comments, backticked names,
    // top-level alternatives and labels all load into the same tables.
    const QString g = QStringLiteral("# comment\n"
                                     "- `r` = `item` { \",\" `item` }\n"
                                     "item = A\n"
                                     "     | number: *integer*\n"
                                     "     | pair: ( B C )\n");
    TOutcome out = Parse(g, QStringLiteral("a, 1, b c"));
    ASSERT_TRUE(out.Ok);
    EXPECT_EQ(out.Tree, QStringLiteral("r(item/0(a) , item/1(1) , item/2(b c))"));
    EXPECT_EQ(out.Way, QStringLiteral("0011120"));
}

TEST(Grammar, LabelOnlyAtTheStartOfAnAlternative)
{
    try {
        TvxGrammar g(QStringLiteral("r = ( A x: B | C )"), Table(), TvxPredicateTable());
        FAIL() << "the grammar loaded";
    } catch (const EvxGrammarError &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("rule 'r'"))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("label 'x:'"))) << e.Message().toStdString();
    }
}

TEST(Grammar, ValidationErrorsNameTheRule)
{
    TvxPredicateTable preds;
    const struct
    {
        const char *Text;
        const char *Expected;
    } cases[] = {
        {"r = A `nosuch`", "rule 'r'"},
        {"r = A\ns = NOSUCH", "rule 's'"},
        {"r = \"@@\"", "unknown symbol"},
        {"r = *no class*", "unknown token class"},
        {"r = ?nopred A", "unknown predicate 'nopred'"},
        {"r = A\ns = { [ A ] }", "rule 's': a repetition whose body can match nothing"},
        {"r = [ A ] `s`\ns = `r` B", "left recursion"},
        {"r = A\nr = B", "rule 'r'"},
        {"r = ( A | B", "rule 'r'"},
        {"r = A ]", "rule 'r'"},
        {"r A B", "\"=\" expected"},
        {"", "no rules"},
    };
    for (const auto &c : cases) {
        try {
            TvxGrammar g(QString::fromUtf8(c.Text), Table(), preds);
            ADD_FAILURE() << "no error for: " << c.Text;
        } catch (const EvxGrammarError &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.Expected)))
                << c.Text << " -> " << e.Message().toStdString();
        }
    }
}

TEST(Grammar, FirstAndFollowSets)
{
    TvxGrammar g(QStringLiteral("r = [ A ] `s` C\ns = { B } [ D ]"), Table(), TvxPredicateTable());
    const TvxGrammarRule &r = g.Rule(g.RuleIndex(QStringLiteral("r")));
    const TvxGrammarRule &s = g.Rule(g.RuleIndex(QStringLiteral("s")));
    auto kinds = [](std::initializer_list<const char *> AWords) {
        std::vector<int> k;
        for (const char *w : AWords)
            k.push_back(KeywordKind(w));
        std::sort(k.begin(), k.end());
        return k;
    };
    EXPECT_EQ(r.First.Kinds(), kinds({"a", "b", "c", "d"}));
    EXPECT_FALSE(r.Nullable);
    EXPECT_TRUE(s.Nullable);
    std::vector<int> follow = kinds({"c"});
    follow.insert(follow.begin(), vxTokenEof);
    EXPECT_EQ(s.Follow.Kinds(), follow);
}

// The first pass reads an option's or a repetition's body look-ahead and
// its follow set from packed copies: they answer as the sets do for every
// kind (none, the highest and past it included), also in a copy of the
// grammar that outlives the original.
TEST(Grammar, PackedSetsAnswerAsTheSets)
{
    auto check = [](const TvxGrammar &AGrammar, const TvxGrammar &ASets) {
        int checked = 0;
        auto walk = [&](const TvxGrammarNode &ANode, const TvxGrammarNode &ASet, auto &&AWalk) -> void {
            if (ANode.Type == TvxGrammarNodeType::Option || ANode.Type == TvxGrammarNodeType::Repeat) {
                ++checked;
                for (int k = -2; k < AGrammar.KindCount() + 130; ++k) {
                    ASSERT_EQ(AGrammar.BodyMayStart(ANode, k), ASet.Children[0].Lookahead.Contains(k))
                        << "node " << ANode.Id << " kind " << k;
                    ASSERT_EQ(AGrammar.FollowHolds(ANode, k), ASet.Follow.Contains(k))
                        << "node " << ANode.Id << " kind " << k;
                }
            }
            ASSERT_EQ(ANode.Children.size(), ASet.Children.size());
            for (size_t i = 0; i < ANode.Children.size(); ++i)
                AWalk(ANode.Children[i], ASet.Children[i], AWalk);
        };
        for (int r = 0; r < AGrammar.RuleCount(); ++r)
            walk(AGrammar.Rule(r).Body, ASets.Rule(r).Body, walk);
        return checked;
    };
    EXPECT_GT(check(SqlGrammarTables(), SqlGrammarTables()), 5);
    // Options and repetitions whose body can match nothing, guarded exits and
    // exit sets; a copy answers from its own packed sets once the original is
    // gone.
    std::unique_ptr<TvxGrammar> copy;
    {
        TvxPredicateTable preds;
        preds.Register(QStringLiteral("never"), TvxPredicateTable::When([](const TvxBaseParser &) { return false; }));
        TvxGrammar g(QStringLiteral("r = [ `s` ] { B [ C ] }~<D> [ A ]~?never D\ns = [ A ] { C }"), Table(), preds);
        EXPECT_EQ(check(g, g), 6);
        copy = std::make_unique<TvxGrammar>(g);
    }
    EXPECT_EQ(check(*copy, *copy), 6);
}

// The lone way reads a node's brief instead of the node: each brief stands
// for its own node (in a copy: the copy's node), its children are the
// node's in order, and its flags, sets and prediction answer as the node's
// for every kind (none, the highest and past it included).
TEST(Grammar, BriefsAnswerAsTheirNodes)
{
    using NT = TvxGrammarNodeType;
    auto check = [](const TvxGrammar &AGrammar) {
        int decisions = 0;
        auto walk = [&](const TvxGrammarBrief &ABrief, const TvxGrammarNode &ANode, auto &&AWalk) -> void {
            ASSERT_EQ(&AGrammar.Node(ABrief), &ANode);
            ASSERT_EQ(ABrief.Type, ANode.Type);
            ASSERT_EQ(ABrief.Id, ANode.Id);
            ASSERT_EQ(ABrief.Value, ANode.Type == NT::Terminal ? ANode.Kind : ANode.Index);
            ASSERT_EQ(bool(ABrief.Flags & TvxGrammarBrief::HasGuards), !ANode.Guards.empty());
            ASSERT_EQ(bool(ABrief.Flags & TvxGrammarBrief::HasExitGuards), !ANode.ExitGuards.empty());
            ASSERT_EQ(bool(ABrief.Flags & TvxGrammarBrief::HasExitSetFlag), ANode.HasExitSet);
            if (ANode.HasDecision())
                ++decisions;
            for (int k = -2; k < AGrammar.KindCount() + 130; ++k) {
                if (ANode.Type == NT::Choice)
                    ASSERT_EQ(AGrammar.PredictAlternative(ABrief, k), ANode.PredictAlternative(k))
                        << "node " << ANode.Id << " kind " << k;
                if (ANode.Type == NT::Option || ANode.Type == NT::Repeat) {
                    ASSERT_EQ(AGrammar.BodyMayStart(ABrief, k), AGrammar.BodyMayStart(ANode, k));
                    ASSERT_EQ(AGrammar.FollowHolds(ABrief, k), AGrammar.FollowHolds(ANode, k));
                }
            }
            ASSERT_EQ(ABrief.Count, ANode.Children.size());
            for (size_t i = 0; i < ANode.Children.size(); ++i)
                AWalk(AGrammar.Briefs()[ABrief.First + static_cast<int32_t>(i)], ANode.Children[i], AWalk);
        };
        for (int r = 0; r < AGrammar.RuleCount(); ++r)
            walk(AGrammar.RuleBrief(r), AGrammar.Rule(r).Body, walk);
        return decisions;
    };
    EXPECT_GT(check(SqlGrammarTables()), 10);
    // Guarded alternatives, bodies and exits, exit sets; a copy that
    // outlives the original.
    std::unique_ptr<TvxGrammar> copy;
    {
        TvxPredicateTable preds;
        preds.Register(QStringLiteral("never"), TvxPredicateTable::When([](const TvxBaseParser &) { return false; }));
        TvxGrammar g(QStringLiteral("r = ( ?never A | B `s` | `s` ) { B [ C ] }~<D> [ ?never A ]~?never D\n"
                                    "s = [ A ] { C } ( C | D )"),
                     Table(), preds);
        EXPECT_EQ(check(g), 7);
        copy = std::make_unique<TvxGrammar>(g);
    }
    EXPECT_EQ(check(*copy), 7);
}

TEST(Grammar, ConcreteTreeAndBuilders)
{
    TvxRuleBuilders builders;
    QStringList calls;
    builders.Register(QStringLiteral("selectStatement"), [&](TvxGrammarParser &AParser, const TvxConcreteNode &ANode) {
        calls << ANode.RuleName();
        const TvxConcreteNode *query = ANode.FindChild(QStringLiteral("queryExpression"));
        EXPECT_NE(query, nullptr);
        if (query)
            AParser.Build(*query);
        return TvxOwned<TastNode>();
    });
    builders.Register(QStringLiteral("queryExpression"), [&](TvxGrammarParser &, const TvxConcreteNode &ANode) {
        calls << ANode.RuleName();
        const TvxConcreteNode &spec = ANode.Child(0);
        EXPECT_EQ(spec.RuleName(), QStringLiteral("querySpecification"));
        EXPECT_EQ(spec.TokenText(0), QStringLiteral("select"));
        EXPECT_TRUE(spec.HasTokenKind(KeywordKind("from")));
        // select-mode choice (ε), FROM taken, no WHERE, GROUP BY or HAVING.
        EXPECT_EQ(spec.Decisions(), (std::vector<int>{0, 1, 0, 0, 0}));
        return TvxOwned<TastNode>();
    });
    TToyScanner scanner;
    scanner.Init(QStringLiteral("select c1 from t1"));
    TToyParser parser(&scanner, nullptr, SqlGrammarTables(), &builders);
    // Driven as a caller of the entry operations does it.
    PvxWayPoint root = WayPointsCache().Get(nullptr, 0);
    RetainWayPoint(root);
    {
        TvxPooledWayList ways;
        ways->Add(root);
        parser.ParseSelectWayCalc(*ways);
        parser.Expect(*ways, vxTokenEof);
        ASSERT_EQ(ways->Count(), 1);
        parser.UnrollWay(ways->First());
    }
    ReleaseWayPoint(root);
    parser.GetWayNode();
    auto tree = parser.ReplayEntry(TvxParseEntry::Select);
    EXPECT_EQ(tree->Dump(),
              QStringLiteral("selectStatement(queryExpression(querySpecification(select selectList(selectItem/3("
                             "expression(expressionFactor(expressionUnary/1(expressionPrimary/4(columnRef(identifier/"
                             "0(c1)))))))) from tableSource(tableItem/1(dbObject(identifier/0(t1)))))))"));
    parser.Build(*tree);
    EXPECT_EQ(calls, (QStringList{QStringLiteral("selectStatement"), QStringLiteral("queryExpression")}));
}

namespace {

// Each node's alternative, decisions and items in text order (tokens and
// sub-rules) as the second pass recorded them.
QString DecisionTree(const TvxConcreteNode &ANode)
{
    QString text = ANode.RuleName();
    if (ANode.Alternative() >= 0)
        text += QLatin1Char('/') + QString::number(ANode.Alternative());
    QStringList decisions;
    for (int d : ANode.Decisions())
        decisions << QString::number(d);
    QStringList items;
    int token = 0;
    for (const TvxConcreteNode::TItem &item : ANode.Items())
        items << (item.IsToken() ? ANode.TokenText(token++) : DecisionTree(*item.Node));
    return text + QLatin1Char('[') + decisions.join(QLatin1Char(' ')) + QStringLiteral("](") +
           items.join(QLatin1Char(' ')) + QLatin1Char(')');
}

// Sums over twelve precedence rules, each level a repetition of the next one,
// the last one "a" or a bracketed sum.
QString TwelvePrecedenceLevels()
{
    QString text = QStringLiteral("r = `e1`\n");
    for (int i = 1; i < 12; ++i)
        text += QStringLiteral("e%1 = `e%2` { \"+\" `e%2` }\n").arg(i).arg(i + 1);
    return text + QStringLiteral("e12 = ( A | \"(\" `e1` \")\" )\n");
}

} // namespace

// The second pass through nested constructs: alternatives that end inside
// other alternatives, repetitions and options, at the end of a rule or
// before more of it, and rules whose body is a choice.
TEST(Grammar, ReplayRecordsEveryNodesDecisionsAndItems)
{
    const struct
    {
        const char *Grammar;
        const char *Text;
        const char *Tree;
    } cases[] = {
        {"r = ( A ( B | C ) | `s` )\ns = ( D | ε )", "a c", "r/0[0 1](a c)"},
        {"r = ( A ( B | C ) | `s` )\ns = ( D | ε )", "d", "r/1[1](s/0[0](d))"},
        {"r = { ( A | B ( C | D ) ) } X", "a b d a x", "r[1 0 1 1 1 1 0 0](a b d a x)"},
        {"r = [ A [ B ] ] `t` [ C ]\nt = { D }", "a d d", "r[1 0 0](a t[1 1 0](d d))"},
        {"r = [ A [ B ] ] `t` [ C ]\nt = { D }", "a b c", "r[1 1 1](a b t[0]() c)"},
        {"r = `s` { `s` }\ns = ( A | B `r` C )", "b a c a", "r[1 0](s/1[1](b r[0](s/0[0](a)) c) s/0[0](a))"},
    };
    for (const auto &c : cases) {
        const TvxGrammar g(QString::fromUtf8(c.Grammar), Table(), SqlPredicates());
        TToyScanner scanner;
        scanner.Init(QString::fromLatin1(c.Text));
        TToyParser parser(&scanner, nullptr, g);
        auto tree = parser.ParseTree(g.RuleIndex(QStringLiteral("r")), QStringLiteral("Parse failed."));
        EXPECT_EQ(DecisionTree(*tree), QString::fromLatin1(c.Tree)) << c.Grammar << " / " << c.Text;
    }
}

namespace {

// A builder that notes its rule's name in ACalls and builds its sub-rules.
TvxRuleBuilder Recorder(QStringList &ACalls)
{
    return [&ACalls](TvxGrammarParser &AParser, const TvxConcreteNode &ANode) {
        ACalls << ANode.RuleName();
        for (const TvxConcreteNode::TItem &item : ANode.Items())
            if (!item.IsToken())
                AParser.Build(*item.Node);
        return TvxOwned<TastNode>();
    };
}

// The entry operation from rule r on AText: the builders noted in ACalls.
QString EntryCalls(const TvxGrammar &AGrammar, const TvxRuleBuilders &ABuilders, QStringList &ACalls,
                   const char *AText, bool APassThrough)
{
    ACalls.clear();
    TToyScanner scanner;
    scanner.Init(QString::fromLatin1(AText));
    TToyParser parser(&scanner, nullptr, AGrammar, &ABuilders);
    parser.SetEntryRule(TvxParseEntry::Select, QStringLiteral("r"));
    parser.SetUsePassThrough(APassThrough);
    EXPECT_EQ(parser.ParseNode(TvxParseEntry::Select), nullptr) << AText;
    return ACalls.join(QLatin1Char(' '));
}

} // namespace

// A builder registered as handing a lone sub-rule on is skipped for nodes
// that hold one sub-rule and nothing else, in the alternatives it names; the
// sub-rule's builder runs in its place. Every other node reaches its builder.
TEST(Grammar, BuildersThatHandOnALoneSubRuleAreSkipped)
{
    const TvxGrammar g(QStringLiteral("r = `sum`\n"
                                      "sum = `term` { A `term` }\n"
                                      "term = ( A | `atom` | `other` | C `atom` )\n"
                                      "atom = B\n"
                                      "other = C"),
                       Table(), SqlPredicates());
    QStringList calls;
    const TvxRuleBuilder record = Recorder(calls);
    TvxRuleBuilders builders;
    for (const char *rule : {"atom", "other"})
        builders.Register(QString::fromLatin1(rule), record);
    builders.Register(QStringLiteral("r"), record, TvxRuleBuilders::kAllAlternatives);
    builders.Register(QStringLiteral("sum"), record, TvxRuleBuilders::kAllAlternatives);
    builders.Register(QStringLiteral("term"), record, uint64_t(1) << 1 | uint64_t(1) << 3); // `atom` alone; C `atom`

    auto build = [&](const TvxRuleBuilders &ABuilders, const char *AText) {
        calls.clear();
        TToyScanner scanner;
        scanner.Init(QString::fromLatin1(AText));
        TToyParser parser(&scanner, nullptr, g, &ABuilders);
        auto tree = parser.ParseTree(g.RuleIndex(QStringLiteral("r")), QStringLiteral("Parse failed."));
        parser.Build(*tree);
        return calls.join(QLatin1Char(' '));
    };
    const struct
    {
        const char *Text;
        const char *Calls;
    } cases[] = {
        {"b", "atom"},                  // r, sum and term hand on
        {"a", "term"},                  // a lone token is no sub-rule
        {"c", "term other"},            // an alternative that builds its own node
        {"c b", "term atom"},           // a marked alternative with a token as well
        {"b a c", "sum atom term other"}, // a chain of two operands
    };
    for (const auto &c : cases)
        EXPECT_EQ(build(builders, c.Text), QString::fromLatin1(c.Calls)) << c.Text;

    // Registering a rule again without the mark makes its builder run again;
    // a copy of the set keeps the marks.
    TvxRuleBuilders copy = builders;
    EXPECT_EQ(build(copy, "b"), QStringLiteral("atom"));
    copy.Register(QStringLiteral("sum"), record);
    EXPECT_EQ(build(copy, "b"), QStringLiteral("sum atom"));
    EXPECT_EQ(copy.HandsOn(QStringLiteral("sum")), 0u);
    EXPECT_EQ(build(builders, "b"), QStringLiteral("atom"));

    // The entry operations build from a tree without the levels that would
    // be handed on: the same builders run, and a builder that reads its
    // items finds the handed-on node in the level's place.
    QString sumNode;
    builders.Register(QStringLiteral("sum"), [&](TvxGrammarParser &AParser, const TvxConcreteNode &ANode) {
        sumNode = ANode.Dump();
        return record(AParser, ANode);
    }, TvxRuleBuilders::kAllAlternatives);
    auto parseNode = [&](const char *AText, bool APassThrough) {
        sumNode.clear();
        return EntryCalls(g, builders, calls, AText, APassThrough);
    };
    for (const auto &c : cases)
        for (bool passThrough : {true, false})
            EXPECT_EQ(parseNode(c.Text, passThrough), QString::fromLatin1(c.Calls)) << c.Text << passThrough;
    parseNode("b a c", false);
    EXPECT_EQ(sumNode, QStringLiteral("sum(term/1(atom(b)) a term/2(other(c)))"));
    parseNode("b a c", true);
    EXPECT_EQ(sumNode, QStringLiteral("sum(atom(b) a term/2(other(c)))"));
    parseNode("c b a b", true); // a level with a token of its own stays
    EXPECT_EQ(sumNode, QStringLiteral("sum(term/3(c atom(b)) a atom(b))"));
}

// Where a rule's way ends right after its lone sub-rule (a skipped option or
// repetition before it, a choice's alternative) or with the skip of an
// option or repetition after it, the entry operations leave the level out
// only where the rule holds nothing else; the builders that run are those
// without the shortcut.
TEST(Grammar, HandedOnLevelsEndingInAnOptionOrAfterOne)
{
    const TvxGrammar g(QStringLiteral("r = `wrap` [ A ]\n"
                                      "wrap = [ A ] `tail`\n"
                                      "tail = `pick` [ X ]\n"
                                      "pick = ( `atom` | D `atom` | `other` )\n"
                                      "atom = B\n"
                                      "other = C { C }"),
                       Table(), SqlPredicates());
    QStringList calls;
    const TvxRuleBuilder record = Recorder(calls);
    TvxRuleBuilders builders;
    builders.Register(QStringLiteral("r"), record);
    for (const char *rule : {"wrap", "tail"})
        builders.Register(QString::fromLatin1(rule), record, TvxRuleBuilders::kAllAlternatives);
    builders.Register(QStringLiteral("pick"), record, uint64_t(1) << 0); // `atom` alone only
    builders.Register(QStringLiteral("atom"), record);
    builders.Register(QStringLiteral("other"), record, TvxRuleBuilders::kAllAlternatives);
    const struct
    {
        const char *Text;
        const char *Calls;
    } cases[] = {
        {"b", "r atom"},                     // wrap, tail and pick hand on
        {"b a", "r atom"},                   // the top rule's option taken after it
        {"a b", "r wrap atom"},              // wrap's option taken: a token of its own
        {"b x", "r tail atom"},              // tail's option taken
        {"a b x", "r wrap tail atom"},       // both
        {"d b", "r pick atom"},              // an alternative with a token of its own
        {"c", "r pick other"},               // an alternative not handed on
        {"c c c", "r pick other"},           // a repetition inside the lone sub-rule
        {"a c c", "r wrap pick other"},      // the same after wrap's option
    };
    for (const auto &c : cases)
        for (bool passThrough : {true, false})
            EXPECT_EQ(EntryCalls(g, builders, calls, c.Text, passThrough), QString::fromLatin1(c.Calls))
                << c.Text << passThrough;
}

// Which levels the entry operations leave out follows each rule's marks
// alone, whatever the marks of the rules around it: none, some
// alternatives, every case, or a mark for an alternative on a rule that has
// none (it never hands on). The tree the top rule's builder is given shows
// the levels that stayed.
TEST(Grammar, HandOnMarksOfEachRuleDecideItsLevels)
{
    const TvxGrammar g(QStringLiteral("r = `top` [ A ]\n"
                                      "top = `lvl`\n"
                                      "lvl = ( `leaf` | D `leaf` | [ A ] `leaf` )\n"
                                      "leaf = ( B | `pair` )\n"
                                      "pair = C [ `leaf` ]"),
                       Table(), SqlPredicates());
    constexpr uint64_t kAll = TvxRuleBuilders::kAllAlternatives;
    const struct
    {
        uint64_t Top, Lvl, Leaf, Pair;
        const char *Text;
        const char *Tree;
    } cases[] = {
        {kAll, kAll, kAll, 0, "b", "r(leaf/0(b))"},
        {kAll, kAll, kAll, 0, "c b", "r(pair(c leaf/0(b)))"},
        {kAll, kAll, kAll, 0, "a b", "r(lvl/2(a leaf/0(b)))"},
        {kAll, kAll, kAll, 0, "b a", "r(leaf/0(b) a)"},
        {kAll, kAll, kAll, 0, "d c", "r(lvl/1(d pair(c)))"},
        {0, 1, 0, kAll, "b", "r(top(leaf/0(b)))"},
        {0, 1, 0, kAll, "d b", "r(top(lvl/1(d leaf/0(b))))"},
        {0, 1, 0, kAll, "c c", "r(top(leaf/1(pair(c leaf/1(pair(c))))))"},
        {1, 0, 2, 0, "b", "r(top(lvl/0(leaf/0(b))))"},
        {1, 0, 2, 0, "c", "r(top(lvl/0(pair(c))))"},
        {1, 0, 2, 0, "c c b", "r(top(lvl/0(pair(c pair(c leaf/0(b))))))"},
        {1, 0, 2, 0, "a c", "r(top(lvl/2(a pair(c))))"},
    };
    QStringList calls;
    const TvxRuleBuilder record = Recorder(calls);
    QString top;
    for (const auto &c : cases) {
        TvxRuleBuilders builders;
        builders.Register(QStringLiteral("r"), [&](TvxGrammarParser &AParser, const TvxConcreteNode &ANode) {
            top = ANode.Dump();
            return record(AParser, ANode);
        });
        builders.Register(QStringLiteral("top"), record, c.Top);
        builders.Register(QStringLiteral("lvl"), record, c.Lvl);
        builders.Register(QStringLiteral("leaf"), record, c.Leaf);
        builders.Register(QStringLiteral("pair"), record, c.Pair);
        top.clear();
        EntryCalls(g, builders, calls, c.Text, true);
        EXPECT_EQ(top, QString::fromLatin1(c.Tree)) << c.Text << " / " << c.Top << ' ' << c.Lvl << ' ' << c.Leaf
                                                     << ' ' << c.Pair;
    }
}

// A tree owns its storage: it outlives its parser, stays intact while other
// trees are made and freed (whose storage the next parse re-uses), may be
// freed on another thread, and a tree whose storage grew while it was made
// (more nodes than a block holds) reads the same later.
TEST(Grammar, ConcreteTreesOwnTheirStorage)
{
    const int rule = SqlGrammarTables().RuleIndex(QStringLiteral("selectStatement"));
    QString wide = QStringLiteral("select c0");
    for (int i = 1; i < 300; ++i)
        wide += QStringLiteral(", c%1").arg(i);
    wide += QStringLiteral(" from t1");
    const QString texts[] = {QStringLiteral("select c1 from t1 where c1 = 1"),
                             QStringLiteral("select f(c2, 3) from t1 order by c1"), wide};
    TToyScanner scanners[3];
    std::unique_ptr<TvxConcreteNode> trees[3];
    QString dumps[3];
    auto parse = [&](int i) {
        scanners[i].Init(texts[i]);
        TToyParser parser(&scanners[i], nullptr, SqlGrammarTables());
        trees[i] = parser.ParseTree(rule, QStringLiteral("Parse failed."));
        dumps[i] = trees[i]->Dump();
    }; // each parser ends before its tree
    parse(0);
    parse(1);
    // A new thread starts with empty storage, which grows (and moves) while
    // the wide statement's tree is made.
    std::thread([&] { parse(2); }).join();
    EXPECT_TRUE(dumps[0].contains(QStringLiteral("where")));
    EXPECT_TRUE(dumps[2].contains(QStringLiteral("c299")));
    const TvxConcreteNode *items = trees[2]->FindChild(QStringLiteral("queryExpression"));
    ASSERT_NE(items, nullptr);

    std::thread([&] { trees[1].reset(); }).join();
    trees[0].reset();
    // The next parses take the freed storage.
    for (int i = 0; i < 2; ++i) {
        TToyParser parser(&scanners[i], nullptr, SqlGrammarTables());
        trees[i] = parser.ParseTree(rule, QStringLiteral("Parse failed."));
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(trees[i]->Dump(), dumps[i]);
    EXPECT_EQ(trees[2]->Child(0).Rule(), items->Rule());
}

// A tree deeper than a fresh storage's first room: the rules still open and
// the runs made so far move as the storage grows, and the tree comes out as
// it does in storage that needs no growing.
TEST(Grammar, ConcreteTreesSurviveGrowingStorage)
{
    TvxGrammar g(TwelvePrecedenceLevels(), Table(), TvxPredicateTable());
    g.SetRulesPerBracketLevel(12);
    // Deep: the rules still open and the nodes made outgrow their first room.
    // (A select list wide enough for the items is in ConcreteTreesOwnTheirStorage.)
    const QString input = QString(150, QLatin1Char('(')) + QStringLiteral("a + a") + QString(150, QLatin1Char(')'));
    auto parse = [&]() {
        TToyScanner scanner;
        scanner.Init(input);
        TToyParser parser(&scanner, nullptr, g);
        const auto tree = parser.ParseTree(g.RuleIndex(QStringLiteral("r")), QStringLiteral("Parse failed."));
        return DecisionTree(*tree);
    };
    QString fresh;
    std::thread([&] { fresh = parse(); }).join();
    parse(); // this thread's storage has grown to the tree's size: the next parse re-uses it
    const QString reused = parse();
    EXPECT_EQ(fresh, reused);
    EXPECT_EQ(fresh.count(QStringLiteral("e12/0[0](a)")), 2);
    EXPECT_EQ(fresh.count(QStringLiteral("e12/1[1](( e1")), 150);
}

// The token and sub-rule lists of a tree are made on first use: they hold
// the tokens and sub-rules of each node's items in text order, on the root as
// on every other node, also when two threads ask first at once and when the
// tree lives in storage an earlier tree used.
TEST(Grammar, ConcreteListsFollowTheItems)
{
    const int rule = SqlGrammarTables().RuleIndex(QStringLiteral("selectStatement"));
    // The wide list makes more nodes than a block of the storage holds and
    // more items than its first room, which move as it grows.
    QString wide = QStringLiteral("select c0");
    for (int i = 1; i < 300; ++i)
        wide += QStringLiteral(", f(c%1)").arg(i);
    wide += QStringLiteral(" from t1");
    const QString texts[] = {QStringLiteral("select f(c2, 3), c1 from t1 where c1 = 1 order by c1"),
                             QStringLiteral("select c1 from t1 where c1 = f(2)"), wide};
    auto check = [](const TvxConcreteNode &ANode, auto &&ACheck) -> void {
        std::vector<int> tokens;
        std::vector<const TvxConcreteNode *> children;
        for (const TvxConcreteNode::TItem &item : ANode.Items()) {
            if (item.IsToken())
                tokens.push_back(item.TokenIndex);
            else
                children.push_back(item.Node);
        }
        ASSERT_EQ(ANode.TokenCount(), static_cast<int>(tokens.size())) << ANode.Dump().toStdString();
        for (int i = 0; i < ANode.TokenCount(); ++i)
            EXPECT_EQ(ANode.TokenIndex(i), tokens[i]);
        ASSERT_EQ(ANode.ChildCount(), static_cast<int>(children.size())) << ANode.Dump().toStdString();
        for (int i = 0; i < ANode.ChildCount(); ++i) {
            EXPECT_EQ(&ANode.Child(i), children[i]);
            EXPECT_NE(ANode.FindChild(children[i]->Rule()), nullptr);
            ACheck(*children[i], ACheck);
        }
    };
    for (const QString &text : texts) {
        TToyScanner scanner;
        scanner.Init(text);
        TToyParser parser(&scanner, nullptr, SqlGrammarTables());
        const std::unique_ptr<TvxConcreteNode> tree = parser.ParseTree(rule, QStringLiteral("Parse failed."));
        std::thread other([&] { check(*tree, check); });
        check(*tree, check);
        other.join();
        EXPECT_NE(tree->FindChild(QStringLiteral("queryExpression")), nullptr);
    }
}

// --- Way-list merging, the memo, the follow filter and prediction never change a result -

namespace {

// Ambiguous grammars over a, b, c, with nested options, repetitions and
// alternatives that overlap in what they match.
const char *const kAmbiguousGrammars[] = {
    "r = { `p` } [ `q` ]\np = ( A | A B | `q` C )\nq = [ B ] { C } ( A | ε )",
    "r = `x` { \",\" `x` }\nx = ( `y` | `y` `y` | A [ `y` ] )\ny = ( A | B | ( A B | B A ) [ C ] )",
    "r = [ `s` ] `s` [ `s` ]\ns = { ( A | B ) } ( C | ε ) [ A ]",
    "r = `e`\ne = `t` { ( \"+\" | A ) `t` }\nt = ( `f` | `f` B `f` | \"(\" `e` \")\" )\nf = [ C ] ( A | B | C )",
    "r = ( `u` `v` | `v` `u` | { A } `u` )\nu = [ A ] [ B ] [ C ]\nv = ( A | B ) { C }",
};

// The speed-ups switched by the bits of AVariant: 1 way-list merging, 2 the
// memo, 4 the follow filter, 8 prediction. Variant 0 is the reference, all of
// them off.
constexpr int kVariants = 16;

TOptions Variant(int AVariant)
{
    TOptions o;
    o.Dedup = (AVariant & 1) != 0;
    o.Memo = (AVariant & 2) != 0;
    o.Follow = (AVariant & 4) != 0;
    o.Predict = (AVariant & 8) != 0;
    return o;
}

// A random grammar of rules r, r1, r2 ...: sequences of the terminals A, B, C
// and ",", options, repetitions, groups of alternatives (some with an ε
// alternative) and calls to later rules, so there is no recursion.
class TRandomGrammar
{
public:
    explicit TRandomGrammar(std::mt19937 &AGen) : fGen(AGen) {}

    QString Make()
    {
        fRules = Pick(2, 4);
        QString text;
        for (fRule = 0; fRule < fRules; ++fRule)
            text += Name(fRule) + QStringLiteral(" = ") + Sequence(0) + QLatin1Char('\n');
        return text;
    }

private:
    int Pick(int AFrom, int ATo) { return std::uniform_int_distribution<int>(AFrom, ATo)(fGen); }
    static QString Name(int ARule) { return ARule == 0 ? QStringLiteral("r") : QStringLiteral("r%1").arg(ARule); }

    QString Sequence(int ADepth)
    {
        QStringList items;
        const int n = Pick(1, 3);
        for (int i = 0; i < n; ++i)
            items << Item(ADepth);
        return items.join(QLatin1Char(' '));
    }

    QString Item(int ADepth)
    {
        static const char *const terminals[] = {"A", "B", "C", "\",\""};
        const int kind = ADepth >= 2 ? Pick(0, 1) : Pick(0, 5);
        switch (kind) {
        case 0:
            return QString::fromLatin1(terminals[Pick(0, 3)]);
        case 1:
            if (fRule + 1 < fRules)
                return QLatin1Char('`') + Name(Pick(fRule + 1, fRules - 1)) + QLatin1Char('`');
            return QString::fromLatin1(terminals[Pick(0, 3)]);
        case 2:
            return QStringLiteral("[ ") + Sequence(ADepth + 1) + QStringLiteral(" ]");
        case 3:
            return QStringLiteral("{ ") + Sequence(ADepth + 1) + QStringLiteral(" }");
        default: {
            QStringList alts;
            const int n = Pick(2, 3);
            bool empty = false;
            for (int i = 0; i < n; ++i) {
                // At most one ε: two give every way twice over, which only
                // tests how fast the limits stop the parse.
                const bool eps = !empty && Pick(0, 4) == 0;
                empty = empty || eps;
                alts << (eps ? QStringLiteral("ε") : Sequence(ADepth + 1));
            }
            return QStringLiteral("( ") + alts.join(QStringLiteral(" | ")) + QStringLiteral(" )");
        }
        }
    }

    std::mt19937 &fGen;
    int fRules = 0;
    int fRule = 0;
};

QString RandomText(std::mt19937 &AGen, const char *AAlphabet[], int AAlphabetSize, int AMaxLength)
{
    std::uniform_int_distribution<int> len(0, AMaxLength);
    std::uniform_int_distribution<int> pick(0, AAlphabetSize - 1);
    QStringList words;
    const int n = len(AGen);
    for (int i = 0; i < n; ++i)
        words << QString::fromLatin1(AAlphabet[pick(AGen)]);
    return words.join(QLatin1Char(' '));
}

} // namespace

TEST(GrammarEquivalence, SpeedUpsGiveTheReferenceResults)
{
    const char *alphabet[] = {"a", "b", "c", "a", "b", ",", "+", "(", ")"};
    std::mt19937 gen(12345);
    int accepted = 0;
    for (const char *grammarText : kAmbiguousGrammars) {
        TvxGrammar g(QString::fromUtf8(grammarText), Table(), TvxPredicateTable());
        for (int i = 0; i < 300; ++i) {
            const QString text = RandomText(gen, alphabet, 9, 9);
            const TOutcome expected = Parse(g, text, QStringLiteral("r"), Variant(0));
            if (expected.Ok)
                ++accepted;
            for (int variant = 1; variant < kVariants; ++variant)
                EXPECT_EQ(Parse(g, text, QStringLiteral("r"), Variant(variant)), expected)
                    << grammarText << " / " << text.toStdString() << " / variant " << variant;
        }
    }
    EXPECT_GT(accepted, 50); // the inputs exercise complete parses, not only failures
}

bool TooComplex(const TOutcome &AOutcome)
{
    return !AOutcome.Ok && AOutcome.Message.startsWith(QStringLiteral("The statement is too complex to parse."));
}

// Guards on alternatives and bodies, predicates inside sequences, exit guards,
// exit sets and token sets in ambiguous rules: a single way runs on alone
// and hands over to the way lists at each of them, and at each choice that
// reading ahead leaves open, then goes on alone again.
TEST(GrammarEquivalence, GuardsAndPredicatesGiveTheReferenceResults)
{
    TvxPredicateTable preds;
    preds.Register(QStringLiteral("notB"), TvxPredicateTable::ExcludeKinds({KeywordKind("b")}));
    preds.Register(QStringLiteral("secondNotC"), TvxPredicateTable::ExcludeSecondKinds({KeywordKind("c")}));
    preds.Register(QStringLiteral("never"), TvxPredicateTable::When([](const TvxBaseParser &) { return false; }));
    const char *const grammars[] = {
        "r = { `p` } [ `q` ]\np = ( ?notB A | A B | ?secondNotC `q` C )\nq = [ B ]~?notB { C } ( A | ε )",
        "r = `x` { \",\" ?notB `x` }~?secondNotC\nx = ( `y` | `y` `y` | A [ `y` ] )\n"
        "y = ( A | B | ( A B | B A ) [ C ] )",
        "r = [ `s` ] `s` [ `s` ]~<A C>\ns = { ( A | ?notB B ) } ( C | ε ) [ A ]",
        "r = { `ab` [ C ] } [ \",\" `r` ]\nab = ( `set` | A `set` | ?never A )\n@set set = A B",
    };
    const char *alphabet[] = {"a", "b", "c", "a", "b", ","};
    std::mt19937 gen(4242);
    int accepted = 0;
    for (const char *grammarText : grammars) {
        TvxGrammar g(QString::fromUtf8(grammarText), Table(), preds);
        for (int i = 0; i < 300; ++i) {
            const QString text = RandomText(gen, alphabet, 6, 9);
            TOptions reference = Variant(0);
            reference.WayPointLimit = 20000;
            const TOutcome expected = Parse(g, text, QStringLiteral("r"), reference);
            if (TooComplex(expected))
                continue;
            if (expected.Ok)
                ++accepted;
            for (int variant = 1; variant < kVariants; ++variant) {
                TOptions o = Variant(variant);
                o.WayPointLimit = reference.WayPointLimit;
                const TOutcome out = Parse(g, text, QStringLiteral("r"), o);
                if (!TooComplex(out)) {
                    EXPECT_EQ(out, expected) << grammarText << " / " << text.toStdString() << " / variant " << variant;
                }
            }
        }
    }
    EXPECT_GT(accepted, 100);
}

// Random grammars and random texts: the winning way, the concrete tree and the
// error token agree with the reference whatever speed-ups are on. A parse
// that one configuration gives up as too complex (the reference is
// exponential on some grammars, the memo without merging too) is not compared.
TEST(GrammarEquivalence, RandomGrammarsAgreeWithTheReference)
{
    const char *alphabet[] = {"a", "b", "c", ","};
    std::mt19937 gen(20261214);
    TRandomGrammar grammars(gen);
    int loaded = 0;
    int accepted = 0;
    int failed = 0;
    int skipped = 0;
    while (loaded < 120) {
        const QString grammarText = grammars.Make();
        std::unique_ptr<TvxGrammar> g;
        try {
            g = std::make_unique<TvxGrammar>(grammarText, Table(), TvxPredicateTable());
        } catch (const EvxGrammarError &) {
            continue; // a repetition that can match nothing: rejected by design
        }
        ++loaded;
        for (int i = 0; i < 25; ++i) {
            const QString text = RandomText(gen, alphabet, 4, 7);
            TOptions reference = Variant(0);
            reference.WayPointLimit = 20000;
            const TOutcome expected = Parse(*g, text, QStringLiteral("r"), reference);
            if (TooComplex(expected)) {
                ++skipped;
                continue;
            }
            ++(expected.Ok ? accepted : failed);
            for (int variant = 1; variant < kVariants; ++variant) {
                TOptions o = Variant(variant);
                o.WayPointLimit = reference.WayPointLimit;
                const TOutcome out = Parse(*g, text, QStringLiteral("r"), o);
                if (TooComplex(out)) {
                    ++skipped;
                    continue;
                }
                ASSERT_EQ(out, expected) << grammarText.toStdString() << " / " << text.toStdString()
                                         << " / variant " << variant;
            }
        }
    }
    // Both complete parses and failures are compared; few are left out.
    EXPECT_GT(accepted, 200);
    EXPECT_GT(failed, 1000);
    EXPECT_LT(skipped, (accepted + failed) / 10) << accepted << " " << failed << " " << skipped;
}

QString KindList(const TvxKindSet &ASet)
{
    QStringList list;
    for (int k : ASet.Kinds())
        list << QString::number(k);
    return list.join(QLatin1Char(','));
}

// Everything computed for a node of a rule: nullability, FIRST, FOLLOW,
// look-ahead and the predicted alternative per kind, its children's after it.
QString ComputedSets(const TvxGrammarNode &ANode)
{
    QString out = QStringLiteral("%1 n%2 f[%3] w[%4] l[%5] p[")
                      .arg(int(ANode.Type))
                      .arg(ANode.Nullable)
                      .arg(KindList(ANode.First), KindList(ANode.Follow), KindList(ANode.Lookahead));
    for (size_t k = 0; k < ANode.Predict.size(); ++k)
        if (ANode.Predict[k] != -1)
            out += QStringLiteral("%1:%2 ").arg(k).arg(ANode.Predict[k]);
    out += QLatin1Char(']');
    for (const TvxGrammarNode &child : ANode.Children)
        out += QLatin1Char('(') + ComputedSets(child) + QLatin1Char(')');
    return out;
}

// Rule name -> what was computed for the rule and its body.
std::map<QString, QString> ComputedSets(const TvxGrammar &AGrammar)
{
    std::map<QString, QString> result;
    for (int i = 0; i < AGrammar.RuleCount(); ++i) {
        const TvxGrammarRule &rule = AGrammar.Rule(i);
        result[rule.Name] = QStringLiteral("n%1 f[%2] w[%3] ")
                                .arg(rule.Nullable)
                                .arg(KindList(rule.First), KindList(rule.Follow)) +
                            ComputedSets(rule.Body);
    }
    return result;
}

// The sets are fixed points of the grammar: writing its rules in another
// order (callers before or after the rules they call, through recursion)
// computes the same sets for every rule and node.
TEST(Grammar, ComputedSetsDoNotDependOnTheOrderOfRules)
{
    std::vector<QString> grammars(std::begin(kAmbiguousGrammars), std::end(kAmbiguousGrammars));
    // Mutual and self recursion, nullable rules called first, a rule no one calls.
    grammars.push_back(QStringLiteral("r = `a` { \",\" `a` }\na = [ `b` ] ( A | \"(\" `r` \")\" )\n"
                                      "b = { B } C [ `c` ]\nc = [ `d` ] ( A | \"(\" `a` \")\" )\n"
                                      "d = ( C | B `b` )\nu = `n` `d` A\nn = [ A ] { B }"));
    std::mt19937 gen(20261216);
    TRandomGrammar random(gen);
    while (grammars.size() < 60) {
        const QString text = random.Make();
        try {
            TvxGrammar check(text, Table(), TvxPredicateTable());
        } catch (const EvxGrammarError &) {
            continue;
        }
        grammars.push_back(text);
    }
    for (const QString &text : grammars) {
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        const std::map<QString, QString> expected = ComputedSets(TvxGrammar(text, Table(), TvxPredicateTable()));
        QStringList reversed = lines;
        std::reverse(reversed.begin(), reversed.end());
        QStringList rotated = lines;
        std::rotate(rotated.begin(), rotated.begin() + 1, rotated.end());
        for (const QStringList &order : {reversed, rotated}) {
            const QString reordered = order.join(u'\n');
            EXPECT_EQ(ComputedSets(TvxGrammar(reordered, Table(), TvxPredicateTable())), expected)
                << text.toStdString() << "\nreordered:\n"
                << reordered.toStdString();
        }
    }
}

TEST(GrammarEquivalence, SqlGrammarVariantsAgree)
{
    const char *texts[] = {
        "select c1, c2 + 1 as s, f(c3, 2) from t1 left join t2 on t1.k = t2.k where c1 = 1 or not c2 like 'x'",
        "select * from (select c1 from t1) as q1, t3 where exists (select 1) order by c1 desc, 2",
        "select t1.* , c1 c2 from s1.t1 t1 where c1 between 1 and 2 and c2 in (1, 2, 3) group by c1 having c1 > 1",
        "select c1 from t1 union all select c2 from t2 union select (select c3) from t3",
        "select f(*), - - c1 * (c2 + c3) / 2 from t1 where (c1 = 1) and ((c2 <> 3))",
        "select c1 from t1 where c1 = ",
        "select c1 c2 c3 from t1",
        "select f(g(f(c1 = 1, 2), h(x1)), f(f(f(1))))",
    };
    for (const char *text : texts) {
        const TOutcome expected =
            Parse(SqlGrammarTables(), QString::fromLatin1(text), QStringLiteral("selectStatement"), Variant(0));
        for (int variant = 1; variant < kVariants; ++variant)
            EXPECT_EQ(Parse(SqlGrammarTables(), QString::fromLatin1(text), QStringLiteral("selectStatement"),
                            Variant(variant)),
                      expected)
                << text << " / variant " << variant;
    }
}

// Token kinds that every kind set of a grammar holds alike share one class,
// and the look-ahead automata keep one edge per class: a kind read after
// another of its class takes the edge the first one made. Kinds a terminal
// names, the end of the text and kinds an exit set or a guard tells apart keep
// classes of their own. Every text parses as it does without prediction, in
// the order that makes the later kinds of a class reuse the edges.
TEST(GrammarEquivalence, KindClassesOfTheLookaheadAgreeWithTheReference)
{
    TvxPredicateTable preds = SqlPredicates();
    const QString grammar = QStringLiteral("r = ( *any keyword* A | *any keyword* B | `kw` C | `kw` `kw` D )"
                                           " [ `n` ]~<OR> [ OR ]\n"
                                           "@set kw = SELECT FROM WHERE\n"
                                           "n = { `kw` | AND }");
    const TvxGrammar g(grammar, Table(), preds);
    const TvxLookaheadShape &shape = *g.LookaheadShape();
    ASSERT_TRUE(shape.Usable);
    const auto classOf = [&shape](const char *AWord) { return shape.ClassOf[size_t(KeywordKind(AWord))]; };
    EXPECT_EQ(classOf("select"), classOf("from"));
    EXPECT_EQ(classOf("select"), classOf("where"));
    EXPECT_EQ(classOf("group"), classOf("having"));
    EXPECT_NE(classOf("group"), classOf("select"));
    EXPECT_NE(classOf("and"), classOf("group")); // the repetition's look-ahead
    EXPECT_NE(classOf("or"), classOf("group"));  // the exit set
    for (const char *alone : {"a", "b", "c", "d", "or"}) {
        for (const char *other : {"a", "b", "c", "d", "or", "select", "group", "and"}) {
            if (qstrcmp(alone, other) != 0) {
                EXPECT_NE(classOf(alone), classOf(other)) << alone << " " << other;
            }
        }
    }
    EXPECT_NE(shape.ClassOf[kEof], shape.ClassOf[kIdent]);
    EXPECT_EQ(shape.ClassOf[kIdent], shape.ClassOf[kInt]); // neither is read anywhere
    EXPECT_LT(shape.ClassCount, g.KindCount());

    const char *texts[] = {"group a",        "having b",      "select c",      "from c",   "where b",
                           "group where d",  "select from d", "from select c", "having c", "where where",
                           "select a where", "from b and or", "where d",       "a",        "group select d",
                           "from a select and from or", "having b or", "distinct where a"};
    for (const char *text : texts) {
        const TOutcome expected = Parse(g, QString::fromLatin1(text), QStringLiteral("r"), Variant(0));
        for (int variant = 1; variant < kVariants; ++variant)
            EXPECT_EQ(Parse(g, QString::fromLatin1(text), QStringLiteral("r"), Variant(variant)), expected)
                << text << " / variant " << variant;
    }
}

// Rules that begin before the same few token kinds run the same way: after a
// warm-up, such runs are taken from the thread's table. They must give what
// interpreting gives, also where the text around them differs: deeper
// nesting against the depth limit, comments between the tokens, a partial
// token inside, a failure right after them.
TEST(GrammarEquivalence, KeptRunsGiveTheReferenceResults)
{
    const char *texts[] = {
        "select c1, c2 from t1 where c1 = 1 and c2 = 2",
        "select c1, c2 from t1 where c1 = 1 and c2 = ",
        "select c1, /* a */ c2 -- b\n from t1 where c1 = 1 and /* c */ c2 = 2",
        "select c1, c2 from t1 where c1 = 'x and c2 = 2",
        "select c1, c2 c3 c4 from t1 where c1 = 1",
        "select f(c1, 2), (c1 + 1) * 2 from t1 as q1, t2 where not c1 like 'x' or c2 in (1, 2)",
        "select (((c1 + 1))), ((((c2)))) from t1 where ((c1 = 1)) and (((c2 = 2)))",
    };
    // Warm the tables of every option set, then compare each text with the
    // reference: twice, so the second round takes the runs the first kept.
    for (int round = 0; round < 2; ++round) {
        for (const char *text : texts) {
            const QString t = QString::fromLatin1(text);
            const TOutcome expected = Parse(SqlGrammarTables(), t, QStringLiteral("selectStatement"), Variant(0));
            for (int variant = 8; variant < kVariants; ++variant)
                EXPECT_EQ(Parse(SqlGrammarTables(), t, QStringLiteral("selectStatement"), Variant(variant)), expected)
                    << text << " / variant " << variant << " / round " << round;
        }
    }

    // The same runs met at every depth around the limit: a run kept at a
    // shallow level is taken deeper down only where the limit allows it.
    QString grammar = QStringLiteral("r = `e1` { \"+\" `e1` }\n");
    for (int i = 1; i < 6; ++i)
        grammar += QStringLiteral("e%1 = `e%2`\n").arg(i).arg(i + 1);
    grammar += QStringLiteral("e6 = ( A [ B ] | \"(\" `e1` \")\" )\n");
    TvxGrammar g(grammar, Table(), TvxPredicateTable());
    auto nested = [](int ALevels) -> QString {
        return QStringLiteral("(a b) + ") + QString(ALevels, QLatin1Char('(')) + QStringLiteral("a b") +
               QString(ALevels, QLatin1Char(')'));
    };
    for (int levels = 1; levels < 6; ++levels) {
        for (int depth = 1; depth < 45; ++depth) {
            TOptions reference = Variant(0);
            reference.MaxDepth = depth;
            TOptions fast = Variant(15);
            fast.MaxDepth = depth;
            EXPECT_EQ(Parse(g, nested(levels), QStringLiteral("r"), fast),
                      Parse(g, nested(levels), QStringLiteral("r"), reference))
                << levels << " levels, depth limit " << depth;
        }
    }
}

// A thread's table of kept runs is bounded: texts with many different runs
// fill it, it is emptied and fills again, while a rule whose runs are seldom
// found is left to the interpreter for a while and then tried again. Through
// all of that, every parse gives what interpreting gives. Half the groups
// here are the same (the group rule pays for its look-ups) and the others
// random among 8^7 (nearly each adds a run), so the table fills more than
// once; then the same grammar parses texts of random groups only; some
// texts end in a bad token.
TEST(GrammarEquivalence, KeptRunsStayExactAsTheTableFillsAndEmpties)
{
    TvxGrammar g(QStringLiteral("r = { `g` \",\" }\n"
                                "g = `x` `x` `x` `x` `x` `x` `x`\n"
                                "x = ( A | B | C | D | *identifier* | *integer* | \"*\" | \"=\" )\n"),
                 Table(), TvxPredicateTable());
    std::mt19937 gen(5050);
    const char *words[] = {"a", "b", "c", "d", "x1", "7", "*", "="};
    auto text = [&](int AGroups, bool ARepeatHalf, bool ABadEnd) {
        QStringList groups;
        for (int i = 0; i < AGroups; ++i) {
            QStringList group;
            const bool same = ARepeatHalf && gen() % 2 == 0;
            for (int j = 0; j < 7; ++j)
                group << QString::fromLatin1(same ? "a" : words[gen() % 8]);
            groups << group.join(QLatin1Char(' '));
        }
        QString t = groups.join(QStringLiteral(" , ")) + QStringLiteral(" ,");
        if (ABadEnd)
            t += QStringLiteral(" a b ,");
        return t;
    };
    const TOptions fast = Variant(15);
    for (int i = 0; i < 200; ++i) {
        const bool bad = i % 10 == 9;
        const QString t = text(400, i < 160, bad);
        const TOutcome expected = Parse(g, t, QStringLiteral("r"), Variant(0));
        ASSERT_EQ(expected.Ok, !bad) << "text " << i;
        ASSERT_EQ(Parse(g, t, QStringLiteral("r"), fast), expected) << "text " << i;
    }
}

// A run that asked what may follow its rule's call (may the option's skip
// take the next token?) is taken only where the call it meets answers the
// same: here e's run over "a + b" before ")" is kept where nothing but ")"
// follows e, and must not be taken where "+" may follow it too.
TEST(GrammarEquivalence, KeptRunsAskTheirCallersAgain)
{
    TvxGrammar g(QStringLiteral("r = { ( \"(\" `e` \")\" | D \"(\" `e` \"+\" B \")\" | C `e` ) \",\" }\n"
                                "e = A [ \"+\" B ]\n"),
                 Table(), TvxPredicateTable());
    const char *texts[] = {"( a + b ) ,", "d ( a + b ) ,", "( a + b ) , d ( a + b ) , c a + b ,",
                           "d ( a + b ) , ( a + b ) , c a + b ,", "d ( a + b ) , ( a + b + b ) ,"};
    int accepted = 0;
    for (int round = 0; round < 2; ++round)
        for (const char *text : texts) {
            const QString t = QString::fromLatin1(text);
            const TOutcome expected = Parse(g, t, QStringLiteral("r"), Variant(0));
            accepted += expected.Ok;
            for (int variant = 8; variant < kVariants; ++variant)
                EXPECT_EQ(Parse(g, t, QStringLiteral("r"), Variant(variant)), expected)
                    << text << " / variant " << variant << " / round " << round;
        }
    EXPECT_EQ(accepted, 8);
}

// Runs taken one after another read overlapping tokens: the next look-up
// goes on with the tokens the last one read past its end. What it goes on
// with must be what reading afresh gives: the same kinds, and the same end
// where a partial token or the end of the text stops the reading.
TEST(GrammarEquivalence, KeptRunsMoveTheirTokensOn)
{
    TvxGrammar g(QStringLiteral("r = { `p` [ \",\" ] }\n"
                                "p = `x` `x`\n"
                                "x = ( A | B | C | *integer* )\n"),
                 Table(), TvxPredicateTable());
    const struct
    {
        const char *Text;
        bool Ok;
    } cases[] = {
        {"a b a b a b a b", true},
        {"a b c a b c a", false}, // the last run lacks its second token
        {"a b , a b /* k */ c a , b c", true},
        {"a b a b a b /* open", true},  // an open comment at the end stops the last window
        {"a b a b a 'open", false},     // a partial string inside the last run
        {"a b a b 1 2 a b , 3", false},
        {"a b a b a b a b a b a b a b a b a b a b", true},
    };
    for (int round = 0; round < 2; ++round)
        for (const auto &c : cases) {
            const QString t = QString::fromLatin1(c.Text);
            const TOutcome expected = Parse(g, t, QStringLiteral("r"), Variant(0));
            EXPECT_EQ(expected.Ok, c.Ok) << c.Text;
            for (int variant = 8; variant < kVariants; ++variant)
                EXPECT_EQ(Parse(g, t, QStringLiteral("r"), Variant(variant)), expected)
                    << c.Text << " / variant " << variant << " / round " << round;
        }
}

// A predicate that reads only the settings lets the runs that pass it be kept,
// but only for parses with the same settings: runs kept under one answer are
// never taken under another, and a predicate whose settings make it read the
// tokens again is run again. Settings change from parse to parse on the same
// thread here, so each parse finds runs kept under the others' settings.
TEST(GrammarEquivalence, KeptRunsFollowTheSettingsOfTheirPredicates)
{
    static QStringList declared; // the words ?declared keeps from starting a name
    TvxPredicateTable preds;
    preds.Register(QStringLiteral("loose"),
                   TvxPredicateTable::When([](const TvxBaseParser &AParser) { return !AParser.StrictLogicalExpressions(); }));
    preds.Register(
        QStringLiteral("declared"),
        [](TvxBaseParser &AParser, TvxWayPointsList &AWays) { return AParser.ExcludeWaysByTexts(AWays, declared); },
        [](const TvxBaseParser &) { return declared.isEmpty() ? TvxPredicateSettled::Keeps : TvxPredicateSettled::Reads; });
    TvxGrammar g(QStringLiteral("r = { `x` \",\" }\n"
                                "x = ( A [ ?loose B ] [ ?declared *identifier* ] | C `y` )\n"
                                "y = [ ?loose A ] ( ?declared *identifier* | D )\n"),
                 Table(), preds);
    const char *texts[] = {"a b , a x1 , c a d , c zz ,", "a b zz , c zz , c a x1 ,", "a zz , a b , c d ,",
                           "a , a x1 , a zz , c a zz ,"};
    const QStringList lists[] = {{}, {QStringLiteral("zz")}};
    int accepted = 0;
    int failed = 0;
    for (int round = 0; round < 3; ++round)
        for (int setting = 0; setting < 4; ++setting) {
            declared = lists[setting & 1];
            for (const char *text : texts) {
                const QString t = QString::fromLatin1(text);
                TOptions reference = Variant(0);
                reference.Strict = (setting & 2) != 0;
                const TOutcome expected = Parse(g, t, QStringLiteral("r"), reference);
                ++(expected.Ok ? accepted : failed);
                for (int variant = 8; variant < kVariants; ++variant) {
                    TOptions o = Variant(variant);
                    o.Strict = reference.Strict;
                    EXPECT_EQ(Parse(g, t, QStringLiteral("r"), o), expected)
                        << text << " / variant " << variant << " / setting " << setting << " / round " << round;
                }
            }
        }
    declared.clear();
    // Each text parses under some settings and fails under others.
    EXPECT_GT(accepted, 0);
    EXPECT_GT(failed, 0);
}

// --- Limits ---------------------------------------------------------------------------

TEST(GrammarLimits, WayCapGivesACleanError)
{
    // Every split of a run of a's into "a" and "a a" is a way: without merging
    // the ways grow exponentially; the cap stops that with a parse error.
    const QString g = QStringLiteral("r = { ( A | A A ) }");
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words << QStringLiteral("a");
    const QString text = words.join(QLatin1Char(' '));
    const int64_t before = WayPointsCache().LiveCount();

    TOptions merged;
    merged.WayPointLimit = 20000;
    EXPECT_TRUE(Parse(g, text, merged).Ok);

    TOptions unmerged;
    unmerged.Dedup = false;
    unmerged.Memo = false;
    unmerged.WayPointLimit = 20000;
    TOutcome out = Parse(g, text, unmerged);
    EXPECT_FALSE(out.Ok);
    EXPECT_TRUE(out.Message.startsWith(QStringLiteral("The statement is too complex to parse.")));
    EXPECT_EQ(WayPointsCache().LiveCount(), before);
}

// A lone way that runs through the a's and meets a choice both of whose
// alternatives go on hands its decisions over to the way lists at once: the
// way it unrolls is the reference's, and the way-point limit counts each of
// those decisions as a point, as if they had been marked one by one.
TEST(GrammarLimits, HandedOverDecisionsCountAsWayPoints)
{
    const QString g = QStringLiteral("r = { A } ( B C | B { C } )");
    const QString text = QStringLiteral("a a a a a a a a b c");
    TOptions plain;
    plain.Dedup = false;
    plain.Memo = false;
    plain.Follow = false;
    plain.Predict = false;
    const TOutcome expected = Parse(g, text, plain);
    ASSERT_TRUE(expected.Ok);
    EXPECT_EQ(Parse(g, text), expected);

    const int64_t before = WayPointsCache().LiveCount();
    // The root and the nine decisions of the repetition are live when the
    // choice is met, before any way of it is marked.
    int least = 0;
    for (int limit = 1; limit <= 40 && !least; ++limit) {
        TOptions capped;
        capped.WayPointLimit = limit;
        const TOutcome out = Parse(g, text, capped);
        if (out.Ok) {
            least = limit;
            EXPECT_EQ(out, expected);
        } else {
            EXPECT_TRUE(TooComplex(out)) << limit;
        }
    }
    EXPECT_GT(least, 10);
    EXPECT_EQ(WayPointsCache().LiveCount(), before);
}

TEST(GrammarLimits, WorkLimitStopsExponentialTime)
{
    // Each level of f(f(...)) is read as an expression and as a condition:
    // without the memo the work doubles per level while few ways are alive.
    QString text = QStringLiteral("select ");
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("f(");
    text += QLatin1Char('1');
    for (int i = 0; i < 40; ++i)
        text += QLatin1Char(')');
    TOptions memo;
    memo.WayPointLimit = 100000;
    TOutcome ok = Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"), memo);
    EXPECT_TRUE(ok.Ok) << ok.Message.toStdString();
    TOptions plain = memo;
    plain.Memo = false;
    TOutcome out = Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"), plain);
    EXPECT_FALSE(out.Ok);
    EXPECT_TRUE(out.Message.startsWith(QStringLiteral("The statement is too complex to parse.")));
}

TEST(GrammarLimits, DeepNestingGivesACleanError)
{
    QString text = QStringLiteral("select ");
    for (int i = 0; i < 3000; ++i)
        text += QLatin1Char('(');
    text += QLatin1Char('1');
    for (int i = 0; i < 3000; ++i)
        text += QLatin1Char(')');
    const int64_t before = WayPointsCache().LiveCount();
    TOutcome out = Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"));
    EXPECT_FALSE(out.Ok);
    EXPECT_TRUE(out.Message.startsWith(QStringLiteral("The statement is too complex to parse.")));
    EXPECT_EQ(WayPointsCache().LiveCount(), before);
    // Moderate nesting parses.
    EXPECT_TRUE(Parse(SqlGrammarTables(), QStringLiteral("select ((((((1))))))"), QStringLiteral("selectStatement")).Ok);
}

// A grammar with twelve precedence rules per bracket level: its depth limit
// follows from that, so 200 brackets parse and 3,000 fail cleanly.
TEST(GrammarLimits, DepthLimitFollowsTheRulesPerBracketLevel)
{
    TvxGrammar g(TwelvePrecedenceLevels(), Table(), TvxPredicateTable());
    auto nested = [](int ALevels) -> QString {
        return QString(ALevels, QLatin1Char('(')) + QStringLiteral("a + a") + QString(ALevels, QLatin1Char(')'));
    };
    const int64_t before = WayPointsCache().LiveCount();
    // With the default of five rules a level, 200 levels are too deep here.
    EXPECT_TRUE(Parse(g, nested(200)).Message.startsWith(QStringLiteral("The statement is too complex to parse.")));
    g.SetRulesPerBracketLevel(12);
    EXPECT_EQ(g.DepthLimit(), TvxGrammar::BracketLevelLimit * 12);
    const TOutcome ok = Parse(g, nested(200));
    EXPECT_TRUE(ok.Ok) << ok;
    const TOutcome deep = Parse(g, nested(3000));
    EXPECT_FALSE(deep.Ok);
    EXPECT_TRUE(deep.Message.startsWith(QStringLiteral("The statement is too complex to parse."))) << deep;
    EXPECT_EQ(WayPointsCache().LiveCount(), before);
}

// The main thread's stack bounds come from its size limit: with the limit
// lowered to 1 MB, nesting the rule-depth limit would allow fails cleanly
// instead of running off the stack. Run in a fresh process, whose main thread
// has not parsed yet (the bounds are read once a thread).
TEST(GrammarLimits, MainThreadStackLimitGivesACleanError)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            rlimit limit{};
            getrlimit(RLIMIT_STACK, &limit);
            limit.rlim_cur = 1024 * 1024;
            if (setrlimit(RLIMIT_STACK, &limit) != 0)
                std::_Exit(2);
            TvxGrammar g(TwelvePrecedenceLevels(), Table(), TvxPredicateTable());
            g.SetRulesPerBracketLevel(1000); // the depth limit stays far off
            const QString text = QString(20000, QLatin1Char('(')) + QStringLiteral("a + a") +
                                 QString(20000, QLatin1Char(')'));
            const TOutcome out = Parse(g, text);
            std::_Exit(!out.Ok && out.Message.startsWith(QStringLiteral("The statement is too complex to parse."))
                           ? 0
                           : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(GrammarThreads, ParsesOnSeveralThreadsAgree)
{
    // Each thread has its own way points, way lists and memo storage; the
    // grammar tables are shared read-only.
    const QString text = QStringLiteral("select c1, f(c2, 3) from t1 where c1 = 1 or c2 like 'x' order by c1");
    const TOutcome expected = Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"));
    ASSERT_TRUE(expected.Ok);
    std::vector<TOutcome> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                results[t] = Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement"));
        });
    for (auto &th : threads)
        th.join();
    for (const TOutcome &r : results)
        EXPECT_EQ(r, expected);
}

// A parser's lookups of the builders by rule name are made once for a
// grammar and builders set and taken by the parsers of other threads: a new
// thread's parser builds with the builders it was given, not with another
// set's, and a set changed since the lookups were made is looked up again.
TEST(GrammarThreads, BuilderLookupsTakenFromAnotherThreadFollowTheBuilders)
{
    const int entry = SqlGrammarTables().RuleIndex(QStringLiteral("selectStatement"));
    QStringList calls;
    auto recorder = [&](const QString &AName) {
        return [&calls, AName](TvxGrammarParser &, const TvxConcreteNode &) {
            calls << AName;
            return TvxOwned<TastNode>();
        };
    };
    TvxRuleBuilders first;
    first.Register(QStringLiteral("selectStatement"), recorder(QStringLiteral("first")));
    TvxRuleBuilders second;
    second.Register(QStringLiteral("selectStatement"), recorder(QStringLiteral("second")));
    auto build = [&](const TvxRuleBuilders &ABuilders) {
        calls.clear();
        TToyScanner scanner;
        scanner.Init(QStringLiteral("select c1 from t1"));
        TToyParser parser(&scanner, nullptr, SqlGrammarTables(), &ABuilders);
        parser.Build(*parser.ParseTree(entry, QStringLiteral("Parse failed.")));
        return calls.join(QLatin1Char(' '));
    };
    EXPECT_EQ(build(first), QStringLiteral("first"));
    std::thread([&] {
        EXPECT_EQ(build(first), QStringLiteral("first"));
        EXPECT_EQ(build(second), QStringLiteral("second"));
    }).join();
    first.Register(QStringLiteral("selectStatement"), recorder(QStringLiteral("changed")));
    EXPECT_EQ(build(first), QStringLiteral("changed"));
    std::thread([&] {
        EXPECT_EQ(build(first), QStringLiteral("changed"));
        EXPECT_EQ(build(second), QStringLiteral("second"));
    }).join();
}

// A grammar's first parses, made by several new threads at once: each makes
// its own look-ahead tables while they share what is made per grammar (the
// replay program, made by whichever thread comes first). A copy of the
// grammar, whose nodes are its own, parses alike; so do new grammars loaded
// after the earlier ones are gone.
TEST(GrammarThreads, FirstParsesOfANewGrammarOnSeveralThreadsAgree)
{
    const QString texts[] = {
        QStringLiteral("select c1, f(c2, 3) from t1 where c1 = 1 or c2 like 'x' order by c1"),
        QStringLiteral("select f(((((c1))))) from t1 where ((c1 = 1)) and c2 in (1, (select c3 from t2))"),
        QStringLiteral("select c1 from t1 where ((c1) = "), // fails: the error is the same everywhere
    };
    std::vector<TOutcome> expected;
    for (const QString &text : texts)
        expected.push_back(Parse(SqlGrammarTables(), text, QStringLiteral("selectStatement")));
    ASSERT_TRUE(expected[0].Ok) << expected[0];
    ASSERT_TRUE(expected[1].Ok) << expected[1];
    ASSERT_FALSE(expected[2].Ok) << expected[2];
    for (int round = 0; round < 3; ++round) {
        const auto loaded = std::make_unique<TvxGrammar>(SqlGrammar(), Table(), SqlPredicates());
        const auto copy = std::make_unique<TvxGrammar>(*loaded);
        const TvxGrammar *grammars[] = {loaded.get(), copy.get()};
        std::vector<std::vector<TOutcome>> results(4);
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        for (size_t t = 0; t < results.size(); ++t)
            threads.emplace_back([&, t] {
                ++ready;
                while (ready < static_cast<int>(results.size()))
                    std::this_thread::yield();
                for (const QString &text : texts)
                    results[t].push_back(Parse(*grammars[t % 2], text, QStringLiteral("selectStatement")));
            });
        for (auto &th : threads)
            th.join();
        for (const auto &r : results)
            EXPECT_EQ(r, expected) << "round " << round;
    }
}

// Nested brackets on a thread that has not parsed before, where every table
// the thread keeps (memo store, kept runs, way-point blocks) starts empty:
// nesting of several depths, closed and left open, gives the reference
// result with each speed-up, and the failing parses, thrown out through the
// rule levels, leave no way point held.
TEST(GrammarThreads, NestedBracketsOnANewThreadGiveTheReferenceResults)
{
    struct TCase
    {
        int Depth;
        bool Closed;
    };
    const TCase cases[] = {{1, true}, {1, false}, {9, true}, {9, false}, {80, true}, {80, false}};
    auto text = [](const TCase &ACase) {
        QString t = QStringLiteral("select f(") + QString(ACase.Depth, QLatin1Char('(')) + QStringLiteral("c1");
        if (ACase.Closed)
            t += QString(ACase.Depth, QLatin1Char(')')) + QStringLiteral(") from t1");
        return t;
    };
    std::vector<TOutcome> expected;
    for (const TCase &c : cases) {
        expected.push_back(Parse(SqlGrammarTables(), text(c), QStringLiteral("selectStatement"), Variant(0)));
        ASSERT_EQ(expected.back().Ok, c.Closed) << c.Depth << " " << expected.back();
    }
    for (int v = 0; v < kVariants; ++v) {
        std::vector<TOutcome> results;
        int64_t held = -1;
        std::thread([&] {
            const int64_t before = WayPointsCache().LiveCount();
            for (const TCase &c : cases)
                results.push_back(Parse(SqlGrammarTables(), text(c), QStringLiteral("selectStatement"), Variant(v)));
            held = WayPointsCache().LiveCount() - before;
        }).join();
        EXPECT_EQ(results, expected) << "variant " << v;
        EXPECT_EQ(held, 0) << "variant " << v;
    }
}

// A parser that gave up on a text nested past its depth limit, thrown out
// through rule levels that held ways aside and kept their results, is left
// as it was: it holds no way point, and with its limit back it parses nested
// texts, closed and left open, as a new parser does. With each speed-up.
TEST(GrammarLimits, AParserThatGaveUpOnDepthParsesTheNextTextsAsANewOne)
{
    auto text = [](int ADepth, bool AClosed) {
        QString t = QStringLiteral("select f(") + QString(ADepth, QLatin1Char('(')) + QStringLiteral("c1");
        if (AClosed)
            t += QString(ADepth, QLatin1Char(')')) + QStringLiteral(") from t1");
        return t;
    };
    const std::pair<int, bool> after[] = {{9, true}, {80, true}, {80, false}};
    const int entry = SqlGrammarTables().RuleIndex(QStringLiteral("selectStatement"));
    for (int v = 0; v < kVariants; ++v) {
        const TOptions o = Variant(v);
        const int64_t before = WayPointsCache().LiveCount();
        TToyScanner scanner;
        TToyParser parser(&scanner, nullptr, SqlGrammarTables());
        parser.SetUseDedup(o.Dedup);
        parser.SetUseMemo(o.Memo);
        parser.SetUseFollow(o.Follow);
        parser.SetUsePrediction(o.Predict);
        auto run = [&](const QString &AText) {
            scanner.Init(AText);
            return ParseWith(parser, entry);
        };
        const int limit = parser.MaxDepth();
        parser.SetMaxDepth(60);
        for (bool closed : {true, false}) {
            const TOutcome deep = run(text(80, closed));
            EXPECT_TRUE(TooComplex(deep)) << "variant " << v << " " << deep;
            EXPECT_EQ(WayPointsCache().LiveCount(), before) << "variant " << v;
        }
        parser.SetMaxDepth(limit);
        for (const auto &[depth, closed] : after)
            EXPECT_EQ(run(text(depth, closed)),
                      Parse(SqlGrammarTables(), text(depth, closed), QStringLiteral("selectStatement"), o))
                << "variant " << v << ", " << depth << (closed ? " closed" : " open");
    }
}
