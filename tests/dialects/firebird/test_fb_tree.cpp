// The Firebird dialect beyond what cases/ shows as text: the scanner's token
// kinds, the version gates of the grammar, the trees and spellings of its own
// parts, cloning, the provider's versions, answers and paging, and its
// keyword and function lists.
#include "FBTree.h"

#include "common/scanner_render.h"

#include "core/vxProviderRegistries.h"
#include "dialects/firebird/FBNodes.h"
#include "dialects/firebird/FBScan.h"
#include "metadata/catalog/vxCatalogSQL.h"
#include "platform/Resources.h"

#include <set>

using namespace fb_test;

namespace {

// --- scanner --------------------------------------------------------------------------

TEST(FBScanner, TokenKinds)
{
    // Each row pairs a source text with its complete rendering: the token kind, then the source
    // text in square brackets, with a bare underscore for blanks. In "1x10" the integer ends
    // before the x because the hex form starts with a zero, so the rest becomes the name x10. In
    // the same way "s.*" is one token, while "s.c" is three.
    struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        {"a$b rdb$db_key", "identifier[a$b] _ RDB$DB_KEY[rdb$db_key]"},
        {"1e 1e+5 1.5E-3 0X1f 1x10", "real[1e]! _ real[1e+5] _ real[1.5E-3] _ hex integer[0X1f] _ integer[1] identifier[x10]"},
        {"s.* s.c .5", "identifier[s] \".*\"[.*] _ identifier[s] \".\"[.] identifier[c] _ real[.5]"},
        {"x'41' X'4a' x1", "hex string[x'41'] _ hex string[X'4a'] _ identifier[x1]"},
        {"?= ? = :=", "\"?=\"[?=] _ question parameter[?] _ \"=\"[=] _ colon parameter[:] \"=\"[=]"},
        // a block comment ends at its first "*/" (they do not nest)
        {"/* a /* b */ c", "block comment[/* a /* b */] _ identifier[c]"},
        {"_ ^ ` \\", "unknown character[_] _ unknown character[^] _ unknown character[`] _ unknown character[\\]"},
    };
    // The whole rendering is compared as one string, so a token too many, a missing one or a
    // different split fails the row, and the streamed text tells which row it was.
    for (const auto &c : cases)
        EXPECT_EQ(RenderTokens<FBScanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(FBScanner, KeywordKindsFollowTheList)
{
    // The kind numbers are pinned exactly, so a change that renumbers the keywords fails here. The
    // upper-case SELECT and the lower-case rdb$db_key are both found, so a lookup accepts either
    // case.
    EXPECT_EQ(FBScanner::KeywordKind(u"SELECT"), 227);
    EXPECT_EQ(FBScanner::KeywordKind(u"rdb$db_key"), 206);
    // This counts the scanner's own list. The editor's list, checked in KeywordListForTheEditor,
    // is a separate one with 311 entries, and the two need not hold the same words.
    EXPECT_EQ(FBScanner::Keywords().size(), 337u);
    // Names the provider's keyword list has but the scanner reads as names.
    for (const char16_t *name : {u"upper", u"lower", u"gen_id", u"char_length"})
        EXPECT_EQ(FBScanner::KeywordKind(name), -1);
}

// --- trees ------------------------------------------------------------------------------

class FBTree : public FBTreeTest
{
protected:
    // Prints a node with keywords in first-upper form, which makes the dialect's own mixed
    // spellings such as DateAdd visible.
    QString Spelled(TastNode *ANode)
    {
        Fast->SetKeywordFormat(akfFirstUpper);
        const QString text = Sql(ANode);
        // The builder is shared with Sql, so the upper-case format has to come back; assertions
        // that call Sql directly, such as the one on "Upper(DISTINCT a)", rely on it.
        Fast->SetKeywordFormat(akfUpperCase);
        return text;
    }
    // Whether the text parses with the provider's current version.
    bool Parses(const QString &AText, TvxParseEntry AEntry = TvxParseEntry::Select)
    {
        // Only EvxSQLError counts as "does not parse". Any other exception leaves the helper and
        // fails the test, so a different kind of failure cannot pass for a version gate.
        try {
            return ParseAny(AText, AEntry) != nullptr;
        } catch (const EvxSQLError &) {
            return false;
        }
    }
    // Looks only at the first select block, so the statement must have at least one. The result
    // can be null when the block has no such extender, which is why callers assert it before
    // reading its fields.
    static TFirebirdSQLSubQuerySelectExpressionExtender *BlockExtender(TSQLSubSelectStatement *AStatement)
    {
        return IBExtender<TFirebirdSQLSubQuerySelectExpressionExtender>(AStatement->Items(0));
    }
};

// Every gate is tested from both sides: the text must fail at Before and parse at From. For the
// CASE row that means a failure at svFirebird1 and success at svFirebird1_5. Testing only one side
// would miss a gate that had moved or vanished.
TEST_F(FBTree, VersionGates)
{
    struct
    {
        const char *Text;
        TvxFirebirdVersion Before, From;
    } gates[] = {
        {"select case when a > 1 then 2 end from t", svFirebird1, svFirebird1_5},
        {"select * from (select a from t) q", svFirebird1_5, svFirebird2},
        {"select * from t cross join u", svFirebird1_5, svFirebird2},
        {"select * from t where a similar to 'x%'", svFirebird2, svFirebird2_5},
        {"select next value for g from t", svFirebird1_5, svFirebird2},
        {"select rank() over (partition by a order by b) from t", svFirebird2_5, svFirebird3},
        {"select a from t where b is not true", svFirebird2_5, svFirebird3},
        {"select a from t where b and not c", svFirebird2_5, svFirebird3},
        {"select a from t natural left join u", svFirebird2_5, svFirebird3},
        {"select a from t order by a offset 1 rows", svFirebird2_5, svFirebird3},
    };
    for (const auto &g : gates) {
        const QString text = QString::fromLatin1(g.Text);
        // Parses works with the provider's current version, so the version has to be set before
        // each of the two calls.
        Provider->SetServerVersion(g.Before);
        EXPECT_FALSE(Parses(text)) << g.Text;
        Provider->SetServerVersion(g.From);
        EXPECT_TRUE(Parses(text)) << g.Text;
    }
}

// One statement fills three places: FIRST and SKIP go to the extender of the select block, ROWS
// and FOR UPDATE to the extender of the statement, and DISTINCT and ORDER BY to the common nodes.
TEST_F(FBTree, FirstSkipAndStatementParts)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT FIRST 10 SKIP 5 DISTINCT a FROM t ORDER BY a ROWS 1 TO 10 FOR UPDATE OF a"));
    ASSERT_TRUE(st);
    TFirebirdSQLSubQuerySelectExpressionExtender *block = BlockExtender(st.get());
    // An ASSERT rather than an EXPECT, because the next lines go through these pointers.
    ASSERT_TRUE(block && block->First);
    // Count comes from FIRST and Skip from SKIP; the different values 10 and 5 would show the two
    // being swapped.
    EXPECT_EQ(Sql(block->First->Count.get()), QStringLiteral("10"));
    EXPECT_EQ(Sql(block->First->Skip.get()), QStringLiteral("5"));
    EXPECT_TRUE(dynamic_cast<TSQLSubQuerySelectModeDistinct *>(
        As<TSQLSubQuerySelectExpression>(st->Items(0))->SelectMode.get()));
    auto *statement = IBExtender<TFirebirdSQLSelectStatementExtender>(st.get());
    ASSERT_TRUE(statement && statement->Rows && statement->ForUpdate);
    // A non-null ForUpdate is not enough: the node must be the dialect's own class and not just
    // some common clause.
    EXPECT_TRUE(dynamic_cast<TFirebirdSQLForUpdateClause *>(statement->ForUpdate.get()));
    EXPECT_TRUE(st->OrderBy);
}

// The inputs mix upper and lower case while Printed has one fixed form, so the spelling must come
// from the nodes and the keyword format, not from the source text. STARTING with and without WITH
// stay distinct, so printing does not normalise what the user wrote.
TEST_F(FBTree, OwnPartsPrintInTheServersOrderAndSpelling)
{
    struct
    {
        const char *Text, *Printed;
    } cases[] = {
        {"SELECT FIRST 5 SKIP 10 a FROM t", "Select First 5 Skip 10 a From t"},
        {"SELECT TRANSACTION tr DISTINCT a FROM t", "Select Transaction tr Distinct a From t"},
        {"SELECT a FROM t ROWS 2 TO 4 FOR UPDATE OF a, b", "Select a From t Rows 2 To 4 For Update Of a, b"},
        {"select a from t where x > 1 plan (t natural) order by a",
         "Select a From t Where x > 1 Plan (t Natural) Order By a"},
        {"select a from t where a not containing 'x' and a starting 'y' and a starting with 'z'",
         "Select a From t Where a Not Containing 'x' And a Starting 'y' And a Starting With 'z'"},
        {"select dateadd(1 day to d), datediff(day, a, b), x at time zone 'UTC' from t",
         "Select DateAdd(1 Day To d), DateDiff(Day, a, b), x At Time Zone 'UTC' From t"},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st) << c.Text;
        EXPECT_EQ(Spelled(st.get()), QString::fromLatin1(c.Printed));
    }
}

