// The query transformer: when it wraps, what the result looks like for
// filters, sortings, columns, aggregations and limits, how it follows the
// builder, and the change notices.

#include "core/vxASTStatements.h"
#include "model/vxSQLBuilderPlainText.h"
#include "transformer_fixture.h"

using namespace transformertest;

// With nothing set on the transformer, its SQL must equal the builder's own text, and the output
// columns take their names and types straight from the query.
TEST_F(TransformerTest, APlainQueryIsNotWrapped)
{
    Load("SELECT t.a, t.b FROM t");
    EXPECT_FALSE(Transformer->NeedsWrapping());
    EXPECT_EQ(Transformer->Sql(), Builder->SQL());
    ASSERT_EQ(Transformer->Columns()->Count(), 2);
    EXPECT_EQ(Column("a")->ResultName(), "a");
    EXPECT_EQ(Column("b")->DataType(), vxplatform::ftInteger);
    // Reading twice without a change builds the result once.
    TSQLSubSelectStatement *first = Transformer->ResultAst();
    EXPECT_EQ(Transformer->ResultAst(), first);
}

// A hidden column must still exist for filters and sortings to use, so it is left out of an outer
// select instead of being cut from the query. The inner select q gives its fields aliases (t.a a,
// t.b b), and the outer list names the visible ones through q.
TEST_F(TransformerTest, HidingAColumnWrapsTheQuery)
{
    Load("SELECT a, b FROM t");
    Column("b")->SetVisible(false);
    EXPECT_TRUE(Transformer->NeedsWrapping());
    EXPECT_EQ(Transformer->Sql(), "SELECT q.a FROM (SELECT t.a a, t.b b FROM t) q");
    // A preassigned name becomes the outer alias and the result name.
    Column("b")->SetVisible(true);
    // With b visible again, the preassigned name is by itself enough to keep the query wrapped.
    // The inner alias stays a; only the outer item is renamed.
    Column("a")->SetPreassignedName("x");
    EXPECT_EQ(Transformer->Sql(), "SELECT q.a AS x, q.b FROM (SELECT t.a a, t.b b FROM t) q");
    EXPECT_EQ(Column("a")->ResultName(), "x");
    // The lookup by result name ignores case: "X" finds the column named x.
    EXPECT_EQ(Transformer->Columns()->FindColumnByResultName("X"), Column("a"));
}

TEST_F(TransformerTest, FiltersAreAndedWithTheQuerysWhere)
{
    Load("SELECT t.a, t.s FROM t WHERE t.a > 1");
    // Equal takes SQL text, not a value, so the quotes of a string are part of the argument. A
    // bare x would be read as a name.
    Transformer->Where(Column("s")->Equal("'x'"));
    EXPECT_EQ(Transformer->Filters()->Condition(), "(t.s = 'x')");
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.s FROM t WHERE t.a > 1 AND t.s = 'x'");
    // When wrapped, the wrapped reference stands for the column and the
    // filter goes to the outer WHERE.
    Transformer->SetAlwaysWrapInSubQuery(true);
    // The same condition object now reads s where it read t.s before: the column reference is
    // worked out when the text is asked for, from the current wrapping, and is not frozen when the
    // filter is added.
    EXPECT_EQ(Transformer->Filters()->Condition(), "(s = 'x')");
    EXPECT_EQ(Transformer->Sql(), "SELECT * FROM (SELECT t.a a, t.s s FROM t WHERE t.a > 1) q WHERE q.s = 'x'");
}

// Each Where call adds an item to the root junction, whose operator is "or" unless it is changed.
// To narrow the rows by both conditions, add an And_ junction or change the root operator.
TEST_F(TransformerTest, TwoWhereTextsAreJoinedByOr)
{
    Load("SELECT a FROM t");
    Transformer->Where("c1 = 1").Where("c2 = 2");
    EXPECT_EQ(Transformer->Filters()->Condition(), "(c1 = 1) or (c2 = 2)");
}

