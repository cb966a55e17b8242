// Conditions: AND/OR layout, splitting a condition from its left operand and
// joining it back, and the normalisation helpers.
#include "expr_fixture.h"

#include <functional>
#include <vector>

#include "core/vxConditionHelpers.h"
#include "core/vxIdentifiers.h"

using namespace vxplatform;

// ---------------------------------------------------------------------------
// Layout

TEST_F(ExprTest, DefaultLayoutBreaksAfterTopLevelOrOnly)
{
    // One builder serves several Cond calls in this test. Each expected text is complete, so the
    // build scope must start from an empty result.
    TSQLBuilder plain;
    // The makers return raw nodes. The unique_ptr owns the root and frees the operands with it,
    // before TearDown counts the nodes left in the context.
    std::unique_ptr<TSQLExpressionItem> orGroup(Or({Cmp("a", "=", "1"), Cmp("b", "=", "2")}));
    EXPECT_EQ(Cond(orGroup.get(), &plain), QStringLiteral("a = 1 Or\r\nb = 2"));

    std::unique_ptr<TSQLExpressionItem> andGroup(And({Cmp("a", "=", "1"), Cmp("b", "=", "2"), Cmp("c", "=", "3")}));
    EXPECT_EQ(Cond(andGroup.get(), &plain), QStringLiteral("a = 1 And b = 2 And c = 3"));

    // An OR group inside an AND is bracketed and not broken (it is not top level).
    std::unique_ptr<TSQLExpressionItem> mixed(
        And({Cmp("a", "=", "1"), Or({Cmp("b", "=", "2"), Cmp("c", "=", "3")})}));
    // The tree holds no bracket node here: the writer adds the pair itself, since And binds more
    // tightly than Or.
    EXPECT_EQ(Cond(mixed.get(), &plain), QStringLiteral("a = 1 And (b = 2 Or c = 3)"));

    // The one-line builder turns the breaks into spaces.
    TSQLBuilderFast fast;
    // The same tree is written a second time with another builder, so writing must leave the tree
    // as it was.
    EXPECT_EQ(Cond(orGroup.get(), &fast), QStringLiteral("a = 1 Or b = 2"));
}

namespace {

// One row of the layout table: where to break, how far to indent, which operands to bracket, the
// tree to write and the text it must give.
struct TLayoutCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores.
    const char *Name;
    TSQLBuilderConditionFormatNL Before;
    TSQLBuilderConditionFormatNL After;
    // Spaces put before a line that starts inside brackets. A line broken at the top level starts
    // at column 0, whatever this value is.
    int Indent;
    // Whether an And group that is an operand of an Or gets brackets. An And inside an And, or an
    // Or inside an And, is bracketed even when this is false.
    bool ParenthesizeAND;
    // Whether a lone comparison that is an operand of a group gets brackets of its own.
    // Comparisons below a bracket pair stay bare.
    bool ParenthesizeSingle;
    // 0: (a AND b) OR c; 1: a AND (b OR c) with the OR bracketed by hand;
    // 2: a OR b; 3: a AND b; 4: a AND (b AND c) without brackets; 5: a AND
    // (b OR c) without brackets
    int Tree;
    // The exact text, with \r\n for a line break; it is read as Latin-1.
    const char *Expected;
};

// The table is a local static, built on the first call, so it does not depend on the order in
// which globals are initialised.
const std::vector<TLayoutCase> &LayoutCases()
{
    // Take tree 0 with breaks after all operators and an indent of 2. The And inside the brackets
    // ends its line and "b = 2" starts with two spaces; the Or is at the top level, so "c = 3"
    // starts at column 0. With nlTopmostOr the And no longer breaks, and with nlTopmostLogical the
    // break depends on the level and not on the operator.
    static const std::vector<TLayoutCase> cases = {
        {"TopmostLogicalBreaksBeforeTopLevelOnly", nlTopmostLogical, nlNone, 2, true, false, 0,
         "(a = 1 And b = 2)\r\nOr c = 3"},
        {"TopmostLogicalBreaksBeforeTopLevelAnd", nlTopmostLogical, nlNone, 2, true, false, 3, "a = 1\r\nAnd b = 2"},
        {"AllLogicalBreaksBeforeEveryOne", nlAllLogical, nlNone, 0, true, false, 0, "(a = 1\r\nAnd b = 2)\r\nOr c = 3"},
        {"AndGroupInOrIndentedInsideItsBrackets", nlNone, nlAllLogical, 2, true, false, 0,
         "(a = 1 And\r\n  b = 2) Or\r\nc = 3"},
        {"AndGroupInOrBareWithoutParenthesizeANDGroups", nlNone, nlTopmostOr, 2, false, false, 0,
         "a = 1 And b = 2 Or\r\nc = 3"},
        {"ExplicitBracketsIndentTheirContent", nlNone, nlAllLogical, 4, true, false, 1,
         "a = 1 And\r\n(b = 2 Or\r\n    c = 3)"},
        {"SingleCriterionInOr", nlNone, nlTopmostOr, 2, true, true, 2, "(a = 1) Or\r\n(b = 2)"},
        {"SingleCriterionInAnd", nlNone, nlTopmostOr, 2, true, true, 3, "(a = 1) And (b = 2)"},
        {"SingleCriterionSkipsBracketNodesAndBelowBrackets", nlNone, nlNone, 0, true, true, 1,
         "(a = 1) And (b = 2 Or c = 3)"},
        {"NestedAndBracketedWhateverTheOptions", nlNone, nlNone, 0, false, false, 4, "a = 1 And (b = 2 And c = 3)"},
        // Brackets the builder adds around an AND operand indent their content
        // as written brackets do (tree 1): the text reads back as such.
        {"AddedBracketsOfAnOrOperandIndentAsWrittenOnes", nlNone, nlAllLogical, 4, true, false, 5,
         "a = 1 And\r\n(b = 2 Or\r\n    c = 3)"},
        {"AddedBracketsOfAnAndOperandIndentAsWrittenOnes", nlNone, nlAllLogical, 3, false, false, 4,
         "a = 1 And\r\n(b = 2 And\r\n   c = 3)"},
    };
    return cases;
}

