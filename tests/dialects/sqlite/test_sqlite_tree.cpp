// SQLite syntax trees: where the parser puts LIMIT and COLLATE (the
// extenders), the nodes of its own (IN over a table), how the extenders
// print, clone and free, and the shapes the edge cases of the grammar give.
#include "SQLiteTree.h"

#include "dialects/common/vxQuantifiedCalls.h"
#include "dialects/sqlite/vxSQLiteNodes.h"

using namespace sqlite_test;

namespace {

// Fixture for the tree tests. Each test parses a text into the node class it expects with the
// inherited Parse, then checks fields of the tree or the text Sql prints from it. What is added
// here is the way to a statement's LIMIT, which hangs on an extender rather than on the
// statement's own fields.
class SQLiteTree : public SQLiteTreeTest
{
protected:
    // Gives a borrowed pointer: the node stays with the extender's Limit, so it must not outlive
    // the statement or a later Limit.Set. The result is null when the extender is absent or its
    // Limit is empty, so callers assert on it before reading the count.
    TSQLLimit *LimitOf(TastNode *AStatement)
    {
        TSQLtSubSelectStatementExtender *extender = SQLiteLimitExtender(AStatement);
        // EXPECT rather than ASSERT: the ASSERT macros return without a value, which does not
        // compile in a function that returns a pointer. The test therefore runs on, and the next
        // line has to cope with null.
        EXPECT_NE(extender, nullptr);
        return extender ? extender->Limit.get() : nullptr;
    }
};

} // namespace

TEST_F(SQLiteTree, TheThreeLimitFormsGoToTheStatementsExtender)
{
    struct
    {
        const char *Text;
        // Compared by address with the node's ClassType(), so the exact class is required; a base
        // or derived class fails.
        const TastNodeClass *Class;
        const char *Count;
        // nullptr means the form has no offset; fromLatin1 turns it into a null QString, which
        // equals the QString() used when no offset node is found.
        const char *Offset;
    } cases[] = {
        {"SELECT a FROM t LIMIT 10 OFFSET 20", &TSQLLimitOffset::StaticClass(), "10", "20"},
        {"SELECT a FROM t LIMIT 20, 10", &TSQLOffsetLimit::StaticClass(), "10", "20"},
        {"SELECT a FROM t LIMIT 10", &TSQLLimit::StaticClass(), "10", nullptr},
    };
    for (const auto &c : cases) {
        auto st = Parse<TSQLSelectStatement>(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        TSQLLimit *limit = LimitOf(st.get());
        ASSERT_NE(limit, nullptr) << c.Text;
        EXPECT_EQ(&limit->ClassType(), c.Class) << c.Text;
        // Count and offset swap places between the forms: in "LIMIT 20, 10" the first number is
        // the offset, so the count must read 10, just as in "LIMIT 10 OFFSET 20".
        EXPECT_EQ(Sql(limit->Limit.get()), QString::fromLatin1(c.Count)) << c.Text;
        // The cast has to succeed for the TSQLLimitOffset row as well, or its offset would read as
        // empty instead of "20"; both offset forms are thus read through TSQLOffsetLimit. For the
        // plain "LIMIT 10" it gives null.
        auto *offset = dynamic_cast<TSQLOffsetLimit *>(limit);
        EXPECT_EQ(offset && offset->Offset ? Sql(offset->Offset.get()) : QString(), QString::fromLatin1(c.Offset))
            << c.Text;
        // The block itself holds no paging clause.
        EXPECT_FALSE(st->FirstUnionSubQuery()->FetchFirst);
    }
}

TEST_F(SQLiteTree, SubQueriesKeepTheirOwnLimit)
{
    // Two different counts, 5 inside and 1 outside, show which statement each clause was attached
    // to; a limit put on the wrong level would give the wrong number or none.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select * from (select a from t limit 5) s limit 1"));
    ASSERT_TRUE(st);
    auto *from = As<TSQLFromQuery>(st->FirstUnionSubQuery()->From->Items(0));
    ASSERT_NE(from, nullptr);
    TSQLLimit *inner = LimitOf(from->SubQuery.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Sql(inner->Limit.get()), QStringLiteral("5"));
    EXPECT_EQ(Sql(LimitOf(st.get())->Limit.get()), QStringLiteral("1"));
}

TEST_F(SQLiteTree, CloningCopiesTheLimitAndTheCollation)
{
    // The text fills two extenders at once, the statement's (limit) and the order item's
    // (collation), so a Clone that skips either one prints a different text.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t order by a collate nocase desc limit 3, 4"));
    ASSERT_TRUE(st);
    std::unique_ptr<TSQLSelectStatement> copy(st->Clone(Ctx()));
    const QString text = Sql(st.get());
    EXPECT_EQ(Sql(copy.get()), text);
    // The copy owns its own nodes: changing it leaves the source alone.
    SQLiteLimitExtender(copy.get())->Limit.Set(TSQLLimit::New(Ctx()));
    // If both trees shared one limit, the source would now print LIMIT ALL too.
    EXPECT_EQ(Sql(st.get()), text);
    // The replacement limit has neither count nor offset, so "3, 4" gives way to ALL, while the
    // cloned collation and DESC stay.
    EXPECT_EQ(Sql(copy.get()), QStringLiteral("SELECT a FROM t ORDER BY a COLLATE nocase DESC LIMIT ALL"));
    st.reset(); // freeing the source leaves the copy whole
    EXPECT_NE(LimitOf(copy.get()), nullptr);
}

TEST_F(SQLiteTree, ACountlessLimitPrintsLimitAll)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t"));
    ASSERT_TRUE(st);
    const QString plain = Sql(st.get());
    // The extender is there even without a LIMIT clause, as the next step relies on; with an empty
    // Limit it must print nothing.
    EXPECT_EQ(plain, QStringLiteral("SELECT a FROM t"));
    SQLiteLimitExtender(st.get())->Limit.Set(TSQLLimit::New(Ctx()));
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t LIMIT ALL"));
}

