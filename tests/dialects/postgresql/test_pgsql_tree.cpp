// PostgreSQL syntax trees: the nodes and extenders the rules fill where the
// printed text alone does not tell (flags, classes, nesting, the operators
// the host declares).
#include "PGSQLTree.h"

#include <QRegularExpression>
#include <QStringList>

#include <functional>

using namespace pgsql_test;

namespace {

// Fixture for tests that parse a text and then walk down its tree with casts, since two different
// trees may print alike. The pointers taken on the way belong to the parsed root, so the smart
// pointer that holds it must stay alive while they are used.
class PGSQLTrees : public PGSQLTreeTest
{
protected:
    // Gives one SELECT block of a statement, by default the first. The block stays owned by the
    // statement.
    TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
    {
        return As<TSQLSubQuerySelectExpression>(AStatement->Items(AIndex));
    }
    // A list's items: token texts, "_" for a space, other nodes in brackets.
    QString Items(TastNodeWithList *AList)
    {
        QStringList parts;
        for (int i = 0; i < AList->Count(); ++i) {
            TastNode *item = AList->Items(i);
            // A space is asked for before a token, so it gives "_" whatever its own text is.
            // Anything that is neither is printed as SQL, for example "[a]" for a partition value.
            if (dynamic_cast<TastNodeSpace *>(item))
                parts << QStringLiteral("_");
            else if (auto *token = dynamic_cast<TastToken *>(item))
                parts << token->Token();
            else
                parts << QLatin1Char('[') + Sql(item) + QLatin1Char(']');
        }
        return parts.join(QLatin1Char(' '));
    }
};

TEST_F(PGSQLTrees, StatementClausesGoToTheExtenders)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT DISTINCT ON (a, b) a, c INTO TEMP TABLE s.n FROM t ORDER BY a LIMIT 10 OFFSET 5"));
    ASSERT_TRUE(st);
    // The parts hang at three levels: LIMIT and OFFSET on the statement's extender, DISTINCT ON on
    // that of the block's SelectMode, INTO on that of the block itself. Code that looks for one of
    // them must start from the right node.
    TPgSQLSubSelectStatementExtender *ext = PgStatementExtender(st.get());
    ASSERT_NE(ext, nullptr);
    ASSERT_TRUE(ext->Limit && ext->Offset);
    EXPECT_EQ(Sql(ext->Limit->Limit.get()), QStringLiteral("10"));
    EXPECT_EQ(Sql(ext->Offset->Offset.get()), QStringLiteral("5"));
    TSQLSubQuerySelectExpression *block = Block(st.get());
    TPostgreSQLSelectModeDistinctExtender *distinct = PgDistinctExtender(block->SelectMode.get());
    ASSERT_TRUE(distinct && distinct->DistinctOn);
    EXPECT_EQ(distinct->DistinctOn->Count(), 2);
    TPgSQLSubQuerySelectExpressionExtender *select = PgSelectExtender(block);
    ASSERT_TRUE(select && select->IntoClause);
    EXPECT_TRUE(select->IntoClause->Temporary);
    EXPECT_EQ(Sql(select->IntoClause->TableName.get()), QStringLiteral("s.n"));
    EXPECT_TRUE(Provider->IsQueryWithIntoClause(st.get()));
    // A clone keeps every extender's parts.
    std::unique_ptr<TSQLSelectStatement> clone(st->Clone(Ctx()));
    EXPECT_EQ(Sql(clone.get()), Sql(st.get()));
    // The text is printed from the tree, not copied from the source: TEMP was read as a flag and
    // comes out as TEMPORARY.
    EXPECT_EQ(Sql(st.get()),
              QStringLiteral("SELECT DISTINCT ON (a, b) a, c INTO TEMPORARY TABLE s.n FROM t ORDER BY a LIMIT 10 OFFSET 5"));
}

TEST_F(PGSQLTrees, DenyIntoClauseRejectsEveryInto)
{
    // The flag lives on the provider and the parse itself rejects the INTO. Parsing the same text
    // again with the flag off shows that nothing else in the query caused the error.
    Provider->SetDenyIntoClause(true);
    EXPECT_THROW(ParseAny(QStringLiteral("SELECT a INTO n FROM t")), EvxSQLError);
    Provider->SetDenyIntoClause(false);
    EXPECT_NO_THROW(ParseAny(QStringLiteral("SELECT a INTO n FROM t")));
}

