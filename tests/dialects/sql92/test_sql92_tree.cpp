// SQL-92 dialect: the syntax trees the second pass builds (statements as
// printed text are data: cases/*.sql).
#include "SQL92Tree.h"

#include <QStringList>

using namespace sql92_test;

namespace {

// Picks one part of a select statement as a query block. A statement without a union operator has
// a single part, so the default index 0 reaches its select list, FROM and WHERE; ORDER BY hangs on
// the statement instead.
TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
{
    return As<TSQLSubQuerySelectExpression>(AStatement->Items(AIndex));
}

} // namespace

TEST_F(SQL92TreeTest, SelectWithTwoSourcesWhereAndOrderBy)
{
    // The comma between t1 and t2 makes two sources in one FROM clause, and the ordering belongs
    // to the statement rather than to the block, which is why OrderBy is read from st below.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a, b from t1, t2 where a = 1 order by b desc"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Count(), 1);
    TSQLSubQuerySelectExpression *q = Block(st.get());
    EXPECT_EQ(q->SelectMode.get(), nullptr);
    EXPECT_EQ(q->SelectItems->Count(), 2);
    ASSERT_EQ(q->From->Count(), 2);
    // A source that follows a comma has no join kind at all; the pointer stays null rather than
    // naming some default join.
    EXPECT_EQ(q->From->Items(1)->JoinKind.get(), nullptr);
    // The result is dropped on purpose: the cast itself is what matters, as the root of the WHERE
    // tree has to be the binary operator of a = 1.
    As<TSQLExpressionOperatorBinary>(q->Where.get());
    ASSERT_EQ(st->OrderBy->Count(), 1);
    EXPECT_EQ(st->OrderBy->Items(0)->Sort, obDesc);
}

TEST_F(SQL92TreeTest, UnionPartsKeepOperatorAndAll)
{
    // The three selects become a flat list of parts, not nested pairs. Each operator is stored on
    // the part to its right, so part 1 carries UNION ALL and part 2 carries EXCEPT.
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("select * from a union all select * from b except select * from c"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Count(), 3);
    // The name comes back in the dialect's own spelling, not as written, and without ALL, which is
    // a flag of its own.
    EXPECT_EQ(st->Items(1)->UnionOperator(), QStringLiteral("Union"));
    EXPECT_TRUE(st->Items(1)->All());
    EXPECT_EQ(st->Items(2)->UnionOperator(), QStringLiteral("Except"));
    EXPECT_FALSE(st->Items(2)->All());
}

TEST_F(SQL92TreeTest, EmptySelectListAndEmptyFrom)
{
    // Semicolons before and after the statement are skipped, so the result is the one select
    // between them. A missing select list still gives a list object, with zero items.
    auto noItems = Parse<TSQLSelectStatement>(QStringLiteral(";;select from t;"));
    ASSERT_TRUE(noItems);
    EXPECT_EQ(Block(noItems.get())->SelectItems->Count(), 0);
    EXPECT_EQ(Block(noItems.get())->From->Count(), 1);
    auto noSources = Parse<TSQLSelectStatement>(QStringLiteral("select 1 from"));
    ASSERT_TRUE(noSources);
    // A FROM keyword with nothing after it keeps an empty clause instead of a null pointer. The
    // assertion stops the test before the next line would go through a null one.
    ASSERT_NE(Block(noSources.get())->From.get(), nullptr);
    EXPECT_EQ(Block(noSources.get())->From->Count(), 0);
}

TEST_F(SQL92TreeTest, JoinsBeforeAnOnNestAsAGroup)
{
    // a JOIN b JOIN c ON c.x = b.x ON b.y = a.y: after a, one group of b and
    // c; c keeps its own join and condition, the group takes the outer ones.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select * from a join b join c on c.x = b.x on b.y = a.y"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From;
    // Two entries, not three: b and c count as one here because they sit together inside the
    // group.
    ASSERT_EQ(from->Count(), 2);
    auto *group = As<TSQLFromGroup>(from->Items(1));
    ASSERT_TRUE(group);
    As<TSQLJoinKindInner>(group->JoinKind.get());
    // The last ON closes the outermost open join, so the second condition in the text belongs to
    // the group and the first one to c.
    EXPECT_EQ(Sql(group->JoinOn), QStringLiteral("b.y = a.y"));
    ASSERT_EQ(group->Count(), 2);
    // The first member has no join of its own; the JOIN written before b is held by the group that
    // contains it.
    EXPECT_EQ(group->Items(0)->JoinKind.get(), nullptr);
    As<TSQLJoinKindInner>(group->Items(1)->JoinKind.get());
    EXPECT_EQ(Sql(group->Items(1)->JoinOn), QStringLiteral("c.x = b.x"));
}