TEST_F(SQLiteTree, CollationSitsInTheItemsExtenderBeforeTheOrderAndTheNulls)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t order by name collate nocase desc nulls first"));
    ASSERT_TRUE(st);
    TSQLOrderByItem *item = st->OrderBy->Items(0);
    // Sort direction and null ordering are fields of the item itself, while the collation lives in
    // its extender. Printing has to put the extender's text between the expression and DESC, since
    // SQLite's grammar takes COLLATE as part of the expression.
    EXPECT_EQ(item->Sort, obDesc);
    EXPECT_EQ(item->NullOrdering, obnNullsFirst);
    auto *extender = dynamic_cast<TSQLOrderByItemExtender *>(item->Extender());
    ASSERT_NE(extender, nullptr);
    ASSERT_TRUE(extender->Collate);
    EXPECT_EQ(extender->Collate->Collation->Token(), QStringLiteral("nocase"));
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t ORDER BY name COLLATE nocase DESC NULLS FIRST"));
    // Changing the field and printing again shows that the NULLS part comes from the tree, not
    // from the parsed text.
    item->NullOrdering = obnNullsLast;
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t ORDER BY name COLLATE nocase DESC NULLS LAST"));
}

TEST_F(SQLiteTree, InOverATableIsItsOwnNode)
{
    // A bare table name after IN, without brackets, selects this node. NOT is kept as a flag on
    // it, not as a node wrapped around it.
    auto in = Parse<TSQLiteExpressionInTable>(QStringLiteral("a not in main.t"), TvxParseEntry::LogicalExpression);
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->HaveNot);
    EXPECT_EQ(Sql(in->Table.get()), QStringLiteral("main.t"));
    EXPECT_EQ(Sql(in.get()), QStringLiteral("a NOT IN main.t"));
    // A name in brackets is a one-item set.
    auto set = Parse<TSQLExpressionInSet>(QStringLiteral("a in (t)"), TvxParseEntry::LogicalExpression);
    ASSERT_TRUE(set);
    EXPECT_EQ(set->SetItems->Count(), 1);
}

TEST_F(SQLiteTree, ComparisonLevelsAndPrecedence)
{
    // (a = b) = c: the first level chains from the left.
    auto eq = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("a = b = c"), TvxParseEntry::LogicalExpression);
    ASSERT_TRUE(eq);
    // A binary node on the left proves the grouping; chained from the right, the left operand
    // would be the plain column a.
    EXPECT_NE(dynamic_cast<TSQLExpressionOperatorBinary *>(eq->LExpression.get()), nullptr);
    // a & (b + 1)
    auto bit = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("a & b + 1"), TvxParseEntry::Expression);
    ASSERT_TRUE(bit);
    // The root is the operator that binds loosest: "&" at the top means "b + 1" was grouped below
    // it.
    EXPECT_EQ(bit->OperatorObj->OperatorName, QStringLiteral("&"));
    // (-a) * b
    auto mul = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("- a * b"), TvxParseEntry::Expression);
    ASSERT_TRUE(mul);
    EXPECT_NE(dynamic_cast<TSQLExpressionOperatorPrefix *>(mul->LExpression.get()), nullptr);
    // (a || b) * c, as SQLite binds "||" tighter than "*"
    auto cat = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("a || b * c"), TvxParseEntry::Expression);
    ASSERT_TRUE(cat);
    EXPECT_EQ(cat->OperatorObj->OperatorName, QStringLiteral("*"));
    // IS NULL, IS NOT value, the postfix forms
    EXPECT_TRUE(Parse<TSQLExpressionIsNull>(QStringLiteral("x IS NULL"), TvxParseEntry::LogicalExpression));
    // IS with a value gives another node than IS NULL, with the NOT again held as a flag.
    auto isValue = Parse<TSQLExpressionIsValue>(QStringLiteral("x IS NOT 5"), TvxParseEntry::LogicalExpression);
    ASSERT_TRUE(isValue);
    EXPECT_TRUE(isValue->HaveNot);
    EXPECT_TRUE(Parse<TSQLExpressionIsNullOp>(QStringLiteral("x ISNULL"), TvxParseEntry::LogicalExpression));
    EXPECT_TRUE(Parse<TSQLExpressionNotNull>(QStringLiteral("x NOTNULL"), TvxParseEntry::LogicalExpression));
    auto glob = Parse<TSQLExpressionLikeTemplate>(QStringLiteral("x not glob 'a*'"), TvxParseEntry::LogicalExpression);
    ASSERT_TRUE(glob);
    // The operator is stored in upper case although the text has "glob", so code comparing it
    // needs only one spelling.
    EXPECT_EQ(glob->LikeOperator, QStringLiteral("GLOB"));
    EXPECT_TRUE(glob->HaveNot);
}