TEST_F(PGSQLTrees, MaterializedFlagsClearEachOther)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("WITH RECURSIVE r(n) AS MATERIALIZED (SELECT 1) SELECT n FROM r"));
    ASSERT_TRUE(st && st->WithClause);
    ASSERT_TRUE(st->WithClause->Recursive);
    // The keyword token keeps the spelling "Recursive" in the tree, although the printed SQL has
    // it in capitals. Compare token texts with that spelling.
    EXPECT_EQ(st->WithClause->Recursive->Token(), QStringLiteral("Recursive"));
    auto *item = As<TSQLWithClauseItem>(st->WithClause->Items(0));
    TPGWithClauseItemExtender *ext = PgWithItemExtender(item);
    ASSERT_NE(ext, nullptr);
    EXPECT_TRUE(ext->Materialized());
    // The two flags make three states: MATERIALIZED, NOT MATERIALIZED and neither. Setting one
    // clears the other, so both can never be printed together.
    ext->SetNotMaterialized(true);
    EXPECT_FALSE(ext->Materialized());
    EXPECT_EQ(Sql(st.get()), QStringLiteral("WITH RECURSIVE r(n) AS NOT MATERIALIZED (SELECT 1) SELECT n FROM r"));
    // Switching NOT MATERIALIZED off does not bring the earlier MATERIALIZED back; the item ends
    // in the neutral state and prints a bare AS.
    ext->SetNotMaterialized(false);
    EXPECT_EQ(Sql(st.get()), QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1) SELECT n FROM r"));
}

TEST_F(PGSQLTrees, InChainNegatesOnlyItsOwnPredicate)
{
    // release() hands over the tree as a raw pointer, and owner on the next line takes it, so the
    // whole chain is freed at the end of the test.
    auto in3 = As<TSQLExpressionInSet>(Expr(QStringLiteral("x IN (1) NOT IN (2) IN (3)")).release());
    std::unique_ptr<TSQLExpressionItem> owner(in3);
    ASSERT_NE(in3, nullptr);
    // The chain nests to the left, the last predicate being the root: ((x IN (1)) NOT IN (2)) IN
    // (3). Going down LExpression therefore meets the predicates from right to left, and only the
    // middle one carries the NOT.
    auto *in2 = As<TSQLExpressionInSet>(in3->LExpression.get());
    auto *in1 = As<TSQLExpressionInSet>(in2->LExpression.get());
    EXPECT_FALSE(in3->HaveNot);
    EXPECT_TRUE(in2->HaveNot);
    EXPECT_FALSE(in1->HaveNot);
    EXPECT_NE(As<TSQLExpressionColumn>(in1->LExpression.get()), nullptr);
}

TEST_F(PGSQLTrees, DeclaredComparisonOperatorStartsALooseCondition)
{
    // Without a declaration, a strict "~~ 'a%'" is a prefix operation.
    auto prefix = Logical(QStringLiteral("~~ 'a%'"), true);
    EXPECT_NE(dynamic_cast<TSQLExpressionOperatorPrefix *>(prefix.get()), nullptr);
    // The declaration takes effect with the next parse. From here on "~~" is a comparison, whose
    // left operand a loose condition may leave out.
    Provider->SetComparisonOperators({QStringLiteral("~~")});
    auto loose = Logical(QStringLiteral("~~ 'a%'"), false);
    auto *bin = As<TSQLExpressionOperatorBinary>(loose.get());
    ASSERT_NE(bin, nullptr);
    // A missing operand is a null pointer, not a placeholder node, so code that walks loose
    // conditions has to check LExpression before using it.
    EXPECT_EQ(bin->LExpression.get(), nullptr);
    EXPECT_EQ(bin->OperatorObj->OperatorName, QStringLiteral("~~"));
    // Once declared, the operator is no longer read as a prefix here: the same text that gave a
    // prefix operation above is an error in a strict condition.
    EXPECT_THROW(ParseAny(QStringLiteral("~~ 'a%'"), TvxParseEntry::LogicalExpression, true), EvxSQLError);
    // A binary use stays as it was.
    auto strict = Logical(QStringLiteral("a ~~ 'a%'"));
    EXPECT_NE(As<TSQLExpressionOperatorBinary>(strict.get())->LExpression.get(), nullptr);
}