TEST_F(TransformerTest, JunctionTexts)
{
    Load("SELECT t.a, t.b FROM t");
    TvxFilterConditionJunction *junction = TvxFilterFactory::And_();
    // The junction is attached while still empty, and the conditions added to it later still reach
    // Sql(). The test does not delete it after handing it over, whereas the unattached condition
    // further down is held in a unique_ptr.
    Transformer->Where(junction);
    junction->Add(Column("a")->Greater("1"));
    // An empty nested junction adds no text. Without that rule the result would hold a stray
    // operator or "()" between the two real conditions.
    junction->Add(TvxFilterFactory::Or_());
    junction->Add(Column("b")->IsNull());
    EXPECT_EQ(junction->Condition(), "(t.a > 1) and (t.b is null)");
    junction->SetNot_(true);
    EXPECT_EQ(junction->Condition(), "not ((t.a > 1) and (t.b is null))");
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.b FROM t WHERE NOT ((t.a > 1) AND (t.b IS NULL))");

    TvxFilterConditionJunction *empty = TvxFilterFactory::Or_();
    Transformer->Where(empty);
    empty->Add(TvxFilterFactory::And_());
    // Negating a junction that holds only empty junctions must give an empty text as well; "not
    // ()" would not parse.
    empty->SetNot_(true);
    EXPECT_EQ(empty->Condition(), "");

    // Only the first placeholder is replaced.
    std::unique_ptr<TvxFilterColumnCondition> twice(Column("a")->Condition(" = {column}"));
    // A {column} inside the operand is kept as typed: the leading placeholder becomes t.a and the
    // second one stays.
    EXPECT_EQ(twice->Condition(), "t.a = {column}");
}

// The negated comparisons are written with the opposite operator, so Not_Less gives >= and
// Not_LessEqual gives >. Contains differs from its neighbours in taking plain text: it doubles the
// quote and puts ! before %, _ and ! itself, so 50%_! becomes 50!%!_!! between the outer
// wildcards.
TEST_F(TransformerTest, ConditionFactories)
{
    Load("SELECT t.a FROM t");
    TvxOutputColumn *a = Column("a");
    const struct
    {
        TvxFilterColumnCondition *Condition;
        const char *Text;
    } cases[] = {
        {a->Equal("1"), "t.a = 1"},
        {a->Not_Equal("1"), "t.a <> 1"},
        {a->Not_Less("1"), "t.a >= 1"},
        {a->Not_LessEqual("1"), "t.a > 1"},
        {a->Not_Greater("1"), "t.a <= 1"},
        {a->Not_GreaterEqual("1"), "t.a < 1"},
        {a->Between("1", "2"), "t.a between 1 and 2"},
        {a->Not_Between("1", "2"), "t.a not between 1 and 2"},
        {a->In_("(1, 2)"), "t.a in (1, 2)"},
        {a->Not_In("(1, 2)"), "t.a not in (1, 2)"},
        {a->Like("'1%'"), "t.a like '1%'"},
        {a->Not_Like("'1%'"), "t.a not like '1%'"},
        {a->IsNotNull(), "t.a is not null"},
        {a->Contains("it's 50%_!"), "t.a like '%it''s 50!%!_!!%' escape '!'"},
    };
    for (const auto &c : cases) {
        // The factories return conditions that were not added to a filter list, so the test must
        // free them. A failed EXPECT does not leave the loop, so each entry is still reached and
        // released.
        std::unique_ptr<TvxFilterColumnCondition> owned(c.Condition);
        EXPECT_EQ(owned->Condition(), c.Text);
    }
}

// An aggregate has no value yet when the WHERE of its own query runs, so the condition cannot join
// that query. Wrapped, total is an ordinary column of q. The need for wrapping comes with the
// filter, not with the aggregate.
TEST_F(TransformerTest, AFilterOnAnAggregateGoesToTheOuterWhere)
{
    Load("SELECT t.g, Sum(t.x) AS total FROM t GROUP BY t.g");
    EXPECT_FALSE(Transformer->NeedsWrapping());
    Transformer->Where(Column("total")->Greater("10"));
    EXPECT_TRUE(Transformer->NeedsWrapping());
    EXPECT_EQ(Transformer->Sql(),
              "SELECT * FROM (SELECT t.g g, Sum(t.x) AS total FROM t GROUP BY t.g) q WHERE q.total > 10");
}