TEST_F(SQLiteTree, ArrowsCollateAndRowValues)
{
    // (a || b) -> c: "->" and "->>" share the level of "||", from the left.
    auto arrow = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("a || b -> c ->> d"), TvxParseEntry::Expression);
    ASSERT_TRUE(arrow);
    // The whole text groups as ((a || b) -> c) ->> d, so the last operator is the root and "->" is
    // its left operand.
    EXPECT_EQ(arrow->OperatorObj->OperatorName, QStringLiteral("->>"));
    auto *inner = dynamic_cast<TSQLExpressionOperatorBinary *>(arrow->LExpression.get());
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->OperatorObj->OperatorName, QStringLiteral("->"));
    // a || (b COLLATE x): COLLATE binds tighter than "||", looser than the
    // prefix "-": (-a) COLLATE x.
    auto cat = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("a || b collate x"), TvxParseEntry::Expression);
    ASSERT_TRUE(cat);
    // A collated expression is a node list with the operand as its first item. Finding the list on
    // the right of "||" shows that COLLATE took only b.
    EXPECT_NE(dynamic_cast<TSQLExpressionNodesList *>(cat->RExpression.get()), nullptr);
    auto collate = Parse<TSQLExpressionNodesList>(QStringLiteral("- a collate x"), TvxParseEntry::Expression);
    ASSERT_TRUE(collate);
    EXPECT_NE(dynamic_cast<TSQLExpressionOperatorPrefix *>(collate->Items->Items(0)), nullptr);
    EXPECT_EQ(Sql(collate.get()), QStringLiteral("-a COLLATE x"));
    // A row value is a list of its parts; one value in brackets stays brackets.
    auto row = Parse<TSQLExpressionOperatorBinary>(QStringLiteral("(a, b) = (1, 2)"), TvxParseEntry::LogicalExpression);
    ASSERT_TRUE(row);
    // Row values use the same list class as collated expressions, so the class alone does not tell
    // the two apart.
    EXPECT_NE(dynamic_cast<TSQLExpressionNodesList *>(row->LExpression.get()), nullptr);
    EXPECT_EQ(Sql(row.get()), QStringLiteral("(a, b) = (1, 2)"));
    EXPECT_TRUE(Parse<TSQLExpressionBrackets>(QStringLiteral("(a)"), TvxParseEntry::Expression));
    // $ parameters keep their prefix and the whole name.
    auto param = Parse<TSQLExpressionParameter>(QStringLiteral("$a::b"), TvxParseEntry::Expression);
    ASSERT_TRUE(param);
    EXPECT_EQ(Sql(param.get()), QStringLiteral("$a::b"));
}

TEST_F(SQLiteTree, MaterializationSitsInTheWithItemsExtenderAndClones)
{
    // Only a carries a hint; b shows that an item without one prints plain AS.
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("with a as not materialized (select 1), b as (select 2) select * from a, b"));
    ASSERT_TRUE(st);
    auto *extender = dynamic_cast<TSQLiteWithClauseItemExtender *>(st->WithClause->Items(0)->Extender());
    ASSERT_NE(extender, nullptr);
    EXPECT_EQ(extender->Materialization, smNotMaterialized);
    std::unique_ptr<TSQLSelectStatement> copy(st->Clone(Ctx()));
    EXPECT_EQ(Sql(copy.get()),
              QStringLiteral("WITH a AS NOT MATERIALIZED (SELECT 1), b AS (SELECT 2) SELECT * FROM a, b"));
}

