// Grammar loading and the interpreted first and second passes.
#include "ToySql.h"

#include <gtest/gtest.h>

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
                << AValue.ErrorPos.col;
}

struct TOptions
{
    bool Dedup = true;
    bool Memo = true;
    bool Strict = true;
    bool AllowComments = true;
    int64_t WayPointLimit = 4000000;
    int MaxDepth = 1500;
};

TOutcome Parse(const TvxGrammar &AGrammar, const QString &AText, const QString &ARule = QStringLiteral("r"),
               const TOptions &AOptions = TOptions())
{
    TToyScanner scanner;
    scanner.Init(AText);
    scanner.SetAllowComments(AOptions.AllowComments);
    TToyParser parser(&scanner, nullptr, AGrammar);
    parser.SetUseDedup(AOptions.Dedup);
    parser.SetUseMemo(AOptions.Memo);
    parser.SetStrictLogicalExpressions(AOptions.Strict);
    parser.SetWayPointLimit(AOptions.WayPointLimit);
    parser.SetMaxDepth(AOptions.MaxDepth);
    TOutcome out;
    try {
        auto tree = parser.ParseTree(AGrammar.RuleIndex(ARule), QStringLiteral("Parse failed."));
        out.Ok = true;
        out.Way = parser.WinningWay();
        out.Tree = tree->Dump();
    } catch (const EvxSQLError &e) {
        out.ErrorToken = e.ErrorTokenValue();
        out.ErrorPos = e.ErrorPos();
        out.Message = e.Message();
    }
    return out;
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
    // Bulleted rule lines, continuation lines, comments, backticked names and
    // top-level alternatives all load into the same tables.
    const QString g = QStringLiteral("# comment\n"
                                     "- `r` = `item` { \",\" `item` }\n"
                                     "item = A\n"
                                     "     | *integer*\n"
                                     "     | ( B C )\n");
    TOutcome out = Parse(g, QStringLiteral("a, 1, b c"));
    ASSERT_TRUE(out.Ok);
    EXPECT_EQ(out.Tree, QStringLiteral("r(item/0(a) , item/1(1) , item/2(b c))"));
    EXPECT_EQ(out.Way, QStringLiteral("0011120"));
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
        return static_cast<TastNode *>(nullptr);
    });
    builders.Register(QStringLiteral("queryExpression"), [&](TvxGrammarParser &, const TvxConcreteNode &ANode) {
        calls << ANode.RuleName();
        const TvxConcreteNode &spec = ANode.Child(0);
        EXPECT_EQ(spec.RuleName(), QStringLiteral("querySpecification"));
        EXPECT_EQ(spec.TokenText(0), QStringLiteral("select"));
        EXPECT_TRUE(spec.HasTokenKind(KeywordKind("from")));
        // select-mode choice (ε), FROM taken, no WHERE, GROUP BY or HAVING.
        EXPECT_EQ(spec.Decisions(), (std::vector<int>{0, 1, 0, 0, 0}));
        return static_cast<TastNode *>(nullptr);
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

// --- Way-list merging and the memo never change a result ------------------------------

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

TEST(GrammarEquivalence, DedupAndMemoGiveThePlainResults)
{
    const char *alphabet[] = {"a", "b", "c", "a", "b", ",", "+", "(", ")"};
    std::mt19937 gen(12345);
    int accepted = 0;
    for (const char *grammarText : kAmbiguousGrammars) {
        TvxGrammar g(QString::fromUtf8(grammarText), Table(), TvxPredicateTable());
        for (int i = 0; i < 300; ++i) {
            const QString text = RandomText(gen, alphabet, 9, 9);
            TOptions plain;
            plain.Dedup = false;
            plain.Memo = false;
            const TOutcome expected = Parse(g, text, QStringLiteral("r"), plain);
            if (expected.Ok)
                ++accepted;
            for (int variant = 1; variant < 4; ++variant) {
                TOptions o;
                o.Dedup = (variant & 1) != 0;
                o.Memo = (variant & 2) != 0;
                EXPECT_EQ(Parse(g, text, QStringLiteral("r"), o), expected)
                    << grammarText << " / " << text.toStdString() << " / variant " << variant;
            }
        }
    }
    EXPECT_GT(accepted, 50); // the inputs exercise complete parses, not only failures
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
        TOptions plain;
        plain.Dedup = false;
        plain.Memo = false;
        const TOutcome expected =
            Parse(SqlGrammarTables(), QString::fromLatin1(text), QStringLiteral("selectStatement"), plain);
        for (int variant = 1; variant < 4; ++variant) {
            TOptions o;
            o.Dedup = (variant & 1) != 0;
            o.Memo = (variant & 2) != 0;
            EXPECT_EQ(Parse(SqlGrammarTables(), QString::fromLatin1(text), QStringLiteral("selectStatement"), o),
                      expected)
                << text << " / variant " << variant;
        }
    }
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
