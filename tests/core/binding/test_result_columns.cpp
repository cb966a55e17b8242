// Result columns of SELECT blocks, derived tables and common table
// expressions (recursive ones in two passes), and the annotation of query
// parameters.

#include "binding_fixture.h"

#include <QSet>

#include <thread>
#include <vector>

using namespace vxplatform;

using namespace binding_test;

namespace {

QString AliasNames(TastAliasExpressionsList *AList)
{
    if (!AList)
        return QStringLiteral("<none>");
    QStringList names;
    for (int i = 0; i < AList->Count(); ++i)
        names << AList->Items(i)->Alias->Token();
    return names.join(QLatin1Char(','));
}

} // namespace

// Each of the first three expressions gives one column and o.* gives five, one per column of
// orders, so the expected list has 3 + 5 = 8 names. The literal 1 has no name, which is why the
// joined string starts with a comma.
TEST_F(BindingTest, OneResultColumnPerSelectExpressionAndOnePerSourceColumnOfStars)
{
    auto st = Bind("SELECT 1, o.note AS b, nothing, o.* FROM orders o");
    ASSERT_TRUE(st);
    TvxMetadataFieldsList *fields = st->FirstUnionSubQuery()->FieldsList();
    EXPECT_EQ(FieldNames(fields), ",b,nothing,id,ono,cid,amount,note");
    // b is a copy of the catalog field under the alias's name.
    EXPECT_EQ(fields->Items(1)->FieldType(), ftWideString);
    EXPECT_TRUE(fields->Items(1)->Expression().isEmpty());
    // An unbound column gives an untyped column of its name.
    EXPECT_EQ(fields->Items(2)->FieldType(), ftUnknown);
    EXPECT_EQ(fields->Items(3)->FieldType(), ftInteger);
    // The catalog's list is left alone.
    EXPECT_EQ(FieldNames(Table("orders")->Fields()), "id,ono,cid,amount,note");
}

// The statement is only parsed at first, because the column list of d is attached by hand. Binding
// must start after that, since it computes the fields of d and the star of the main block.
TEST_F(BindingTest, StarOverJoinAndDerivedTableWithColumnNames)
{
    auto st = Parse("SELECT * FROM orders o INNER JOIN (SELECT c.cno AS cust, c.cname FROM customers c) d "
                    "ON d.cust = o.cid WHERE d.who = 'x'");
    ASSERT_TRUE(st);
    TSQLFromSource *d = Source(st.get(), "d");
    ASSERT_TRUE(d);
    // d(who): the explicit name renames the first column.
    d->ColumnNamesList.Set(TastAliasExpressionsList::Create(Ctx()));
    // One name for two columns: who replaces cust at position 0, and cname, which has no
    // counterpart in the list, keeps its own name.
    d->ColumnNamesList->AddAlias(QStringLiteral("who"));
    st->PrepareAndFixupRecursive();

    EXPECT_EQ(FieldNames(d->FieldsList()), "who,cname");
    EXPECT_EQ(Column(st.get(), "who")->Datasource, d);
    // The ON condition was bound before the rename: d.cust still names d.
    EXPECT_EQ(Column(st.get(), "cust")->Datasource, d);
    EXPECT_EQ(FieldNames(st->FirstUnionSubQuery()->FieldsList()), "id,ono,cid,amount,note,who,cname");
    // The derived table's own block.
    auto *derived = dynamic_cast<TSQLFromQuery *>(d);
    ASSERT_TRUE(derived);
    // The rename stays outside: the inner block still calls its first column cust, so only the
    // fields of d differ.
    EXPECT_EQ(FieldNames(derived->SubQuery->FirstUnionSubQuery()->FieldsList()), "cust,cname");
}

