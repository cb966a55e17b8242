// The select list: rows and criteria cells loaded from SQL and built back,
// aggregates, grouping, sorting and aliases, headless over the universal
// dialect.

#include <gtest/gtest.h>

#include "core/vxASTExpressions.h"
#include "core/vxLog.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxSelectList.h"
#include "model_fixture.h"


class TvxSelectListTest : public TvxModelTest
{
protected:
    std::string Sql() const { return Builder->SQL().toStdString(); }
    TvxSelectList *List() const { return Root()->FirstSelect()->SelectList(); }
    // The row whose expression prints as AText.
    TvxSelectItem *Row(const QString &AText) const
    {
        for (int i = 0; i < List()->Count(); ++i)
            if (List()->Items(i)->ExpressionString() == AText)
                return List()->Items(i);
        return nullptr;
    }
};

TEST_F(TvxSelectListTest, RoundTrips)
{
    // What goes in and what the model prints back.
    const struct
    {
        const char *In;
        const char *Out;
    } cases[] = {
        {"SELECT a, b FROM t", "SELECT a, b FROM t"},
        {"SELECT * FROM t", "SELECT * FROM t"},
        {"SELECT COUNT(*) FROM t", "SELECT Count(*) FROM t"},
        {"SELECT a, SUM(b) AS s FROM t GROUP BY a", "SELECT a, Sum(b) AS s FROM t GROUP BY a"},
        {"SELECT a FROM t WHERE a > 1 AND a < 5", "SELECT a FROM t WHERE a > 1 AND a < 5"},
        {"SELECT a FROM t WHERE b = 1", "SELECT a FROM t WHERE b = 1"},
        {"SELECT a, COUNT(DISTINCT b) FROM t GROUP BY a HAVING COUNT(DISTINCT b) > 2",
         "SELECT a, Count(DISTINCT b) FROM t GROUP BY a HAVING Count(DISTINCT b) > 2"},
        {"SELECT a, b FROM t ORDER BY b DESC, a", "SELECT a, b FROM t ORDER BY b DESC, a"},
        {"SELECT a, b FROM t ORDER BY 2", "SELECT a, b FROM t ORDER BY 2"},
        {"SELECT a AS x FROM t ORDER BY x", "SELECT a AS x FROM t ORDER BY x"},
        {"SELECT a FROM t ORDER BY c", "SELECT a FROM t ORDER BY c"},
        // an alias two output columns share is ambiguous in ORDER BY: the
        // row is named by its position
        {"SELECT a AS x, b AS x FROM t ORDER BY 2", "SELECT a AS x, b AS x FROM t ORDER BY 2"},
        {"SELECT a AS x, b AS X, c FROM t ORDER BY 1 DESC, 3", "SELECT a AS x, b AS X, c FROM t ORDER BY 1 DESC, 3"},
        // a grouped constant stays: without it an empty table gives one row
        {"SELECT Count(*) FROM t GROUP BY 'x'", "SELECT Count(*) FROM t GROUP BY 'x'"},
        {"SELECT a FROM t GROUP BY a, 1 + 1", "SELECT a FROM t GROUP BY a, 1 + 1"},
        // a quantifier of a function that is no known aggregate stays
        {"SELECT myagg(DISTINCT a) FROM t", "SELECT myagg(DISTINCT a) FROM t"},
        // GROUP BY reads a bare name as a column of the source before an
        // alias: a row whose alias is that name but whose value is another
        // does not take the grouping
        {"SELECT b AS a FROM t GROUP BY a, b", "SELECT b AS a FROM t GROUP BY b, a"},
        {"SELECT -a AS a FROM t GROUP BY a", "SELECT -a AS a FROM t GROUP BY a"},
        {"SELECT t.a AS a, Count(*) FROM t GROUP BY a", "SELECT t.a AS a, Count(*) FROM t GROUP BY t.a"},
    };
    for (const auto &c : cases) {
        Builder->SetSQL(c.In);
        EXPECT_EQ(Sql(), c.Out) << c.In;
    }
}