// A WHERE added to one branch of a union would miss the other, so wrapping is needed even before a
// filter exists. Aliases are given in the first branch only, since that one names the union's
// columns. ORDER BY 1 is a position and moves outside unchanged.
TEST_F(TransformerTest, UnionsAreAlwaysWrapped)
{
    Load("SELECT t.a FROM t UNION SELECT u.a FROM u ORDER BY 1");
    EXPECT_TRUE(Transformer->NeedsWrapping());
    Transformer->Where(Column("a")->Less("5"));
    EXPECT_EQ(Transformer->Sql(),
              "SELECT * FROM (SELECT t.a a FROM t UNION SELECT u.a FROM u) q WHERE q.a < 5 ORDER BY 1");
}

// The order of a subquery does not bind the outer result, so ORDER BY moves out and is rewritten
// to q.a. With LIMIT 3 the order decides which three rows are kept, so moving it would change the
// data, not just its sequence.
TEST_F(TransformerTest, OrderByMovesOutUnlessTheQueryHasALimit)
{
    Load("SELECT t.a, t.b FROM t ORDER BY t.a");
    Column("b")->SetVisible(false);
    EXPECT_EQ(Transformer->Sql(), "SELECT q.a FROM (SELECT t.a a, t.b b FROM t) q ORDER BY q.a");
    Load("SELECT t.a, t.b FROM t ORDER BY t.a LIMIT 3");
    EXPECT_TRUE(Transformer->QueryHasLimits());
    EXPECT_EQ(Transformer->Sql(), "SELECT q.a FROM (SELECT t.a a, t.b b FROM t ORDER BY a LIMIT 3) q");
}

TEST_F(TransformerTest, SortingsReplaceTheQuerysOrder)
{
    Load("SELECT t.a, t.b FROM t ORDER BY t.a");
    Transformer->OrderBy(Column("b"), false);
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.b FROM t ORDER BY t.b DESC");
    // A second sorting of the same column takes the first one's place.
    Transformer->OrderBy(Column("a")).OrderBy(Column("b"), true);
    // Trace: the list starts as b desc, a is appended, then b ascending replaces the entry at
    // index 0. The result is b, a; removing and appending instead would have given a, b.
    ASSERT_EQ(Transformer->Sortings()->Count(), 2);
    EXPECT_EQ(Transformer->Sortings()->GetItem(0)->Column(), Column("b"));
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a, t.b FROM t ORDER BY t.b, t.a");
    // Wrapped, the sortings refer to q.
    Transformer->SetAlwaysWrapInSubQuery(true);
    EXPECT_EQ(Transformer->Sql(), "SELECT * FROM (SELECT t.a a, t.b b FROM t) q ORDER BY q.b, q.a");
}

TEST_F(TransformerTest, SelectModeAndLimits)
{
    Load("SELECT t.a FROM t");
    Transformer->SetSelectMode(smDistinct);
    Transformer->Skip(10).Take(5);
    EXPECT_EQ(Transformer->Sql(), "SELECT DISTINCT t.a FROM t LIMIT 5 OFFSET 10");
    // An empty text clears the offset and leaves the count alone.
    Transformer->Skip("");
    EXPECT_EQ(Transformer->Sql(), "SELECT DISTINCT t.a FROM t LIMIT 5");
    // SQLite reads no OFFSET without LIMIT: -1 stands for no limit.
    Transformer->Skip("3").Take("");
    EXPECT_EQ(Transformer->Sql(), "SELECT DISTINCT t.a FROM t LIMIT -1 OFFSET 3");
}

