// The InterBase dialect beyond what cases/ shows as text: the scanner's token
// kinds, the trees the grammar builds (flags the print does not show), the
// clause order and spellings of its own nodes, cloning, and the provider's
// answers and paging.
#include "IBTree.h"

#include "common/scanner_render.h"

#include "core/vxParser.h"
#include "core/vxProviderRegistries.h"
#include "dialects/interbase/IBNodes.h"
#include "dialects/interbase/IBScan.h"
#include "dialects/vxStartup.h"

using namespace ib_test;

namespace {

// --- scanner --------------------------------------------------------------------------

TEST(IBScanner, TokenKinds)
{
    // Each row pairs a source text with its rendered tokens: the kind, the token's text in
    // brackets, "_" for the blanks between, and a closing "!" on a token that is only partly
    // there, such as "1.e", "0x" or an unclosed string. In "01x" the digits end the integer and x
    // starts an identifier, so only 0 directly followed by x opens a hex integer.
    struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        {"Select1 rdb$relations", "identifier[Select1] _ identifier[rdb$relations]"},
        // a block comment ends at its first "*/" (they do not nest)
        {"/* x /* y */ z 1", "block comment[/* x /* y */] _ identifier[z] _ integer[1]"},
        {"a--b", "identifier[a] line comment[--b]"},
        {"0x1F 01x", "hex integer[0x1F] _ integer[01] identifier[x]"},
        {"1.e5 .5 1.e 0x", "real[1.e5] _ real[.5] _ real[1.e]! _ hex integer[0x]!"},
        {":id ? ?x @v :\"a b\" ?=",
         "colon parameter[:id] _ question parameter[?] _ question parameter[?x] _ at parameter[@v] _ colon "
         "parameter[:\"a b\"] _ \"?=\"[?=]"},
        // A lone "!" or "|" is a partial token, which no rule accepts.
        {"!x | a||b", "\"!=\"[!]! identifier[x] _ \"||\"[|]! _ identifier[a] \"||\"[||] identifier[b]"},
        {"\xc3\xa9 # % [", "unknown character[\xc3\xa9] _ unknown character[#] _ unknown character[%] _ unknown character[[]"},
        {"'it''s' \"a\"\"b\" 'open", "string['it''s'] _ quoted identifier[\"a\"\"b\"] _ string['open]!"},
        {"a !< b !> c != f <> e", "identifier[a] _ \"!<\"[!<] _ identifier[b] _ \"!>\"[!>] _ identifier[c] _ "
                                  "\"!=\"[!=] _ identifier[f] _ \"<>\"[<>] _ identifier[e]"},
    };
    // Both sides are decoded as UTF-8 because one row holds a two-byte character, which must come
    // out as one unknown token. Read as Latin-1, it would become two characters.
    for (const auto &c : cases)
        EXPECT_EQ(RenderTokens<IBScanner>(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Tokens)) << c.Text;
}

TEST(IBScanner, KeywordKindsFollowTheList)
{
    // The lookup ignores case, so both spellings of SELECT give 226, and a word that is not in the
    // list gives -1. The prefix "rdb$" decides nothing by itself: rdb$db_key is a keyword and
    // rdb$relations is an ordinary identifier.
    EXPECT_EQ(IBScanner::KeywordKind(u"SELECT"), 226);
    EXPECT_EQ(IBScanner::KeywordKind(u"select"), 226);
    EXPECT_EQ(IBScanner::KeywordKind(u"rdb$db_key"), 205);
    EXPECT_EQ(IBScanner::KeywordKind(u"rdb$relations"), -1);
    // An added or removed keyword changes the size, and one appended after cast also changes the
    // last entry, so either edit of the list shows up here.
    EXPECT_EQ(IBScanner::Keywords().size(), 290u);
    EXPECT_EQ(IBScanner::Keywords().back(), QStringLiteral("cast"));
}

// --- trees ------------------------------------------------------------------------------