TEST_F(PGSQLTrees, LooseNotBeforeIlikeIsALogicalNot)
{
    auto notIlike = Logical(QStringLiteral("NOT ILIKE 'a%'"), false);
    // A loose negation has two shapes. NOT ILIKE gives a TSQLExpressionNot around a LIKE node
    // without a left operand, while NOT LIKE gives the LIKE node alone with HaveNot set. Code that
    // looks for a negated match must know both.
    auto *negation = As<TSQLExpressionNot>(notIlike.get());
    ASSERT_NE(negation, nullptr);
    auto *like = As<TSQLExpressionLikeTemplate>(negation->LExpression.get());
    ASSERT_NE(like, nullptr);
    EXPECT_EQ(like->LikeOperator, QStringLiteral("ILike"));
    EXPECT_EQ(like->LExpression.get(), nullptr);
    auto notLike = Logical(QStringLiteral("NOT LIKE 'a%'"), false);
    auto *plain = As<TSQLExpressionLikeTemplate>(notLike.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->HaveNot);
}

TEST_F(PGSQLTrees, OperatorTakesThePostfixTestsOfItsOperands)
{
    // a IS NULL || b NOTNULL: (a IS NULL) || (b NOTNULL).
    auto plain = Expr(QStringLiteral("a IS NULL || b NOTNULL"));
    // The operator is the root although IS NULL stands before it in the text. Were the tests
    // applied last, the root would be the NOTNULL of everything to its left.
    auto *bin = As<TSQLExpressionOperatorBinary>(plain.get());
    ASSERT_NE(bin, nullptr);
    EXPECT_EQ(bin->OperatorObj->OperatorName, QStringLiteral("||"));
    auto *isNull = As<TSQLExpressionIsNull>(bin->LExpression.get());
    ASSERT_NE(isNull, nullptr);
    EXPECT_FALSE(isNull->HaveNot);
    EXPECT_NE(As<TSQLExpressionColumn>(isNull->LExpression.get()), nullptr);
    // The word form NOTNULL has a class of its own and is not a TSQLExpressionIsNull with HaveNot
    // set. ISNULL likewise gives a TSQLExpressionIsNullOp, as the cases below show.
    auto *notNull = As<TSQLExpressionNotNull>(bin->RExpression.get());
    ASSERT_NE(notNull, nullptr);
    EXPECT_NE(As<TSQLExpressionColumn>(notNull->LExpression.get()), nullptr);

    // The loose forms: ISNULL NOTNULL || a and IS NOT TRUE ~~ 'x'.
    struct TLoose
    {
        const char *Text;
        // Tells whether the operator's left operand has the expected shape. The checks use
        // dynamic_cast and test each step for null, so a wrong tree gives false and not a crash.
        std::function<bool(TSQLExpressionItem *)> IsLeft;
    };
    const TLoose cases[] = {
        {"ISNULL NOTNULL || a",
         [](TSQLExpressionItem *ALeft) {
             // Postfix tests stack outwards: ISNULL is the inner node, with no operand of its own,
             // and NOTNULL wraps it. The whole stack is then the left operand of "||".
             auto *outer = dynamic_cast<TSQLExpressionNotNull *>(ALeft);
             auto *inner = outer ? dynamic_cast<TSQLExpressionIsNullOp *>(outer->LExpression.get()) : nullptr;
             return inner && !inner->LExpression;
         }},
        {"IS NOT TRUE ~~ 'x'",
         [](TSQLExpressionItem *ALeft) {
             // The NOT inside IS NOT TRUE is a flag on the test's own node; no separate negation
             // wraps it.
             auto *is = dynamic_cast<TSQLExpressionIsTrue *>(ALeft);
             return is && is->HaveNot && !is->LExpression;
         }},
    };
    for (const TLoose &c : cases) {
        SCOPED_TRACE(c.Text);
        auto loose = Logical(QString::fromLatin1(c.Text), false);
        auto *op = As<TSQLExpressionOperatorBinary>(loose.get());
        ASSERT_NE(op, nullptr);
        EXPECT_TRUE(c.IsLeft(op->LExpression.get()));
        EXPECT_NE(op->RExpression.get(), nullptr);
    }
}