// Joins the fixture with a row of the table. SetUp and TearDown run for each row, so a node leaked
// by one layout fails that row and no other.
class LayoutTable : public ExprTest, public ::testing::WithParamInterface<TLayoutCase>
{
protected:
    // Builds the tree for a row's number and hands it to the caller, who must free it.
    TSQLExpressionItem *MakeTree(int ATree)
    {
        // A new tree number needs a case of its own here, because the default branch builds tree 4
        // for any number not listed.
        switch (ATree) {
        case 0:
            return Or({And({Cmp("a", "=", "1"), Cmp("b", "=", "2")}), Cmp("c", "=", "3")});
        case 1:
            // Br puts a real bracket node in the tree. Case 5 is the same condition without that
            // node, and the rows with an indent of 4 expect the same text from both.
            return And({Cmp("a", "=", "1"), Br(Or({Cmp("b", "=", "2"), Cmp("c", "=", "3")}))});
        case 2:
            return Or({Cmp("a", "=", "1"), Cmp("b", "=", "2")});
        case 3:
            return And({Cmp("a", "=", "1"), Cmp("b", "=", "2")});
        case 5:
            return And({Cmp("a", "=", "1"), Or({Cmp("b", "=", "2"), Cmp("c", "=", "3")})});
        default:
            // Tree 4: an And directly inside an And. The writer brackets the inner one, so the
            // nesting can still be seen in the text.
            return And({Cmp("a", "=", "1"), And({Cmp("b", "=", "2"), Cmp("c", "=", "3")})});
        }
    }
};

// Writes one tree under one set of options and compares the whole text, breaks and indents
// included.
TEST_P(LayoutTable, WritesCondition)
{
    const TLayoutCase &c = GetParam();
    TSQLBuilder builder;
    // The two bracket options belong to the builder, while breaks and indent belong to the
    // condition format. Cond uses the format passed to it in place of the builder's own WHERE
    // format.
    builder.SetParenthesizeANDGroups(c.ParenthesizeAND);
    builder.SetParenthesizeSingleCriterion(c.ParenthesizeSingle);
    TSQLBuilderConditionFormat format;
    format.SetNewLineBefore(c.Before);
    format.SetNewLineAfter(c.After);
    format.SetIndentNestedConditions(c.Indent);
    std::unique_ptr<TSQLExpressionItem> tree(MakeTree(c.Tree));
    EXPECT_EQ(Cond(tree.get(), &builder, &format), QString::fromLatin1(c.Expected));
}

// The last argument names each test after its row, as in
// Options/LayoutTable.WritesCondition/SingleCriterionInOr, so a failure points to the row and not
// to an index.
INSTANTIATE_TEST_SUITE_P(Options, LayoutTable, ::testing::ValuesIn(LayoutCases()),
                         [](const ::testing::TestParamInfo<TLayoutCase> &AInfo) { return std::string(AInfo.param.Name); });

} // namespace

TEST_F(ExprTest, SingleItemGroupsAndTheirLevels)
{
    TSQLBuilder plain;
    // The option is on for the whole test, so the missing brackets in the first check come from
    // the level of the item and not from the setting.
    plain.SetParenthesizeSingleCriterion(true);
    // A top-level AND with one item writes it alone, unbracketed.
    std::unique_ptr<TSQLExpressionItem> top(And({Cmp("a", "=", "1")}));
    EXPECT_EQ(Cond(top.get(), &plain), QStringLiteral("a = 1"));
    // A nested one goes through the operand writer.
    std::unique_ptr<TSQLExpressionItem> nested(Or({And({Cmp("a", "=", "1")}), Cmp("b", "=", "2")}));
    // The one-item And adds no brackets of its own: "a = 1" gets one pair as a single criterion,
    // not a second one as an And group.
    EXPECT_EQ(Cond(nested.get(), &plain), QStringLiteral("(a = 1) Or\r\n(b = 2)"));
    // An empty OR writes nothing.
    std::unique_ptr<TSQLExpressionItem> empty(Or({}));
    // QString compares a null and an empty string as equal, so this holds whichever of the two the
    // builder returns.
    EXPECT_EQ(Cond(empty.get(), &plain), QString());
}

// An OR group that is an operand of an AND needs its own brackets even when a
// bracket pair stands further up: otherwise the text would mean something else.
TEST_F(ExprTest, OrOperandOfAndIsBracketedEvenBelowOtherBrackets)
{
    // The one-line builder keeps line breaks out of the expected texts, so the checks are about
    // brackets alone.
    TSQLBuilderFast fast;
    std::unique_ptr<TSQLExpressionItem> explicitAbove(
        Br(And({Cmp("a", "=", "1"), Or({Cmp("b", "=", "2"), Cmp("c", "=", "3")})})));
    // The outer pair comes from the Br node and the inner one from the writer. Without the inner
    // pair the text would read as (a = 1 And b = 2) Or c = 3.
    EXPECT_EQ(Cond(explicitAbove.get(), &fast), QStringLiteral("(a = 1 And (b = 2 Or c = 3))"));

    // Here the pair further up is not in the tree either. The builder adds it around the And, as
    // its default options bracket an And inside an Or.
    std::unique_ptr<TSQLExpressionItem> automaticAbove(
        Or({And({Cmp("a", "=", "1"), Or({Cmp("b", "=", "2"), Cmp("c", "=", "3")})}), Cmp("d", "=", "4")}));
    EXPECT_EQ(Cond(automaticAbove.get(), &fast), QStringLiteral("(a = 1 And (b = 2 Or c = 3)) Or d = 4"));

    // Plain writing too, and NOT over a group.
    EXPECT_EQ(Sql(UnwrapBrackets(static_cast<TSQLExpressionItem *>(explicitAbove.get()))),
              QStringLiteral("a = 1 And (b = 2 Or c = 3)"));
    std::unique_ptr<TSQLExpressionItem> notGroup(Not(Or({Cmp("a", "=", "1"), Cmp("b", "=", "2")})));
    // Without the brackets the Not would apply to "a = 1" alone. Both ways of writing, SimpleSQL
    // here and the WHERE layout below, must add them.
    EXPECT_EQ(Sql(notGroup.get()), QStringLiteral("Not (a = 1 Or b = 2)"));
    EXPECT_EQ(Cond(notGroup.get(), &fast), QStringLiteral("Not (a = 1 Or b = 2)"));
}