TEST_F(SQLiteTree, JoinsOfEveryKindAndNatural)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(
        "select * from a natural join b right outer join c on 1 full join d on 2 natural left join e"));
    ASSERT_TRUE(st);
    // Printing normalises some joins: a bare NATURAL JOIN gains INNER, while OUTER appears only
    // where it was written, so RIGHT OUTER keeps it and FULL and LEFT stay short.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT * FROM a NATURAL INNER JOIN b RIGHT OUTER JOIN c ON 1 FULL JOIN d "
                                            "ON 2 NATURAL LEFT JOIN e"));
}

TEST_F(SQLiteTree, CallsKeepTheirQuantifiers)
{
    auto distinct = Parse<TSQLExpressionAggregate>(QStringLiteral("count(DISTINCT a)"), TvxParseEntry::Expression);
    ASSERT_TRUE(distinct);
    EXPECT_EQ(distinct->Prefix, ppDistinct);
    // DISTINCT is a Prefix value on the ordinary aggregate node, but ALL gives a node class of its
    // own.
    auto all = Parse<TSQLExpressionAggregateAll>(QStringLiteral("sum(ALL a)"), TvxParseEntry::Expression);
    ASSERT_TRUE(all);
    // The aggregate's name prints as "Sum" whatever the case typed; median below keeps its
    // spelling.
    EXPECT_EQ(Sql(all.get()), QStringLiteral("Sum(ALL a)"));
    // median is not parsed as a built-in aggregate, yet its DISTINCT must survive, so such a call
    // becomes a quantified function node.
    auto custom = Parse<TSQLExpressionFunctionQuantified>(QStringLiteral("median(distinct a)"), TvxParseEntry::Expression);
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->Prefix, ppDistinct);
    std::unique_ptr<TSQLExpressionFunctionQuantified> copy(custom->Clone(Ctx()));
    EXPECT_EQ(Sql(copy.get()), QStringLiteral("median(DISTINCT a)"));
    EXPECT_TRUE(Parse<TSQLExpressionAggregate>(QStringLiteral("group_concat(a, ',')"), TvxParseEntry::Expression));
    auto plain = Parse<TSQLExpressionFunction>(QStringLiteral("lower(a)"), TvxParseEntry::Expression);
    ASSERT_TRUE(plain);
    // Without a quantifier the call must stay the plain function class.
    EXPECT_EQ(dynamic_cast<TSQLExpressionFunctionQuantified *>(plain.get()), nullptr);
}

TEST_F(SQLiteTree, WindowCallsAreNodeLists)
{
    // The call, its FILTER and its OVER are joined in one list, with the aggregate as first item,
    // so code looking for aggregates has to look inside the list.
    auto call = Parse<TSQLExpressionNodesList>(QStringLiteral("sum(a) FILTER (WHERE a > 0) OVER (PARTITION BY b)"),
                                               TvxParseEntry::Expression);
    ASSERT_TRUE(call);
    EXPECT_NE(dynamic_cast<TSQLExpressionAggregate *>(call->Items->Items(0)), nullptr);
    EXPECT_EQ(Sql(call.get()), QStringLiteral("Sum(a) FILTER(WHERE a > 0) OVER (PARTITION BY b)"));
}

TEST_F(SQLiteTree, QuotedTextAloneIsAStringAndColumnsOtherwise)
{
    // A double-quoted text standing alone is read as a constant and keeps its double quotes when
    // printed. A qualifier before it, or brackets or backticks instead, makes it a column.
    auto constant = Parse<TSQLExpressionConstant>(QStringLiteral("\"abc\""), TvxParseEntry::Expression);
    ASSERT_TRUE(constant);
    EXPECT_EQ(Sql(constant.get()), QStringLiteral("\"abc\""));
    for (const char *column : {"t.\"abc\"", "[abc]", "`abc`", "rowid", "t.oid"})
        EXPECT_TRUE(Parse<TSQLExpressionColumn>(QString::fromLatin1(column), TvxParseEntry::Expression)) << column;
}

TEST_F(SQLiteTree, TooManyBracketsGiveTheCleanError)
{
    // The brackets balance, 3000 on each side, so the text is well formed and only its nesting
    // depth can be refused.
    const QString text = QStringLiteral("select ") + QString(3000, u'(') + QStringLiteral("1") + QString(3000, u')');
    try {
        ParseAny(text);
        // Reached only if the parser accepts the text; the expected path leaves ParseAny by
        // exception.
        FAIL() << "parsed";
    } catch (const EvxSQLError &e) {
        EXPECT_TRUE(e.ErrorMessage().contains(QStringLiteral("too complex"))) << e.ErrorMessage().toStdString();
    }
}