TEST_F(PGSQLTrees, ComparisonTakesThePredicatesOfItsLeftOperand)
{
    // Plain and loose: the IN, BETWEEN or LIKE test is the comparison's left operand.
    struct TCase
    {
        const char *Text;
        // False allows a condition that starts without its left operand. The cases that begin with
        // an operator or a predicate need it.
        bool Strict;
        std::function<bool(TSQLExpressionItem *)> IsLeft;
    };
    const TCase cases[] = {
        {"a IN (1) IN (2) = b", true,
         [](TSQLExpressionItem *ALeft) {
             // Reads as ((a IN (1)) IN (2)) = b. The comparison takes the whole chain, not only
             // the nearest predicate.
             auto *outer = dynamic_cast<TSQLExpressionInSet *>(ALeft);
             return outer && dynamic_cast<TSQLExpressionInSet *>(outer->LExpression.get());
         }},
        {"a || b ISNULL IN (1) = c", true,
         [](TSQLExpressionItem *ALeft) {
             // Shows three levels at once: ISNULL takes only b, "||" joins a with that, IN tests
             // the result and "=" comes last, so ((a || (b ISNULL)) IN (1)) = c.
             auto *in = dynamic_cast<TSQLExpressionInSet *>(ALeft);
             auto *op = in ? dynamic_cast<TSQLExpressionOperatorBinary *>(in->LExpression.get()) : nullptr;
             return op && dynamic_cast<TSQLExpressionIsNullOp *>(op->RExpression.get());
         }},
        {"|| a IN (1) = b", false,
         [](TSQLExpressionItem *ALeft) {
             // The missing operand is that of "||", at the bottom of the tree: ((nothing || a) IN
             // (1)) = b. The IN and the comparison above it both have their left sides.
             auto *in = dynamic_cast<TSQLExpressionInSet *>(ALeft);
             auto *op = in ? dynamic_cast<TSQLExpressionOperatorBinary *>(in->LExpression.get()) : nullptr;
             return op && !op->LExpression;
         }},
        {"NOT IN (1) = TRUE", false,
         [](TSQLExpressionItem *ALeft) {
             auto *in = dynamic_cast<TSQLExpressionInSet *>(ALeft);
             return in && in->HaveNot && !in->LExpression;
         }},
        {"IN (1) BETWEEN 2 AND 3 > a", false,
         [](TSQLExpressionItem *ALeft) {
             // BETWEEN keeps its own "AND 3", so ">" compares the finished predicate with a and
             // not the 3. The IN without a left operand lies innermost.
             auto *between = dynamic_cast<TSQLExpressionBetween *>(ALeft);
             auto *in = between ? dynamic_cast<TSQLExpressionInSet *>(between->LExpression.get()) : nullptr;
             return in && !in->LExpression;
         }},
        {"LIKE 'x' <> b", false,
         [](TSQLExpressionItem *ALeft) {
             auto *like = dynamic_cast<TSQLExpressionLikeTemplate *>(ALeft);
             return like && !like->LExpression;
         }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Text);
        auto value = Logical(QString::fromLatin1(c.Text), c.Strict);
        // Each case must have the comparison at its root. Were a predicate the root instead, this
        // cast would find no binary operator.
        auto *cmp = As<TSQLExpressionOperatorBinary>(value.get());
        ASSERT_NE(cmp, nullptr);
        EXPECT_TRUE(c.IsLeft(cmp->LExpression.get()));
        EXPECT_NE(cmp->RExpression.get(), nullptr);
    }
}

TEST_F(PGSQLTrees, JoinKinds)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM a RIGHT JOIN b ON x NATURAL JOIN c JOIN d ON y, e"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From.get();
    // Joins do not nest here: a, b, c, d and e are five items of one flat list. Each joined source
    // carries the kind of the join that leads to it, so the RIGHT of "a RIGHT JOIN b" is found on
    // b.
    ASSERT_EQ(from->Count(), 5);
    EXPECT_NE(As<TSQLJoinKindRight>(from->Items(1)->JoinKind.get()), nullptr);
    auto *natural = As<TSQLJoinKindInner>(from->Items(2)->JoinKind.get());
    ASSERT_NE(natural, nullptr);
    // NATURAL JOIN and plain JOIN share the class TSQLJoinKindInner and differ in flags. Inner is
    // set for the plain JOIN although the word INNER is not written, and stays off for the natural
    // one.
    EXPECT_TRUE(natural->Natural);
    EXPECT_FALSE(natural->Inner);
    auto *plain = As<TSQLJoinKindInner>(from->Items(3)->JoinKind.get());
    EXPECT_TRUE(plain->Inner);
    // A source after a comma has no join kind at all, so JoinKind must be checked for null before
    // it is read.
    EXPECT_EQ(from->Items(4)->JoinKind.get(), nullptr);
}

TEST_F(PGSQLTrees, FromSourcesOfTheirOwn)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM ONLY t, LATERAL (SELECT 1) s, LATERAL f(x) g"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From.get();
    // ONLY makes a node class of its own, while LATERAL is a flag whose place depends on the
    // source: on the SubQuery of a subselect, but on the from item itself for a function.
    EXPECT_NE(As<TPGSQLFromObjectOnly>(from->Items(0)), nullptr);
    EXPECT_TRUE(As<TSQLFromQuery>(from->Items(1))->SubQuery->Lateral);
    EXPECT_TRUE(As<TSQLFromFunction>(from->Items(2))->Lateral);
}