// ---------------------------------------------------------------------------
// Splitting a condition from its left operand

TEST_F(ExprTest, FindExpressionItemOnTheUsualShapes)
{
    // Receives the leftmost operand that the split finds. It points into the returned tree and
    // owns nothing.
    TSQLExpressionItem *ei = nullptr;

    // A Boolean column becomes "c = True".
    TSQLExpressionItem *c = Id("c");
    // The call may put a new node on top, so the result and not the node it was called on is the
    // root to own. Here c becomes the left operand of the new comparison and is freed with r1.
    std::unique_ptr<TSQLExpressionItem> r1(c->FindExpressionItem(ei));
    EXPECT_EQ(ei, c);
    EXPECT_EQ(Sql(r1.get()), QStringLiteral("c = True"));
    // The column alone was a value; the comparison made from it counts as a condition.
    EXPECT_TRUE(r1->IsLogical());

    // NOT c becomes "c = False" and the NOT node is gone.
    const int before = Ctx()->AstNodesCount();
    // The count was taken while r1 was still alive, so its nodes are part of the base value and
    // the difference below covers this case alone.
    TSQLExpressionItem *c2 = Id("c");
    TSQLExpressionItem *notNode = Not(c2);
    std::unique_ptr<TSQLExpressionItem> r2(notNode->FindExpressionItem(ei));
    EXPECT_EQ(ei, c2);
    EXPECT_EQ(Sql(r2.get()), QStringLiteral("c = False"));
    EXPECT_EQ(dynamic_cast<TSQLExpressionNot *>(r2.get()), nullptr);
    EXPECT_EQ(Ctx()->AstNodesCount() - before, 6); // c and its token, the comparison, its operator, the constant and its keyword: no NOT

    // NOT NOT c: both NOTs are absorbed.
    TSQLExpressionItem *c3 = Id("c");
    // Each Not flips the constant once: the inner one gives False, the outer one gives True again.
    std::unique_ptr<TSQLExpressionItem> r3(Not(Not(c3))->FindExpressionItem(ei));
    EXPECT_EQ(ei, c3);
    EXPECT_EQ(Sql(r3.get()), QStringLiteral("c = True"));

    // NOT over an operation stays a NOT.
    TSQLExpressionItem *a = Id("a");
    TSQLExpressionItem *notCmp = Not(Cmp(a, ">", Num("1")));
    std::unique_ptr<TSQLExpressionItem> r4(notCmp->FindExpressionItem(ei));
    // The same node comes back, so the tree was not rebuilt. The operand is still found below the
    // Not, on the left side of the comparison.
    EXPECT_EQ(r4.get(), notCmp);
    EXPECT_EQ(ei, a);

    // A group asks its first item and stays itself.
    TSQLExpressionItem *a2 = Id("a");
    // Just the first item is asked; the left operand of the second one, b, is not reported.
    TSQLExpressionItem *group = And({Cmp(a2, ">", Num("1")), Cmp("b", "<", "2")});
    std::unique_ptr<TSQLExpressionItem> r5(group->FindExpressionItem(ei));
    EXPECT_EQ(r5.get(), group);
    EXPECT_EQ(ei, a2);

    // A group whose first item is a bare column: the comparison takes its place.
    TSQLExpressionItem *flag = Id("flag");
    // The group stays the root while its first item is exchanged for "flag = True". The group must
    // then own the comparison, and the comparison must own flag.
    std::unique_ptr<TSQLExpressionItem> r6(Or({flag, Cmp("b", "=", "2")})->FindExpressionItem(ei));
    EXPECT_EQ(ei, flag);
    EXPECT_EQ(Sql(r6.get()), QStringLiteral("flag = True Or b = 2"));

    // Empty group and empty brackets report no operand.
    ei = a;
    // ei was set to a real node just before, so the null below shows that the call writes the
    // result itself and does not leave the old value there.
    std::unique_ptr<TSQLExpressionItem> r7(And({})->FindExpressionItem(ei));
    EXPECT_EQ(ei, nullptr);
    ei = a;
    std::unique_ptr<TSQLExpressionItem> r8(TSQLExpressionBrackets::Create(Ctx())->FindExpressionItem(ei));
    EXPECT_EQ(ei, nullptr);

    // Brackets forward to their operand.
    TSQLExpressionItem *c4 = Id("c");
    // The Not below the brackets is absorbed and replaced by the comparison, but the bracket node
    // stays the root. The brackets must therefore take the operand's new root as their child.
    TSQLExpressionItem *brackets = Br(Not(c4));
    std::unique_ptr<TSQLExpressionItem> r9(brackets->FindExpressionItem(ei));
    EXPECT_EQ(r9.get(), brackets);
    EXPECT_EQ(ei, c4);
    EXPECT_EQ(Sql(r9.get()), QStringLiteral("(c = False)"));
}

TEST_F(ExprTest, NotOverComparisonWithOtherKeywordKeepsTheNot)
{
    // NOT (c = Unknown): the operand is an operation, so it stays as it is.
    TSQLExpressionItem *ei = nullptr;
    TSQLExpressionItem *c = Id("c");
    // Not is folded into the constant only over a bare operand. This operand is already a
    // comparison, so nothing is compared with True or False and the tree is kept.
    TSQLExpressionItem *node = Not(Cmp(c, "=", Kw("Unknown")));
    std::unique_ptr<TSQLExpressionItem> r(node->FindExpressionItem(ei));
    EXPECT_EQ(r.get(), node);
    EXPECT_EQ(ei, c);
    EXPECT_EQ(Sql(r.get()), QStringLiteral("Not c = Unknown"));
}