class IBTree : public IBTreeTest
{
protected:
    // The print with the keyword spellings the nodes give.
    QString Spelled(TastNode *ANode)
    {
        // The format is state of the shared Fast object, so it is set back once the text is taken.
        // Otherwise a later Sql() in the same test would print Select where its expected text has
        // SELECT. It goes back to upper case as a fixed value, not to whatever was set before.
        Fast->SetKeywordFormat(akfFirstUpper);
        const QString text = Sql(ANode);
        Fast->SetKeywordFormat(akfUpperCase);
        return text;
    }
    static TIBSQLSelectStatementExtender *StatementExtender(TastNode *ANode)
    {
        return IBExtender<TIBSQLSelectStatementExtender>(ANode);
    }
    // PLAN and TRANSACTION are kept on a single SELECT block, while ROWS and FOR UPDATE are kept
    // on the whole statement. A test therefore has to pick the helper by clause; this one takes
    // the first block unless told otherwise.
    static TIBSQLSubQuerySelectExpressionExtender *BlockExtender(TSQLSubSelectStatement *AStatement, int AIndex = 0)
    {
        return IBExtender<TIBSQLSubQuerySelectExpressionExtender>(AStatement->Items(AIndex));
    }
};

TEST_F(IBTree, UnionKeepsItsAllFlag)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t union all SELECT b FROM u"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Count(), 2);
    // The flag sits on the block to the right of the operator. The first block has no operator
    // before it and stays false; the second carries the ALL of "union all".
    EXPECT_FALSE(st->Items(0)->All());
    EXPECT_TRUE(st->Items(1)->All());
    // The operator's text comes from the node, so the lower-case "union all" reads back as Union.
    // The ALL is not part of this text and has to be taken from the flag.
    EXPECT_EQ(st->Items(1)->UnionOperator(), QStringLiteral("Union"));
}

TEST_F(IBTree, RowsClauseFields)
{
    // TO and BY put their second number in the same field, ToBy, so the same checks hold for both
    // texts.
    for (const char *text : {"SELECT * FROM t ROWS 5 TO 10", "SELECT * FROM t ROWS 5 BY 10"}) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(text));
        ASSERT_TRUE(st);
        TIBSQLSelectStatementExtender *ext = StatementExtender(st.get());
        ASSERT_TRUE(ext && ext->Rows) << text;
        EXPECT_EQ(Sql(ext->Rows->Count.get()), QStringLiteral("5"));
        EXPECT_EQ(Sql(ext->Rows->ToBy.get()), QStringLiteral("10"));
        EXPECT_FALSE(ext->Rows->Percent);
    }
    // PERCENT and WITH TIES are flags beside the count. With no second number written, ToBy stays
    // null, so code that reads it must test it first.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM t ROWS 10 PERCENT WITH TIES"));
    ASSERT_TRUE(st);
    TIBSQLSelectStatementExtender *ext = StatementExtender(st.get());
    ASSERT_TRUE(ext && ext->Rows);
    EXPECT_TRUE(ext->Rows->Percent);
    EXPECT_TRUE(ext->Rows->WithTies);
    EXPECT_FALSE(ext->Rows->ToBy);
}