TEST_F(TvxSelectListTest, OrTermsOfOneSubjectShareAColumn)
{
    Builder->SetSQL("SELECT a, b FROM t WHERE a = 1 OR b = 2 OR a = 3");
    TvxSelectItem *a = Row("a");
    TvxSelectItem *b = Row("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->ConditionString(0).toStdString(), "= 1 OR = 3");
    EXPECT_EQ(a->ConditionString(1).toStdString(), "");
    EXPECT_EQ(b->ConditionString(0).toStdString(), "");
    EXPECT_EQ(b->ConditionString(1).toStdString(), "= 2");
    EXPECT_EQ(Sql(), "SELECT a, b FROM t WHERE a = 1 OR a = 3 OR b = 2");
}

TEST_F(TvxSelectListTest, AndTermsOfOneSubjectStayInOneCell)
{
    Builder->SetSQL("SELECT a FROM t WHERE a > 1 AND a < 5");
    ASSERT_TRUE(Row("a"));
    EXPECT_EQ(Row("a")->ConditionsCount(), 1);
    EXPECT_EQ(Row("a")->ConditionString(0).toStdString(), "> 1 AND < 5");
}

TEST_F(TvxSelectListTest, ConditionOnHiddenExpressionGetsItsOwnRow)
{
    Builder->SetSQL("SELECT a FROM t WHERE (a = 1 AND c = 2) OR d = 3");
    TvxSelectItem *c = Row("c");
    TvxSelectItem *d = Row("d");
    ASSERT_TRUE(c && d);
    EXPECT_FALSE(c->Select());
    EXPECT_EQ(c->ConditionString(0).toStdString(), "= 2");
    EXPECT_EQ(d->ConditionString(1).toStdString(), "= 3");
    // One trailing empty row.
    EXPECT_TRUE(List()->Items(List()->Count() - 1)->IsEmpty());
    EXPECT_FALSE(List()->Items(List()->Count() - 2)->IsEmpty());
}

TEST_F(TvxSelectListTest, LoadingCountStarGivesStarWithAggregate)
{
    Builder->SetSQL("SELECT COUNT(*) FROM t");
    TvxSelectItem *row = List()->Items(0);
    EXPECT_TRUE(dynamic_cast<TSQLSelectItemAllColumns *>(row->Expression()));
    EXPECT_EQ(row->AggregateString().toStdString(), "Count");
    EXPECT_EQ(row->ConditionsType(), ctHaving);
}

TEST_F(TvxSelectListTest, AggregateInGroupByStaysTheGroupedExpression)
{
    Builder->SetSQL("SELECT Sum(a) FROM t GROUP BY Sum(a)");
    TvxSelectItem *row = List()->Items(0);
    EXPECT_TRUE(row->Grouping());
    EXPECT_EQ(row->Aggregate(), nullptr);
    EXPECT_EQ(Sql(), "SELECT Sum(a) FROM t GROUP BY Sum(a)");
}

TEST_F(TvxSelectListTest, ChoosingAnAggregateGroupsTheOtherRows)
{
    // Unnamed columns keep their text here (aliases are tested on their own).
    Builder->SelectListOptions()->SetCreateColumnAliasesForUnnamedColumns(false);
    Builder->SetSQL("SELECT a, b FROM t");
    Row("b")->SetAggregateStringUI("SUM");
    EXPECT_EQ(Sql(), "SELECT a, Sum(b) FROM t GROUP BY a");
    EXPECT_TRUE(Row("a")->Grouping());
    EXPECT_EQ(Row("b")->ConditionsType(), ctHaving);
    // Without the aggregate, b joins the grouping of the query.
    Row("b")->SetAggregateStringUI("");
    EXPECT_EQ(Sql(), "SELECT a, b FROM t GROUP BY a, b");
}

TEST_F(TvxSelectListTest, AggregateTextMatching)
{
    Builder->SetSQL("SELECT a FROM t");
    TvxSelectItem *row = Row("a");
    row->SetAggregateString("count distinct");
    EXPECT_EQ(row->AggregatePrefix(), ppDistinct);
    EXPECT_EQ(Sql(), "SELECT Count(DISTINCT a) FROM t");
    // A text that names no offered aggregate changes nothing.
    row->SetAggregateString("NOSUCH");
    EXPECT_EQ(row->AggregateString().toStdString(), "Count Distinct");
    // A typed expression the dialect cannot read is kept as a string literal.
    row->SetAggregate(nullptr);
    row->SetExpressionString("1 +");
    EXPECT_EQ(row->ExpressionString().toStdString(), "'1 +'");
}

TEST_F(TvxSelectListTest, GroupingUIGroupsOutputRowsAndUngroupingHides)
{
    Builder->SetSQL("SELECT a, b, c FROM t");
    Row("a")->SetGroupingUI(true);
    EXPECT_EQ(Sql(), "SELECT a, b, c FROM t GROUP BY a, b, c");
    Row("c")->SetGroupingTypeString("Where");
    EXPECT_FALSE(Row("c")->Select());
    EXPECT_FALSE(Row("c")->Grouping());
    EXPECT_EQ(Sql(), "SELECT a, b FROM t GROUP BY a, b");
}

TEST_F(TvxSelectListTest, SortOrderTexts)
{
    Builder->SetSQL("SELECT a, b, c FROM t ORDER BY a, b, c");
    TvxSelectItem *c = Row("c");
    for (const char *text : {"0", "-3"}) {
        c->SetSortOrderString("3");
        c->SetSortOrderString(text);
        EXPECT_EQ(c->SortOrder(), 0) << text;
    }
    c->SetSortOrderString("99");
    EXPECT_EQ(c->SortOrder(), 2);
    c->SetSortTypeString("desc");
    EXPECT_EQ(c->SortType(), stDesc);
    c->SetSortTypeString("xyz");
    EXPECT_EQ(c->SortType(), stDesc);
    EXPECT_EQ(Sql(), "SELECT a, b, c FROM t ORDER BY a, b, c DESC");
    c->SetSortOrderString("");
    EXPECT_EQ(Sql(), "SELECT a, b, c FROM t ORDER BY a, b");
}

TEST_F(TvxSelectListTest, PositionalOrderFollowsTheRow)
{
    Builder->SetSQL("SELECT a, b FROM t ORDER BY 2");
    TvxSelectItem *b = Row("b");
    ASSERT_EQ(b->SortOrder(), 0);
    List()->Move(List()->IndexOf(b), 0);
    EXPECT_EQ(Sql(), "SELECT b, a FROM t ORDER BY 1");
}

TEST_F(TvxSelectListTest, OrderByNumberAfterUnionResolvesToTheFirstBlocksRow)
{
    Builder->SetSQL("SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY 2");
    TvxSelectItem *b = Row("b");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->SortOrder(), 0);
    EXPECT_EQ(Sql(), "SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY 2");
    // The number follows its row.
    List()->Move(List()->IndexOf(b), 0);
    EXPECT_EQ(Sql(), "SELECT b, a FROM t UNION SELECT c, d FROM u ORDER BY 1");
}

