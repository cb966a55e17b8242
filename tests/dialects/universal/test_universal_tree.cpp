// Universal dialect: the syntax trees the second pass builds, their SQL, and
// round trips of the TPC-H queries (the printed-back cases are data: cases/*.sql).
#include "common/test_paths.h"
#include "UniversalTree.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace universal_test;

namespace {

// The expectation is non-fatal: a wrong type is reported with the node's real class name, or "nil"
// for a null node, and the caller still gets nullptr back. Called as a bare statement, it is a
// type check whose result is dropped.
template <class T>
T *As(TastNode *ANode)
{
    T *typed = dynamic_cast<T *>(ANode);
    EXPECT_NE(typed, nullptr) << (ANode ? ANode->ClassType().Name().toStdString() : std::string("nil"));
    return typed;
}

// Gives one SELECT of the statement, by default the first. A bracketed part of a union is a
// TSQLSubQueryExpressions instead, so asking for its index here fails the cast. The pointer leads
// into the statement's tree, so keep the statement in a local while using it.
TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
{
    return As<TSQLSubQuerySelectExpression>(AStatement->Items(AIndex));
}

// A failed cast gives an empty string rather than a null dereference, so the caller's comparison
// with a non-empty name fails as well and the test goes on.
QString IdText(TastNode *ANode)
{
    auto *id = As<TastTokenIdentifier>(ANode);
    return id ? id->Token() : QString();
}

} // namespace

TEST_F(UniversalTreeTest, SelectListItems)
{
    // One list holds five item forms: alias with AS, alias without it, alias before an equals
    // sign, all columns of a table, and all columns. The indexes 0 to 4 below follow that order.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT DISTINCT a AS x, b y, z = c, t.*, * FROM t"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Count(), 1);
    TSQLSubQuerySelectExpression *q = Block(st.get());
    // The mode is a node whose class tells DISTINCT from ALL; a null pointer means that neither
    // word was written.
    EXPECT_NE(dynamic_cast<TSQLSubQuerySelectModeDistinct *>(q->SelectMode.get()), nullptr);
    TSQLSelectItems *items = q->SelectItems;
    ASSERT_EQ(items->Count(), 5);

    auto *withAs = As<TSQLSelectItemExpression>(items->Items(0));
    auto *aliasAs = As<TSQLAliasExpressionAlias>(withAs->Alias.get());
    EXPECT_TRUE(aliasAs->AsKeyword);
    EXPECT_EQ(IdText(aliasAs->Alias), QStringLiteral("x"));

    auto *noAs = As<TSQLAliasExpressionAlias>(As<TSQLSelectItemExpression>(items->Items(1))->Alias.get());
    EXPECT_FALSE(noAs->AsKeyword);
    EXPECT_EQ(IdText(noAs->Alias), QStringLiteral("y"));

    auto *equals = As<TSQLSelectItemExpression>(items->Items(2));
    // In "z = c" the name on the left is the alias and the right side is the expression, so this
    // item must not be read as a comparison.
    EXPECT_EQ(IdText(As<TSQLAliasEqualsExpression>(equals->Alias.get())->Alias), QStringLiteral("z"));
    EXPECT_EQ(Sql(equals->Expression), QStringLiteral("c"));

    auto *table = As<TSQLSelectItemAllTableColumns>(items->Items(3));
    EXPECT_EQ(IdText(table->DatabaseObject->Items(0)), QStringLiteral("t"));
    As<TSQLSelectItemAllColumns>(items->Items(4));

    // SELECT with an empty list and neither ALL nor DISTINCT.
    auto bare = Parse<TSQLSelectStatement>(QStringLiteral("SELECT FROM t"));
    EXPECT_EQ(Block(bare.get())->SelectMode.get(), nullptr);
    // An absent WHERE is a null pointer, but an empty select list is still an object with a count
    // of 0. Code that walks the tree has to test the first for null before using it.
    EXPECT_EQ(Block(bare.get())->SelectItems->Count(), 0);
    EXPECT_EQ(Block(bare.get())->Where.get(), nullptr);
    auto all = Parse<TSQLSelectStatement>(QStringLiteral("SELECT ALL 'lit' 'alias' FROM t"));
    EXPECT_NE(dynamic_cast<TSQLSubQuerySelectModeAll *>(Block(all.get())->SelectMode.get()), nullptr);
    auto *stringAlias = As<TSQLSelectItemExpression>(Block(all.get())->SelectItems->Items(0));
    // A string used as an alias stays a string token and keeps its quotes in the text, unlike a
    // quoted identifier, whose token holds the bare name.
    EXPECT_EQ(As<TastTokenString>(stringAlias->Alias->Alias)->Token(), QStringLiteral("'alias'"));
}