TEST_F(SQL92TreeTest, NamesAreStoredInnermostFirst)
{
    // Five parts are the longest source name accepted. Index 0 holds the last part written, so
    // a.b.c.d.e is stored as e, d, c, b, a, and code that wants the object name reads item 0
    // whatever the number of qualifiers.
    auto source = Parse<TSQLFromObject>(QStringLiteral("a.b.c.d.e"), TvxParseEntry::FromSource);
    ASSERT_TRUE(source);
    QStringList parts;
    for (int i = 0; i < source->FromObj->Count(); ++i)
        parts << As<TastTokenIdentifier>(source->FromObj->Items(i))->Token();
    EXPECT_EQ(parts.join(QLatin1Char(',')), QStringLiteral("e,d,c,b,a"));
    EXPECT_THROW(ParseAny(QStringLiteral("a.b.c.d.e.f"), TvxParseEntry::FromSource), EvxSQLError);

    // A column may have one part more than a source, its own name after a full five-part source
    // name: six parts parse and the seventh raises an error.
    auto column = Parse<TSQLExpressionColumn>(QStringLiteral("a.b.c.d.e.f"), TvxParseEntry::Expression);
    ASSERT_TRUE(column);
    EXPECT_EQ(column->Column->Count(), 6);
    EXPECT_THROW(ParseAny(QStringLiteral("a.b.c.d.e.f.g"), TvxParseEntry::Expression), EvxSQLError);
}

TEST_F(SQL92TreeTest, QuotedIdentifierIsUnquotedAndCaseSensitive)
{
    // Without the C++ escapes the text is "My ""x""". The outer quotes go and each doubled quote
    // inside becomes one, which leaves My "x"; having been quoted is what makes the name case
    // sensitive.
    auto id = Parse<TastTokenIdentifier>(QStringLiteral("\"My \"\"x\"\"\""), TvxParseEntry::Identifier);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Token(), QStringLiteral("My \"x\""));
    EXPECT_TRUE(id->CaseSensitive());
    // fn is a keyword of the scanner, yet it is taken as a name here and keeps the case it was
    // written in.
    auto plain = Parse<TastTokenIdentifier>(QStringLiteral("Fn"), TvxParseEntry::Identifier);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->Token(), QStringLiteral("Fn"));
    EXPECT_FALSE(plain->CaseSensitive());
}

TEST_F(SQL92TreeTest, BooleanComparisonDependsOnStrictness)
{
    // Loose: "= TRUE" is the boolean constant, with or without a left operand.
    for (const char *text : {"x = TRUE", "= TRUE"}) {
        // The second argument is the strictness; false lets a condition start with its operator,
        // as the text of a single criteria cell does.
        auto loose = Logical(QString::fromLatin1(text), false);
        ASSERT_TRUE(loose) << text;
        auto *bin = As<TSQLExpressionOperatorBinary>(loose.get());
        ASSERT_TRUE(bin) << text;
        // Compares two truths, so one line serves both texts: for "= TRUE" the left operand has to
        // be null, and for "x = TRUE" it must not be.
        EXPECT_EQ(bin->LExpression.get() == nullptr, text[0] == '=') << text;
        auto *constant = As<TSQLExpressionConstant>(bin->RExpression.get());
        ASSERT_TRUE(constant) << text;
        // The constant holds the keyword in the dialect's spelling, so TRUE reads back as True.
        EXPECT_EQ(As<TastTokenKeyword>(constant->Items(0))->Token(), QStringLiteral("True"));
    }
    // Strict: TRUE is a column name.
    auto strict = Logical(QStringLiteral("x = TRUE"), true);
    ASSERT_TRUE(strict);
    As<TSQLExpressionColumn>(As<TSQLExpressionOperatorBinary>(strict.get())->RExpression.get());
    // Strict parsing needs a left operand, so the text accepted in the loose loop above is an
    // error here.
    EXPECT_THROW(ParseAny(QStringLiteral("= TRUE"), TvxParseEntry::LogicalExpression, true), EvxSQLError);
}