TEST_F(PGSQLTrees, WindowDefinitionTokens)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(
        "SELECT 1 FROM t WINDOW w AS (PARTITION BY a ORDER BY b ROWS BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW EXCLUDE TIES)"));
    ASSERT_TRUE(st);
    TSQLWindowItem *item = Block(st.get())->Window->Items(0);
    // The definition is a flat list in which spaces are items too and each keyword is a token,
    // CURRENT ROW being two. Only the values are nested nodes. ORDER and BY lie outside the order
    // clause, which holds just "b".
    EXPECT_EQ(Items(item->Definition.get()),
              QStringLiteral("Partition _ By _ [a] _ Order _ By _ [b] _ Rows _ Between _ Unbounded _ Preceding _ And _ "
                             "Current _ Row _ Exclude _ Ties"));
}

// A window's PARTITION BY and ORDER BY read their values through rules of
// their own: each value below is the same tree there as in a select list
// (classes, tokens and their order alike), at every level of the operators.
TEST_F(PGSQLTrees, WindowValuesAreTheTreesOfOtherValues)
{
    // Classes and token texts of a subtree, depth first.
    std::function<QString(TastNode *)> shape = [&](TastNode *ANode) {
        QString s = ANode->ClassName();
        if (auto *token = dynamic_cast<TastToken *>(ANode))
            s += QLatin1Char(':') + token->Token();
        TastNodesList children;
        ANode->GetMyChildren(children);
        QStringList inner;
        // Children that are no TastNode, null ones included, fail the cast and are left out of the
        // description.
        for (TastNodeBase *child : children)
            if (auto *node = dynamic_cast<TastNode *>(child))
                inner << shape(node);
        return inner.isEmpty() ? s : s + QLatin1Char('(') + inner.join(QLatin1Char(' ')) + QLatin1Char(')');
    };
    const char *const values[] = {
        "a",
        "t.a",
        "f(a, b)",
        "sum(a) FILTER (WHERE a > 0) OVER (PARTITION BY b)",
        "a AND b OR NOT c AND d",
        "a = b",
        "a >= ALL (SELECT b FROM u)",
        "a NOT IN (1, 2) BETWEEN b AND c",
        "a NOT LIKE 'x%' ESCAPE '!'",
        "a ILIKE ANY (ARRAY['x'])",
        "a || b @> c OPERATOR(pg_catalog.~~) d",
        "a IS NOT NULL IS TRUE",
        "a ISNULL",
        "a NOTNULL",
        "a IS NULL || b ISNULL",
        "a IN (1) = b",
        "a || b IS NULL IN (1) = c",
        "a NOT BETWEEN 1 AND 2 <> ALL (SELECT c FROM u)",
        "(a, b) OVERLAPS (c, d) = TRUE",
        "a NOTNULL @> -b::int IS NOT TRUE",
        "-a ^ 2 * b / c % d + e - f",
        "a::int::text AT TIME ZONE 'UTC'",
        "a[1][2:3]",
        "(a, b)",
        "(a).b",
        "$1.f",
        "CASE WHEN a THEN b ELSE c END",
        "CAST(a AS varchar(3))",
        "EXISTS (SELECT 1)",
        "(SELECT max(b) FROM u)",
        "INTERVAL '1' DAY",
        "DATE '2020-01-01'",
        "- - a",
        "+ a",
        "SUBSTRING(a FROM 2 FOR 3)",
        "POSITION('x' IN a)",
        "ARRAY[[1, 2], [3]]",
        "EXTRACT(YEAR FROM a)",
        "(a, b) OVERLAPS (c, d)",
    };
    for (const char *value : values) {
        SCOPED_TRACE(value);
        const QString text = QString::fromLatin1(value);
        // Each value is parsed three times over: as a select item, and in one window as the
        // partition value and as the sort value. The select item sets the expected shape.
        auto plain = Parse<TSQLSelectStatement>(QStringLiteral("SELECT ") + text + QStringLiteral(" FROM t"), TvxParseEntry::Select, false);
        auto window = Parse<TSQLSelectStatement>(QStringLiteral("SELECT 1 FROM t WINDOW w AS (PARTITION BY ") + text +
                                                     QStringLiteral(" ORDER BY ") + text + QStringLiteral(" DESC)"),
                                                 TvxParseEntry::Select, false);
        // Both places must accept a value or both refuse it. A value that both refuse has no trees
        // to compare and is skipped.
        ASSERT_EQ(bool(plain), bool(window));
        if (!plain)
            continue;
        auto *item = As<TSQLSelectItemExpression>(Block(plain.get())->SelectItems->Items(0));
        ASSERT_NE(item, nullptr);
        const QString expected = shape(item->Expression.get());
        TastNodeWithList *definition = Block(window.get())->Window->Items(0)->Definition.get();
        TastNode *partition = nullptr;
        TSQLOrderByClause *order = nullptr;
        // A partition value lies directly among the items, between keywords and spaces, so the
        // first expression found is taken. Sort values are wrapped in a TSQLOrderByClause, which
        // is no such expression and is picked out by its class.
        for (int i = 0; i < definition->Count(); ++i) {
            TastNode *node = definition->Items(i);
            if (auto *clause = dynamic_cast<TSQLOrderByClause *>(node))
                order = clause;
            else if (!partition && dynamic_cast<TSQLExpressionItem *>(node))
                partition = node;
        }
        ASSERT_NE(partition, nullptr);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(shape(partition), expected);
        EXPECT_EQ(shape(order->Items(0)->Expression.get()), expected);
        // DESC must reach the sort order after each of the values. A value rule that read on too
        // far, say after INTERVAL '1' DAY, would lose it.
        EXPECT_EQ(order->Items(0)->Sort, obDesc);
    }
}

