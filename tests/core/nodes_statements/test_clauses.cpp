// Clause nodes of a SELECT: aliases, ORDER BY, GROUP BY, WINDOW, WITH and the
// row-limiting clauses.

#include "statements_fixture.h"

using namespace vxplatform;

using ClausesTest = StatementsTest;

// Builds clause nodes of a SELECT by hand, prints them and compares the SQL with fixed texts. What
// a clause writes depends on the flags and child nodes set on it and, in some tests, on builder
// options set before printing. Most tests print on one line through Fast; those about line breaks
// use Lines. Several print or inspect a clone too, so that a flag lost in copying shows up. A node
// added to a parent is freed with it, while a free-standing one is deleted by the test or held in
// a unique_ptr.
TEST_F(ClausesTest, RowLimitingClauses)
{
    struct Case
    {
        TastNode *Node;
        const char *Expected;
    };
    // Without a count the clause turns to the singular, FETCH FIRST ROW ONLY. WITH TIES takes the
    // place of ONLY and is not added to it.
    auto fetch = [this](TSQLExpressionItem *ACount, bool APercent, bool AWithTies) {
        auto *f = TSQLFetchFirstClause::Create(Ctx(), ACount);
        f->Percent = APercent;
        f->WithTies = AWithTies;
        return f;
    };
    // Both LIMIT forms are filled through the same two fields but write them in opposite order:
    // limit 5 with offset 10 gives LIMIT 5 OFFSET 10 in one and LIMIT 10, 5 in the other. A null
    // ALimit leaves Limit unset, which prints as ALL.
    auto limitOffset = [this](TSQLOffsetLimit *ANode, const char *ALimit, const char *AOffset) {
        if (ALimit)
            ANode->Limit.Set(Num(ALimit));
        ANode->Offset.Set(Num(AOffset));
        return ANode;
    };
    // Serves the percent form as well. That form does not write Start: count 5 with start 11 gives
    // TOP 5 PERCENT.
    auto top = [this](TSQLSubQueryTopRows *ANode, const char *ACount, const char *AStart, bool AWithTies) {
        ANode->Count.Set(Num(ACount));
        if (AStart)
            ANode->Start.Set(Num(AStart));
        if (AWithTies)
            ANode->WithTies.Set(TSQLSubQueryTopWithTies::Create(Ctx()));
        return ANode;
    };
    // ToBy is one field with two meanings, chosen by Percent: 1 and 10 print as ROWS 1 TO 10,
    // while 10 and 2 with Percent print as ROWS 10 BY 2 PERCENT.
    auto rows = [this](const char *ACount, const char *AToBy, bool APercent, bool AWithTies) {
        auto *r = TSQLSubQueryRowsClause::Create(Ctx());
        r->Count.Set(Num(ACount));
        if (AToBy)
            r->ToBy.Set(Num(AToBy));
        r->Percent = APercent;
        r->WithTies = AWithTies;
        return r;
    };
    // The skip value is written only together with a count: 3 and 2 give FIRST 3 SKIP 2, but a
    // skip of 2 alone gives the bare word FIRST.
    auto firstSkip = [this](const char *ACount, const char *ASkip) {
        auto *f = TSQLSubQueryFirstSkipClause::Create(Ctx());
        if (ACount)
            f->Count.Set(Num(ACount));
        if (ASkip)
            f->Skip.Set(Num(ASkip));
        return f;
    };
    auto *offset = TSQLOffset::Create(Ctx());
    offset->Offset.Set(Num("7"));

    const Case cases[] = {
        {fetch(nullptr, false, false), "FETCH FIRST ROW ONLY"},
        {fetch(Num("10"), false, false), "FETCH FIRST 10 ROWS ONLY"},
        {fetch(Num("10"), true, true), "FETCH FIRST 10 PERCENT ROWS WITH TIES"},
        {TSQLResultOffsetClause::Create(Ctx(), Num("3")), "OFFSET 3 ROWS"},
        {TSQLLimit::Create(Ctx()), "LIMIT ALL"},
        {limitOffset(TSQLLimitOffset::Create(Ctx()), "5", "10"), "LIMIT 5 OFFSET 10"},
        {limitOffset(TSQLLimitOffset::Create(Ctx()), nullptr, "10"), "LIMIT ALL OFFSET 10"},
        {limitOffset(TSQLOffsetLimit::Create(Ctx()), "5", "10"), "LIMIT 10, 5"},
        {offset, "OFFSET 7"},
        {top(TSQLSubQueryTopRows::Create(Ctx()), "5", nullptr, false), "TOP 5"},
        {top(TSQLSubQueryTopRows::Create(Ctx()), "5", "11", true), "TOP 5 START AT 11 WITH TIES"},
        {top(TSQLSubQueryTopPercent::Create(Ctx()), "5", nullptr, true), "TOP 5 PERCENT WITH TIES"},
        {top(TSQLSubQueryTopPercent::Create(Ctx()), "5", "11", false), "TOP 5 PERCENT"},
        {firstSkip("3", "2"), "FIRST 3 SKIP 2"},
        {firstSkip(nullptr, "2"), "FIRST"},
        {rows("1", "10", false, false), "ROWS 1 TO 10"},
        {rows("10", "2", true, false), "ROWS 10 BY 2 PERCENT"},
        {rows("10", nullptr, false, true), "ROWS 10 WITH TIES"},
    };
    for (const Case &c : cases) {
        // EXPECT_EQ carries on after a mismatch, so the delete below is still reached. An ASSERT
        // would return and leave this node and the remaining ones behind.
        EXPECT_EQ(Sql(c.Node), QString::fromLatin1(c.Expected));
        delete c.Node;
    }
}

