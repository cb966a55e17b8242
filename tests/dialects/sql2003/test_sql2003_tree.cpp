// SQL-2003 syntax trees: the nodes each rule builds (statements, WITH, union
// parts, FROM sources and joins, names, conditions, parameters, constants,
// interval literals, functions and the token lists of data types).
#include "SQL2003Tree.h"

#include <QStringList>

using namespace sql2003_test;

namespace {

class SQL2003Trees : public SQL2003TreeTest
{
protected:
    // A statement's items are its query parts, so index 0 is the first or only SELECT. The cast to
    // the plain SELECT type is what gives the tests access to its FROM clause.
    TSQLSubQuerySelectExpression *Block(TSQLSubSelectStatement *AStatement, int AIndex = 0)
    {
        return As<TSQLSubQuerySelectExpression>(AStatement->Items(AIndex));
    }
    // The items of a token list: token texts, "·" for a space, and other
    // nodes in brackets as the fast builder prints them.
    template <class TList>
    QString Items(TList *AList)
    {
        QStringList parts;
        for (int i = 0; i < AList->Count(); ++i) {
            // Spaces are tested before tokens, so a space node shows as the dot whatever else it
            // derives from. The blanks in the result are only the separator of the join: "Numeric
            // ( 10 , · 2 )" holds one space node, the one after the comma.
            TastNode *item = AList->Items(i);
            if (dynamic_cast<TastNodeSpace *>(item))
                parts << QStringLiteral("·");
            else if (auto *token = dynamic_cast<TastToken *>(item))
                parts << token->Token();
            else
                parts << QLatin1Char('[') + Sql(item) + QLatin1Char(']');
        }
        return parts.join(QLatin1Char(' '));
    }
};

TEST_F(SQL2003Trees, SemicolonsLeaveNoTrace)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral(";SELECT a FROM t;;"));
    ASSERT_TRUE(st);
    // One leading and two trailing semicolons add no empty query parts.
    EXPECT_EQ(st->Count(), 1);
    EXPECT_EQ(st->WithClause.get(), nullptr);
    EXPECT_EQ(Sql(st.get()), QStringLiteral("SELECT a FROM t"));
}

TEST_F(SQL2003Trees, UnionPartsKeepOperatorAndAll)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("select a from t union all select b from u except select c from v"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->Count(), 3);
    // The operator is kept on the part that follows it, so the three parts are siblings in one
    // list instead of a nested tree. "union all" is split into the operator "Union" and the All
    // flag, unlike the provider's operator list, where "Union All" is one entry.
    EXPECT_EQ(st->Items(1)->UnionOperator(), QStringLiteral("Union"));
    EXPECT_TRUE(st->Items(1)->All());
    EXPECT_EQ(st->Items(2)->UnionOperator(), QStringLiteral("Except"));
    EXPECT_FALSE(st->Items(2)->All());
}

TEST_F(SQL2003Trees, WithClauseItems)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("WITH q (a, \"B\") AS (SELECT 1, 2), r AS (SELECT a FROM q ORDER BY a) SELECT * FROM r"));
    ASSERT_TRUE(st);
    ASSERT_TRUE(st->WithClause);
    EXPECT_EQ(st->WithClause->Recursive.get(), nullptr);
    ASSERT_EQ(st->WithClause->Count(), 2);
    TSQLWithClauseItem *q = st->WithClause->Items(0);
    EXPECT_EQ(q->Name->Token(), QStringLiteral("q"));
    ASSERT_TRUE(q->ColumnNamesList);
    ASSERT_EQ(q->ColumnNamesList->Count(), 2);
    // Token() gives the name without its quotes, and the text expected below prints it as a bare B
    // too.
    EXPECT_EQ(q->ColumnNamesList->Items(1)->Alias->Token(), QStringLiteral("B"));
    ASSERT_TRUE(q->SubQuery);
    // The count is of query parts, not columns: "SELECT 1, 2" selects two items but is one part.
    EXPECT_EQ(q->SubQuery->Count(), 1);
    TSQLWithClauseItem *r = st->WithClause->Items(1);
    EXPECT_EQ(r->ColumnNamesList.get(), nullptr);
    // The ORDER BY stands inside the parentheses of r, so it hangs on that subquery and not on the
    // outer statement.
    ASSERT_TRUE(r->SubQuery->OrderBy);
    EXPECT_EQ(Sql(st.get()),
              QStringLiteral("WITH q(a, B) AS (SELECT 1, 2), r AS (SELECT a FROM q ORDER BY a) SELECT * FROM r"));
}