TEST_F(UniversalTreeTest, FromSourcesAndJoins)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM s.t AS x"));
    TSQLFromClause *from = Block(st.get())->From;
    ASSERT_EQ(from->Count(), 1);
    auto *object = As<TSQLFromObject>(from->Items(0));
    ASSERT_EQ(object->FromObj->Count(), 2);
    // Name parts are stored from right to left: "s.t" gives t at index 0 and s at index 1. Index 0
    // is thus the object's own name however many qualifiers precede it.
    EXPECT_EQ(IdText(object->FromObj->Items(0)), QStringLiteral("t"));
    EXPECT_EQ(IdText(object->FromObj->Items(1)), QStringLiteral("s"));
    EXPECT_TRUE(object->Alias->AsKeyword);
    EXPECT_EQ(object->Alias->Alias->Token(), QStringLiteral("x"));

    auto outer = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM a LEFT OUTER JOIN b ON a.k = b.k"));
    from = Block(outer.get())->From;
    ASSERT_EQ(from->Count(), 2);
    // The join kind and its ON condition sit on the source to the right of the JOIN, so the first
    // source has no kind.
    EXPECT_EQ(from->Items(0)->JoinKind.get(), nullptr);
    auto *left = As<TSQLJoinKindLeft>(from->Items(1)->JoinKind.get());
    EXPECT_TRUE(left->Outer);
    EXPECT_EQ(Sql(from->Items(1)->JoinOn), QStringLiteral("a.k = b.k"));

    // A plain JOIN is an inner join exactly as INNER JOIN.
    for (const char *text : {"SELECT * FROM a JOIN b ON a.k = 1", "SELECT * FROM a INNER JOIN b ON a.k = 1"}) {
        auto join = Parse<TSQLSelectStatement>(QString::fromLatin1(text));
        auto *inner = As<TSQLJoinKindInner>(Block(join.get())->From->Items(1)->JoinKind.get());
        // Inner is true for the plain JOIN too, so it does not tell whether the word was written.
        // Outer does: it is false for RIGHT JOIN and true for FULL OUTER JOIN below.
        EXPECT_TRUE(inner->Inner) << text;
    }

    auto kinds = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM a, b CROSS JOIN c RIGHT JOIN d ON 1 = 1 FULL OUTER JOIN e ON 2 = 2"));
    from = Block(kinds.get())->From;
    ASSERT_EQ(from->Count(), 5);
    // A source after a comma has a null join kind, just like the first source. Null therefore
    // means "not joined by a JOIN keyword", not "first in the list".
    EXPECT_EQ(from->Items(1)->JoinKind.get(), nullptr);
    As<TSQLJoinKindCross>(from->Items(2)->JoinKind.get());
    EXPECT_FALSE(As<TSQLJoinKindRight>(from->Items(3)->JoinKind.get())->Outer);
    EXPECT_TRUE(As<TSQLJoinKindFull>(from->Items(4)->JoinKind.get())->Outer);

    // Joins nested before their ON make a group in the right source's place.
    auto nested = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM a INNER JOIN b JOIN c ON c.x = b.x LEFT JOIN d ON d.y = c.y ON b.z = a.z"));
    from = Block(nested.get())->From;
    ASSERT_EQ(from->Count(), 2);
    // The last ON closes the first INNER JOIN, so everything between them becomes its right
    // source: a group of b, c and d. The group itself carries that join's kind and the condition
    // b.z = a.z, while c and d keep their own joins inside it.
    auto *group = As<TSQLFromGroup>(from->Items(1));
    ASSERT_EQ(group->Count(), 3);
    As<TSQLJoinKindInner>(group->JoinKind.get());
    EXPECT_EQ(Sql(group->JoinOn), QStringLiteral("b.z = a.z"));
    As<TSQLJoinKindLeft>(group->Items(2)->JoinKind.get());

    auto others = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM (SELECT a FROM t) q, (a JOIN b ON x = y), f(1, 2) AS g, h() k"));
    from = Block(others.get())->From;
    ASSERT_EQ(from->Count(), 4);
    auto *query = As<TSQLFromQuery>(from->Items(0));
    EXPECT_EQ(query->Alias->Alias->Token(), QStringLiteral("q"));
    EXPECT_FALSE(query->Alias->AsKeyword);
    // Brackets around a join give the same node class as the nested join without brackets above,
    // here with the two sources a and b.
    EXPECT_EQ(As<TSQLFromGroup>(from->Items(1))->Count(), 2);
    auto *function = As<TSQLFromFunction>(from->Items(2));
    EXPECT_EQ(function->Params->Count(), 2);
    // A call with empty brackets still has a parameter list, with a count of 0. This differs from
    // COUNT(*), whose Params pointer is null.
    EXPECT_EQ(As<TSQLFromFunction>(from->Items(3))->Params->Count(), 0);
}