// Row numbers are set as text that ends up in the SQL, so the setters must refuse whatever is not
// a plain number before storing it.
TEST_F(TransformerTest, RowNumbersMustBeWholeNumbers)
{
    Load("SELECT t.a FROM t");
    // Blanks around the number are trimmed, and the trimmed text is what gets stored.
    Transformer->Take(" 5 ");
    EXPECT_EQ(Transformer->ResultCount(), "5");
    int notices = 0;
    Transformer->OnSQLUpdated = [&](QObject *) {
        ++notices;
    };
    // Signs, exponents, trailing text and quotes are refused, and so is a run of 19 digits, so the
    // length or size is limited too.
    for (const char *bad :
         {"-1", "1; DROP TABLE t", "x' OR '1'='1", "5 OFFSET 1", "1e3", "\\'", "1234567890123456789"}) {
        EXPECT_EQ(Message([&] { Transformer->Skip(bad); }),
                  QStringLiteral("A number of rows must be a whole number, 0 or more: \"%1\"").arg(bad));
        EXPECT_EQ(Message([&] { Transformer->Take(bad); }),
                  QStringLiteral("A number of rows must be a whole number, 0 or more: \"%1\"").arg(bad));
    }
    EXPECT_EQ(Transformer->ResultOffset(), "");
    EXPECT_EQ(Transformer->ResultCount(), "5");
    // The value already stored fires nothing.
    Transformer->Take("5");
    // The counter has run since before the refused values, so zero covers those as well as the
    // repeated "5".
    EXPECT_EQ(notices, 0);
    Transformer->Take("6");
    EXPECT_EQ(notices, 1);
}

// The number of rows does not depend on their order, so both the query's ORDER BY and the added
// sorting are left out.
TEST_F(TransformerTest, SelectRecordsCountDropsTheOrder)
{
    Load("SELECT t.a, t.b FROM t ORDER BY t.a");
    Transformer->OrderBy(Column("b"));
    Transformer->SelectRecordsCount("n");
    EXPECT_EQ(Transformer->Sql(), "SELECT Count(*) AS n FROM (SELECT t.a a, t.b b FROM t) q");
}

TEST_F(TransformerTest, AggregationsGroupByTheirPlainColumns)
{
    Load("SELECT t.g, t.x FROM t");
    // An empty function text makes this a plain column, which then appears in GROUP BY; the Sum
    // item does not.
    Transformer->Aggregations()->Add(Column("g"), QString());
    Transformer->Select(Column("x")->Sum(), "total");
    EXPECT_EQ(Transformer->Sql(), "SELECT q.g, Sum(q.x) AS total FROM (SELECT t.g g, t.x x FROM t) q GROUP BY q.g");
    // The alias of an item in the list reaches the transformer.
    int notices = 0;
    Transformer->OnSQLUpdated = [&](QObject *) {
        ++notices;
    };
    Transformer->Aggregations()->GetItem(1)->SetAlias("s");
    EXPECT_EQ(notices, 1);
    // An empty alias clears the one the item had.
    Transformer->Aggregations()->Remove(Transformer->Aggregations()->GetItem(1));
    // The new item takes index 1, which the removal just freed, next to the plain g at index 0.
    Transformer->Select(Column("x")->Max(), "");
    EXPECT_EQ(Transformer->Aggregations()->GetItem(1)->Alias(), "");
}

TEST_F(TransformerTest, AReplacingSortingStillReportsItsChanges)
{
    Load("SELECT t.a FROM t");
    Transformer->OrderBy(Column("a"));
    Transformer->OrderBy(Column("a"), false);
    int notices = 0;
    Transformer->OnSQLUpdated = [&](QObject *) {
        ++notices;
    };
    // The second OrderBy put a new item in place of the first. A change to that item must still
    // reach the transformer, or Sql() would go on giving the old order.
    Transformer->Sortings()->GetItem(0)->SetSortType(stAsc);
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a FROM t ORDER BY t.a");
}