TEST_F(SQL2003Trees, OrderByNullOrdering)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT a FROM t ORDER BY a DESC NULLS FIRST, b NULLS LAST, c"));
    ASSERT_TRUE(st);
    ASSERT_EQ(st->OrderBy->Count(), 3);
    EXPECT_EQ(st->OrderBy->Items(0)->Sort, obDesc);
    EXPECT_EQ(st->OrderBy->Items(0)->NullOrdering, obnNullsFirst);
    // No direction is written for b, which reads as ascending. A missing null ordering, in
    // contrast, has a value of its own, obnDefault, so it is not mistaken for NULLS FIRST or NULLS
    // LAST.
    EXPECT_EQ(st->OrderBy->Items(1)->Sort, obAsc);
    EXPECT_EQ(st->OrderBy->Items(1)->NullOrdering, obnNullsLast);
    EXPECT_EQ(st->OrderBy->Items(2)->NullOrdering, obnDefault);
}

TEST_F(SQL2003Trees, DerivedTableWithColumnNames)
{
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM (SELECT 1) AS q (c)"));
    ASSERT_TRUE(st);
    auto *query = As<TSQLFromQuery>(Block(st.get())->From->Items(0));
    ASSERT_TRUE(query);
    ASSERT_TRUE(query->Alias);
    EXPECT_TRUE(query->Alias->AsKeyword);
    EXPECT_EQ(query->Alias->Alias->Token(), QStringLiteral("q"));
    // The column names hang on the source itself, next to the alias and not inside it. Each is an
    // item with its own Alias token, as in the column list of a WITH item.
    ASSERT_TRUE(query->ColumnNamesList);
    ASSERT_EQ(query->ColumnNamesList->Count(), 1);
    EXPECT_EQ(query->ColumnNamesList->Items(0)->Alias->Token(), QStringLiteral("c"));
}