// The plan prints from its stored tokens, yet keywords still follow the keyword format: ORDER
// becomes Order and INDEX becomes Index, while the name pk stays as written. The stored part
// includes the outer brackets but not the word PLAN.
TEST_F(FBTree, PlanIsKeptAsATokenList)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t PLAN (t ORDER pk INDEX (i1, i2))"));
    ASSERT_TRUE(st);
    TFirebirdSQLSubQuerySelectExpressionExtender *block = BlockExtender(st.get());
    ASSERT_TRUE(block && block->Plan);
    EXPECT_EQ(Spelled(block->Plan.get()), QStringLiteral("(t Order pk Index (i1, i2))"));
    // PLAN takes no comma list of plain streams at its top.
    EXPECT_FALSE(Parses(QStringLiteral("SELECT a FROM t, u PLAN (t NATURAL, u NATURAL)")));
}

TEST_F(FBTree, CloningKeepsTheDialectParts)
{
    // The text uses each of the dialect's parts at block level and at statement level, so a part
    // that Clone forgets is missing from the copy's printed text.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(
        "select transaction tr first 3 skip 1 a from t plan (t natural) rows 2 to 4 for update of a"));
    ASSERT_TRUE(st);
    // The caller owns the clone, hence the unique_ptr.
    std::unique_ptr<TSQLSelectStatement> copy(st->Clone(Ctx()));
    EXPECT_EQ(Spelled(copy.get()), Spelled(st.get()));
    // Equal text covers ROWS and FOR UPDATE; the block parts are also looked up in the copy
    // itself, through its own extender.
    TFirebirdSQLSubQuerySelectExpressionExtender *block = BlockExtender(copy.get());
    ASSERT_TRUE(block && block->Transaction && block->First && block->Plan);
}