TEST_F(ClausesTest, LimitStartsAMainPartLine)
{
    // Stays outside the block's tree, so the test has to delete it itself.
    auto *limit = TSQLLimit::Create(Ctx());
    limit->Limit.Set(Num("5"));
    std::unique_ptr<TSQLSubQuerySelectExpression> block(Block({"a"}, {"t"}));
    // A dialect writes LIMIT after the block's clauses.
    Lines->BeginBuild();
    // SimpleSQL prints a single node. The build is therefore opened and closed by hand, which puts
    // the text of both nodes into one result.
    block->BuildSQL(Lines.get(), Lines->MainQueryFormat());
    limit->BuildSQL(Lines.get(), Lines->MainQueryFormat());
    Lines->EndBuild();
    delete limit;
    // Result is compared as it stands, with \r\n; the helper SqlLines would have turned the breaks
    // into \n.
    EXPECT_EQ(Lines->Result(), QStringLiteral("SELECT a\r\nFROM t\r\nLIMIT 5"));
}

// Clone carries the flags over, but ConditionalClone, even with a filter that accepts every node,
// keeps just the child nodes Count and ToBy. With Percent lost, the same 10 and 2 read TO instead
// of BY, so a caller that needs the flags must set them again.
TEST_F(ClausesTest, RowsClauseFlagsSurviveCloneButNotAFilteredClone)
{
    std::unique_ptr<TSQLSubQueryRowsClause> rows(TSQLSubQueryRowsClause::Create(Ctx()));
    rows->Count.Set(Num("10"));
    rows->ToBy.Set(Num("2"));
    rows->Percent = true;
    rows->WithTies = true;
    std::unique_ptr<TSQLSubQueryRowsClause> clone(rows->Clone(Ctx()));
    EXPECT_EQ(Sql(clone.get()), QStringLiteral("ROWS 10 BY 2 PERCENT WITH TIES"));
    std::unique_ptr<TSQLSubQueryRowsClause> filtered(static_cast<TSQLSubQueryRowsClause *>(
        rows->ConditionalClone(Ctx(), [](TastNodeBase *) { return true; }, nullptr)));
    EXPECT_EQ(Sql(filtered.get()), QStringLiteral("ROWS 10 TO 2"));
}

// The star wins over the items: the list holds a and b in each case, yet GroupByStar prints *.
// gbtAll adds no keyword of its own to the list, so it prints like gbtNone.
TEST_F(ClausesTest, GroupByTypesAndStar)
{
    struct Case
    {
        TSQLGroupByType Type;
        bool Star;
        const char *Expected;
    };
    const Case cases[] = {
        {gbtNone, false, "a, b"},
        {gbtRollup, false, "ROLLUP(a, b)"},
        {gbtCube, false, "CUBE(a, b)"},
        {gbtGroupingSets, false, "GROUPING SETS(a, b)"},
        {gbtNone, true, "*"},
        {gbtRollup, true, "ROLLUP(*)"},
        {gbtAll, false, "a, b"},
    };
    // Keeps the items on one line, as the expected texts have them.
    Fast->MainQueryFormat()->GroupByFormat()->SetNewLineAfterItem(false);
    for (const Case &c : cases) {
        std::unique_ptr<TSQLGroupByList> list(TSQLGroupByList::Create(Ctx()));
        list->Add(Col({"a"}));
        list->Add(Col({"b"}));
        list->GroupByType = c.Type;
        list->GroupByStar = c.Star;
        EXPECT_EQ(Sql(list.get()), QString::fromLatin1(c.Expected));
        std::unique_ptr<TSQLGroupByList> copy(list->Clone(Ctx()));
        EXPECT_EQ(Sql(copy.get()), QString::fromLatin1(c.Expected));
    }
}