TEST_F(TvxSelectListTest, UniqueAliases)
{
    Builder->SetSQL("SELECT a AS Column1, b AS Column2 FROM t");
    std::unique_ptr<TastTokenIdentifier> next(List()->CreateUniqueAlias("Column", 1));
    EXPECT_EQ(next->Token(), "Column3");
    std::unique_ptr<TastTokenIdentifier> bare(List()->CreateUniqueAlias("x", 0));
    EXPECT_EQ(bare->Token(), "x");
}

TEST_F(TvxSelectListTest, AliasConflictIsReportedButSet)
{
    Builder->SetSQL("SELECT a, b FROM t");
    QList<int> messages;
    Builder->OnUserMessage = [&](TvxQueryBuilderCore *, TvxUserMessageParams *AParams) {
        messages << AParams->MessageId;
    };
    Row("b")->SetAliasStringUI("a");
    EXPECT_EQ(messages, QList<int>({vxMsgColumnNameAlreadyUsed}));
    EXPECT_EQ(Sql(), "SELECT a, b AS a FROM t");
}

TEST_F(TvxSelectListTest, TypingIntoTheTrailingRow)
{
    Builder->SetSQL("SELECT a FROM t");
    ASSERT_EQ(List()->Count(), 2);
    List()->Items(1)->SetExpressionStringUI("b * 2 AS d");
    EXPECT_EQ(List()->Count(), 3);
    EXPECT_TRUE(List()->Items(1)->Select());
    EXPECT_EQ(Sql(), "SELECT a, b * 2 AS d FROM t");
    // Emptying it removes the surplus empty row.
    List()->Items(1)->SetExpressionString("");
    EXPECT_EQ(List()->Count(), 2);
    EXPECT_EQ(Sql(), "SELECT a FROM t");
}