TEST_F(ExprTest, RemoveAndRestoreTheLeftOperand)
{
    // a > 1 AND (a < 5 OR a IS NULL) AND b > 1 AND A = 3
    auto *isNull = TSQLExpressionIsNull::Create(Ctx(), Id("a"));
    // The tree mixes the cases that matter: the operand at the top level, below brackets and an
    // Or, another column, and the same letter in upper case.
    std::unique_ptr<TSQLExpressionAnd> cond(And({Cmp("a", ">", "1"), Br(Or({Cmp("a", "<", "5"), isNull})),
                                                 Cmp("b", ">", "1"), Cmp("A", "=", "3")}));
    // A separate node that is not part of the condition. Operands are matched by what they say and
    // not by address, and the test keeps owning this one.
    std::unique_ptr<TSQLExpressionItem> a(Id("a"));
    cond->RemoveLExpression(a.get());
    // The two operations on a inside the brackets lose their left side as well. "b > 1" and "A =
    // 3" stay whole: another name, or another letter case, is no match.
    EXPECT_EQ(Sql(cond.get()), QStringLiteral("> 1 And ( < 5 Or Is Null) And b > 1 And A = 3"));
    EXPECT_FALSE(isNull->LExpression.IsAssigned());
    EXPECT_EQ(Sql(a.get()), QStringLiteral("a")); // untouched

    // Restoring fills the operations whose left side is empty. Those that kept their operand, "b >
    // 1" and "A = 3", are not touched.
    cond->RestoreLExpression(a.get());
    EXPECT_EQ(Sql(cond.get()), QStringLiteral("a > 1 And (a < 5 Or a Is Null) And b > 1 And A = 3"));
    // Each operation has its own copy.
    auto *first = static_cast<TSQLExpressionOperation *>(cond->Items(0));
    // Each operation owns its left operand and frees it, so one shared node would be freed more
    // than once. That is why copies are put in.
    EXPECT_NE(first->LExpression.get(), a.get());
    EXPECT_NE(first->LExpression.get(), isNull->LExpression.get());

    // A binary operator also hands the operand to its right side.
    auto *inner = TSQLExpressionIsNull::Create(Ctx());
    // Both the comparison and the Is Null on its right lack a left operand, and one call fills
    // both.
    std::unique_ptr<TSQLExpressionItem> eq(Cmp(nullptr, "=", inner));
    eq->RestoreLExpression(a.get());
    EXPECT_EQ(Sql(eq.get()), QStringLiteral("a = a Is Null"));

    // Nil operand and nil expression.
    std::unique_ptr<TSQLExpressionItem> bare(Cmp(nullptr, ">", Num("0")));
    // A null operand matches nothing and restores nothing; the operation keeps its empty left
    // side.
    bare->RemoveLExpression(nullptr);
    bare->RestoreLExpression(nullptr);
    EXPECT_EQ(Sql(bare.get()), QStringLiteral("> 0"));
}

TEST_F(ExprTest, TakeItemsFromMovesAndNegates)
{
    std::unique_ptr<TSQLExpressionOr> target(Or({Cmp("x", "=", "0")}));
    std::unique_ptr<TSQLExpressionAnd> source(And({Cmp("a", "=", "1"), Cmp("b", "=", "2")}));
    // With true as the second argument each moved item is wrapped in a Not of its own. Items are
    // appended after those already there, in the order of the source.
    target->TakeItemsFrom(source.get(), true);
    // The items change owner, so the source must let go of them. The emptied group itself still
    // belongs to its unique_ptr.
    EXPECT_EQ(source->Count(), 0);
    EXPECT_EQ(Sql(target.get()), QStringLiteral("x = 0 Or Not a = 1 Or Not b = 2"));
    // Stops the test here if an item is missing, because the next line reads index 1.
    ASSERT_EQ(target->Count(), 3);
    EXPECT_NE(dynamic_cast<TSQLExpressionNot *>(target->Items(1)), nullptr);

    std::unique_ptr<TSQLExpressionAnd> more(And({Cmp("c", "=", "3")}));
    target->TakeItemsFrom(more.get(), false);
    EXPECT_EQ(Sql(target->Items(3)), QStringLiteral("c = 3"));
}

// ---------------------------------------------------------------------------
// Normalisation helpers

TEST_F(ExprTest, BracketHelpers)
{
    TSQLExpressionItem *cmp = Cmp("a", "=", "1");
    std::unique_ptr<TSQLExpressionItem> outer(Br(Br(cmp)));
    // Goes through both pairs and returns the node inside without taking it: outer still owns cmp.
    EXPECT_EQ(UnwrapBrackets(outer.get()), cmp);
    EXPECT_EQ(UnwrapBinaryOperator(outer.get()), cmp);
    EXPECT_EQ(UnwrapBrackets(nullptr), nullptr);
    // Starts from the inner pair, the operand of the outer one, and must reach the same node.
    EXPECT_EQ(UnwrapBinaryOperator(static_cast<TSQLExpressionBrackets *>(outer.get())->LExpression), cmp);

    // Unlike unwrapping, extracting detaches the node, and the caller owns it from here on. The
    // bracket nodes stay behind empty, so outer and taken free separate trees.
    std::unique_ptr<TSQLExpressionItem> taken(ExtractFromBrackets(outer.get()));
    EXPECT_EQ(taken.get(), cmp);
    EXPECT_EQ(Sql(outer.get()), QStringLiteral("(())"));
    // Without brackets the node itself comes back.
    EXPECT_EQ(ExtractFromBrackets(taken.get()), taken.get());

    std::unique_ptr<TSQLExpressionItem> notBinary(Br(Not(Id("a"))));
    // The brackets are taken off, but what is inside is a Not and no binary operator, so the
    // answer is null and not the Not node.
    EXPECT_EQ(UnwrapBinaryOperator(notBinary.get()), nullptr);
}