TEST_F(BindingTest, RecursiveCommonTableExpressionIsBoundInTwoPasses)
{
    auto st = Parse("SELECT r.eno, r.boss FROM r WHERE r.eno > 0");
    auto sub = ParseSub("SELECT e.eno, e.boss FROM employees e WHERE e.boss IS NULL UNION ALL "
                        "SELECT e.eno, e.boss FROM employees e INNER JOIN r ON e.boss = r.eno");
    ASSERT_TRUE(st && sub);
    // The universal grammar has no WITH: the clause is put together here.
    auto *with = TSQLWithClause::Create(Ctx());
    auto *item = TSQLWithClauseItem::Create(Ctx());
    item->Name.Set(TastTokenIdentifier::Create(Ctx(), QStringLiteral("r"), false));
    // release() hands the tree to the item and leaves sub empty, so the blocks are reached through
    // item->SubQuery from here on.
    item->SubQuery.Set(sub.release());
    with->Add(item);
    st->WithClause.Set(with);
    st->PrepareAndFixupRecursive();

    // The CTE's columns come from the anchor block.
    EXPECT_EQ(FieldNames(item->FieldsList()), "eno,boss");
    EXPECT_EQ(item->FieldsList()->Items(0)->FieldType(), ftInteger);

    // The recursive block names the CTE itself.
    TSQLSubQuerySelectExpression *anchor = item->SubQuery->FirstUnionSubQuery();
    // Items(1) is the block after UNION ALL, the one that reads r; FirstUnionSubQuery() gave the
    // block before it.
    auto *recursive = dynamic_cast<TSQLSubQuerySelectExpression *>(item->SubQuery->Items(1));
    ASSERT_TRUE(anchor && recursive);
    auto *inner = dynamic_cast<TSQLFromObject *>(Source(recursive, "r"));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->CTEObject(), item);
    EXPECT_EQ(inner->MetadataObject(), nullptr);
    // Index 1 picks the second eno in the block, the one in r.eno of the ON condition; index 0
    // would be e.eno of the select list. In the same way boss with index 1 is e.boss of the ON
    // condition.
    EXPECT_EQ(Column(recursive, "eno", 1)->Datasource, inner);
    EXPECT_EQ(Column(recursive, "boss", 1)->Datasource, Source(recursive, "e"));
    EXPECT_EQ(FieldNames(recursive->FieldsList()), "eno,boss");
    // The anchor is bound to the catalog.
    EXPECT_EQ(Source(anchor, "e")->MetadataObject(), Table("employees"));
    EXPECT_EQ(Column(anchor, "eno")->Datasource, Source(anchor, "e"));

    // The main query reads the CTE.
    auto *outer = dynamic_cast<TSQLFromObject *>(st->FirstUnionSubQuery()->From->Items(0));
    ASSERT_TRUE(outer);
    EXPECT_EQ(outer->CTEObject(), item);
    EXPECT_EQ(FieldNames(st->FirstUnionSubQuery()->FieldsList()), "eno,boss");
    EXPECT_EQ(Column(st->FirstUnionSubQuery(), "eno")->Datasource, outer);

    EXPECT_EQ(Sql(st.get()),
              "WITH r AS (SELECT e.eno, e.boss FROM employees e WHERE e.boss IS NULL UNION ALL "
              "SELECT e.eno, e.boss FROM employees e INNER JOIN r ON e.boss = r.eno) "
              "SELECT r.eno, r.boss FROM r WHERE r.eno > 0");
}

TEST_F(BindingTest, CommonTableExpressionColumnNamesFollowItsResultColumns)
{
    struct Case
    {
        const char *SubQuery;
        std::initializer_list<const char *> Names; // {"-"}: no list
        bool Mandatory;
        const char *ExpectedNames;
        const char *ExpectedFields;
    };
    // With two result columns, one given name is filled up with the second column's own name (a,
    // ename), and three given names are cut to two (a, b). Without a list, one is generated only
    // if the provider demands it.
    const Case cases[] = {
        // No result columns: the list goes.
        {"SELECT *", {"a", "b"}, false, "<none>", ""},
        {"SELECT e.eno, e.ename FROM employees e", {"a"}, false, "a,ename", "a,ename"},
        {"SELECT e.eno, e.ename FROM employees e", {"a", "b", "c"}, false, "a,b", "a,b"},
        {"SELECT e.eno, e.ename FROM employees e", {"-"}, true, "eno,ename", "eno,ename"},
        {"SELECT e.eno, e.ename FROM employees e", {"-"}, false, "<none>", "eno,ename"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.SubQuery);
        Provider->CTEColumnNamesMandatory = c.Mandatory;
        auto st = Parse("SELECT * FROM x");
        auto sub = ParseSub(QString::fromLatin1(c.SubQuery));
        ASSERT_TRUE(st && sub);
        auto *with = TSQLWithClause::Create(Ctx());
        auto *item = TSQLWithClauseItem::Create(Ctx());
        item->Name.Set(TastTokenIdentifier::Create(Ctx(), QStringLiteral("x"), false));
        item->SubQuery.Set(sub.release());
        // The first name decides whether a list is attached at all, so a row must hold at least
        // one name. The wrapped strings compare by content, where bare pointers would compare
        // addresses.
        if (QLatin1String(*c.Names.begin()) != QLatin1String("-")) {
            item->ColumnNamesList.Set(TastAliasExpressionsList::Create(Ctx()));
            for (const char *name : c.Names)
                item->ColumnNamesList->AddAlias(QString::fromLatin1(name));
        }
        with->Add(item);
        st->WithClause.Set(with);
        st->PrepareAndFixupRecursive();
        EXPECT_EQ(AliasNames(item->ColumnNamesList), QString::fromLatin1(c.ExpectedNames));
        EXPECT_EQ(FieldNames(item->FieldsList()), QString::fromLatin1(c.ExpectedFields));
        EXPECT_EQ(FieldNames(st->FirstUnionSubQuery()->FieldsList()), QString::fromLatin1(c.ExpectedFields));
    }
}