TEST_F(SQL92TreeTest, NotBeforeAPredicateNegatesThePredicate)
{
    // Parsed loosely because the left operand is missing. A NOT directly before LIKE is part of
    // the predicate: it sets HaveNot and adds no node around it.
    auto cell = Logical(QStringLiteral("NOT LIKE 'a%'"), false);
    ASSERT_TRUE(cell);
    auto *like = As<TSQLExpressionLikeTemplate>(cell.get());
    ASSERT_TRUE(like);
    EXPECT_TRUE(like->HaveNot);
    EXPECT_EQ(like->LExpression.get(), nullptr);

    // Here NOT stands before the operand x, so it becomes a node of its own that wraps the whole
    // predicate, and HaveNot below it stays false. Code that looks for negation has to check both
    // places.
    auto negated = Logical(QStringLiteral("not x like 'a%'"));
    ASSERT_TRUE(negated);
    auto *notNode = As<TSQLExpressionNot>(negated.get());
    ASSERT_TRUE(notNode);
    EXPECT_FALSE(As<TSQLExpressionLikeTemplate>(notNode->LExpression.get())->HaveNot);
}

TEST_F(SQL92TreeTest, AggregatesAndTheirPrefix)
{
    // A star makes an aggregate of any name, foo included, and leaves it without a parameter list.
    // DISTINCT does not do so: lower(distinct a) remains a plain function with one parameter. ALL
    // and no prefix at all both give ppAll.
    const struct
    {
        const char *Text;
        bool Aggregate;
        TSQLAggregateParamPrefix Prefix;
        int Params; // -1: no parameter list
    } cases[] = {
        {"count(*)", true, ppAll, -1},       {"foo(*)", true, ppAll, -1},
        {"count(distinct a)", true, ppDistinct, 1}, {"count(all a)", true, ppAll, 1},
        {"count(a)", true, ppAll, 1},        {"lower(distinct a)", false, ppAll, 1},
        {"max(a)", true, ppAll, 1},          {"coalesce(a, b)", false, ppAll, 2},
    };
    for (const auto &c : cases) {
        auto e = Expr(QString::fromLatin1(c.Text));
        ASSERT_TRUE(e) << c.Text;
        // Plain functions are compared by parameter count alone; the Prefix column of their rows
        // is not read, since the loop goes on to the next row before that check.
        if (!c.Aggregate) {
            auto *function = dynamic_cast<TSQLExpressionFunction *>(e.get());
            ASSERT_NE(function, nullptr) << c.Text;
            EXPECT_EQ(function->Params->Count(), c.Params) << c.Text;
            continue;
        }
        auto *aggregate = dynamic_cast<TSQLExpressionAggregate *>(e.get());
        ASSERT_NE(aggregate, nullptr) << c.Text;
        EXPECT_EQ(aggregate->Prefix, c.Prefix) << c.Text;
        // A null list is turned into -1, which keeps count(*) apart from a call whose list exists
        // but is empty.
        EXPECT_EQ(aggregate->Params ? aggregate->Params->Count() : -1, c.Params) << c.Text;
    }
}

TEST_F(SQL92TreeTest, StandardTypesKeepTheirTokens)
{
    // The expected text shows the dialect's spelling of the keywords, so float becomes Float and
    // timestamp becomes TimeStamp, while lengths, commas and brackets are tokens of their own.
    const TTypeCase cases[] = {
        // keywords after the first carry a space before them; National and
        // Interval are followed by a space node of their own
        {"cast(a as float)", "Float"},
        {"cast(a as national character varying(10))", "National _ Character _ Varying ( 10 )"},
        {"cast(a as decimal(10, 2))", "Decimal ( 10 , 2 )"},
        {"cast(a as timestamp(3) with time zone)", "TimeStamp ( 3 ) _ With _ Time _ Zone"},
        {"cast(a as interval year to month)", "Interval _ Year _ _ To _ Month"},
    };
    ExpectStandardTypes(cases);
}

