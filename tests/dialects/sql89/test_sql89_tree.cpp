// SQL-89 dialect: the syntax trees the second pass builds, and what the
// grammar refuses (statements as printed text are data: cases/*.sql).
#include "SQL89Tree.h"

#include "core/vxParser.h"

using namespace sql89_test;

namespace {

TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
{
    return As<TSQLSubQuerySelectExpression>(AStatement->Items(AIndex));
}

} // namespace

TEST_F(SQL89TreeTest, FromIsACommaListWithJoinsInWhere)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("select a.x, b.y from a, (b, c), d, f(1) as g "
                       "where a.id = b.id order by 1 desc"),
        TvxParseEntry::Select);
    ASSERT_TRUE(st);
    TSQLSubQuerySelectExpression *q = Block(st.get());
    ASSERT_EQ(q->From->Count(), 4);
    As<TSQLFromObject>(q->From->Items(0));
    auto *group = As<TSQLFromGroup>(q->From->Items(1));
    ASSERT_TRUE(group);
    EXPECT_EQ(group->Count(), 2);
    auto *next = As<TSQLFromObject>(q->From->Items(2));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Alias.get(), nullptr);
    auto *function = As<TSQLFromFunction>(q->From->Items(3));
    ASSERT_TRUE(function);
    EXPECT_TRUE(function->Alias->AsKeyword);
    for (int i = 0; i < q->From->Count(); ++i)
        EXPECT_EQ(q->From->Items(i)->JoinKind.get(), nullptr) << i;
    As<TSQLExpressionOperatorBinary>(q->Where.get());
    EXPECT_EQ(st->OrderBy->Items(0)->Sort, obDesc);
}

TEST_F(SQL89TreeTest, WhatTheGrammarRefuses)
{
    const char *const refused[] = {
        // JOIN is a name: a takes the alias JOIN, and b cannot follow it
        "select * from a join b on a.x = b.x",
        "select * from a inner join b on a.x = b.x",
        // two statements
        "select 1; select 2",
        // a partial hyphenated name
        "select table-x from t",
        // SQL-92's additions
        "select date '2001-01-01' + 1 from t",
        "select extract(year from d) from t",
        "select cast(a as varchar(10)) from t",
        "select cast(a as double) from t",
    };
    for (const char *text : refused)
        EXPECT_THROW(ParseAny(QString::fromLatin1(text)), EvxSQLError) << text;
    // JOIN alone after a table is its alias.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a join"));
    ASSERT_TRUE(st);
    auto *source = As<TSQLFromObject>(Block(st.get())->From->Items(0));
    ASSERT_TRUE(source && source->Alias);
    EXPECT_EQ(As<TastTokenIdentifier>(source->Alias->Alias.get())->Token(), QStringLiteral("join"));
}

TEST_F(SQL89TreeTest, TrueIsAColumnUnderStrictLogicalExpressions)
{
    auto strict = Logical(QStringLiteral("x = TRUE"), true);
    ASSERT_TRUE(strict);
    auto *bin = As<TSQLExpressionOperatorBinary>(strict.get());
    ASSERT_TRUE(bin);
    auto *column = As<TSQLExpressionColumn>(bin->RExpression.get());
    ASSERT_TRUE(column);
    EXPECT_EQ(column->Column->Items(0)->Token(), QStringLiteral("TRUE"));
    EXPECT_THROW(ParseAny(QStringLiteral("> 5"), TvxParseEntry::LogicalExpression, true), EvxSQLError);

    // Loose: "= TRUE" is the boolean constant; predicates may lack their left operand.
    auto loose = Logical(QStringLiteral("x = TRUE"), false);
    ASSERT_TRUE(loose);
    auto *constant = As<TSQLExpressionConstant>(As<TSQLExpressionOperatorBinary>(loose.get())->RExpression.get());
    ASSERT_TRUE(constant);
    EXPECT_EQ(As<TastTokenKeyword>(constant->Items(0))->Token(), QStringLiteral("True"));
    auto cell = Logical(QStringLiteral("> 5"), false);
    ASSERT_TRUE(cell);
    EXPECT_EQ(As<TSQLExpressionOperatorBinary>(cell.get())->LExpression.get(), nullptr);
    auto notLike = Logical(QStringLiteral("NOT LIKE 'a%'"), false);
    ASSERT_TRUE(notLike);
    EXPECT_TRUE(As<TSQLExpressionLikeTemplate>(notLike.get())->HaveNot);
}