TEST_F(IBTree, PlanAndForUpdateNodes)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM t PLAN SORT MERGE (t NATURAL, u INDEX (i1, i2)) FOR UPDATE OF a, t.b"));
    ASSERT_TRUE(st);
    // Plan is held through a more general node type, so its kind and its items can be reached only
    // after the cast. The assertion stops the test before a null result would be used.
    auto *plan = dynamic_cast<TIBSQLPlanExpression *>(BlockExtender(st.get())->Plan.get());
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->PlanType, ptSortMerge);
    ASSERT_EQ(plan->Count(), 2);
    // The second item is "u INDEX (i1, i2)". Its children are the index names, which is why its
    // count is 2.
    auto *index = As<TIBSQLPlanItem>(plan->Items(1));
    ASSERT_TRUE(index);
    EXPECT_EQ(index->PlanItemType, piIndex);
    EXPECT_EQ(index->Count(), 2);
    TIBSQLSelectStatementExtender *ext = StatementExtender(st.get());
    ASSERT_TRUE(ext && ext->ForUpdate);
    EXPECT_EQ(ext->ForUpdate->Count(), 2);

    // FOR UPDATE without OF still creates its node, with no columns in it. Whether the clause is
    // there is told by the pointer and not by the count.
    auto plain = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM t FOR UPDATE"));
    ASSERT_TRUE(plain);
    ASSERT_TRUE(StatementExtender(plain.get())->ForUpdate);
    EXPECT_EQ(StatementExtender(plain.get())->ForUpdate->Count(), 0);
}

TEST_F(IBTree, OwnPartsPrintInTheServersOrderAndSpelling)
{
    // The expected text shows which spelling each node gives: Plan, Natural, Rows and To are in
    // mixed case, while FOR UPDATE OF is written in capitals even under the first-upper format.
    // The plan comes before ROWS, and FOR UPDATE closes the statement.
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("select a from t plan (t natural) rows 1 to 5 for update of a"));
    ASSERT_TRUE(st);
    EXPECT_EQ(Spelled(st.get()), QStringLiteral("Select a From t Plan (t Natural) Rows 1 To 5 FOR UPDATE OF a"));
    auto pct = Parse<TSQLSelectStatement>(QStringLiteral("select a from t rows 10 to 2 percent"));
    ASSERT_TRUE(pct);
    // A percentage's step is written with BY, whatever word was read.
    EXPECT_EQ(Spelled(pct.get()), QStringLiteral("Select a From t Rows 10 By 2 Percent"));
    // Inside PLAN, "order pk" belongs to the plan item and names an index. It must not be taken
    // for the start of an ORDER BY clause.
    auto order = Parse<TSQLSelectStatement>(QStringLiteral("select a from t plan (t order pk) "));
    ASSERT_TRUE(order);
    EXPECT_EQ(Spelled(order.get()), QStringLiteral("Select a From t Plan (t Order pk)"));
}

TEST_F(IBTree, PredicatesOfTheDialect)
{
    // A chain of ANDs becomes one node with three operands, not pairs nested in each other, so
    // Items(0) to Items(2) follow the order of the text.
    auto both = Logical(QStringLiteral("a CONTAINING 'x' and a NOT STARTING WITH 'y' and b starting 'z'"));
    auto *all = As<TSQLExpressionAnd>(both.get());
    ASSERT_TRUE(all);
    ASSERT_EQ(all->Count(), 3);
    auto *containing = As<TSQLExpressionContaining>(all->Items(0));
    ASSERT_TRUE(containing);
    EXPECT_FALSE(containing->HaveNot);
    EXPECT_TRUE(containing->IsLogical());
    // A NOT between the operand and STARTING is a flag of the predicate, with no separate negation
    // node around it. WITH is optional and HaveWith records whether it was written: true for the
    // second predicate, false for the third.
    auto *starting = As<TSQLExpressionStarting>(all->Items(1));
    ASSERT_TRUE(starting);
    EXPECT_TRUE(starting->HaveNot);
    EXPECT_TRUE(starting->HaveWith);
    auto *plain = As<TSQLExpressionStarting>(all->Items(2));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->HaveWith);

    // Without a left operand: CONTAINING does not stop a leading NOT.
    auto loose = Logical(QStringLiteral("NOT CONTAINING 'x'"), false);
    // With nothing on its left, NOT cannot be the predicate's own flag. It becomes a negation node
    // around a CONTAINING whose LExpression is null, so code that walks such trees must allow for
    // the missing operand.
    auto *negation = As<TSQLExpressionNot>(loose.get());
    ASSERT_TRUE(negation);
    auto *inner = As<TSQLExpressionContaining>(negation->LExpression.get());
    ASSERT_TRUE(inner);
    EXPECT_FALSE(inner->LExpression);
}