TEST_F(FBTree, PredicatesAndQuantifiers)
{
    // Negation is a flag on the predicate node, not a separate NOT node around it, so code that
    // looks for the predicate finds it in both forms.
    auto distinct = Logical(QStringLiteral("a IS NOT DISTINCT FROM b"));
    auto *node = As<TSQLExpressionIsDistinctFrom>(distinct.get());
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->HaveNot);
    auto starting = Logical(QStringLiteral("a NOT STARTING WITH 'x'"));
    auto *start = As<TSQLExpressionStarting>(starting.get());
    ASSERT_TRUE(start);
    // HaveWith remembers whether the optional WITH was written, which lets the printer give back
    // either form.
    EXPECT_TRUE(start->HaveNot && start->HaveWith);
    // A quantifier is kept for any function.
    auto upper = Expr(QStringLiteral("UPPER(DISTINCT a)"));
    ASSERT_TRUE(upper);
    // Two sources of spelling meet here: the function name prints as Upper although it was typed
    // in capitals, while DISTINCT follows the current keyword format.
    EXPECT_EQ(Sql(upper.get()), QStringLiteral("Upper(DISTINCT a)"));
    // TRIM without FROM is an ordinary call; with FROM the special form.
    EXPECT_TRUE(dynamic_cast<TSQLExpressionFunction *>(Expr(QStringLiteral("TRIM(x)")).get()));
    EXPECT_TRUE(dynamic_cast<TSQLExpressionNodesList *>(Expr(QStringLiteral("TRIM(LEADING 'a' FROM x)")).get()));
}

// Unlike the texts in VersionGates, LIST(a) parses on both sides of its gate; only the class of
// the node changes. Code that asks whether a query aggregates therefore depends on the version set
// here.
TEST_F(FBTree, ListIsAnAggregateFromVersion2)
{
    Provider->SetServerVersion(svFirebird2);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionAggregate *>(Expr(QStringLiteral("LIST(a)")).get()));
    // The automatic setting must behave like version 2 here; the parser gets the number 20 for it,
    // as VersionAndDetectionGoTogether checks.
    Provider->SetServerVersion(svFirebirdAuto);
    EXPECT_TRUE(dynamic_cast<TSQLExpressionAggregate *>(Expr(QStringLiteral("LIST(a)")).get()));
    Provider->SetServerVersion(svFirebird1_5);
    auto call = Expr(QStringLiteral("LIST(a)"));
    EXPECT_FALSE(dynamic_cast<TSQLExpressionAggregate *>(call.get()));
    EXPECT_TRUE(dynamic_cast<TSQLExpressionFunction *>(call.get()));
}