// Ascending order is not spelled out: a with obAsc prints without a direction, just like c, which
// was given none.
TEST_F(ClausesTest, OrderByItems)
{
    std::unique_ptr<TSQLOrderByClause> orderBy(TSQLOrderByClause::Create(Ctx()));
    orderBy->Add(TSQLOrderByItem::Create(Ctx(), Col({"a"}), obAsc));
    auto *b = TSQLOrderByItem::Create(Ctx(), Col({"b"}), obDesc);
    b->NullOrdering = obnNullsLast;
    orderBy->Add(b);
    auto *c = TSQLOrderByItem::Create(Ctx(), Col({"c"}));
    c->NullOrdering = obnNullsFirst;
    // These extra nodes are written last, after the NULLS part, and Collate comes out in the
    // builder's upper case.
    c->PostExpression.Set(TastNodeWithList::Create(Ctx()));
    c->PostExpression->AddKeyword(QStringLiteral("Collate"));
    orderBy->Add(c);
    EXPECT_EQ(Sql(orderBy.get()), QStringLiteral("a, b DESC NULLS LAST, c NULLS FIRST COLLATE"));

    orderBy->Siblings = true;
    std::unique_ptr<TSQLOrderByClause> copy(orderBy->Clone(Ctx()));
    EXPECT_TRUE(copy->Siblings);
    EXPECT_EQ(copy->Items(1)->Sort, obDesc);
    EXPECT_EQ(copy->Items(1)->NullOrdering, obnNullsLast);
    // Printing the clause gives the items alone, as the text checked above shows. ORDER BY comes
    // from a separate method, which needs an open build, and Siblings changes those keywords.
    Fast->BeginBuild();
    copy->BuildOrderByKeywords(Fast.get(), Fast->MainQueryFormat());
    Fast->EndBuild();
    EXPECT_EQ(Fast->Result(), QStringLiteral("ORDER SIBLINGS BY"));
}

// skDontCare follows the AsKeyword flag of the alias, while the other two modes overrule it: one
// drops AS, the other writes it even if the flag is off.
TEST_F(ClausesTest, ExpressionAliasByKeywordMode)
{
    struct Case
    {
        TvxSkipKeywordMode Mode;
        bool HadAs;
        const char *Expected;
    };
    const Case cases[] = {
        {skDontCare, true, "a AS x"},        {skDontCare, false, "a x"},       {skSkipIfPossible, true, "a x"},
        {skSkipIfPossible, false, "a x"},    {skPrintAlways, false, "a AS x"}, {skPrintAlways, true, "a AS x"},
    };
    for (const Case &c : cases) {
        Fast->SetAsKeywordInExpressionAlias(c.Mode);
        std::unique_ptr<TSQLSelectItemExpression> item(Item(Col({"a"}), "x", c.HadAs));
        EXPECT_EQ(Sql(item.get()), QString::fromLatin1(c.Expected)) << int(c.Mode) << c.HadAs;
    }
    // The equals form keeps its form whatever the options.
    Fast->SetAsKeywordInExpressionAlias(skPrintAlways);
    // skPrintAlways is in force here, yet no AS may appear: the alias node itself puts the name in
    // front of the expression.
    std::unique_ptr<TSQLSelectItemExpression> item(TSQLSelectItemExpression::Create(Ctx(), Col({"a"})));
    item->Alias.Set(TSQLAliasEqualsExpression::Create(
        Ctx(), static_cast<TastToken *>(TastTokenIdentifier::Create(Ctx(), QStringLiteral("x"), false))));
    EXPECT_EQ(Sql(item.get()), QStringLiteral("x = a"));
}