TEST_F(IBTree, CloningKeepsTheDialectParts)
{
    // The text uses the dialect's parts at each level: TRANSACTION and PLAN on the block, ROWS on
    // the statement, and NOT STARTING WITH inside the condition. A Clone that forgot one of them
    // would change the print compared below.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(
        "select transaction tr a from t where a not starting with 'x' plan join (t natural, u order i) rows 2 to 3"));
    ASSERT_TRUE(st);
    // Clone hands back a raw pointer, so the test takes ownership of the copy at once; the parsed
    // statement keeps its own tree.
    std::unique_ptr<TSQLSelectStatement> copy(st->Clone(Ctx()));
    EXPECT_EQ(Spelled(copy.get()), Spelled(st.get()));
    TIBSQLSubQuerySelectExpressionExtender *ext = BlockExtender(copy.get());
    ASSERT_TRUE(ext && ext->Transaction && ext->Plan);
    auto *plan = dynamic_cast<TIBSQLPlanExpression *>(ext->Plan.get());
    ASSERT_TRUE(plan);
    // The plan's kind and its item's kind are read from the copy as well, so the test does not
    // rest on the print alone.
    EXPECT_EQ(plan->PlanType, ptJoin);
    EXPECT_EQ(As<TIBSQLPlanItem>(plan->Items(1))->PlanItemType, piOrder);
}

TEST_F(IBTree, TypesAndFieldsHaveFixedSpellings)
{
    // The source texts vary in case but the spellings on the right are fixed, including mixed ones
    // such as BLOb and TimeStamp. Types of several words, like "national char varying", are
    // spelled word by word.
    ExpectStandardTypes({
        {"CAST(x AS DOUBLE PRECISION)", "Double _ Precision"},
        {"CAST(x AS blob)", "BLOb"},
        {"CAST(x AS national char varying(5))", "National _ Char _ Varying ( 5 )"},
        {"CAST(x AS numeric(10, 2))", "Numeric ( 10 , 2 )"},
        {"cast(x as timestamp)", "TimeStamp"},
    });
    // The field name of EXTRACT also gets its spelling from the dialect: weekday is read in lower
    // case and printed as WeekDay, while the operand d stays as written.
    auto extract = Expr(QStringLiteral("EXTRACT(weekday FROM d)"));
    ASSERT_TRUE(extract);
    EXPECT_EQ(Spelled(extract.get()), QStringLiteral("Extract(WeekDay From d)"));
}

// 200 nested brackets parse; 3,000 fail with the clean "too complex" error;
// a long list parses.
TEST_F(IBTree, NestedBracketsUpToTheDepthLimit)
{
    // The brackets always balance: two levels around "a + 1" with the first row's ends give
    // "SELECT ((a + 1)) FROM t". A failure at 3,000 levels therefore comes from the depth and not
    // from a malformed text.
    auto text = [](int ALevels, const char *ABefore, const char *AInner, const char *AAfter) -> QString {
        return QString::fromLatin1(ABefore) + QString(ALevels, QLatin1Char('(')) + QString::fromLatin1(AInner) +
               QString(ALevels, QLatin1Char(')')) + QString::fromLatin1(AAfter);
    };
    // The rows cover a select item, a bracketed condition and a bracketed value before a
    // comparison. In the last two a leading bracket may open either a condition or a value, and
    // only the text further on tells which.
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
        // Too much depth must end in an EvxSQLError. A parse that succeeds is recorded as a
        // failure, and another kind of exception passes this handler and fails the test. Only the
        // start of the message is compared, so what follows it may change.
        try {
            ParseAny(text(3000, c.Before, c.Inner, c.After));
            ADD_FAILURE() << "3,000 brackets parsed: " << c.Before << c.Inner;
        } catch (const EvxSQLError &E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("The statement is too complex to parse.")))
                << E.Message().toStdString();
        }
    }
    // The limit is on nesting and not on length. The same 2,000 sums stand side by side in the
    // select list and again in the IN list, and the count below proves that none was lost.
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