// 200 nested brackets parse; 3,000 fail with the clean "too complex" error;
// a long list parses.
TEST_F(FBTree, NestedBracketsUpToTheDepthLimit)
{
    // Wraps the inner text in ALevels bracket pairs. With 2 levels the first row gives "SELECT ((a
    // + 1)) FROM t".
    auto text = [](int ALevels, const char *ABefore, const char *AInner, const char *AAfter) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')')) + QString::fromLatin1(AAfter);
    };
    // The three rows reach brackets by different ways: a select item, a bracketed condition and a
    // bracketed operand. The last two both start with "WHERE (((a", so only the later text shows
    // which one it is.
    const struct
    {
        const char *Before, *Inner, *After;
    } cases[] = {
        {"SELECT ", "a + 1", " FROM t"},
        {"SELECT a FROM t WHERE ", "a = 1", ""},
        {"SELECT a FROM t WHERE ", "a + 1", " = 2"},
    };
    for (const auto &c : cases) {
        EXPECT_NE(ParseAny(text(200, c.Before, c.Inner, c.After)), nullptr) << c.Before << c.Inner;
        // The error has to arrive as an ordinary EvxSQLError with this message. Recursion without
        // a limit could exhaust the stack and end the whole test program instead.
        try {
            ParseAny(text(3000, c.Before, c.Inner, c.After));
            // Reaching this line means that no limit was applied, so it is recorded as a failure
            // and the remaining rows still run.
            ADD_FAILURE() << "3,000 brackets parsed: " << c.Before << c.Inner;
        } catch (const EvxSQLError &E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
    // The limit is on depth, not length: 2,000 items from "a0 + 1" to "a1999 + 1" stand side by
    // side, once as the select list and once inside IN.
    QStringList items;
    for (int i = 0; i < 2000; ++i)
        items << QStringLiteral("a%1 + 1").arg(i);
    auto wide = Parse<TSQLSelectStatement>(QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
                                           QStringLiteral(" FROM t WHERE x IN (") + items.join(u',') +
                                           QStringLiteral(")"));
    ASSERT_TRUE(wide);
    EXPECT_EQ(As<TSQLSubQuerySelectExpression>(wide->Items(0))->SelectItems->Count(), 2000);
}

// --- provider -------------------------------------------------------------------------

TEST_F(FBTree, VersionAndDetectionGoTogether)
{
    // The version and the detection flag are two views of one state: svFirebirdAuto goes with
    // detection on, and a concrete version goes with detection off.
    EXPECT_EQ(Provider->ServerVersion(), svFirebirdAuto);
    EXPECT_TRUE(Provider->DetectServerVersion());
    EXPECT_EQ(TvxFirebirdSyntaxProvider::ParserServerVersion(Provider->ServerVersion()), 20);
    Provider->SetServerVersion(svFirebird3);
    EXPECT_FALSE(Provider->DetectServerVersion());
    EXPECT_EQ(TvxFirebirdSyntaxProvider::ParserServerVersion(Provider->ServerVersion()), 30);
    Provider->SetDetectServerVersion(true);
    EXPECT_EQ(Provider->ServerVersion(), svFirebirdAuto);
    // Switching detection off must leave a concrete version. It is svFirebird4, not the
    // svFirebird3 set earlier, so the earlier choice is not remembered.
    Provider->SetDetectServerVersion(false);
    EXPECT_EQ(Provider->ServerVersion(), svFirebird4);
}

TEST(FBVersions, DetectedNumbersAndTexts)
{
    // A number maps to the nearest known version at or below it: 2.1.3 gives svFirebird2 because
    // it has not reached 2.5, and 5.0.0 gives svFirebird4, the highest one these rows expect.
    struct
    {
        const char *Text;
        TvxFirebirdVersion Version;
    } cases[] = {{"2.1.3", svFirebird2}, {"2.5.9", svFirebird2_5}, {"3.0.1", svFirebird3},
                 {"4.0.0", svFirebird4}, {"5.0.0", svFirebird4}};
    for (const auto &c : cases)
        EXPECT_EQ(TvxFirebirdSyntaxProvider::VersionOfNumber(FirebirdParseServerVersion(QString::fromLatin1(c.Text))),
                  c.Version)
            << c.Text;
}

TEST_F(FBTree, AnswersFollowTheVersion)
{
    // These answers have to agree with the grammar: derived tables and CROSS JOIN are refused at
    // 1.5 in VersionGates too, and a caller that trusted a wrong answer would write SQL that the
    // parser rejects.
    Provider->SetServerVersion(svFirebird1_5);
    EXPECT_FALSE(Provider->IsSupportDerivedTables());
    EXPECT_FALSE(Provider->IsSupportOrderByAlias());
    EXPECT_FALSE(Provider->IsSupportCrossJoin());
    EXPECT_TRUE(Provider->IsSupportNullOrdering());
    QStringList names;
    Provider->GetPrefixed1ParamAggregateNames(names);
    // This matches ListIsAnAggregateFromVersion2, where LIST is a plain function call at 1.5.
    EXPECT_FALSE(names.contains(QStringLiteral("List")));
    Provider->SetServerVersion(svFirebird1);
    EXPECT_FALSE(Provider->IsSupportNullOrdering());
    Provider->SetServerVersion(svFirebird3);
    EXPECT_TRUE(Provider->IsSupportDerivedTables());
    EXPECT_TRUE(Provider->IsSupportCTE());
    EXPECT_TRUE(Provider->IsSupportCrossJoin());
    EXPECT_FALSE(Provider->IsSupportSchemas());
    EXPECT_FALSE(Provider->IsFixedSizeType(QStringLiteral("VARCHAR")));
    EXPECT_TRUE(Provider->IsFixedSizeType(QStringLiteral("INTEGER")));
    // Hex strings are a token kind of their own in the scanner, so code that looks for string
    // literals needs both ids.
    EXPECT_EQ(Provider->GetStringTokenIds(), (std::vector<int>{fbtkString, fbtkHexString}));
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("Firebird"));
    // The query reads at most one row, since only its columns are of interest.
    EXPECT_EQ(Provider->GetQueryToLoadFieldsForObject(QStringLiteral("*"), QStringLiteral("T")),
              QStringLiteral("select first 1 * from T a"));
}