TEST_F(ClausesTest, SelectListItems)
{
    std::unique_ptr<TSQLSelectItems> items(TSQLSelectItems::Create(Ctx()));
    items->Add(TSQLSelectItemAllColumns::Create(Ctx()));
    auto *tableColumns = TSQLSelectItemAllTableColumns::Create(Ctx());
    tableColumns->DatabaseObject.Set(Name<TSQLDatabaseObject>({"dbo", "t"}));
    items->Add(tableColumns);
    EXPECT_EQ(Sql(items.get()), QStringLiteral("*, dbo.t.*"));
    // t.* without its name writes nothing.
    std::unique_ptr<TSQLSelectItemAllTableColumns> empty(TSQLSelectItemAllTableColumns::Create(Ctx()));
    EXPECT_EQ(Sql(empty.get()), QString());

    // An item must belong to the list's context.
    TvxBaseSQLContext other;
    // Add throws before it takes the node over, so the test keeps ownership. The second context is
    // declared first and so outlives its node.
    std::unique_ptr<TSQLSelectItemAllColumns> foreign(TSQLSelectItemAllColumns::Create(&other));
    EXPECT_THROW(items->Add(foreign.get()), EAssertionFailed);
    EXPECT_THROW(items->Add(nullptr), EAssertionFailed);
}

// The item's own name o never reaches the output, because the bound source decides: its alias if
// it has one, otherwise its full name. No catalog is attached in this test, so dbo is not dropped
// as a default.
TEST_F(ClausesTest, AllTableColumnsBoundToASourceUseItsAlias)
{
    std::unique_ptr<TSQLFromObject> source(Table({"dbo", "Orders"}, "x"));
    std::unique_ptr<TSQLSelectItemAllTableColumns> item(TSQLSelectItemAllTableColumns::Create(Ctx()));
    item->DatabaseObject.Set(Name<TSQLDatabaseObject>({"o"}));
    item->DatabaseObject->Datasource = source.get();
    EXPECT_EQ(Sql(item.get()), QStringLiteral("x.*"));
    source->Alias.Set(nullptr);
    EXPECT_EQ(Sql(item.get()), QStringLiteral("dbo.Orders.*"));
}

TEST_F(ClausesTest, WithClauseStartsEveryFurtherItemOnANewLine)
{
    // Makes an item with the body SELECT a FROM the given table; AColumns adds the column names x
    // and y after the item's name.
    auto cte = [this](const char *AName, bool AColumns, const char *ATable) {
        auto *item = TSQLWithClauseItem::Create(Ctx());
        item->Name.Set(TastTokenIdentifier::Create(Ctx(), QString::fromLatin1(AName), false));
        if (AColumns) {
            item->ColumnNamesList.Set(TastAliasExpressionsList::Create(Ctx()));
            item->ColumnNamesList->AddAlias(QStringLiteral("x"));
            item->ColumnNamesList->AddAlias(QStringLiteral("y"));
        }
        item->SubQuery.Set(Statement<TSQLSubSelectStatement>({Block({"a"}, {ATable})}));
        return item;
    };
    // Switches off the breaks before FROM and the like, both in the main query and inside the
    // common table expressions. The one break left in the expected text is the one under test,
    // between c1 and c2.
    Lines->MainQueryFormat()->SetMainPartsFromNewLine(false);
    Lines->CTESubQueryFormat()->SetMainPartsFromNewLine(false);
    std::unique_ptr<TSQLSelectStatement> st(Statement({Block({"x"}, {"c1"})}));
    st->WithClause.Set(TSQLWithClause::Create(Ctx()));
    st->WithClause->Add(cte("c1", true, "t"));
    st->WithClause->Add(cte("c2", false, "u"));
    EXPECT_EQ(SqlLines(st.get()),
              QStringLiteral("WITH c1(x, y) AS (SELECT a FROM t),\n  c2 AS (SELECT a FROM u) SELECT x FROM c1"));

    // The keyword is held as a token and not as a flag; it is given in mixed case and printed in
    // the builder's upper case. Fast writes on one line, so c2 now follows after a blank.
    st->WithClause->Recursive.Set(TastTokenKeyword::Create(Ctx(), QStringLiteral("Recursive")));
    EXPECT_TRUE(Sql(st.get()).startsWith(QStringLiteral("WITH RECURSIVE c1(x, y) AS (SELECT a FROM t), c2 AS")));
}