TEST_F(IBTree, ProviderAnswers)
{
    EXPECT_EQ(Provider->ServerName(), QStringLiteral("Interbase"));
    // Only text in single quotes counts as a string. Double quotes make a quoted identifier in
    // this dialect, as the scanner table shows, so that kind is not in the list.
    EXPECT_EQ(Provider->GetStringTokenIds(), std::vector<int>{ibtkString});
    EXPECT_FALSE(Provider->IsSupportDerivedTables());
    EXPECT_FALSE(Provider->IsSupportCrossJoin());
    EXPECT_FALSE(Provider->IsSupportSubQueryUnions());
    EXPECT_FALSE(Provider->IsSupportSchemas());
    EXPECT_FALSE(Provider->IsSupportDatabases());
    EXPECT_TRUE(Provider->IsSupportProcedures());
    EXPECT_FALSE(Provider->CanDetectServerVersion());
    // The names are matched without regard to case and may have two words. Character types are not
    // of a fixed size, whichever of their names is used; the three names in the next loop are.
    for (const char *name : {"national character", "NCHAR", "char varying", "VarChar"})
        EXPECT_FALSE(Provider->IsFixedSizeType(QString::fromLatin1(name))) << name;
    for (const char *name : {"integer", "blob", "timestamp"})
        EXPECT_TRUE(Provider->IsFixedSizeType(QString::fromLatin1(name))) << name;
    QStringList names;
    // The names come back through the list argument, and joining them checks their number, order
    // and spelling in one comparison.
    Provider->GetPrefixed1ParamAggregateNames(names);
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("Avg,Count,Max,Min,Sum"));
}

TEST_F(IBTree, PagingWritesRows)
{
    // The offset is the number of rows to skip, while ROWS counts from 1 and includes both ends:
    // skipping 20 and taking 10 gives 20 + 1 = 21 to 20 + 10 = 30. An empty offset gives the short
    // form ROWS 10, but a written 0 gives 1 TO 3. Blanks around the numbers are dropped, and two
    // empty limits remove the ROWS that was there.
    struct
    {
        const char *Query, *Offset, *Count, *Expected;
    } cases[] = {
        {"select a from t order by a", "20", "10", "SELECT a FROM t ORDER BY a ROWS 21 TO 30"},
        {"select a from t", "", "10", "SELECT a FROM t ROWS 10"},
        {"select a from t rows 1 to 5", "", "", "SELECT a FROM t"},
        {"select a from t rows 1 to 5", " 0 ", " 3 ", "SELECT a FROM t ROWS 1 TO 3"},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Query));
        ASSERT_TRUE(st);
        // The result is a statement of its own that the caller must free, so the parsed query can
        // still be printed afterwards and compared with a fresh parse of its text.
        std::unique_ptr<TSQLSubSelectStatement> paged(
            Provider->TransformQueryLimits(st.get(), QString::fromLatin1(c.Offset), QString::fromLatin1(c.Count)));
        ASSERT_TRUE(paged) << c.Query;
        EXPECT_EQ(Sql(paged.get()), QString::fromLatin1(c.Expected)) << c.Query;
        // The given query stays as it was.
        EXPECT_EQ(Sql(st.get()), Sql(Parse<TSQLSelectStatement>(QString::fromLatin1(c.Query)).get()));
    }
}