// A parse keeps the aggregate names it has spelled: each call of a statement
// that names the same aggregates again, in other letter cases or quoted, is
// what the same call is when read alone (its class, and its name's one
// token: class, text, case flag, position).
TEST_F(PGSQLTrees, RepeatedAggregateNamesAreSpelledAsAlone)
{
    // The order matters: each spelling of sum follows others, quoted and not, so a name reused
    // from an earlier call by mistake would show the wrong text or case flag. lower is there as a
    // call of another kind.
    const char *const calls[] = {
        "sum(a)", "SUM(b)", "\"sum\"(c)", "Sum(d)", "sum(e)", "\"sum\"(f)", "count(x)", "COUNT(DISTINCT y)",
        "\"Count\"(z)", "count(*)", "avg(a)", "my.sum(a)", "sum(a) FILTER (WHERE a > 0)", "lower(a)", "LOWER(b)",
    };
    // Puts all that must agree into one string: the node's class, then class, text, case flag and
    // position of each part of the name, then the printed SQL. An item that is no call gives only
    // its class.
    auto describe = [&](TSQLExpressionItem *AItem) -> QString {
        TSQLQualifiedName *name = nullptr;
        if (auto *aggregate = dynamic_cast<TSQLExpressionAggregate *>(AItem))
            name = aggregate->Name.get();
        else if (auto *function = dynamic_cast<TSQLExpressionFunction *>(AItem))
            name = function->Name.get();
        QString s = AItem->ClassName();
        if (!name)
            return s;
        for (int i = 0; i < name->Count(); ++i) {
            TastToken *part = name->Items(i);
            s += QStringLiteral(" %1:%2").arg(part->ClassName(), part->Token());
            if (auto *id = dynamic_cast<TastTokenIdentifier *>(part))
                s += id->CaseSensitive() ? QStringLiteral(" quoted") : QString();
            s += QStringLiteral(" @%1").arg(part->Position().pos);
        }
        return s + QLatin1Char(' ') + Sql(AItem);
    };
    QStringList items;
    for (const char *call : calls)
        items << QString::fromLatin1(call);
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) +
                                         QStringLiteral(" FROM t"));
    ASSERT_TRUE(st);
    TSQLSelectItems *list = Block(st.get())->SelectItems.get();
    ASSERT_EQ(list->Count(), items.size());
    for (int i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].toStdString());
        // Parsed by itself, the call meets no name spelled by an earlier one in the same text,
        // which makes it the reference.
        auto alone = Expr(items[i]);
        ASSERT_TRUE(alone);
        auto *item = As<TSQLSelectItemExpression>(list->Items(i));
        ASSERT_NE(item, nullptr);
        QString inStatement = describe(item->Expression.get());
        QString byItself = describe(alone.get());
        // Positions of names read from the text differ by where the call
        // stands; the ones the context spells have none of the text's.
        if (!inStatement.contains(QStringLiteral("TastTokenBuiltin"))) {
            // lower(a) stands at the start of its own text but far into the statement, so " @" and
            // its digits are cut from both strings. With a TastTokenBuiltin the positions stay in
            // and must be equal.
            inStatement.remove(QRegularExpression(QStringLiteral(" @\\d+")));
            byItself.remove(QRegularExpression(QStringLiteral(" @\\d+")));
        }
        EXPECT_EQ(inStatement, byItself);
    }
}