TEST_F(ExprTest, IsSameExpressionSQLComparesExactText)
{
    // Two separate nodes with the same text: equality is decided by the text, not by the address.
    std::unique_ptr<TSQLExpressionItem> a1(Cmp("a", "=", "1"));
    std::unique_ptr<TSQLExpressionItem> a2(Cmp("a", "=", "1"));
    std::unique_ptr<TSQLExpressionItem> upper(Cmp("A", "=", "1"));
    EXPECT_TRUE(IsSameExpressionSQL(a1.get(), a2.get()));
    EXPECT_FALSE(IsSameExpressionSQL(a1.get(), upper.get()));
    // Two nulls are the same, while null and a node differ in either order.
    EXPECT_TRUE(IsSameExpressionSQL(nullptr, nullptr));
    EXPECT_FALSE(IsSameExpressionSQL(a1.get(), nullptr));
    EXPECT_FALSE(IsSameExpressionSQL(nullptr, a1.get()));

    // Declared before the node made in it, so that it is destroyed after that node. Nodes of this
    // context do not count in the fixture's check.
    TvxBaseSQLContext other;
    std::unique_ptr<TSQLExpressionItem> foreign(TSQLExpressionConstant::Create(&other)->Number("1"));
    // Nodes of different contexts are refused with an exception; the call does not answer false.
    EXPECT_THROW(IsSameExpressionSQL(a1.get(), foreign.get()), EAssertionFailed);
}

namespace {

// One row of the normalisation table: how to build the input, and the text and class of the
// result.
struct TNormalizeCase
{
    const char *Name;
    // A function and not a finished tree, because nodes need the context that SetUp makes for each
    // test, while the table is shared by all rows.
    std::function<TSQLExpressionItem *(ExprTest &)> Make;
    const char *Expected; // nullptr: the result is nil
    // Checked besides the text, as text alone does not show which kind of node ended up at the
    // root.
    const char *ResultClass;
};

} // namespace

// The makers are protected in the fixture. The using lines make them public here, so that the
// lambdas of the table, which are no members, can call them.
class NormalizeTest : public ExprTest, public ::testing::WithParamInterface<TNormalizeCase>
{
public:
    using ExprTest::And;
    using ExprTest::Br;
    using ExprTest::Cmp;
    using ExprTest::Id;
    using ExprTest::Not;
    using ExprTest::Or;
};

namespace {

// The rows go from cancelling Nots, through De Morgan and flattening of nested groups, to the
// inputs that give null or come back unchanged.
const std::vector<TNormalizeCase> &NormalizeCases()
{
    static const std::vector<TNormalizeCase> cases = {
        {"DoubleNot", [](ExprTest &t) -> TSQLExpressionItem * {
             // The cast holds because GivesCanonicalShape, which runs these functions, passes
             // itself, a NormalizeTest.
             auto &n = static_cast<NormalizeTest &>(t);
             return n.Not(n.Not(n.Cmp("a", "=", "1")));
         }, "a = 1", "TSQLExpressionOperatorBinary"},
        {"TripleNot", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // Two of the three Nots cancel each other and one is left.
             return n.Not(n.Not(n.Not(n.Id("x"))));
         }, "Not x", "TSQLExpressionNot"},
        {"DoubleNotThroughBrackets", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // Brackets between two Nots do not stop them from cancelling, and the outer pair goes
             // too: what remains is the bare constant.
             return n.Br(n.Not(n.Br(n.Not(n.Id("x")))));
         }, "x", "TSQLExpressionConstant"},
        {"DeMorganAnd", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // Not (A And B) becomes Not A Or Not B. The brackets around the group are dropped, as
             // the new Or stands at the top.
             return n.Not(n.Br(n.And({n.Cmp("a", "=", "1"), n.Cmp("b", "=", "2")})));
         }, "Not a = 1 Or Not b = 2", "TSQLExpressionOr"},
        {"DeMorganOr", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             return n.Not(n.Or({n.Cmp("a", "=", "1"), n.Cmp("b", "=", "2")}));
         }, "Not a = 1 And Not b = 2", "TSQLExpressionAnd"},
        {"NestedAndFlattened", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             return n.And({n.Cmp("a", "=", "1"), n.Br(n.And({n.Cmp("b", "=", "2"), n.Cmp("c", "=", "3")}))});
         }, "a = 1 And b = 2 And c = 3", "TSQLExpressionAnd"},
        {"NestedAndWithoutBracketsFlattened", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // The nested group comes first here, so its items must go in at its place: a and b
             // before c, not after it.
             return n.And({n.And({n.Cmp("a", "=", "1"), n.Cmp("b", "=", "2")}), n.Cmp("c", "=", "3")});
         }, "a = 1 And b = 2 And c = 3", "TSQLExpressionAnd"},
        {"OrInsideAndKeepsBrackets", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // These brackets carry meaning. Without them the text would read as (a = 1 And b = 2)
             // Or c = 3.
             return n.And({n.Cmp("a", "=", "1"), n.Br(n.Or({n.Cmp("b", "=", "2"), n.Cmp("c", "=", "3")}))});
         }, "a = 1 And (b = 2 Or c = 3)", "TSQLExpressionAnd"},
        {"SingleCriterionInAndLosesBrackets", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             return n.And({n.Br(n.Cmp("a", "=", "1")), n.Cmp("b", "=", "2")});
         }, "a = 1 And b = 2", "TSQLExpressionAnd"},
        {"OrOperandsLoseBracketsAndTheirAndsTheAndRule", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // An And inside an Or needs no brackets, as it binds more tightly, and neither do the
             // single comparisons. The Or inside that And keeps its pair.
             return n.Or({n.Br(n.Cmp("a", "=", "1")),
                          n.Br(n.And({n.Br(n.Cmp("b", "=", "2")), n.Br(n.Or({n.Cmp("c", "=", "3"), n.Cmp("d", "=", "4")}))}))});
         }, "a = 1 Or b = 2 And (c = 3 Or d = 4)", "TSQLExpressionOr"},
        {"SingleItemGroupMerged", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // A group with one item means the same as the item, so the Or vanishes although it is
             // of the other kind than its parent.
             return n.And({n.Or({n.Cmp("a", "=", "1")}), n.Cmp("b", "=", "2")});
         }, "a = 1 And b = 2", "TSQLExpressionAnd"},
        {"AllOperandsEmptyGivesNil", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // The empty groups drop out, which leaves the outer And with no operand; there is no
             // condition left to return.
             return n.And({n.And({}), n.Or({})});
         }, nullptr, nullptr},
        {"BracketedGroupAtTopStays", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             // The one-item And inside is merged, but the pair at the top is kept, and the
             // brackets stay the root of the result.
             return n.Br(n.And({n.Cmp("a", "=", "1"), n.And({n.Cmp("b", "=", "2")})}));
         }, "(a = 1 And b = 2)", "TSQLExpressionBrackets"},
        {"NotLogicalIsLeftAlone", [](ExprTest &t) -> TSQLExpressionItem * {
             auto &n = static_cast<NormalizeTest &>(t);
             return n.Br(n.Cmp("a", "=", "1"));
         }, "(a = 1)", "TSQLExpressionBrackets"},
    };
    return cases;
}