TEST_F(FBTree, PagingWritesFirstAndSkip)
{
    Provider->SetServerVersion(svFirebird3); // OFFSET / FETCH
    // An empty Offset or Count means that this part is not wanted. With both empty an existing
    // FIRST is removed, as in the third row, but ROWS and FETCH stay.
    struct
    {
        const char *Query, *Offset, *Count, *Expected;
    } cases[] = {
        {"SELECT a FROM t ORDER BY a", "20", "10", "Select First 10 Skip 20 a From t Order By a"},
        {"SELECT a FROM t", "", "10", "Select First 10 a From t"},
        {"SELECT first 3 a FROM t rows 5", "", "", "Select a From t Rows 5"},
        // A page replaces ROWS and OFFSET / FETCH: FIRST never goes beside them.
        {"SELECT a FROM t ORDER BY a ROWS 5", "1", "2", "Select First 2 Skip 1 a From t Order By a"},
        {"SELECT a FROM t ORDER BY a OFFSET 1 ROW FETCH NEXT 3 ROWS ONLY", "", "2", "Select First 2 a From t Order By a"},
        {"SELECT a FROM t FETCH FIRST ROW ONLY", "", "", "Select a From t Fetch First Row Only"},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Query));
        ASSERT_TRUE(st);
        // TransformQueryLimits hands back a statement that the caller must free.
        std::unique_ptr<TSQLSubSelectStatement> paged(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(c.Offset), QString::fromLatin1(c.Count)));
        ASSERT_TRUE(paged) << c.Query;
        EXPECT_EQ(Spelled(paged.get()), QString::fromLatin1(c.Expected)) << c.Query;
    }
    // FIRST belongs to a single select block, so written into the first branch it would limit that
    // branch alone. The result therefore has one outer block, which carries FIRST 10 for the union
    // as a whole.
    auto un = Parse<TSQLSelectStatement>(QStringLiteral("select a from t union select b from u"));
    ASSERT_TRUE(un);
    std::unique_ptr<TSQLSubSelectStatement> paged(Provider->TransformQueryLimits(un.get(), QString(),
                                                                                 QStringLiteral("10")));
    ASSERT_TRUE(paged);
    ASSERT_EQ(paged->Count(), 1);
    EXPECT_TRUE(Spelled(paged.get()).startsWith(QStringLiteral("Select First 10 "))) << Spelled(paged.get()).toStdString();
    // The value begins with a valid digit, so checking just its start would not do; the entire
    // text has to be a number before it goes into the query.
    EXPECT_THROW(Provider->TransformQueryLimits(un.get(), QString(), QStringLiteral("1 union select 2")), EvxSQLError);
    // For this union an offset without a count is an error, not a SKIP on its own.
    EXPECT_THROW(Provider->TransformQueryLimits(un.get(), QStringLiteral("3"), QString()), EvxSQLError);
}