TEST_F(BindingTest, ParametersTakeTheColumnAndOperatorTheyAreComparedWith)
{
    struct Case
    {
        const char *Condition;
        // The length of this list is also the expected number of parameters.
        std::initializer_list<const char *> Operators; // per parameter in walk order
        const char *Field;                              // of the first parameter
        const char *Object;
        TFieldType Type;
    };
    // Operators are recorded as if the column stood on the left: in ":a > o.ono" the column is
    // below the parameter, hence "<". BETWEEN gives its two bounds >= and <=, and NOT BETWEEN
    // gives < and >. Parentheses around a column or parameter make no difference, and an IN list
    // gives its operator to each parameter in it, past the constant 1.
    const Case cases[] = {
        {"o.ono = :a", {"="}, "ono", "o", ftInteger},
        {":a > o.ono", {"<"}, "ono", "o", ftInteger},
        {":a >= (o.ono)", {"<="}, "ono", "o", ftInteger},
        {":a <> o.ono", {"<>"}, "ono", "o", ftInteger},
        {"o.ono BETWEEN :a AND :b", {">=", "<="}, "ono", "o", ftInteger},
        {"o.ono NOT BETWEEN :a AND :b", {"<", ">"}, "ono", "o", ftInteger},
        {"o.ono IN (:a, 1, (:b))", {"In", "In"}, "ono", "o", ftInteger},
        {"o.ono NOT IN (:a)", {"Not In"}, "ono", "o", ftInteger},
        {"o.note LIKE :a", {"Like"}, "note", "o", ftWideString},
        {"o.note NOT LIKE :a", {"Not Like"}, "note", "o", ftWideString},
        // Not a comparison of a column with a parameter.
        {"o.ono + :a > 1", {""}, "", "", ftUnknown},
        // An unbound column gives its name only.
        {"nowhere = :a", {"="}, "nowhere", "", ftUnknown},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Condition);
        auto st = Bind(QStringLiteral("SELECT o.ono FROM orders o WHERE ") + QString::fromLatin1(c.Condition));
        ASSERT_TRUE(st);
        auto parameters = Nodes<TSQLExpressionParameter>(st.get());
        // Fatal on purpose, because the loop and the checks below index parameters by position.
        ASSERT_EQ(parameters.size(), static_cast<qsizetype>(c.Operators.size()));
        int i = 0;
        for (const char *op : c.Operators)
            EXPECT_EQ(parameters[i++]->CompareOperator.toLower(), QString::fromLatin1(op).toLower());
        EXPECT_EQ(parameters[0]->ComparedField, QString::fromLatin1(c.Field));
        EXPECT_EQ(parameters[0]->ComparedObject, QString::fromLatin1(c.Object));
        EXPECT_EQ(parameters[0]->DataType, c.Type);
        EXPECT_EQ(parameters[0]->MetadataObject, *c.Object ? Table("orders") : nullptr);
    }
}

TEST_F(BindingTest, EveryOperandOfAndOrOrHasItsOwnParameterGroup)
{
    auto st = Bind("SELECT o.ono FROM orders o WHERE o.ono = :x AND :y > amount AND (o.cid = :z OR o.cid = :w)");
    ASSERT_TRUE(st);
    auto parameters = Nodes<TSQLExpressionParameter>(st.get());
    ASSERT_EQ(parameters.size(), 4);
    QSet<int> groups;
    for (TSQLExpressionParameter *parameter : parameters) {
        EXPECT_GT(parameter->Group, 0);
        groups.insert(parameter->Group);
    }
    // The set drops repeated numbers, so a size of 4 means that no two parameters share a group,
    // not even :z and :w inside the one OR.
    EXPECT_EQ(groups.size(), 4);
    // Walk order puts :y second. Its column is written without a qualifier, yet the compared
    // object is the alias o that the column was bound to, and ":y > amount" is turned round to
    // "<".
    TSQLExpressionParameter *y = parameters[1];
    EXPECT_EQ(y->CompareOperator, "<");
    EXPECT_EQ(y->ComparedField, "amount");
    EXPECT_EQ(y->ComparedObject, "o");
    ASSERT_TRUE(y->MetadataField);
    EXPECT_EQ(y->MetadataField->NameStr(), "amount");
}