TEST_F(UniversalTreeTest, LogicalShapes)
{
    auto between = Logical(QStringLiteral("x NOT BETWEEN 1 AND 2"));
    // NOT inside a predicate is a flag on the predicate's node, with no TSQLExpressionNot around
    // it. The same holds for IS NOT NULL, NOT LIKE and NOT IN.
    EXPECT_TRUE(As<TSQLExpressionBetween>(between.get())->HaveNot);
    auto isNull = Logical(QStringLiteral("x IS NOT NULL"));
    EXPECT_TRUE(As<TSQLExpressionIsNull>(isNull.get())->HaveNot);
    auto notLike = Logical(QStringLiteral("x NOT LIKE 'a%' ESCAPE '!'"));
    auto *like = As<TSQLExpressionLikeTemplate>(notLike.get());
    EXPECT_TRUE(like->HaveNot);
    // The operator's name comes back in the dialect's own spelling: the text has LIKE, the node
    // says "Like".
    EXPECT_EQ(like->LikeOperator, QStringLiteral("Like"));
    EXPECT_EQ(Sql(like->Escape), QStringLiteral("'!'"));
    // NOT before a predicate word negates the predicate, elsewhere the term.
    As<TSQLExpressionNot>(Logical(QStringLiteral("NOT x LIKE 'a'")).get());

    auto ands = Logical(QStringLiteral("a = 1 AND b = 2 AND c = 3"));
    // A chain of the same operator is one flat node with three operands, not two nested pairs.
    EXPECT_EQ(As<TSQLExpressionAnd>(ands.get())->Count(), 3);
    auto mixed = Logical(QStringLiteral("a = 1 OR b = 2 AND c = 3"));
    auto *orNode = As<TSQLExpressionOr>(mixed.get());
    ASSERT_EQ(orNode->Count(), 2);
    // AND binds tighter than OR, so "a = 1 OR b = 2 AND c = 3" is an OR of two operands, the
    // second being an AND of b = 2 and c = 3.
    EXPECT_EQ(As<TSQLExpressionAnd>(orNode->Items(1))->Count(), 2);

    auto inSet = Logical(QStringLiteral("a NOT IN (1, 2, 3)"));
    EXPECT_TRUE(As<TSQLExpressionInSet>(inSet.get())->HaveNot);
    EXPECT_EQ(As<TSQLExpressionInSet>(inSet.get())->SetItems->Count(), 3);
    auto inQuery = Logical(QStringLiteral("a IN (SELECT b FROM u)"));
    EXPECT_FALSE(As<TSQLExpressionInSubQuery>(inQuery.get())->HaveNot);
    auto any = Logical(QStringLiteral("a <= SOME (SELECT b FROM u)"));
    auto *comp = As<TSQLExpressionOperatorBinary>(any.get());
    EXPECT_EQ(comp->OperatorName(), QStringLiteral("<="));
    // The comparison remains an ordinary binary node. SOME is recorded on its right operand, which
    // wraps the subquery.
    EXPECT_EQ(As<TSQLExpressionCompWithSubQuery>(comp->RExpression.get())->CompareType, cwsSome);
    // Every operator stays as written.
    for (const char *op : {"=", "<>", "!=", "<", "<=", ">", ">=", "!<", "!>"}) {
        auto compared = Logical(QStringLiteral("a %1 b").arg(QLatin1String(op)));
        EXPECT_EQ(As<TSQLExpressionOperatorBinary>(compared.get())->OperatorName(), QLatin1String(op)) << op;
    }
    for (const char *op : {"+", "-", "||", "*", "/", "%"}) {
        auto computed = Expr(QStringLiteral("a %1 b").arg(QLatin1String(op)));
        EXPECT_EQ(As<TSQLExpressionOperatorBinary>(computed.get())->OperatorName(), QLatin1String(op)) << op;
    }
    // (with a space: the universal scanner reads "~a" as one name)
    for (const char *op : {"-", "+", "~"}) {
        auto prefixed = Expr(QStringLiteral("%1 a").arg(QLatin1String(op)));
        EXPECT_EQ(As<TSQLExpressionOperatorPrefix>(prefixed.get())->OperatorName(), QLatin1String(op)) << op;
    }
    As<TSQLExpressionExists>(Logical(QStringLiteral("EXISTS (SELECT 1 FROM t)")).get());
    // Brackets stay in the tree as a node of their own, so they are not lost in the OR they
    // enclose.
    As<TSQLExpressionBrackets>(Logical(QStringLiteral("(a = 1 OR b = 2)")).get());
}