TEST_F(PGSQLTrees, ArraysCastsAndParameters)
{
    // Brackets nest to the left: the slice [2:3] is the root and the subscript [1] is its
    // LExpression. Both have the same class, and a null EndIndex is what marks a single subscript.
    auto outer = Expr(QStringLiteral("a[1][2 : 3]"));
    auto *slice = As<TPGSQLExpressionArraySelection>(outer.get());
    ASSERT_NE(slice, nullptr);
    ASSERT_NE(slice->EndIndex.get(), nullptr);
    auto *subscript = As<TPGSQLExpressionArraySelection>(slice->LExpression.get());
    EXPECT_EQ(subscript->EndIndex.get(), nullptr);
    // The cast binds tighter than the sign, so the tree is -(x::int). A prefix operation keeps its
    // only operand in LExpression.
    auto minus = Expr(QStringLiteral("-x::int"));
    auto *prefix = As<TSQLExpressionOperatorPrefix>(minus.get());
    ASSERT_NE(prefix, nullptr);
    EXPECT_NE(As<TSQLExpressionCastOperator>(prefix->LExpression.get()), nullptr);
    auto param = Expr(QStringLiteral("$ 12"));
    EXPECT_EQ(As<TPGSQLPositionalParam>(param.get())->ParamNum, 12);
    EXPECT_EQ(Sql(param.get()), QStringLiteral("$12"));
    // The number is far above 2147483647, the largest 32-bit integer. It must raise an exception
    // and not wrap round to some other parameter.
    EXPECT_THROW(ParseAny(QStringLiteral("$ 99999999999"), TvxParseEntry::Expression), std::exception);
}

TEST_F(PGSQLTrees, CallsKeepTheirQuantifier)
{
    // myfunc is an unknown name, yet DISTINCT and ORDER BY inside the brackets make the call an
    // aggregate. A call without such parts, like now(), stays a plain function.
    auto distinct = Expr(QStringLiteral("myfunc(DISTINCT x ORDER BY y)"));
    auto *call = As<TSQLExpressionAggregate>(distinct.get());
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->Prefix, ppDistinct);
    EXPECT_EQ(Sql(call), QStringLiteral("myfunc(DISTINCT x ORDER BY y)"));
    auto plain = Expr(QStringLiteral("now()"));
    EXPECT_NE(As<TSQLExpressionFunction>(plain.get()), nullptr);
    // ALL is kept as ppAll, so a written quantifier is not lost even where it asks for the default
    // behaviour.
    auto count = Expr(QStringLiteral("count(ALL x)"));
    EXPECT_EQ(As<TSQLExpressionAggregate>(count.get())->Prefix, ppAll);
}

TEST_F(PGSQLTrees, QuotedNamesAreCaseSensitive)
{
    auto id = Parse<TastTokenIdentifier>(QStringLiteral("\"My\"\"Name\""), TvxParseEntry::Identifier);
    ASSERT_TRUE(id);
    // Token() holds the name itself, without the outer quotes and with each doubled quote made
    // one. That the name was quoted survives only in CaseSensitive().
    EXPECT_EQ(id->Token(), QStringLiteral("My\"Name"));
    EXPECT_TRUE(id->CaseSensitive());
    auto plain = Parse<TastTokenIdentifier>(QStringLiteral("value"), TvxParseEntry::Identifier);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->CaseSensitive());
}