TEST_F(FBTree, ReadingTheLimits)
{
    QString offset, count;
    auto first = Parse<TSQLSelectStatement>(QStringLiteral("SELECT FIRST 5 a FROM t"));
    ASSERT_TRUE(first);
    // A missing SKIP leaves the offset empty instead of giving "0".
    EXPECT_TRUE(Provider->GetQueryLimits(first.get(), offset, count));
    EXPECT_EQ(count, QStringLiteral("5"));
    EXPECT_TRUE(offset.isEmpty());
    auto rows = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t ROWS 5"));
    ASSERT_TRUE(rows);
    // ROWS is not reported as a limit, although TransformQueryLimits does replace it when a page
    // is set.
    EXPECT_FALSE(Provider->GetQueryLimits(rows.get(), offset, count));
}

// --- resources ------------------------------------------------------------------------

TEST(FBResources, KeywordListForTheEditor)
{
    // The text is split at LF alone, so the resource must have plain LF line ends: with CR LF each
    // word would keep a CR and the lookup of "upper" below would fail. Empty parts are skipped, so
    // a final line end adds no word.
    const QStringList words = QString::fromUtf8(vxplatform::LoadResource(QStringLiteral("KEYWORDS"),
                                                             QStringLiteral("FIREBIRDSYNTAXPROVIDER_KEYWORDS")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(words.size(), 311);
    EXPECT_TRUE(words.contains(QStringLiteral("upper")));
    EXPECT_FALSE(words.contains(QStringLiteral("dateadd")));
}

// The completion list: records of four CR LF lines in UTF-8.
TEST(FBResources, FunctionListRecords)
{
    const QString text = QString::fromUtf8(
        vxplatform::LoadResource(QStringLiteral("FUNCTIONS"), QStringLiteral("FIREBIRDSYNTAXPROVIDER_FUNCTIONS")));
    // The closing line end is required because the split below then leaves exactly one empty part
    // at the end, which removeLast drops. Without it the last real line would be lost.
    ASSERT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    lines.removeLast();
    // The loop reads up to lines[i + 3], so an incomplete last record would run past the end of
    // the list.
    ASSERT_EQ(lines.size() % 4, 0);
    EXPECT_EQ(lines.size() / 4, 88);
    std::set<QString> keys;
    int snippets = 0;
    for (int i = 0; i < lines.size(); i += 4) {
        SCOPED_TRACE(lines[i].toStdString());
        // insert reports false for a key that is already there, so duplicate keys fail.
        EXPECT_TRUE(keys.insert(lines[i]).second);
        EXPECT_EQ(lines[i], lines[i].toLower());
        EXPECT_FALSE(lines[i + 1].isEmpty());
        // This looks for a backslash followed by the letter n, two characters. A real line feed
        // cannot be part of a field, as it would break the four-line record.
        EXPECT_TRUE(lines[i + 3].contains(QStringLiteral("\\n")));
        // Keys that start with three asterisks are counted as snippets. The others must mark where
        // the cursor goes, except for the three functions named below, which take no arguments.
        // With 22 snippets among 88 records, 63 are checked for the mark.
        if (lines[i].startsWith(QStringLiteral("***")))
            ++snippets;
        else if (lines[i] != QStringLiteral("gen_uuid") && lines[i] != QStringLiteral("pi") &&
                 lines[i] != QStringLiteral("rand"))
            EXPECT_TRUE(lines[i + 2].contains(QStringLiteral("%CURSOR%")));
    }
    EXPECT_EQ(snippets, 22);
    EXPECT_TRUE(keys.count(QStringLiteral("rdb$get_context")));
}

} // namespace