TEST_F(UniversalTreeTest, FunctionsAndAggregates)
{
    auto count = Expr(QStringLiteral("COUNT(DISTINCT a)"));
    // The quantifier is a property of the call, not part of the parameter: DISTINCT and ALL each
    // have a value of their own, so a written ALL is not lost.
    EXPECT_EQ(As<TSQLExpressionAggregate>(count.get())->Prefix, ppDistinct);
    auto sum = Expr(QStringLiteral("sum(ALL a)"));
    EXPECT_EQ(As<TSQLExpressionAggregate>(sum.get())->Prefix, ppAll);
    auto star = Expr(QStringLiteral("COUNT(*)"));
    // The star is not a parameter: a null Params is what marks COUNT(*).
    EXPECT_EQ(As<TSQLExpressionAggregate>(star.get())->Params.get(), nullptr);
    auto upper = Expr(QStringLiteral("UPPER(a)"));
    auto *upperFn = As<TSQLExpressionFunction>(upper.get());
    EXPECT_EQ(As<TastTokenBuiltin>(upperFn->Name->Items(0))->Token(), QStringLiteral("Upper"));
    // A quantifier before the parameters of any function prints back as
    // written (a user's aggregate returns another result without DISTINCT).
    auto mine = Expr(QStringLiteral("MYFUNC(ALL a)"));
    EXPECT_EQ(Sql(As<TSQLExpressionFunction>(mine.get())), QStringLiteral("MYFUNC(ALL a)"));
    // A built-in name prints in the dialect's spelling, so "sum" becomes "Sum", while the names
    // MYFUNC and myagg keep the letters they were written with.
    EXPECT_EQ(Sql(As<TSQLExpressionAggregate>(sum.get())), QStringLiteral("Sum(ALL a)"));
    auto myagg = Expr(QStringLiteral("myagg(DISTINCT a, b)"));
    EXPECT_EQ(Sql(As<TSQLExpressionFunction>(myagg.get())), QStringLiteral("myagg(DISTINCT a, b)"));
    auto qualified = Expr(QStringLiteral("dbo.f(1, 2)"));
    EXPECT_EQ(As<TSQLExpressionFunction>(qualified.get())->Name->Count(), 2);

    auto substring = Expr(QStringLiteral("SUBSTRING(a FROM 2 FOR 3)"));
    auto *sub = As<TSQLExpressionFunctionSubString>(substring.get());
    // The form with FROM and FOR has a node class of its own, which leaves Name null. Its three
    // operands a, 2 and 3 go into Params as if separated by commas.
    EXPECT_EQ(sub->Name.get(), nullptr);
    EXPECT_EQ(sub->Params->Count(), 3);

    auto simpleCase = Expr(QStringLiteral("CASE a WHEN 1 THEN 'x' WHEN 2 THEN 'y' ELSE 'z' END"));
    auto *caseNode = As<TSQLExpressionCaseFunction>(simpleCase.get());
    // Value holds the operand between CASE and the first WHEN; it is null in the searched form
    // tested below. Count covers the WHEN branches, two here, and ELSE is kept apart from them.
    EXPECT_NE(caseNode->Value.get(), nullptr);
    EXPECT_EQ(caseNode->Count(), 2);
    EXPECT_NE(caseNode->ElseExpression.get(), nullptr);
    auto searched = Expr(QStringLiteral("CASE WHEN a > 1 THEN 2 END"));
    EXPECT_EQ(As<TSQLExpressionCaseFunction>(searched.get())->Value.get(), nullptr);
}