TEST_F(TvxSelectListTest, CheckingAllFieldsOfADataSource)
{
    TvxMetadataTable *orders = Builder->MetadataContainer()->AddTable("Orders");
    for (const char *field : {"a", "b", "c"})
        orders->Fields()->AddField(field);
    // A hidden row for b (it carries a condition) is shown again, not repeated.
    Builder->SetSQL("SELECT Orders.a FROM Orders WHERE Orders.b = 1");
    TvxDatasource *ds = FindDatasourceNamed(Root()->FirstSelect()->FromClause(), "Orders");
    ASSERT_TRUE(ds);
    ds->CheckAllFields();
    EXPECT_EQ(Sql(), "SELECT Orders.a, Orders.b, Orders.c FROM Orders WHERE Orders.b = 1");
    EXPECT_EQ(ds->CheckedFields().size(), 3);
    // Unchecking keeps the condition, drops the output.
    ds->UncheckAllFields();
    EXPECT_EQ(Sql(), "SELECT * FROM Orders WHERE Orders.b = 1");
    EXPECT_TRUE(ds->CheckedFields().isEmpty());
}

TEST_F(TvxSelectListTest, DeletingADataSourceDropsItsRowsAndCells)
{
    Builder->SetSQL("SELECT t.a, u.b FROM t, u WHERE t.a = 1 AND u.b = 2");
    TvxDatasource *u = FindDatasourceNamed(Root()->FirstSelect()->FromClause(), "u");
    ASSERT_TRUE(u);
    u->Delete();
    EXPECT_EQ(Sql(), "SELECT t.a FROM t WHERE t.a = 1");
}

// ORDER BY n counts output columns, and * stands for every field of its
// sources: a column that only * prints gets a hidden row of its own.
TEST_F(TvxSelectListTest, OrderByNumberOverColumnsOfStar)
{
    TvxMetadataTable *orders = Builder->MetadataContainer()->AddTable("Orders");
    for (const char *field : {"a", "b", "c"})
        orders->Fields()->AddField(field);
    const struct
    {
        const char *In;
        const char *Out;
        const char *SortedField;
        bool SortedIsOutput;
    } cases[] = {
        // Only *: the hidden row keeps the number.
        {"SELECT * FROM Orders ORDER BY 2", "SELECT * FROM Orders ORDER BY 2", "b", false},
        // Column 3 of a, a, b, c is the b of *.
        {"SELECT a, * FROM Orders ORDER BY 3", "SELECT Orders.a, * FROM Orders ORDER BY Orders.b", "b", false},
        // Column 4 of a, b, c, a is the row a; its place after * is no number.
        {"SELECT *, a FROM Orders ORDER BY 4 DESC", "SELECT *, Orders.a FROM Orders ORDER BY Orders.a DESC", "a", true},
        {"SELECT Orders.* FROM Orders ORDER BY 3", "SELECT Orders.* FROM Orders ORDER BY Orders.c", "c", false},
        // After a union the number stays: the result has no Orders.b.
        {"SELECT a, * FROM Orders UNION SELECT 1, 2, 3, 4 FROM Orders ORDER BY 3",
         "SELECT Orders.a, * FROM Orders UNION SELECT 1, 2, 3, 4 FROM Orders ORDER BY 3", "b", false},
        // Beyond the output columns: the number itself, as written.
        {"SELECT * FROM Orders ORDER BY 9", "SELECT * FROM Orders ORDER BY 9", nullptr, false},
    };
    for (const auto &c : cases) {
        Builder->SetSQL(c.In);
        EXPECT_EQ(Sql(), c.Out) << c.In;
        ASSERT_EQ(List()->OrderByItemsCount(), 1) << c.In;
        TvxSelectItem *sorted = List()->OrderByItems(0);
        if (c.SortedField) {
            ASSERT_TRUE(sorted->ExpressionField()) << c.In;
            EXPECT_EQ(sorted->ExpressionField()->NameStr(), c.SortedField) << c.In;
        }
        EXPECT_EQ(sorted->Select(), c.SortedIsOutput) << c.In;
        EXPECT_EQ(sorted->SortType(), QString(c.In).endsWith("DESC") ? stDesc : stAsc) << c.In;
    }
}