// The same name plain, quoted, with a doubled quote and too long to be
// kept for reuse, in turn and again: each keeps its own text and case flag,
// whatever spelling of it came before.
TEST_F(PGSQLTrees, RepeatedNamesKeepTheirOwnSpelling)
{
    const QString longName = QStringLiteral("n").repeated(70);
    // Plain ab and quoted "ab" have the same Name and differ only in the flag, so a spelling kept
    // for reuse under the name alone would give one of them the wrong flag. In """ab" the outer
    // quotes go and the doubled one becomes a single leading quote.
    const struct
    {
        QString Text;
        QString Name;
        bool CaseSensitive;
    } cases[] = {
        {QStringLiteral("ab"), QStringLiteral("ab"), false},
        {QStringLiteral("\"ab\""), QStringLiteral("ab"), true},
        {QStringLiteral("\"a\"\"b\""), QStringLiteral("a\"b"), true},
        {QStringLiteral("\"\"\"ab\""), QStringLiteral("\"ab"), true},
        {QStringLiteral("\"ab\""), QStringLiteral("ab"), true},
        {QStringLiteral("AB"), QStringLiteral("AB"), false},
        {QStringLiteral("\"AB\""), QStringLiteral("AB"), true},
        {QStringLiteral("sum"), QStringLiteral("sum"), false},
        {QStringLiteral("\"sum\""), QStringLiteral("sum"), true},
        {longName, longName, false},
        {QLatin1Char('"') + longName + QLatin1Char('"'), longName, true},
    };
    // In the second round each text is read after all the other spellings, so a name left over
    // from any of them would be noticed.
    for (int round = 0; round < 2; ++round)
        for (const auto &c : cases) {
            SCOPED_TRACE(c.Text.left(20).toStdString());
            auto id = Parse<TastTokenIdentifier>(c.Text, TvxParseEntry::Identifier);
            ASSERT_TRUE(id);
            EXPECT_EQ(id->Token(), c.Name);
            EXPECT_EQ(id->CaseSensitive(), c.CaseSensitive);
        }
    // In one statement, as the columns of one name.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT \"t\".\"a\", t.a, \"T\".\"a\"\"\" FROM t"));
    ASSERT_TRUE(st);
    // Quotes are printed where a name needs them, not where they were written: "t"."a" comes out
    // as t.a, while the capital T and the quote inside the last name keep theirs.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT t.a, t.a, \"T\".\"a\"\"\" FROM t"));
}

} // namespace

// SUBSTRING( with commas only is a call, with FROM or FOR the SQL form, and
// INTERVAL '…' starts an interval literal, never a typed one: the reading
// is told at the look-ahead, also before a list of some hundred values that
// a left-out reading would follow too, so no way list is needed.
TEST_F(PGSQLTrees, SubstringAndIntervalAreToldAhead)
{
    // One keyword is enough for the SQL form: "a FROM 1, 5" and "a, 1 FOR 5" mix it with commas
    // and still count. Only lists parted by commas alone are ordinary calls.
    const struct
    {
        const char *Text;
        bool SqlForm;
    } substrings[] = {
        {"SUBSTRING(a, 1, 5)", false},
        {"SUBSTRING(a, 1)", false},
        {"SUBSTRING(a FROM 1)", true},
        {"SUBSTRING(a FROM 1 FOR 5)", true},
        {"SUBSTRING(a FROM 1, 5)", true},
        {"SUBSTRING(a, 1 FOR 5)", true},
    };
    for (const auto &c : substrings) {
        SCOPED_TRACE(c.Text);
        auto node = ParseAny(QString::fromLatin1(c.Text), TvxParseEntry::Expression);
        ASSERT_NE(node, nullptr);
        EXPECT_NE(As<TSQLExpressionFunction>(node.get()), nullptr);
        // Both forms pass the check for TSQLExpressionFunction above, the SQL form being a class
        // derived from it. Code that tells them apart has to ask for the derived class.
        EXPECT_EQ(dynamic_cast<TSQLExpressionFunctionSubString *>(node.get()) != nullptr, c.SqlForm);
    }

    // Builds '10000' to '10399'. With a list this long, a parser that kept a second reading open
    // would carry it over 400 values.
    QStringList values;
    for (int i = 0; i < 400; ++i)
        values << QStringLiteral("'%1'").arg(10000 + i);
    const QString list = values.join(QStringLiteral(", "));
    const QString statements[] = {
        QStringLiteral("SELECT x FROM t WHERE SUBSTRING(ca_zip, 1, 5) IN (%1)").arg(list),
        QStringLiteral("SELECT x FROM t WHERE SUBSTRING(ca_zip FROM 1 FOR 5) IN (%1) INTERSECT SELECT y FROM u")
            .arg(list),
        QStringLiteral("SELECT d + INTERVAL '30' DAY, INTERVAL '1' YEAR FROM t WHERE d < e + INTERVAL '5' day"),
    };
    for (const QString &text : statements) {
        SCOPED_TRACE(text.left(80).toStdString());
        // ChoiceCounts() returns a reference to counters that outlive a single parse. They are
        // cleared before each statement, so the numbers below belong to that statement alone.
        TvxGrammarParser::TChoiceCounts &counts = TvxGrammarParser::ChoiceCounts();
        counts = {};
        ASSERT_NE(ParseAny(text), nullptr);
        // Some choices must have been settled by look-ahead. Without this check the two zeros
        // below would also hold if nothing had been counted.
        EXPECT_GT(counts.Predicted, 0);
        EXPECT_EQ(counts.Ambiguous, 0);
        EXPECT_EQ(counts.SeveralWays, 0);
    }
}