TEST_F(SQL89TreeTest, NamesChainsAndOperators)
{
    // a.b.c as a column: stored innermost first; a quoted part is unquoted
    // and case-sensitive.
    auto column = Parse<TSQLExpressionColumn>(QStringLiteral("a.\"B\"\"x\".c"), TvxParseEntry::Expression);
    ASSERT_TRUE(column);
    ASSERT_EQ(column->Column->Count(), 3);
    EXPECT_EQ(column->Column->Items(0)->Token(), QStringLiteral("c"));
    EXPECT_EQ(column->Column->Items(1)->Token(), QStringLiteral("B\"x"));
    EXPECT_TRUE(As<TastTokenIdentifier>(column->Column->Items(1))->CaseSensitive());
    EXPECT_FALSE(As<TastTokenIdentifier>(column->Column->Items(2))->CaseSensitive());

    // AND chains are one flat list; minus is left-associative.
    auto chain = Logical(QStringLiteral("a = 1 AND b = 2 AND c = 3"));
    ASSERT_TRUE(chain);
    EXPECT_EQ(As<TSQLExpressionAnd>(chain.get())->Count(), 3);
    auto minus = Expr(QStringLiteral("a - b - c"));
    ASSERT_TRUE(minus);
    auto *outer = As<TSQLExpressionOperatorBinary>(minus.get());
    ASSERT_TRUE(outer);
    As<TSQLExpressionOperatorBinary>(outer->LExpression.get());
    As<TSQLExpressionColumn>(outer->RExpression.get());

    // Keywords that may stand as names, hyphenated ones among them.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select t.name, \"row-count\", row-count from t"));
    ASSERT_TRUE(st);
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT t.name, \"row-count\", row-count FROM t"));
}

TEST_F(SQL89TreeTest, FunctionsAggregatesAndTrim)
{
    auto star = Parse<TSQLExpressionAggregate>(QStringLiteral("COUNT(*)"), TvxParseEntry::Expression);
    ASSERT_TRUE(star);
    EXPECT_EQ(star->Params.get(), nullptr);
    auto distinct = Parse<TSQLExpressionAggregate>(QStringLiteral("count(distinct x)"), TvxParseEntry::Expression);
    ASSERT_TRUE(distinct);
    EXPECT_EQ(distinct->Prefix, ppDistinct);
    // Not an aggregate the dialect knows (a user's aggregate, say): a
    // function that keeps a written quantifier, since f(DISTINCT x) may
    // return another result than f(x), and a call prints back as written.
    auto function = Parse<TSQLExpressionFunction>(QStringLiteral("f(distinct x)"), TvxParseEntry::Expression);
    ASSERT_TRUE(function);
    EXPECT_EQ(Sql(function.get()), QStringLiteral("f(DISTINCT x)"));
    auto all = Parse<TSQLExpressionFunction>(QStringLiteral("f(all x, y)"), TvxParseEntry::Expression);
    ASSERT_TRUE(all);
    EXPECT_EQ(Sql(all.get()), QStringLiteral("f(ALL x, y)"));

    // TRIM with one argument is a call of the built-in name; with FROM a token list.
    auto trim = Parse<TSQLExpressionFunction>(QStringLiteral("trim(x)"), TvxParseEntry::Expression);
    ASSERT_TRUE(trim);
    EXPECT_EQ(Sql(trim.get()), QStringLiteral("Trim(x)"));
    auto trimFrom = Parse<TSQLExpressionNodesList>(QStringLiteral("TRIM(both ' ' from x)"), TvxParseEntry::Expression);
    ASSERT_TRUE(trimFrom);
    EXPECT_EQ(TokensText(trimFrom->Items.get()), QStringLiteral("Trim ( Both _ ? _ From _ ? )"));
}

TEST_F(SQL89TreeTest, TypesOfCastKeepTheirTokens)
{
    const TTypeCase cases[] = {
        {"cast(a as float(8))", "Float ( 8 )"},
        {"cast(a as DECIMAL(10,2))", "Decimal ( 10 , 2 )"},
        {"cast(a as numeric)", "Numeric"},
        {"cast(a as char(10))", "Char ( 10 )"},
        {"cast(a as character)", "Character"},
        {"cast(a as double precision)", "Double _ Precision"},
        {"cast(a as smallint)", "SmallInt"},
    };
    ExpectStandardTypes(cases);
    auto user = Parse<TSQLExpressionCast>(QStringLiteral("cast(a as s.money)"), TvxParseEntry::Expression);
    ASSERT_TRUE(user);
    EXPECT_EQ(As<TSQLTypeUser>(user->CastToType.get())->TypeName->Count(), 2);
}

TEST_F(SQL89TreeTest, ParametersAndConstants)
{
    auto colon = Parse<TSQLExpressionParameter>(QStringLiteral(":[a b]"), TvxParseEntry::Expression);
    ASSERT_TRUE(colon);
    EXPECT_EQ(colon->Symbol->Token(), QStringLiteral(":"));
    EXPECT_EQ(colon->Name->Token(), QStringLiteral("[a b]"));
    auto question = Parse<TSQLExpressionParameter>(QStringLiteral("?"), TvxParseEntry::Expression);
    ASSERT_TRUE(question);
    EXPECT_EQ(question->Name.get(), nullptr);

    auto constants = Parse<TSQLSelectStatement>(
        QStringLiteral("select 0x1F, current_timestamp, system_user, null, 'x' from t"));
    ASSERT_TRUE(constants);
    EXPECT_EQ(Sql(constants.get()), QStringLiteral("SELECT 0x1F, CURRENT_TIMESTAMP, SYSTEM_USER, NULL, 'x' FROM t"));
}