// A virtual calculated field shows as its expression; chosen for output in
// a sub-query, it gets its name as alias so that the outer query can use it.
TEST_F(TvxSelectListTest, VirtualCalculatedFieldInASubQueryGetsItsNameAsAlias)
{
    TvxMetadataTable *orders = Builder->MetadataContainer()->AddTable("Orders");
    orders->Fields()->AddField("a");
    TvxMetadataField *total = orders->Fields()->AddField("Total");
    total->SetExpression("a * 2");
    ASSERT_TRUE(total->IsVirtualCalculatedField());
    Builder->SetSQL("SELECT * FROM (SELECT Orders.a FROM Orders) d");
    TvxSubQuery *derived = nullptr;
    for (TvxSubQuery *query : Builder->SubQueries()->GetList())
        if (query != Root())
            derived = query;
    ASSERT_TRUE(derived);
    TvxSelectList *inner = derived->FirstSelect()->SelectList();
    TvxDatasource *ds = FindDatasourceNamed(derived->FirstSelect()->FromClause(), "Orders");
    TvxSelectItem *row = inner->AddField(ds, "Total");
    row->SetSelectUI(true);
    EXPECT_EQ(row->AliasString(), "Total");
    EXPECT_EQ(derived->SQL(), "SELECT Orders.a, Orders.Total AS Total FROM Orders");
    // A plain field gets no alias, nor does the same field in the main query.
    TvxSelectItem *plain = inner->Items(0);
    plain->SetSelectUI(false);
    plain->SetSelectUI(true);
    EXPECT_TRUE(plain->AliasString().isEmpty());

    Builder->SetSQL("SELECT Orders.a FROM Orders");
    TvxSelectItem *top = List()->AddField(FindDatasourceNamed(Root()->FirstSelect()->FromClause(), "Orders"), "Total");
    top->SetSelectUI(true);
    EXPECT_TRUE(top->AliasString().isEmpty());
}

namespace {
class TvxLinesLogger : public IvxLogger
{
public:
    void Debug(const QString &AMessage) override { Lines << AMessage; }
    void Info(const QString &) override {}
    void Warn(const QString &) override {}
    void Error(const QString &) override {}
    void Fatal(const QString &) override {}
    QStringList Lines;
};
} // namespace

TEST_F(TvxSelectListTest, CellTextIsLoggedWhenTheLogIsOn)
{
    Builder->SetSQL("SELECT a, b FROM t");
    auto logger = std::make_shared<TvxLinesLogger>();
    Builder->Log().SetLogger(logger);
    TvxSelectItem *b = Row("b");
    b->SetConditionString(2, "> 5");
    const QString expected = QStringLiteral("TvxSelectItem(1, %1).SetConditionString: AIndex = 2, AValue = \"> 5\"")
                                 .arg(quintptr(b), 0, 16);
    EXPECT_TRUE(logger->Lines.join('\n').contains(expected)) << logger->Lines.join('\n').toStdString();
    Builder->Log().SetLogger(nullptr);
}