TEST_F(UniversalTreeTest, IdentifiersParametersAndUnions)
{
    struct TCase
    {
        const char *Text;
        const char *Name;
        bool CaseSensitive;
    };
    // The outer quotes go and each doubled closing quote inside becomes one: [x]]y] gives x]y, and
    // the two pairs in "a""""b" give a""b. Quoting also makes a name case-sensitive, which the
    // bare names here are not.
    const TCase cases[] = {
        {"[Order Details]", "Order Details", true}, {"order_details", "order_details", false},
        {"\"a\"\"b\"", "a\"b", true},              {"[x]]y]", "x]y", true},
        {"`q``r`", "q`r", true},                    {"True", "True", false}, // a keyword as a name
        {"\"\"\"\"", "\"", true},                  {"\"a\"\"\"\"b\"", "a\"\"b", true},
        {"[a]]]", "a]", true},                      {"\"\"", "", true},
    };
    for (const TCase &c : cases) {
        auto id = Parse<TastTokenIdentifier>(QString::fromUtf8(c.Text), TvxParseEntry::Identifier);
        // This check is fatal because the lines after it dereference the node; a failure ends the
        // whole table, not just the current row.
        ASSERT_TRUE(id) << c.Text;
        EXPECT_EQ(id->Token(), QString::fromUtf8(c.Name)) << c.Text;
        EXPECT_EQ(id->CaseSensitive(), c.CaseSensitive) << c.Text;
    }
    // An identifier keeps the position of its token.
    auto column = Parse<TSQLDatabaseObject>(QStringLiteral("a.\n  [b]"), TvxParseEntry::ObjectName);
    auto *b = As<TastTokenIdentifier>(column->Items(0));
    EXPECT_EQ(b->Position().line, 2);
    // Lines and columns count from 1, and a quoted name starts at its bracket: after the line
    // break and two spaces, "[" is in column 3, though the letter b is in column 4.
    EXPECT_EQ(b->Position().col, 3);

    auto named = Expr(QStringLiteral(":p1"));
    auto *param = As<TSQLExpressionParameter>(named.get());
    EXPECT_EQ(param->Symbol->Token(), QStringLiteral(":"));
    EXPECT_EQ(param->Name->Token(), QStringLiteral("p1"));
    auto bare = Expr(QStringLiteral("?"));
    EXPECT_EQ(As<TSQLExpressionParameter>(bare.get())->Name.get(), nullptr);
    auto bracketed = Expr(QStringLiteral("@[my name]"));
    EXPECT_EQ(As<TSQLExpressionParameter>(bracketed.get())->Symbol->Token(), QStringLiteral("@"));
    // The symbol and the name are separate tokens, and the name keeps its brackets here, unlike an
    // identifier token. For "?" there is a symbol but no name at all.
    EXPECT_EQ(As<TSQLExpressionParameter>(bracketed.get())->Name->Token(), QStringLiteral("[my name]"));

    auto unionSt = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT a FROM t union ALL SELECT b FROM u EXCEPT (SELECT c FROM v) intersect SELECT d"));
    // The parts form one flat list in written order, and each operator is stored on the part to
    // its right. INTERSECT gets no nesting of its own, so code that needs its precedence cannot
    // read it from the shape.
    ASSERT_EQ(unionSt->Count(), 4);
    // The operator's name whatever the writing; "Union" for the first part.
    EXPECT_EQ(unionSt->Items(0)->UnionOperator(), QStringLiteral("Union"));
    EXPECT_EQ(unionSt->Items(1)->UnionOperator(), QStringLiteral("Union"));
    EXPECT_TRUE(unionSt->Items(1)->All());
    EXPECT_EQ(unionSt->Items(2)->UnionOperator(), QStringLiteral("Except"));
    EXPECT_FALSE(unionSt->Items(2)->All());
    EXPECT_EQ(unionSt->Items(3)->UnionOperator(), QStringLiteral("Intersect"));
    As<TSQLSubQueryExpressions>(unionSt->Items(2));
    unionSt = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT a FROM t union ALL SELECT b FROM u EXCEPT (SELECT c FROM v) ORDER BY 1 DESC, 2"));
    ASSERT_EQ(unionSt->Count(), 3);
    As<TSQLSubQueryExpressions>(unionSt->Items(2));
    // ORDER BY belongs to the whole union rather than to its last part, and an entry without a
    // direction reads as ascending.
    ASSERT_EQ(unionSt->OrderBy->Count(), 2);
    EXPECT_EQ(unionSt->OrderBy->Items(0)->Sort, obDesc);
    EXPECT_EQ(unionSt->OrderBy->Items(1)->Sort, obAsc);
}