TEST_F(IBTree, PagingWrapsAUnionFirst)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t union select b from u"));
    ASSERT_TRUE(st);
    std::unique_ptr<TSQLSubSelectStatement> paged(Provider->TransformQueryLimits(st.get(), QStringLiteral("0"),
                                                                                 QStringLiteral("10")));
    ASSERT_TRUE(paged);
    ASSERT_EQ(paged->Count(), 1);
    // The limit has to apply to the combined rows, so the union moves into the FROM clause of a
    // new outer block. That is why the result has one block where the given statement had two.
    auto *outer = As<TSQLSubQuerySelectExpression>(paged->Items(0));
    ASSERT_TRUE(outer);
    EXPECT_TRUE(dynamic_cast<TSQLFromQuery *>(outer->From->Items(0)));
    // Only the end of the text is compared. Offset 0 and count 10 give 0 + 1 = 1 to 0 + 10 = 10.
    EXPECT_TRUE(Sql(paged.get()).endsWith(QStringLiteral(" ROWS 1 TO 10"))) << Sql(paged.get()).toStdString();
}

TEST_F(IBTree, PagingTakesWholeNumbersOnly)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t"));
    ASSERT_TRUE(st);
    // The limits arrive as text and end up in SQL, so whatever is not a whole number is refused
    // with an exception before a statement is built. A parameter such as :o is refused too,
    // although ROWS itself accepts parameters when parsed.
    EXPECT_THROW(Provider->TransformQueryLimits(st.get(), QString(), QStringLiteral("10; drop table t")),
                 EvxSQLError);
    EXPECT_THROW(Provider->TransformQueryLimits(st.get(), QStringLiteral(":o"), QStringLiteral("10")), EvxSQLError);
    // An offset without a count limits nothing it could say.
    EXPECT_THROW(Provider->TransformQueryLimits(st.get(), QStringLiteral("5"), QString()), EvxSQLError);
}

TEST_F(IBTree, ReadingTheLimitsOfRows)
{
    // This is paging in reverse: ROWS 21 TO 30 gives the offset 21 - 1 = 20 and the count 30 - 21
    // + 1 = 10. A single number is a count and leaves the offset empty, not 0. A percentage or a
    // parameter names no known number of rows, so the answer is false.
    struct
    {
        const char *Query;
        bool Has;
        const char *Offset, *Count;
    } cases[] = {
        {"select a from t rows 21 to 30", true, "20", "10"},
        {"select a from t rows 10", true, "", "10"},
        {"select a from t rows 10 percent", false, "", ""},
        {"select a from t rows :a to :b", false, "", ""},
        {"select a from t", false, "", ""},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Query));
        ASSERT_TRUE(st);
        // Both variables start as "x", so the rows that answer false also prove that the outputs
        // are emptied and not left untouched.
        QString offset = QStringLiteral("x"), count = QStringLiteral("x");
        EXPECT_EQ(Provider->GetQueryLimits(st.get(), offset, count), c.Has) << c.Query;
        EXPECT_EQ(offset, QString::fromLatin1(c.Offset)) << c.Query;
        EXPECT_EQ(count, QString::fromLatin1(c.Count)) << c.Query;
    }
}

TEST(IBRegistration, ComesAfterSQLiteAndBeforeFirebird)
{
    // Startup has to run before the registry is read, since the test looks at the order in which
    // it leaves the providers.
    StartupSyntaxCore();
    QStringList names;
    for (int i = 0; i < SyntaxProviders()->Count(); ++i)
        names << QString::fromLatin1(SyntaxProviders()->Items(i)->className());
    const int ib = names.indexOf(QStringLiteral("TvxIBSyntaxProvider"));
    // A class that is not found gives -1, so the position is asserted before the comparisons below
    // use it. On failure the message lists the registered class names.
    ASSERT_GE(ib, 0) << names.join(QLatin1Char(' ')).toStdString();
    // InterBase must follow SQLite directly, but Firebird only has to come somewhere later, so
    // other providers may be registered between those two.
    EXPECT_EQ(ib, names.indexOf(QStringLiteral("TvxSQLiteSyntaxProvider")) + 1);
    EXPECT_GT(names.indexOf(QStringLiteral("TvxFirebirdSyntaxProvider")), ib);
}

} // namespace