// Aggregates the catalog knows beyond the dialect's own: loaded from SQL,
// offered in the grid, chosen there, with a schema-qualified name kept in
// its parts.
TEST_F(TvxSelectListTest, CustomAggregatesOfTheCatalog)
{
    Builder->MetadataContainer()->CustomAggregateFunctions()->Add(QStringLiteral("Median"));
    Builder->MetadataContainer()->CustomAggregateFunctions()->Add(QStringLiteral("stats.pct"));
    const struct
    {
        const char *In;
        const char *Out;
        const char *Aggregate; // of row b
    } cases[] = {
        {"SELECT a, MEDIAN(b) FROM t GROUP BY a", "SELECT a, Median(b) FROM t GROUP BY a", "Median"},
        {"SELECT a, stats.pct(b) FROM t GROUP BY a", "SELECT a, stats.pct(b) FROM t GROUP BY a", "stats.pct"},
        {"SELECT a, median(DISTINCT b) FROM t GROUP BY a", "SELECT a, Median(DISTINCT b) FROM t GROUP BY a",
         "Median Distinct"},
        // Not in the catalog's list: a function call like any other.
        {"SELECT a, other.pct(b) FROM t GROUP BY a", "SELECT a, other.pct(b) FROM t GROUP BY a", nullptr},
    };
    for (const auto &c : cases) {
        Builder->SetSQL(c.In);
        EXPECT_EQ(Sql(), c.Out) << c.In;
        TvxSelectItem *b = Row("b");
        EXPECT_EQ(b != nullptr, c.Aggregate != nullptr) << c.In;
        if (b && c.Aggregate)
            EXPECT_EQ(b->AggregateString(), c.Aggregate) << c.In;
    }

    // Unnamed columns keep their text here (aliases are tested on their own).
    Builder->SelectListOptions()->SetCreateColumnAliasesForUnnamedColumns(false);
    Builder->SetSQL("SELECT a, b FROM t");
    QStringList offered;
    Row("b")->GetAggregateStringList(offered);
    EXPECT_TRUE(offered.contains("Median Distinct"));
    EXPECT_TRUE(offered.contains("stats.pct"));
    Row("b")->SetAggregateStringUI("STATS.PCT");
    EXPECT_EQ(Sql(), "SELECT a, stats.pct(b) FROM t GROUP BY a");
    // Quoted by the server, each part on its own.
    TvxBaseSQLContext *ctx = Builder->SQLContext();
    EXPECT_EQ(Builder->ResultQueryAST()->SimpleSQL(ctx->SQLBuilderExpressionQuoted()),
              "Select [a], [stats].[pct]([b]) From [t] Group By [a]");
    // The aggregate stays while the row's expression changes.
    Row("b")->SetExpressionStringUI("c");
    EXPECT_EQ(Sql(), "SELECT a, stats.pct(c) FROM t GROUP BY a");
}

TEST_F(TvxSelectListTest, CellIndexBelowZeroIsRefusedAndChangesNothing)
{
    Builder->SetSQL("SELECT a FROM t WHERE a > 1");
    TvxSelectItem *a = Row("a");
    EXPECT_EQ(Message([&] { a->SetConditionString(-1, "5"); }), "List index out of bounds (-1)");
    EXPECT_EQ(Message([&] { a->SetConditionString(-1, ""); }), "List index out of bounds (-1)");
    EXPECT_EQ(a->GetConditionString(0), "> 1");
    EXPECT_EQ(Sql(), "SELECT a FROM t WHERE a > 1");
}

// The trailing empty row holds no conditions: what is typed into it is
// dropped when the update ends, and nothing touches it afterwards.
TEST_F(TvxSelectListTest, CellTypedIntoTheTrailingEmptyRowIsDropped)
{
    for (const char *text : {"x", "> 5", "in (select b from u)", "between 1 and 2"}) {
        Builder->SetSQL("SELECT a FROM t");
        ASSERT_EQ(List()->Count(), 2);
        List()->Items(1)->SetConditionString(0, text);
        EXPECT_EQ(List()->Items(List()->Count() - 1)->ConditionsCount(), 0) << text;
        EXPECT_EQ(Sql(), "SELECT a FROM t") << text;
    }
}