TEST_F(UniversalTreeTest, EveryNameAndNumberKeepsItsOwnTextAmongManyRepeatedOnes)
{
    // More different texts than the builders keep shared copies of, each
    // written several times and in several ways (plain, quoted, as a number,
    // longer than a shared text may be), in an order that mixes them up.
    QStringList written;
    // What one select item must read back as. A non-empty Number marks a numeric item; otherwise
    // Name and CaseSensitive apply.
    struct TExpected
    {
        QString Name;
        bool CaseSensitive;
        QString Number;
    };
    std::vector<TExpected> expected;
    for (int i = 0; i < 3000; ++i) {
        // 7919 and 1500 share no factor, so each value from 0 to 1499 comes up exactly twice, 1500
        // steps apart. Neighbours differ widely: i = 1 gives 419 and i = 2 gives 838. Since 1500
        // is a multiple of 4, both uses of a value take the same form below.
        const int n = i * 7919 % 1500;
        const QString name = QStringLiteral("c%1").arg(n);
        switch (i % 4) {
        case 0: written << name; expected.push_back({name, false, {}}); break;
        // For i = 1 this writes [c419]]x], where the doubled bracket stands for one, so the
        // expected name is c419]x.
        case 1: written << QStringLiteral("[%1]]x]").arg(name); expected.push_back({name + "]x", true, {}}); break;
        case 2: written << QString::number(n); expected.push_back({{}, false, QString::number(n)}); break;
        default: {
            const QString longName = name + QString(50, QLatin1Char('z'));
            written << longName;
            expected.push_back({longName, false, {}});
        }
        }
    }
    // The items go into a single statement so that one parse meets them all; their order is what
    // lets index i pair an item with its expectation.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT %1 FROM t").arg(written.join(QStringLiteral(", "))));
    ASSERT_TRUE(st);
    TSQLSelectItems *items = Block(st.get())->SelectItems;
    ASSERT_EQ(items->Count(), int(expected.size()));
    for (int i = 0; i < items->Count(); ++i) {
        TSQLExpressionItem *expression = As<TSQLSelectItemExpression>(items->Items(i))->Expression;
        // Numbers are compared through their printed SQL, because a numeric item has no column
        // node to take an identifier from.
        if (!expected[i].Number.isEmpty()) {
            EXPECT_EQ(Sql(expression), expected[i].Number) << i;
            continue;
        }
        auto *id = As<TastTokenIdentifier>(As<TSQLExpressionColumn>(expression)->Column->Items(0));
        EXPECT_EQ(id->Token(), expected[i].Name) << i;
        EXPECT_EQ(id->CaseSensitive(), expected[i].CaseSensitive) << i;
    }
}

TEST_F(UniversalTreeTest, EntryOperationsReturnTheirNodes)
{
    // The entry value chooses where the grammar starts, so a fragment such as "s.t.*" parses
    // without a SELECT around it. The subquery entry accepts an ORDER BY too.
    As<TSQLSubSelectStatement>(ParseAny(QStringLiteral("SELECT a FROM t ORDER BY a"), TvxParseEntry::SubQuery).get());
    As<TSQLSelectItemAllTableColumns>(ParseAny(QStringLiteral("s.t.*"), TvxParseEntry::SelectItem).get());
    As<TSQLFromObject>(ParseAny(QStringLiteral("db.s.t x"), TvxParseEntry::FromSource).get());
    auto list = Parse<TSQLExpressionsList>(QStringLiteral("1, a + 2, 'x'"), TvxParseEntry::ExpressionsList);
    EXPECT_EQ(list->Count(), 3);
    // Leading and trailing semicolons belong to the statement.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(";; SELECT 1 FROM t ;"));
    EXPECT_EQ(st->Count(), 1);
}