TEST_F(TransformerTest, ABadFilterRaisesUntilItIsMended)
{
    Load("SELECT t.a FROM t");
    // A filter text is stored without being parsed; the error appears only when the SQL is asked
    // for.
    Transformer->Where("a = = 1");
    // The message is the filter text.
    EXPECT_EQ(Message([&] { Transformer->Sql(); }), "(a = = 1)");
    // The second call must raise again, not return a half-built or earlier result left by the
    // first failure.
    EXPECT_EQ(Message([&] { Transformer->Sql(); }), "(a = = 1)");
    Transformer->Filters()->Clear();
    Transformer->Where("t.a = 1");
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a FROM t WHERE t.a = 1");
}

TEST_F(TransformerTest, ColumnLookupsAndFactoriesRefuseWhatTheyCannotDo)
{
    Load("SELECT t.a, u.a, t.b AS Name FROM t, u");
    // An ambiguous name counts as not found, so a caller never gets an arbitrary one of the two
    // columns.
    EXPECT_EQ(Transformer->Columns()->IndexOfByOriginalName("a"), -1); // two columns called a
    EXPECT_EQ(Transformer->Columns()->IndexOfByOriginalName("NAME"), 2);
    EXPECT_EQ(Message([&] { Transformer->Columns()->ColumnByOriginalName("a"); }),
              "Column with name a is not found in query.");
    Load("SELECT 1 + 2 FROM t");
    Transformer->SetAlwaysWrapInSubQuery(true);
    TvxOutputColumn *unnamed = Transformer->Columns()->GetItem(0);
    // An unnamed expression gives the outer query nothing to refer to, so the factory raises. The
    // delete only matters if it returns a condition after all, which would otherwise leak.
    EXPECT_EQ(Message([&] { delete unnamed->Equal("1"); }), "Cannot filter by this column.");
    EXPECT_EQ(Message([&] { delete unnamed->Asc(); }), "Cannot sort by this column.");
}

TEST_F(TransformerTest, ItemsFollowTheBuildersQuery)
{
    Load("SELECT t.a, t.b, t.c FROM t");
    Column("c")->SetVisible(false);
    Transformer->Where(Column("a")->Equal("1")).Where(Column("b")->Equal("2")).Where("t.c > 0");
    Transformer->OrderBy(Column("a")).OrderBy(Column("b"));
    Transformer->Select(Column("a")->Count(), "n");
    Transformer->Select(Column("b")->Max(), "m");

    // Loading new SQL matches the old items to the new columns by name. The text filter on t.c is
    // bound to no column, so it survives regardless.
    Builder->SetSQL("SELECT t.a, t.c FROM t");
    // a and c are still there: a keeps its filter, sorting and aggregation,
    // c stays hidden; b's items go with b.
    EXPECT_FALSE(Column("c")->Visible());
    // Hidden c keeps the query wrapped, so the bound filter reads a, while the free text t.c > 0
    // is left as written.
    EXPECT_EQ(Transformer->Filters()->Condition(), "(a = 1) or (t.c > 0)");
    ASSERT_EQ(Transformer->Sortings()->Count(), 1);
    EXPECT_EQ(Transformer->Sortings()->GetItem(0)->Column(), Column("a"));
    ASSERT_EQ(Transformer->Aggregations()->Count(), 1);
    EXPECT_EQ(Transformer->Aggregations()->GetItem(0)->Column(), Column("a"));
    // The state and a copy read the rebound column.
    EXPECT_TRUE(Transformer->StateXml().contains("<aggregation column=\"a\""));
    TvxQueryTransformer copy;
    copy.SetQueryBuilder(Builder.get());
    copy.Assign(Transformer.get());
    EXPECT_EQ(copy.Sql(), Transformer->Sql());
}

TEST_F(TransformerTest, SleepModeAndIntoPassTheBuildersText)
{
    Load("SELECT t.a FROM t");
    Transformer->Where(Column("a")->Equal("1"));
    // The builder holds no select for a DELETE, so the transformer hands its text through, has no
    // result tree and loses the filter bound to the vanished column.
    Builder->SetSQL("DELETE FROM t");
    EXPECT_TRUE(Builder->SleepMode());
    EXPECT_EQ(Transformer->Sql(), "DELETE FROM t");
    EXPECT_EQ(Transformer->ResultAst(), nullptr);
    EXPECT_EQ(Transformer->Filters()->Count(), 0);
    EXPECT_EQ(Transformer->Columns()->Count(), 0);
}