// After a union the ORDER BY names an output column of the union: by its
// number, or by a name exactly one output column has.
TEST_F(TvxSelectListTest, OrderByAfterAUnionKeepsThePositionOrAUniqueName)
{
    const struct
    {
        const char *In;
        const char *Out;
    } cases[] = {
        {"SELECT a FROM t UNION SELECT b FROM u ORDER BY 1", "SELECT a FROM t UNION SELECT b FROM u ORDER BY 1"},
        {"SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY b DESC",
         "SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY b DESC"},
        {"SELECT x.a FROM x UNION SELECT b FROM u ORDER BY a", "SELECT x.a FROM x UNION SELECT b FROM u ORDER BY a"},
        // an expression is no output name
        {"SELECT a + 1 FROM t UNION SELECT b FROM u ORDER BY 1", "SELECT a + 1 FROM t UNION SELECT b FROM u ORDER BY 1"},
        // two output columns named a
        {"SELECT t.a, u.a FROM t, u UNION SELECT c, d FROM v ORDER BY 2",
         "SELECT t.a, u.a FROM t, u UNION SELECT c, d FROM v ORDER BY 2"},
    };
    Builder->SelectListOptions()->SetCreateColumnAliasesForUnnamedColumns(false);
    Builder->SelectListOptions()->SetResolveColumnNamingConflictsAutomatically(false);
    for (const auto &c : cases) {
        Builder->SetSQL(c.In);
        EXPECT_EQ(Sql(), c.Out) << c.In;
        // What the model prints reads back to the same.
        Builder->SetSQL(QString::fromStdString(Sql()));
        EXPECT_EQ(Sql(), c.Out) << c.In;
    }
    // A sorted name that stops being unique is written by its position.
    Builder->SetSQL("SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY b");
    Row("a")->SetAliasString("b");
    EXPECT_EQ(Sql(), "SELECT a AS b, b FROM t UNION SELECT c, d FROM u ORDER BY 2");
}

TEST_F(TvxSelectListTest, SortingARowOfALaterUnionMemberSortsTheUnion)
{
    Builder->SetSQL("SELECT a, b FROM t UNION SELECT c, d FROM u");
    TvxSelectList *second = Root()->GetUnionSubQueriesList().at(1)->SelectList();
    second->Items(1)->SetSortTypeString("Descending");
    EXPECT_EQ(Sql(), "SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY 2 DESC");
    Row("a")->SetSortTypeString("Ascending");
    EXPECT_EQ(Sql(), "SELECT a, b FROM t UNION SELECT c, d FROM u ORDER BY a, 2 DESC");
}

// Choosing an aggregate or "Having" in the grouping column groups the other
// output rows, as choosing the aggregate in the aggregate column does.
TEST_F(TvxSelectListTest, GroupingColumnKeepsTheQueryGrouped)
{
    Builder->SelectListOptions()->SetCreateColumnAliasesForUnnamedColumns(false);
    Builder->SetSQL("SELECT a, b FROM t");
    Row("b")->SetGroupingTypeString("Sum");
    EXPECT_EQ(Sql(), "SELECT a, Sum(b) FROM t GROUP BY a");

    // "Having" on a plain row groups it (and the other output rows).
    Builder->SetSQL("SELECT a, b FROM t");
    Row("a")->SetGroupingTypeString("Having");
    Row("a")->SetConditionString(0, "> 1");
    EXPECT_EQ(Sql(), "SELECT a, b FROM t GROUP BY a, b HAVING a > 1");

    // On an aggregated expression it stays an ungrouped HAVING criterion.
    Builder->SetSQL("SELECT a, Count(*) + 1 FROM t");
    TvxSelectItem *count = List()->Items(1);
    count->SetGroupingTypeString("Having");
    count->SetConditionString(0, "> 1");
    EXPECT_EQ(Sql(), "SELECT a, Count(*) + 1 FROM t GROUP BY a HAVING Count(*) + 1 > 1");
}