TEST_P(NormalizeTest, GivesCanonicalShape)
{
    const TNormalizeCase &c = GetParam();
    // The normaliser takes this tree over and may free or reuse its nodes, so input must not be
    // used after the next line.
    TSQLExpressionItem *input = c.Make(*this);
    std::unique_ptr<TSQLExpressionItem> result(NormalizeLogicalExpression(input));
    if (!c.Expected) {
        // Null must also mean that the whole input was freed, otherwise TearDown would find nodes
        // still registered.
        EXPECT_EQ(result, nullptr);
        return;
    }
    // Ends the test on an unexpected null before the result is dereferenced below.
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(Sql(result.get()), QString::fromLatin1(c.Expected));
    EXPECT_EQ(result->ClassName(), QString::fromLatin1(c.ResultClass));
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeTest, ::testing::ValuesIn(NormalizeCases()),
                         [](const ::testing::TestParamInfo<TNormalizeCase> &AInfo) { return std::string(AInfo.param.Name); });

} // namespace

TEST_F(ExprTest, DeMorganWrapsEveryOperandInItsOwnNot)
{
    // The same rule as the De Morgan rows, but checked on the nodes: one Not per item, not one Not
    // around the group.
    std::unique_ptr<TSQLExpressionItem> result(
        NormalizeLogicalExpression(Not(And({Cmp("a", "=", "1"), Cmp("b", "=", "2")}))));
    auto *group = dynamic_cast<TSQLExpressionOr *>(result.get());
    ASSERT_NE(group, nullptr);
    // The loop below reads two fixed indexes, so the count has to be right before it runs.
    ASSERT_EQ(group->Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_NE(dynamic_cast<TSQLExpressionNot *>(group->Items(i)), nullptr);
}

TEST_F(ExprTest, RemoveBooleanConstantComparisons)
{
    // Makes a parameter node, a symbol followed by a name, which is written as ":flag". The
    // removal treats it as a possible condition, unlike a plain identifier.
    auto param = [this](const char *AName) {
        auto *p = TSQLExpressionParameter::Create(Ctx(), TastTokenIdentifier::Create(Ctx(), AName));
        p->Symbol.Set(TastTokenSymbol::Create(Ctx(), ":"));
        return p;
    };
    // Makes a function that counts as a condition, with an empty parameter list, written as
    // "ok()".
    auto logicalFn = [this]() {
        auto *f = TSQLExpressionLogicalFunction::Create(Ctx());
        f->Name.Set(TSQLQualifiedName::Create(Ctx()));
        f->Name->AddName(QStringLiteral("ok"), false);
        f->Params.Set(TastNodeWithList::Create(Ctx()));
        return f;
    };
    // The TRUE or FALSE the model makes for a value written alone as a
    // condition.
    auto truth = [this](const char *AWord) {
        // The text is the same as that of a True or False keyword, but the constant holds a token
        // of another class, and the removal tells the two apart.
        auto *c = TSQLExpressionConstant::Create(Ctx());
        c->AddNode(TastTokenConditionTruth::Create(Ctx(), QString::fromLatin1(AWord)), false, 2);
        return c;
    };
    struct TRow
    {
        // Raw pointer: the tree belongs to nobody until the loop passes it on, so each row has to
        // be reached.
        TSQLExpressionItem *Input;
        const char *Expected;
    };
    // A comparison is removed only with "=". The constant may be a truth token, and then a plain
    // identifier will do on the left, or the keyword True or False in any letter case, and then
    // the left side must be logical. So "flag = True" with a keyword stays, while ":flag = False"
    // becomes "Not :flag". A constant of two keywords, "True X", is no match. The last row shows
    // that operands below And, Not and brackets are treated too.
    std::vector<TRow> rows = {
        {Cmp(Id("flag"), "=", truth("True")), "flag"},
        {Cmp(Id("flag"), "=", truth("False")), "Not flag"},
        {Cmp(Id("flag"), "<>", truth("True")), "flag <> True"},
        {Cmp(param("flag"), "=", Kw("TRUE")), ":flag"},
        {Cmp(param("flag"), "=", Kw("False")), "Not :flag"},
        {Cmp(param("flag"), "=", Kw("true")), ":flag"},
        {Cmp(logicalFn(), "=", Kw("True")), "ok()"},
        {Cmp(param("flag"), "<>", Kw("True")), ":flag <> True"},
        {Cmp(Id("flag"), "=", Kw("True")), "flag = True"}, // not logical, no universal expressions
        {Cmp(param("flag"), "=", Id("True")), ":flag = True"}, // an identifier, not the keyword
        {Cmp(param("flag"), "=", TSQLExpressionConstant::Create(Ctx())->Keyword("True")->Keyword("X")), ":flag = True X"},
        {And({Not(Br(Cmp(param("p"), "=", Kw("True")))), Cmp(param("q"), "=", Kw("False")), Cmp("a", "=", "1")}),
         "Not (:p) And Not :q And a = 1"},
    };
    for (TRow &row : rows) {
        // Ownership goes in with the input and comes back with the result, which can be another
        // node than the one passed.
        std::unique_ptr<TSQLExpressionItem> result(RemoveBooleanConstantComparisons(row.Input));
        EXPECT_EQ(Sql(result.get()), QString::fromLatin1(row.Expected));
    }
    // Null is refused with an exception here, while IsSameExpressionSQL accepts it.
    EXPECT_THROW(RemoveBooleanConstantComparisons(nullptr), EAssertionFailed);
}

// ---------------------------------------------------------------------------
// A dialect extender on the groups

namespace {

// Carries a note and writes the group between markers.
class TGroupExtender : public TastExtender
{
    VX_AST_CLASS(TGroupExtender, TastExtender)

public:
    // An optional child that belongs to the extender and is freed with it.
    TastChild<TastNode> Note;

    // Called when a node carrying this extender is written: first the marker and the note, then
    // the node, then the closing marker.
    void BuildSQLForNode(TastNode *n, TSQLBuilder *Builder, TSQLBuilderSelectFormat *Format) override
    {
        Builder->WriteSymbol(QStringLiteral("<"));
        // The note is empty until a test sets one, and then only the markers and the group are
        // written.
        if (Note)
            Note->BuildSQL(Builder, Format);
        // Writes the group's own text without coming back to this extender, so the markers appear
        // once.
        n->BuildSQLDirect(Builder, Format);
        Builder->WriteSymbol(QStringLiteral(">"));
    }

protected:
    void RegisterASTFields(TastFieldsList *AList) override
    {
        // The base class lists its fields first; Note is then added together with the class that
        // declares it.
        inherited::RegisterASTFields(AList);
        AList->Add(&Note, &StaticClass());
    }
};

VX_AST_DEFINE_CLASS(TGroupExtender)

} // namespace

TEST_F(ExprTest, TakeItemsFromCopiesTheSourceExtender)
{
    // Registered for the common base of And and Or, and before the groups are made, so both groups
    // below get an extender of this class.
    Provider->RegisterExtender(TSQLExpressionLogicalCollection::StaticClass(), TGroupExtender::StaticClass());
    std::unique_ptr<TSQLExpressionOr> target(Or({Cmp("x", "=", "0")}));
    std::unique_ptr<TSQLExpressionAnd> source(And({Cmp("a", "=", "1")}));
    auto *note = TastTokenKeyword::Create(Ctx(), QStringLiteral("N"));
    // After this the source's extender owns the note, and the test keeps only a pointer for the
    // comparison below.
    static_cast<TGroupExtender *>(source->Extender())->Note.Set(note);
    target->TakeItemsFrom(source.get(), false);
    // The target's extender had no note of its own, so whatever is found here was brought over
    // with the items.
    auto *copied = static_cast<TGroupExtender *>(target->Extender())->Note.get();
    ASSERT_NE(copied, nullptr);
    // Source and target each free their own note, so it has to be a copy.
    EXPECT_NE(copied, note);
    // The group is written through its extender.
    EXPECT_EQ(Sql(target.get()), QStringLiteral("<N x = 0 Or a = 1>"));
    // The Not node takes the group over, hence release: with two owners the group would be freed
    // twice.
    std::unique_ptr<TSQLExpressionItem> outer(Not(target.release()));
    // The brackets that Not needs go around the whole extended text, outside the markers.
    EXPECT_EQ(Sql(outer.get()), QStringLiteral("Not (<N x = 0 Or a = 1>)"));
}

// Trees built in code print as they mean: the composing helper brackets an
// operand that binds more loosely than its parent.
TEST_F(ExprTest, ComposedExpressionsCarryTheBracketsTheyNeed)
{
    // Without the helper the writer prints the operands as they stand.
    std::unique_ptr<TSQLExpressionItem> plain(Cmp(Id("a"), "*", Cmp(Id("b"), "+", Id("c"))));
    // Read back, this text means (a * b) + c, which is not the tree that was built.
    EXPECT_EQ(Sql(plain.get()), QStringLiteral("a * b + c"));

    // An operand of lower rank is bracketed on either side, one of equal rank only on the right.
    // With 5, 3 and 1, a - (b - c) gives 3 while a - b - c gives 1, so the pair matters in the
    // second row and is left out in the third.
    const struct
    {
        // Trees are built one at a time inside the loop, each freed before the next one is made.
        std::function<TSQLExpressionItem *()> Build;
        const char *Expected;
    } cases[] = {
        {[&] { return NewBinaryExpression(Id("a"), "*", NewBinaryExpression(Id("b"), "+", Id("c"))); }, "a * (b + c)"},
        {[&] { return NewBinaryExpression(Id("a"), "-", NewBinaryExpression(Id("b"), "-", Id("c"))); }, "a - (b - c)"},
        {[&] { return NewBinaryExpression(NewBinaryExpression(Id("a"), "-", Id("b")), "-", Id("c")); }, "a - b - c"},
        {[&] { return NewBinaryExpression(Id("a"), "+", NewBinaryExpression(Id("b"), "*", Id("c"))); }, "a + b * c"},
        {[&] { return NewBinaryExpression(NewBinaryExpression(Id("a"), "||", Id("b")), "/", Id("c")); },
         "(a || b) / c"},
        {[&] { return NewBinaryExpression(Or({Cmp("x", "=", "1"), Cmp("y", "=", "2")}), "=", Kw("True")); },
         "(x = 1 Or y = 2) = True"},
        {[&] { return NewBinaryExpression(Not(Cmp("x", "=", "1")), "=", Kw("False")); }, "(Not x = 1) = False"},
        {[&] { return NewBinaryExpression(NewBinaryExpression(Id("a"), "+", Id("b")), "=", Id("c")); },
         "a + b = c"},
        {[&] { return NewBinaryExpression(Id("a"), "=", NewBinaryExpression(Id("b"), "<", Id("c"))); },
         "a = (b < c)"},
        // brackets already there are kept, not doubled
        {[&] { return NewBinaryExpression(Id("a"), "*", Br(Cmp(Id("b"), "+", Id("c")))); }, "a * (b + c)"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TSQLExpressionItem> tree(c.Build());
        EXPECT_EQ(Sql(tree.get()), QString::fromLatin1(c.Expected));
    }
}

// Splitting a condition from its left operand and joining it back composes
// expressions too: the operand joined back carries the brackets it needs, and
// splitting again takes them with it.
TEST_F(ExprTest, RestoredOperandIsBracketedWhereItBindsMoreLoosely)
{
    // Pairs an operation that lacks its left side with an operand to put there. Brackets appear
    // where the operand binds more loosely, as in "(a + b) * 2". On the left side equal rank needs
    // none, as in "a - b - 2".
    const struct
    {
        std::function<TSQLExpressionItem *()> Operation; // without its left operand
        std::function<TSQLExpressionItem *()> Operand;
        const char *Restored;
    } cases[] = {
        // Written "x = 1 Or y = 2 = True" before: another condition.
        {[&] { return Cmp(nullptr, "=", Kw("True")); }, [&] { return Or({Cmp("x", "=", "1"), Cmp("y", "=", "2")}); },
         "(x = 1 Or y = 2) = True"},
        {[&] { return Cmp(nullptr, "*", Num("2")); }, [&] { return Cmp(Id("a"), "+", Id("b")); }, "(a + b) * 2"},
        {[&] { return Cmp(nullptr, "-", Num("2")); }, [&] { return Cmp(Id("a"), "-", Id("b")); }, "a - b - 2"},
        {[&] { return Cmp(nullptr, ">", Num("1")); }, [&] { return Cmp(Id("a"), "+", Id("b")); }, "a + b > 1"},
        {[&] { return TSQLExpressionIsNull::Create(Ctx()); },
         [&] { return And({Cmp("x", "=", "1"), Cmp("y", "=", "2")}); }, "(x = 1 And y = 2) Is Null"},
        {[&] { return TSQLExpressionIsNull::Create(Ctx()); }, [&] { return Cmp(Id("a"), "||", Id("b")); },
         "a || b Is Null"},
        {[&] { return TSQLExpressionIsNull::Create(Ctx()); }, [&] { return Cmp(Id("a"), "<", Id("b")); },
         "(a < b) Is Null"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TSQLExpressionItem> operation(c.Operation());
        std::unique_ptr<TSQLExpressionItem> operand(c.Operand());
        // Kept to show at the end that splitting brings back exactly the text from before the
        // join.
        const QString empty = Sql(operation.get());
        // The operation gets a copy; operand stays with the test and serves again as the pattern
        // for the removal.
        operation->RestoreLExpression(operand.get());
        EXPECT_EQ(Sql(operation.get()), QString::fromLatin1(c.Restored));
        // The left side may now be a bracket node around the copy. The removal has to look through
        // the added pair and take it away too, or "()" would be left in the text.
        operation->RemoveLExpression(operand.get());
        EXPECT_EQ(Sql(operation.get()), empty) << c.Restored;
    }

    // Brackets of the text's own that the operand does not need stay.
    std::unique_ptr<TSQLExpressionItem> own(Cmp(Br(Id("a")), ">", Num("1")));
    std::unique_ptr<TSQLExpressionItem> a(Id("a"));
    own->RemoveLExpression(a.get());
    EXPECT_EQ(Sql(own.get()), QStringLiteral("(a) > 1"));
}

// A condition that is no operation, split from "itself = True", keeps its
// meaning in brackets.
TEST_F(ExprTest, BareConditionComparedWithTrueIsBracketed)
{
    auto *list = TSQLExpressionNodesList::Create(Ctx());
    // Marks the list as a condition, which is why it can be compared with True as a whole.
    list->Logical = true;
    list->Items.Set(TastNodeWithList::Create(Ctx()));
    list->Items->Add(TastTokenIdentifier::Create(Ctx(), QStringLiteral("a"), false));
    // The spaces are part of the symbol's text.
    list->Items->Add(TastTokenSymbol::Create(Ctx(), QStringLiteral(" @@ ")));
    list->Items->Add(TastTokenIdentifier::Create(Ctx(), QStringLiteral("b"), false));
    TSQLExpressionItem *ei = nullptr;
    std::unique_ptr<TSQLExpressionItem> r(list->FindExpressionItem(ei));
    // The operand reported is the list itself and not the brackets put around it.
    EXPECT_EQ(ei, list);
    EXPECT_EQ(Sql(r.get()), QStringLiteral("(a @@ b) = True"));
    // The operand passed in is the very node inside r, and it is freed together with its brackets.
    // ei must not be used after this call.
    r->RemoveLExpression(ei);
    EXPECT_EQ(Sql(r.get()), QStringLiteral("= True"));
}

// String_ takes token text that is already quoted; StringLiteral makes the
// literal of any text, such as one a user typed.
TEST_F(ExprTest, StringLiteralsOfOutsideTextAreQuoted)
{
    std::unique_ptr<TSQLExpressionConstant> typed(TSQLExpressionConstant::Create(Ctx())->StringLiteral("O'Brien"));
    // The quote in the text is doubled and a pair is put around it, so it cannot end the literal
    // early.
    EXPECT_EQ(Sql(typed.get()), QStringLiteral("'O''Brien'"));
    std::unique_ptr<TSQLExpressionConstant> quoted(TSQLExpressionConstant::Create(Ctx())->String_("'it''s'"));
    EXPECT_EQ(Sql(quoted.get()), QStringLiteral("'it''s'"));
    // A lone quote gives four: the outer pair and the doubled one between. Quotes that are already
    // doubled are doubled again, two becoming four, since the input is plain text and not a
    // literal.
    const struct
    {
        const char *Text;
        const char *Literal;
    } cases[] = {{"", "''"}, {"'", "''''"}, {"a''b", "'a''''b'"}, {"x' Or '1'='1", "'x'' Or ''1''=''1'"}};
    for (const auto &c : cases)
        EXPECT_EQ(QuoteStringLiteral(QString::fromUtf8(c.Text)), QString::fromUtf8(c.Literal)) << c.Text;
}