TEST_F(TransformerTest, TheBuildersEndUnbindsTheTransformer)
{
    Load("SELECT t.a FROM t");
    Transformer->Where(Column("a")->Equal("1"));
    // Building the result first makes sure a tree exists when the builder dies; afterwards the
    // transformer must not reach into it.
    ASSERT_NE(Transformer->ResultAst(), nullptr);
    Builder.reset();
    EXPECT_EQ(Transformer->QueryBuilder(), nullptr);
    EXPECT_EQ(Transformer->Sql(), "");

    // A transformer that goes first leaves nothing behind in the builder.
    Builder = std::make_unique<TvxQueryBuilderCore>();
    Builder->SetSyntaxProvider(&Provider);
    auto other = std::make_unique<TvxQueryTransformer>();
    other->SetQueryBuilder(Builder.get());
    other.reset();
    // If the destroyed transformer were still registered with the builder, this change would
    // notify a dead object.
    Builder->SetSQL("SELECT t.b FROM t");
    EXPECT_EQ(Builder->SQL().toUpper(), "SELECT T.B FROM T");
}

TEST_F(TransformerTest, ASyntaxProviderChangeIsANotice)
{
    Load("SELECT t.a FROM t");
    int notices = 0;
    Transformer->OnSQLUpdatedEvent()->AddHandler(
        TvxNotifyMethod(&notices, [](void *ACount, QObject *) { ++*static_cast<int *>(ACount); }));
    TvxSQLiteSyntaxProvider other;
    Builder->SetSyntaxProvider(&other);
    // Only a lower bound is checked: one provider change may raise more than one notice.
    EXPECT_GE(notices, 1);
    // The local provider dies at the end of this test while the builder belongs to the fixture, so
    // the fixture's provider is put back first.
    Builder->SetSyntaxProvider(&Provider);
}

TEST_F(TransformerTest, BatchedChangesGiveOneNotice)
{
    Load("SELECT t.a, t.b FROM t");
    int notices = 0;
    Transformer->OnSQLUpdated = [&](QObject *ASender) {
        EXPECT_EQ(ASender, Transformer.get());
        ++notices;
    };
    // Four changes of different kinds fall between BeginUpdate and EndUpdate; the notice is held
    // back until the closing call and sent once.
    Transformer->BeginUpdate();
    Transformer->Where(Column("a")->Equal("1"));
    Transformer->OrderBy(Column("b"));
    Transformer->SetSelectMode(smAll);
    Column("b")->SetVisible(false);
    EXPECT_EQ(notices, 0);
    Transformer->EndUpdate();
    EXPECT_EQ(notices, 1);
}

TEST_F(TransformerTest, AnSqlBuilderPrintsTheResult)
{
    Load("SELECT t.a FROM t");
    auto sqlBuilder = std::make_unique<TvxSQLBuilderPlainText>();
    sqlBuilder->SetKeywordFormat(akfLowerCase);
    Transformer->SetSqlBuilder(sqlBuilder.get());
    Transformer->Where(Column("a")->Equal("1"));
    // simplified() folds line breaks and runs of blanks, so the check does not depend on the
    // builder's layout.
    EXPECT_EQ(Transformer->Sql().simplified(), "select t.a from t where t.a = 1");
    int notices = 0;
    Transformer->OnSQLUpdated = [&](QObject *) {
        ++notices;
    };
    sqlBuilder->SetKeywordFormat(akfUpperCase);
    // A format change alters the text of the result, so it counts as an SQL update.
    EXPECT_EQ(notices, 1);
    sqlBuilder.reset();
    // The test owns the SQL builder; when it goes, the transformer drops its pointer and returns
    // to its default printing.
    EXPECT_EQ(Transformer->SqlBuilder(), nullptr);
    EXPECT_EQ(Transformer->Sql(), "SELECT t.a FROM t WHERE t.a = 1");
}