// The boxes' check marks after every kind of change to the rows: what each
// data source shows ticked is what a pass over all rows gives.
TEST_F(TvxSelectListTest, CheckMarksFollowEveryChangeOfTheRows)
{
    TvxMetadataTable *orders = Builder->MetadataContainer()->AddTable("Orders");
    for (const char *field : {"a", "b", "c"})
        orders->Fields()->AddField(field);
    TvxMetadataTable *items = Builder->MetadataContainer()->AddTable("Items");
    for (const char *field : {"x", "y"})
        items->Fields()->AddField(field);
    auto source = [this](const char *AName) {
        return FindDatasourceNamed(Root()->FirstSelect()->FromClause(), AName);
    };
    // What a pass over every row ticks in ADatasource's box.
    auto expected = [this](TvxDatasource *ADatasource) {
        bool asterisk = false;
        QList<TSQLQualifiedName *> columns;
        List()->CollectSelectedColumns(ADatasource->FromSource(), asterisk, columns);
        QStringList result;
        if (asterisk && Builder->IsAsteriskItemVisible())
            result << "*";
        for (int i = 0; i < ADatasource->Fields()->Count(); ++i) {
            TvxMetadataField *field = ADatasource->Fields()->Items(i);
            for (TSQLQualifiedName *column : columns)
                if (Ctx()->CompareQualifiedNames(column, field->Name()) == 0) {
                    result << field->NameStrNotQuoted();
                    break;
                }
        }
        return result;
    };
    auto ticked = [](TvxDatasource *ADatasource) {
        QStringList result;
        for (TvxMetadataField *field : ADatasource->CheckedFields())
            result << (field ? field->NameStrNotQuoted() : QStringLiteral("*"));
        return result;
    };
    struct Case
    {
        const char *Name;
        std::function<void()> Edit;
    } cases[] = {
        {"loaded", [] {}},
        {"field added", [&] { List()->AddField(source("Orders"), "c"); }},
        {"row unselected", [&] { Row("Orders.a")->SetSelect(false); }},
        {"row selected again", [&] { Row("Orders.a")->SetSelectUI(true); }},
        {"expression moved to another table", [&] { Row("Orders.b")->SetExpressionString("Items.y"); }},
        {"expression made a star", [&] { Row("Orders.c")->SetExpressionString("Orders.*"); }},
        {"expression made a constant", [&] { Row("Items.x")->SetExpressionString("42"); }},
        {"row deleted", [&] { Row("Items.y")->DestroyObject(); }},
        {"row cleared", [&] { Row("Orders.a")->Clear(); }},
        {"all fields checked", [&] { source("Items")->CheckAllFields(); }},
        {"all fields unchecked", [&] { source("Orders")->UncheckAllFields(); }},
        {"table renamed", [&] { source("Items")->SetAlias("i"); }},
        {"list loaded again", [&] { Builder->SetSQL("SELECT Orders.*, Items.x FROM Orders, Items"); }},
        {"names spelt in other cases and quoted",
         [&] { Builder->SetSQL("SELECT Orders.A, Orders.\"b\", Orders.\"C\", Items.X FROM Orders, Items"); }},
        {"other table deleted", [&] { source("Items")->Delete(); }},
        {"list cleared", [&] { List()->Clear(); }},
    };
    Builder->SetSQL("SELECT Orders.a, Orders.b, Items.x FROM Orders, Items WHERE Orders.c > 1");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        c.Edit();
        for (const char *name : {"Orders", "Items", "i"}) {
            TvxDatasource *ds = source(name);
            if (!ds)
                continue;
            SCOPED_TRACE(name);
            const QStringList shown = ticked(ds);
            EXPECT_EQ(shown, expected(ds)) << Sql();
            ds->UpdateChecks();
            EXPECT_EQ(ticked(ds), shown);
        }
    }
}