TEST_F(SQL2003Trees, NestedJoinsMakeAGroup)
{
    // The first ON closes the innermost open join, so "x = 1" joins b with c, and "y = 2" then
    // joins a with that result. The tree must keep this nesting, or the conditions would move to
    // other joins.
    auto st = Parse<TSQLSelectStatement>(QStringLiteral("SELECT * FROM a JOIN b JOIN c ON x = 1 ON y = 2"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From.get();
    // The two sources are a and the group of b and c.
    ASSERT_EQ(from->Count(), 2);
    auto *group = As<TSQLFromGroup>(from->Items(1));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->Count(), 2);
    // The first member of a group has nothing before it to join to, so it has no condition. The
    // condition "x = 1" sits on c, the right side of its join.
    EXPECT_EQ(group->Items(0)->JoinOn.get(), nullptr);
    ASSERT_TRUE(group->Items(1)->JoinOn);
    EXPECT_EQ(Sql(group->Items(1)->JoinOn.get()), QStringLiteral("x = 1"));
    // The join that ties the group to a is stored on the group: both its kind and its condition.
    auto *kind = As<TSQLJoinKindInner>(group->JoinKind.get());
    ASSERT_TRUE(kind);
    EXPECT_TRUE(kind->Inner);
    EXPECT_EQ(Sql(group->JoinOn.get()), QStringLiteral("y = 2"));
}

TEST_F(SQL2003Trees, JoinKinds)
{
    auto st = Parse<TSQLSelectStatement>(
        QStringLiteral("SELECT * FROM a LEFT JOIN b ON 1 = 1 LEFT OUTER JOIN c ON 1 = 1 JOIN d ON 1 = 1, e CROSS JOIN f"));
    ASSERT_TRUE(st);
    TSQLFromClause *from = Block(st.get())->From.get();
    // Each ON follows its JOIN directly, so no group is made and a to f lie flat in one list. The
    // join kind of a source says how it is tied to what stands before it.
    ASSERT_EQ(from->Count(), 6);
    auto *left = As<TSQLJoinKindLeft>(from->Items(1)->JoinKind.get());
    auto *leftOuter = As<TSQLJoinKindLeft>(from->Items(2)->JoinKind.get());
    auto *plain = As<TSQLJoinKindInner>(from->Items(3)->JoinKind.get());
    ASSERT_TRUE(left && leftOuter && plain);
    // Outer records whether the word OUTER was written, so the two spellings of a left join stay
    // distinct in the tree.
    EXPECT_FALSE(left->Outer);
    EXPECT_TRUE(leftOuter->Outer);
    // Inner is true for a bare JOIN as well, so unlike Outer it does not tell whether the word was
    // written.
    EXPECT_TRUE(plain->Inner);
    // A source after a comma has no join kind at all; code that walks the list must expect null
    // here.
    EXPECT_EQ(from->Items(4)->JoinKind.get(), nullptr);
    As<TSQLJoinKindCross>(from->Items(5)->JoinKind.get());
}

TEST_F(SQL2003Trees, TableFunctionSource)
{
    auto source = Parse<TSQLFromFunction>(QStringLiteral("TABLE(s.f(1, 2)) AS x"), TvxParseEntry::FromSource);
    ASSERT_TRUE(source);
    // TABLE( ) leaves no level of its own: name and parameters are those of the function inside
    // it.
    EXPECT_EQ(source->Name->GetQualifiedName(), QStringLiteral("s.f"));
    ASSERT_TRUE(source->Params);
    EXPECT_EQ(source->Params->Count(), 2);
    EXPECT_EQ(source->Alias->Alias->Token(), QStringLiteral("x"));
}

TEST_F(SQL2003Trees, NamesAndAliases)
{
    auto item = Parse<TSQLSelectItemExpression>(QStringLiteral("a.b.c AS \"My \"\"Col\""), TvxParseEntry::SelectItem);
    ASSERT_TRUE(item);
    auto *alias = As<TSQLAliasExpressionAlias>(item->Alias.get());
    ASSERT_TRUE(alias);
    EXPECT_TRUE(alias->AsKeyword);
    auto *id = As<TastTokenIdentifier>(alias->Alias.get());
    ASSERT_TRUE(id);
    // The outer quotes are gone and the doubled quote inside is reduced to one. The token is
    // marked case sensitive because it was quoted, although the provider as a whole answers
    // icsNonSensitive.
    EXPECT_EQ(id->Token(), QStringLiteral("My \"Col"));
    EXPECT_TRUE(id->CaseSensitive());
    TSQLObjectColumn *column = As<TSQLExpressionColumn>(item->Expression.get())->Column.get();
    ASSERT_EQ(column->Count(), 3);
    // Name parts are stored from right to left. Index 0 is the column however many qualifiers
    // stand before it, here b and then a.
    EXPECT_EQ(column->Items(0)->Token(), QStringLiteral("c"));
    EXPECT_EQ(column->Items(1)->Token(), QStringLiteral("b"));
    EXPECT_EQ(column->Items(2)->Token(), QStringLiteral("a"));

    // At the top of a select item, "a = b" is read as alias a for expression b, not as a
    // comparison.
    auto equals = Parse<TSQLSelectItemExpression>(QStringLiteral("a = b"), TvxParseEntry::SelectItem);
    ASSERT_TRUE(equals);
    As<TSQLAliasEqualsExpression>(equals->Alias.get());
    As<TSQLExpressionColumn>(equals->Expression.get());
}

TEST_F(SQL2003Trees, ConditionsNest)
{
    // NOT binds tighter than AND, and AND tighter than OR, so the text reads as ((NOT a = 1) AND b
    // = 2) OR c = 3 and the root is the OR.
    auto e = Logical(QStringLiteral("NOT a = 1 AND b = 2 OR c = 3"));
    auto *orNode = As<TSQLExpressionOr>(e.get());
    ASSERT_TRUE(orNode);
    ASSERT_EQ(orNode->Count(), 2);
    auto *andNode = As<TSQLExpressionAnd>(orNode->Items(0));
    ASSERT_TRUE(andNode);
    As<TSQLExpressionNot>(andNode->Items(0));

    auto notIn = Logical(QStringLiteral("x NOT IN (SELECT y FROM t)"));
    auto *in = As<TSQLExpressionInSubQuery>(notIn.get());
    ASSERT_TRUE(in);
    // The NOT of "NOT IN" is a flag on the node; no separate NOT node is put around it.
    EXPECT_TRUE(in->HaveNot);

    // With false as the second argument a condition may lack its left operand, which is then null
    // in the tree.
    auto loose = Logical(QStringLiteral("IS NULL"), false);
    auto *isNull = As<TSQLExpressionIsNull>(loose.get());
    ASSERT_TRUE(isNull);
    EXPECT_EQ(isNull->LExpression.get(), nullptr);

    auto notLike = Logical(QStringLiteral("NOT LIKE 'a%'"), false);
    auto *like = As<TSQLExpressionLikeTemplate>(notLike.get());
    ASSERT_TRUE(like);
    // Even with no operand before it, the leading NOT belongs to LIKE and does not become a NOT
    // node over it.
    EXPECT_TRUE(like->HaveNot);

    auto overlaps = Logical(QStringLiteral("(a, b) OVERLAPS (c, d + 1)"));
    auto *o = As<TSQLExpressionOverlaps>(overlaps.get());
    ASSERT_TRUE(o);
    EXPECT_EQ(Sql(o->LeftBegin.get()), QStringLiteral("a"));
    EXPECT_EQ(Sql(o->RightEnd.get()), QStringLiteral("d + 1"));
    EXPECT_EQ(Sql(o), QStringLiteral("(a,b) OVERLAPS (c,d + 1)"));

    auto compare = Logical(QStringLiteral("x > ALL (SELECT 1)"));
    auto *bin = As<TSQLExpressionOperatorBinary>(compare.get());
    ASSERT_TRUE(bin);
    // The comparison stays an ordinary binary operator. ALL is kept in its right operand, together
    // with the subquery.
    EXPECT_EQ(As<TSQLExpressionCompWithSubQuery>(bin->RExpression.get())->CompareType, cwsAll);
}

TEST_F(SQL2003Trees, Parameters)
{
    const struct
    {
        const char *Text, *Symbol, *Name;
    } cases[] = {{"?", "?", nullptr}, {"?p", "?", "p"}, {":p", ":", "p"}, {"@p", "@", "p"}};
    for (const auto &c : cases) {
        auto e = Expr(QString::fromLatin1(c.Text));
        auto *param = As<TSQLExpressionParameter>(e.get());
        ASSERT_TRUE(param) << c.Text;
        // The scanner delivers ":p" as one token; the tree splits it into the symbol and the name.
        // A bare "?" has no name, which the table of cases marks with a null pointer.
        EXPECT_EQ(param->Symbol->Token(), QString::fromLatin1(c.Symbol));
        if (c.Name)
            EXPECT_EQ(param->Name->Token(), QString::fromLatin1(c.Name));
        else
            EXPECT_EQ(param->Name.get(), nullptr);
    }
}

TEST_F(SQL2003Trees, Constants)
{
    const struct
    {
        const char *Text, *Items;
    } cases[] = {
        {"NULL", "Null"},
        {"TRUE", "True"},
        {"unknown", "Unknown"},
        {"current_user", "Current_User"},
        {"localtimestamp", "LocalTimestamp"},
        {"1.5e3", "1.5e3"},
        {"N'x'", "N'x'"},
        {"DATE '2020-01-01'", "Date · '2020-01-01'"},
        {"INTERVAL -'1:30' HOUR TO MINUTE", "Interval · - '1:30' · [HOUR TO MINUTE]"},
        {"INTERVAL '5' SECOND(2 . 3)", "Interval · '5' · [SECOND(2 . 3)]"},
        {"CURRENT_TRANSFORM_GROUP_FOR_TYPE a.b", "Current_Transform_Group_For_Type · [a.b]"},
    };
    for (const auto &c : cases) {
        auto e = Expr(QString::fromLatin1(c.Text));
        auto *constant = As<TSQLExpressionConstant>(e.get());
        ASSERT_TRUE(constant) << c.Text;
        // Known words appear in their fixed spelling, such as Current_User for "current_user",
        // while numbers and strings stay as typed. The interval qualifier is a node of its own, so
        // it is bracketed and its words follow the builder's keyword format: HOUR, not Hour.
        EXPECT_EQ(Items(constant), QString::fromUtf8(c.Items)) << c.Text;
    }
    // The niladic words are built-in names, not keywords.
    auto user = Expr(QStringLiteral("CURRENT_USER"));
    As<TastTokenBuiltin>(As<TSQLExpressionConstant>(user.get())->Items(0));
    auto interval = Expr(QStringLiteral("INTERVAL '1' DAY"));
    // Items 0 to 3 are Interval, a space, '1' and another space, so the qualifier is item 4. A
    // sign before the string would move it to 5.
    auto *qualifier = As<TastNodeWithList>(As<TSQLExpressionConstant>(interval.get())->Items(4));
    ASSERT_TRUE(qualifier);
    EXPECT_EQ(Items(qualifier), QStringLiteral("Day"));
}

TEST_F(SQL2003Trees, Functions)
{
    auto star = Expr(QStringLiteral("COUNT(*)"));
    auto *countStar = As<TSQLExpressionAggregate>(star.get());
    ASSERT_TRUE(countStar);
    // The star is not stored as a parameter: COUNT(*) is recognised by its missing parameter list.
    EXPECT_EQ(countStar->Params.get(), nullptr);

    auto distinct = Expr(QStringLiteral("count(DISTINCT a)"));
    auto *aggregate = As<TSQLExpressionAggregate>(distinct.get());
    ASSERT_TRUE(aggregate);
    // For a known aggregate DISTINCT becomes a prefix value on the node and is not one of the
    // parameters.
    EXPECT_EQ(aggregate->Prefix, ppDistinct);

    // A function that is no known aggregate keeps DISTINCT (a user's
    // aggregate returns another result without it).
    auto plain = Expr(QStringLiteral("f(DISTINCT a)"));
    auto *function = As<TSQLExpressionFunction>(plain.get());
    ASSERT_TRUE(function);
    EXPECT_EQ(Sql(function), QStringLiteral("f(DISTINCT a)"));

    auto substring = Expr(QStringLiteral("SUBSTRING(a FROM 2 FOR 3)"));
    auto *sub = As<TSQLExpressionFunctionSubString>(substring.get());
    ASSERT_TRUE(sub);
    // The FROM and FOR form has its own node type, yet its three operands are counted as plain
    // parameters. The comma form below gives an ordinary function node instead.
    EXPECT_EQ(sub->Params->Count(), 3);
    auto call = Expr(QStringLiteral("substring(a, 2, 3)"));
    auto *named = As<TSQLExpressionFunction>(call.get());
    ASSERT_TRUE(named);
    // Although typed in lower case, the name of a built-in function takes its fixed spelling.
    // Index 0 is the function name itself, as names are stored from the right.
    EXPECT_EQ(named->Name->Items(0)->Token(), QStringLiteral("SubString"));

    auto escape = Expr(QStringLiteral("{fn UCASE(a)}"));
    auto *nodes = As<TSQLExpressionNodesList>(escape.get());
    ASSERT_TRUE(nodes);
    EXPECT_EQ(Items(nodes->Items.get()), QStringLiteral("{ Fn · [UCASE(a)] }"));
    // Items 0 to 2 are the brace, Fn and a space, so the call is item 3.
    As<TSQLExpressionFunction>(nodes->Items->Items(3));

    auto extract = Expr(QStringLiteral("extract(year from d)"));
    EXPECT_EQ(Items(As<TSQLExpressionNodesList>(extract.get())->Items.get()),
              QStringLiteral("Extract ( Year · From · [d] )"));
}

TEST_F(SQL2003Trees, DataTypeTokens)
{
    const struct
    {
        const char *Type, *Items;
    } cases[] = {
        {"numeric(10,2)", "Numeric ( 10 , · 2 )"},
        {"TIMESTAMP(3) WITH TIME ZONE", "Timestamp ( 3 ) · With · Time · Zone"},
        {"ROW(x INT, y my.t)", "Row ( x · [INT] , · y · [my.t] )"},
        {"varchar(10 characters) character set latin1 collate c1",
         "VarChar ( 10 · Characters ) · Character · Set · [latin1] · Collate · [c1]"},
        {"nchar large object(10k octets)", "NChar · Large · Object ( 10 · K · Octets )"},
        {"national char varying(20)", "National · Char · Varying ( 20 )"},
        {"double precision", "Double · Precision"},
        {"interval second(2 . 3)", "Interval · Second ( 2 · . · 3 )"},
        {"interval day(2) to second(3)", "Interval · Day ( 2 ) · To · Second ( 3 )"},
        {"ref(t) scope module", "Ref ( [t] ) · Scope · Module"},
        {"clob", "CLOB"},
    };
    for (const auto &c : cases) {
        // Each type is reached through a CAST, whose target type holds the token list to compare.
        auto e = Expr(QStringLiteral("CAST(a AS ") + QString::fromLatin1(c.Type) + QLatin1Char(')'));
        auto *cast = As<TSQLExpressionCast>(e.get());
        ASSERT_TRUE(cast) << c.Type;
        auto *type = As<TSQLTypeStandard>(cast->CastToType.get());
        ASSERT_TRUE(type) << c.Type;
        // Space nodes are part of the expected list, and the parser places them itself:
        // "numeric(10,2)" has no blank after its comma, yet the list has one there.
        EXPECT_EQ(Items(type->Tokens.get()), QString::fromUtf8(c.Items)) << c.Type;
    }
    auto row = Expr(QStringLiteral("CAST(a AS ROW(x INT, y my.t))"));
    TastNodeWithList *tokens = As<TSQLTypeStandard>(As<TSQLExpressionCast>(row.get())->CastToType.get())->Tokens.get();
    // Counting Row, "(", x and a space as 0 to 3 puts the type of the first field at 4; the comma,
    // a space, y and a space follow as 5 to 8, so the second type is at 9. Standard and user types
    // differ in class.
    As<TSQLTypeStandard>(tokens->Items(4));
    As<TSQLTypeUser>(tokens->Items(9));
    auto multiplier = Expr(QStringLiteral("CAST(a AS BLOB(2 M))"));
    TastNodeWithList *blob =
        As<TSQLTypeStandard>(As<TSQLExpressionCast>(multiplier.get())->CastToType.get())->Tokens.get();
    // BLOB, "(", 2 and a space come first, so the multiplier M is item 4. It is a symbol token,
    // not an identifier.
    As<TastTokenSymbol>(blob->Items(4));
    auto user = Expr(QStringLiteral("CAST(a AS my.type)"));
    // A user type keeps a qualified name where a standard type keeps a token list.
    EXPECT_EQ(As<TSQLTypeUser>(As<TSQLExpressionCast>(user.get())->CastToType.get())->TypeName->GetQualifiedName(),
              QStringLiteral("my.type"));
}

} // namespace