TEST_F(BindingTest, ParameterForgetsTheFieldOfAColumnThatIsGone)
{
    // The parameter's field is the bound column's own copy; a clone of the
    // parameter outlives the tree it was taken from.
    auto st = Bind("SELECT o.ono FROM orders o WHERE o.ono = :x");
    ASSERT_TRUE(st);
    auto parameters = Nodes<TSQLExpressionParameter>(st.get());
    ASSERT_EQ(parameters.size(), 1);
    ASSERT_TRUE(parameters[0]->MetadataField);
    // The clone is held apart from the tree and points to the same field object, not to a copy of
    // it.
    std::unique_ptr<TSQLExpressionParameter> copy(parameters[0]->Clone(Ctx()));
    EXPECT_EQ(copy->MetadataField, parameters[0]->MetadataField);
    // Destroying the tree destroys the field as well. The clone's pointer must become null instead
    // of dangling, while the compared name, a string of its own, stays.
    st.reset();
    EXPECT_EQ(copy->MetadataField, nullptr);
    EXPECT_EQ(copy->ComparedField, "ono");
}

TEST(ParamGroupCounter, NumbersAreUniqueAcrossThreads)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    // One vector per thread, created before the threads start: each thread appends only to its
    // own, so the recording needs no lock and only the counter is shared.
    std::vector<std::vector<int>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&got, t] {
            for (int i = 0; i < kEach; ++i)
                got[t].push_back(GetNextParamGroup());
        });
    for (std::thread &thread : threads)
        thread.join();
    QSet<int> all;
    for (const auto &numbers : got)
        for (int number : numbers) {
            EXPECT_GT(number, 0);
            all.insert(number);
        }
    // 4 * 2000 = 8000 numbers were drawn; a number given out twice would make the set smaller.
    EXPECT_EQ(all.size(), kThreads * kEach);
}

TEST_F(BindingTest, WithClauseNestedInACommonTableExpressionIsNotBoundTwice)
{
    // WITH w AS (WITH v AS (SELECT e.eno FROM employees e UNION ALL
    //                       SELECT boss FROM employees x)
    //            SELECT v.eno FROM v)
    // SELECT w.eno FROM w, bound inside a query that has "employees b" in scope.
    auto context = Bind("SELECT b.eno FROM employees b");
    auto st = Parse("SELECT w.eno FROM w");
    auto wSub = ParseSub("SELECT v.eno FROM v");
    auto vSub = ParseSub("SELECT e.eno FROM employees e UNION ALL SELECT boss FROM employees x");
    ASSERT_TRUE(context && st && wSub && vSub);
    // Taken before vSub gives up its tree; the block itself stays where it is, so the pointer
    // remains good after release().
    TSQLSubQuerySelectExpression *second = dynamic_cast<TSQLSubQuerySelectExpression *>(vSub->Items(1));
    ASSERT_TRUE(second);
    // Wraps a subquery in a WITH clause of one item. The item takes ownership of ASubQuery and the
    // clause of the item, so the caller passes a released pointer and must attach the returned
    // clause.
    auto cte = [this](const char *AName, TSQLSubSelectStatement *ASubQuery) {
        auto *with = TSQLWithClause::Create(Ctx());
        auto *item = TSQLWithClauseItem::Create(Ctx());
        item->Name.Set(TastTokenIdentifier::Create(Ctx(), QString::fromLatin1(AName), false));
        item->SubQuery.Set(ASubQuery);
        with->Add(item);
        return with;
    };
    // Built from the inside out: v is attached to w's subquery while wSub still owns it, and the
    // next line then moves that whole tree into the statement.
    wSub->WithClause.Set(cte("v", vSub.release()));
    st->WithClause.Set(cte("w", wSub.release()));

    TastNodesList ctes;
    // employees b stands for an enclosing query's source. It too has a boss column, so an
    // unqualified boss looked up again in the wrong scope could land on b.
    TastNodesList sources{Source(context.get(), "b")};
    st->PrepareAndFixupRecursive(&ctes, &sources, nullptr);

    // boss belongs to x, though the second pass of w walks v's blocks again
    // while only b is in scope.
    TSQLObjectColumn *boss = Column(second, "boss");
    ASSERT_TRUE(boss);
    EXPECT_EQ(boss->Datasource, Source(second, "x"));
    EXPECT_EQ(FieldNames(st->FirstUnionSubQuery()->FieldsList()), "eno");
    EXPECT_EQ(Column(st->FirstUnionSubQuery(), "eno")->Datasource, st->FirstUnionSubQuery()->From->Items(0));
}