TEST_F(SQL92TreeTest, ParametersBySymbolAndName)
{
    // The scanner delivers a marker and its name as one token, ?p for instance, and the tree
    // splits it into Symbol and Name. A quoted name keeps its quotes here, unlike a quoted
    // identifier, whose token is stored unquoted.
    const struct
    {
        const char *Text;
        const char *Symbol;
        const char *Name; // nullptr: none
    } cases[] = {
        {"?", "?", nullptr}, {"?p", "?", "p"}, {":p", ":", "p"}, {"@p", "@", "p"}, {"?\"p 1\"", "?", "\"p 1\""},
    };
    for (const auto &c : cases) {
        auto param = Parse<TSQLExpressionParameter>(QString::fromLatin1(c.Text), TvxParseEntry::Expression);
        ASSERT_TRUE(param) << c.Text;
        EXPECT_EQ(param->Symbol->Token(), QString::fromLatin1(c.Symbol)) << c.Text;
        // A bare marker has a null Name node, not a token with empty text, so the two cases need
        // different checks.
        if (c.Name)
            EXPECT_EQ(param->Name->Token(), QString::fromLatin1(c.Name)) << c.Text;
        else
            EXPECT_EQ(param->Name.get(), nullptr) << c.Text;
    }
}

TEST_F(SQL92TreeTest, TypedLiteralsExtractAndTrimAreTokenLists)
{
    // A typed literal is one constant made of its keyword and its string, with the space between
    // them kept as a token; the string retains its quotes.
    const struct
    {
        const char *Text;
        const char *Tokens;
    } cases[] = {
        {"date '2001-01-01'", "Date _ '2001-01-01'"},
        {"TIMESTAMP '2001-01-01 10:00'", "Timestamp _ '2001-01-01 10:00'"},
        {"current_timestamp", "Current_TimeStamp"},
    };
    for (const auto &c : cases) {
        auto constant = Parse<TSQLExpressionConstant>(QString::fromLatin1(c.Text), TvxParseEntry::Expression);
        ASSERT_TRUE(constant) << c.Text;
        EXPECT_EQ(TokensText(constant.get()), QString::fromLatin1(c.Tokens)) << c.Text;
    }
    // These forms do not fit the ordinary function call, so their words and punctuation stay in
    // order in a list with the expressions as nodes among them. EXTRACT takes FROM or a comma, and
    // TRIM may start with FROM directly.
    const struct
    {
        const char *Text;
        const char *Tokens; // "?" for the expression nodes
    } lists[] = {
        {"extract(year from d)", "Extract ( Year _ From _ ? )"},
        {"extract(timezone_minute, d)", "Extract ( TimeZone_Minute , _ ? )"},
        {"trim(both ' ' from a)", "Trim ( Both _ ? _ From _ ? )"},
        {"trim(from a)", "Trim ( From _ ? )"},
        {"{fn upper(a)}", "{ Fn _ ? }"},
        {"{?= call p}", "{ ?= Call _ p }"},
    };
    for (const auto &c : lists) {
        auto node = Parse<TSQLExpressionNodesList>(QString::fromLatin1(c.Text), TvxParseEntry::Expression);
        ASSERT_TRUE(node) << c.Text;
        EXPECT_EQ(TokensText(node->Items.get()), QString::fromLatin1(c.Tokens)) << c.Text;
    }
}

TEST_F(SQL92TreeTest, KeywordsThatMayStandAsNames)
{
    // The aggregate names, TRUE, FALSE and the ODBC escape words are names
    // where a name stands (t.* among them); other keywords only when quoted.
    for (const char *text : {"select avg, min, max, sum, count, true, false from t", "select t.* from t",
                             "select d.ts, guid.call from fn"})
        EXPECT_NO_THROW(ParseAny(QString::fromLatin1(text))) << text;
    // The first SELECT opens the statement and the second one would have to be a column name,
    // which this keyword may not be without quotes.
    EXPECT_THROW(ParseAny(QStringLiteral("select select from t")), EvxSQLError);
    EXPECT_NO_THROW(ParseAny(QStringLiteral("select \"select\" from t")));
}