// The texts printed back are cases/*.sql (test_universal_cases.cpp); these
// are the nodes behind one of them.
TEST_F(UniversalTreeTest, TrueIsAConstantOnlyWhenNotStrict)
{
    // "= TRUE" when not strict is a comparison with the constant True.
    auto boolean = Logical(QStringLiteral("= TRUE"), false);
    auto *bin = As<TSQLExpressionOperatorBinary>(boolean.get());
    // The text has no left operand, and the comparison keeps that as a null pointer, so code
    // reading LExpression must allow for it.
    EXPECT_EQ(bin->LExpression.get(), nullptr);
    EXPECT_EQ(bin->OperatorName(), QStringLiteral("="));
    EXPECT_EQ(As<TastTokenKeyword>(As<TSQLExpressionConstant>(bin->RExpression.get())->Items(0))->Token(),
              QStringLiteral("True"));
    // ... and with strict expressions TRUE is a column.
    auto strict = Logical(QStringLiteral("a = TRUE"), true);
    As<TSQLExpressionColumn>(As<TSQLExpressionOperatorBinary>(strict.get())->RExpression.get());
}

TEST_F(UniversalTreeTest, TpchQueriesRoundTrip)
{
    const QDir dir((vxqbtest::CorpusDir() + QStringLiteral("/tpch")));
    const QStringList files = dir.entryList({QStringLiteral("q*.sql")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "no TPC-H corpus at " << dir.absolutePath().toStdString();
    // Counts the statements that went through without a syntax error, whether or not the two texts
    // matched. Without the final check, a grammar that refused every query would pass this test.
    int stable = 0;
    for (const QString &name : files) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // The SELECT statements of the file (q15 wraps its query in a view).
        for (const QString &statement : text.split(QLatin1Char(';'))) {
            // The multiline option lets "^" match at each line start, so a query counts even when
            // comment lines or the head of a view come before it.
            if (!statement.contains(QRegularExpression(QStringLiteral("^\\s*select"),
                                                       QRegularExpression::CaseInsensitiveOption |
                                                           QRegularExpression::MultilineOption)))
                continue;
            // Drops what stands before the first "select": "create view v as", a line break and
            // "select a" leave "select a".
            const QString trimmed = statement.mid(statement.indexOf(QRegularExpression(
                QStringLiteral("select"), QRegularExpression::CaseInsensitiveOption)));
            try {
                const auto [once, twice] = RoundTrip(trimmed);
                // The two printed texts are compared with each other, not with the file, so
                // changes of case or layout against the source do not fail the test.
                EXPECT_EQ(once, twice) << name.toStdString();
                ++stable;
            } catch (const EvxSQLError &) {
                // What the grammar refuses is the grammar tests' concern.
            }
        }
    }
    EXPECT_GT(stable, 0);
}

// Everyday column names that are keywords of the dialect stand wherever a
// name may, read as the same tree a plain name gives, and print bare.
TEST_F(UniversalTreeTest, EverydayNamesStandWhereverANameMay)
{
    // The capital Q is the placeholder for the tested name, as in "s.Q(Q)", which becomes
    // "s.count(count)". The replacement is case-sensitive and hits every capital Q, so no other
    // word in the pattern may contain one.
    const QString pattern = QStringLiteral(
        "SELECT Q, Q.Q, s.Q.Q, x AS Q, y Q, Q.*, Q = 1, s.Q(Q) FROM Q.Q Q, u AS Q, s.Q() AS Q "
        "JOIN v Q ON Q.Q = Q WHERE Q > 1 AND CAST(Q AS Q) = Q GROUP BY Q HAVING Q < 2 ORDER BY Q DESC");
    const char *words[] = {"id",    "name",     "value", "type",  "year",  "month", "user", "key",
                           "position", "size", "level", "count", "first", "last",  "rows", "zone",
                           "source", "path",   "day",   "min",   "max",   "sum",   "avg",  "hour",
                           "minute", "second"};
    auto plain = Parse<TSQLSelectStatement>(QString(pattern).replace(u'Q', QStringLiteral("plain_name")));
    ASSERT_TRUE(plain);
    // The print with the plain name is the template for what each keyword must give. Putting the
    // word into it demands the bare, lower-case spelling, so a quoted "sum" or a respelled "Sum"
    // would fail.
    const QString plainSql = Sql(plain.get());
    for (const char *word : words) {
        const QString w = QString::fromLatin1(word);
        std::unique_ptr<TastNode> st;
        try {
            st = ParseAny(QString(pattern).replace(u'Q', w), TvxParseEntry::Select);
        } catch (const EvxSQLError &e) {
            // An error is reported and the loop goes on, so one run shows each word that the
            // grammar refuses.
            ADD_FAILURE() << word << ": " << e.Message().toStdString();
            continue;
        }
        EXPECT_EQ(Sql(st.get()), QString(plainSql).replace(QStringLiteral("plain_name"), w)) << word;
        EXPECT_TRUE(Ctx()->IsValidIdent(w)) << word;
    }
    // Upper-case writing is the same name.
    auto upper = Parse<TSQLSelectStatement>(QStringLiteral("SELECT ID, Name FROM Users"));
    EXPECT_EQ(Sql(upper.get()), QStringLiteral("SELECT ID, Name FROM Users"));
    // The words that stay syntax are quoted when they are names.
    for (const char *word : {"select", "from", "left", "join", "union", "natural", "using", "into", "table"})
        EXPECT_FALSE(Ctx()->IsValidIdent(QString::fromLatin1(word))) << word;
}

// What the writer prints reads back as the same tree: no two tokens glued into
// one, no quoted name lost or unquoted into another name.
TEST_F(UniversalTreeTest, PrintedTextReadsBackAsTheSameTree)
{
    const struct
    {
        const char *Text;
        const char *Printed; // nullptr: only the tree is compared
    } cases[] = {
        // "~" is an identifier character: "~a" would be one name
        {"SELECT ~ a", "SELECT ~ a"},
        {"SELECT - ~ a", nullptr},
        {"SELECT ~ ~ a", nullptr},
        {"SELECT ~ 1, ~ [x], ~ #t", nullptr},
        // "--" starts a comment
        {"SELECT - - a, 1 - -1, - -1", nullptr},
        {"SELECT + - a, - + a", nullptr},
        // empty quoted names keep their quotes (the server's quotes)
        {"SELECT a FROM \"\"", "SELECT a FROM []"},
        {"SELECT \"\" AS x", "SELECT [] AS x"},
        {"SELECT a FROM t \"\"", "SELECT a FROM t []"},
        {"SELECT [] FROM ``.t", nullptr},
        // a name that begins with a quote character stays quoted
        {"SELECT [\"a\"]", nullptr},
        {"SELECT \"[a]\", \"`b`\", [\"\"]", nullptr},
        {"SELECT [\"a\"\"\"]", nullptr},
    };
    // Parses a text, prints it, then parses and prints the result again. The expected text, the
    // shape of both trees and the second print are checked separately, as each can fail alone.
    auto check = [this](const QString &AText, const QString &APrinted) {
        auto first = ParseAny(AText, TvxParseEntry::Select);
        const QString once = Sql(first.get());
        // A null string means that no printed text is expected, which is what rows with a null
        // Printed pass in.
        if (!APrinted.isNull())
            EXPECT_EQ(once, APrinted) << AText.toStdString();
        std::unique_ptr<TastNode> second;
        try {
            second = ParseAny(once, TvxParseEntry::Select);
        } catch (const EvxSQLError &e) {
            ADD_FAILURE() << AText.toStdString() << " printed as " << once.toStdString() << ", which does not parse";
            // Without a second tree there is nothing to compare, so only this text's check ends
            // and the remaining cases still run.
            return;
        }
        // Equal texts would not be enough: if "~ a" were printed as "~a", that would read as one
        // name and print the same again, though the tree had changed from an operator with an
        // operand to a plain name.
        EXPECT_EQ(vxTreeShape(second.get()), vxTreeShape(first.get()))
            << AText.toStdString() << " printed as " << once.toStdString();
        EXPECT_EQ(Sql(second.get()), once) << AText.toStdString();
    };
    for (const auto &c : cases)
        check(QString::fromUtf8(c.Text), c.Printed ? QString::fromUtf8(c.Printed) : QString());
    // "@" and U+007F continue a name that "~" starts (so would U+0000, but a
    // text with a NUL is refused, as in every dialect).
    check(QStringLiteral("SELECT ~ @a"), QStringLiteral("SELECT ~ @a"));
    check(QStringLiteral("SELECT ~ ") + QChar(0x7F) + QStringLiteral("a"),
          QStringLiteral("SELECT ~ ") + QChar(0x7F) + QStringLiteral("a"));
    // A QString carries its own length, so the NUL appended as a QChar stays inside the text and
    // reaches the parser together with the "a" after it.
    EXPECT_THROW(Ctx()->ParseSelect(QStringLiteral("SELECT ~ ") + QChar(0) + QStringLiteral("a")), EvxSQLError);
}
