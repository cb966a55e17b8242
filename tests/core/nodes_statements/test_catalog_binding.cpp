// FROM sources and references bound to catalog objects: prefix skipping by
// the catalog's defaults, alternate names, virtual objects, column lists.

#include "statements_fixture.h"

#include <functional>

#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"

using namespace vxplatform;

namespace {

// Checks how FROM sources, columns and functions change their SQL text, column lists and
// statistics once they are tied to objects of a metadata catalog. The fixture puts a catalog with
// the defaults db and dbo behind the one-line builder Fast, and the tests steer the output by
// switching options of that builder. Trees are built by hand, so the links are set by hand as
// well: Datasource leads from a name or column to its source, and SetMetadataObject or
// SetCTEObject leads from the source to what it stands for. CalcFieldsList then fills a source's
// columns, and the statistics passes carry the tables behind them up to the result fields of a
// block.
class CatalogBindingTest : public StatementsTest
{
protected:
    // The base set-up has to run first, since the catalog is built on Ctx() and handed to Fast,
    // and both come from the base fixture.
    void SetUp() override
    {
        StatementsTest::SetUp();
        Catalog = std::make_unique<TvxMetadataContainer>(nullptr, Ctx());
        // These two defaults decide which prefixes may be dropped: db.dbo.T can shrink to T, while
        // db.sales.T can lose db but must keep sales.
        Catalog->SetDefaultDatabaseNameStr(QStringLiteral("db"));
        Catalog->SetDefaultSchemaNamesStr(QStringLiteral("dbo"));
        Fast->SetMetadataContainer(Catalog.get());
    }
    void TearDown() override
    {
        // Fast holds a plain pointer to the catalog, so it is detached before the catalog is
        // destroyed. The base tear-down comes last because the catalog was built on the context it
        // looks after.
        Fast->SetMetadataContainer(nullptr);
        Catalog.reset();
        StatementsTest::TearDown();
    }

    // Fields are added in the order given, so Items(0) is the first name in AFields; several tests
    // rely on these positions. The returned object stays with the catalog and is not freed by the
    // caller.
    TvxMetadataObject *AddTable(const char *AFullName, std::initializer_list<const char *> AFields)
    {
        TvxMetadataObject *object =
            Catalog->AddObject(QString::fromLatin1(AFullName), &TvxMetadataTable::StaticClass(), false);
        for (const char *field : AFields)
            object->Fields()->AddField(QString::fromLatin1(field));
        // The fields are put in by hand, so the list is also marked as loaded by hand.
        object->Fields()->SetLoaded(true);
        return object;
    }

    // Owned here; Fast borrows the pointer between SetUp and TearDown.
    std::unique_ptr<TvxMetadataContainer> Catalog;
};

} // namespace

// The sources are not bound to any catalog object, so the skipping works from the written parts
// and the catalog's defaults alone. With opsSkipAll, db.sales.T loses db because it equals the
// default database, then keeps sales because it differs from dbo.
TEST_F(CatalogBindingTest, ObjectPrefixSkipping)
{
    struct Case
    {
        // An initializer_list merely points at its elements. They live as long as cases does
        // because the table is initialised directly from braces; a Case copied out of this scope
        // would be left with a dangling list.
        std::initializer_list<const char *> Name;
        TvxObjectPrefixSkipping Skipping;
        const char *Expected;
    };
    const Case cases[] = {
        {{"db", "dbo", "T"}, opsSkipNone, "db.dbo.T"},
        {{"db", "dbo", "T"}, opsSkipDatabase, "dbo.T"},
        {{"db", "dbo", "T"}, opsSkipAll, "T"},
        {{"db", "sales", "T"}, opsSkipAll, "sales.T"},
        // A database other than the default is never skipped, nor the schema after it.
        {{"other", "dbo", "T"}, opsSkipAll, "other.dbo.T"},
        {{"other", "dbo", "T"}, opsSkipDatabase, "other.dbo.T"},
        {{"dbo", "T"}, opsSkipAll, "T"},
        {{"dbo", "T"}, opsSkipNone, "dbo.T"},
        {{"T"}, opsSkipAll, "T"},
    };
    for (const Case &c : cases) {
        Fast->SetObjectPrefixSkipping(c.Skipping);
        std::unique_ptr<TSQLFromObject> source(Table(c.Name));
        // Expected texts such as T repeat between rows, so the number of the mode is added to the
        // failure message to tell the rows apart.
        EXPECT_EQ(Sql(source.get()), QString::fromLatin1(c.Expected)) << c.Expected << int(c.Skipping);
    }
}

// The source is written as plain Orders, so any prefix in the output must come from the catalog
// object and not from the name node. The options set on Fast stay in force from one step to the
// next, so the order of the steps matters.
TEST_F(CatalogBindingTest, BoundObjectsAreNamedByTheCatalog)
{
    TvxMetadataObject *orders = AddTable("db.dbo.Orders", {"NR", "CustomerNr"});
    std::unique_ptr<TSQLFromObject> source(Table({"Orders"}));
    // The name node points back to the source that holds it, which ties the name to the catalog
    // object bound to that source.
    source->FromObj->Datasource = source.get();
    source->SetMetadataObject(orders);
    std::unique_ptr<TSQLObjectColumn> column(TSQLObjectColumn::Create(Ctx()));
    column->AddName(QStringLiteral("NR"), false);
    // The column is written as NR alone; its qualifier is taken from the source it points to.
    column->Datasource = source.get();

    // The catalog's full name, skipped as asked.
    Fast->SetObjectPrefixSkipping(opsSkipNone);
    EXPECT_EQ(Sql(source.get()), QStringLiteral("db.dbo.Orders"));
    EXPECT_EQ(Sql(column.get()), QStringLiteral("db.dbo.Orders.NR"));
    Fast->SetObjectPrefixSkipping(opsSkipDatabase);
    EXPECT_EQ(Sql(column.get()), QStringLiteral("dbo.Orders.NR"));

    // The alternate name stands for the object when asked for.
    orders->SetAltName(QStringLiteral("Bestellungen"));
    // The alternate name replaces the whole qualified name: dbo.Orders becomes Bestellungen, with
    // no schema in front. The test has not switched alternate names on, so it also relies on their
    // being in use from the start.
    EXPECT_EQ(Sql(source.get()), QStringLiteral("Bestellungen"));
    EXPECT_EQ(Sql(column.get()), QStringLiteral("Bestellungen.NR"));
    Fast->SetUseAltNames(false);
    // opsSkipDatabase is still set from above, so the schema is back as soon as alternate names
    // are off.
    EXPECT_EQ(Sql(source.get()), QStringLiteral("dbo.Orders"));

    // A field's alternate name stands for the column.
    Fast->SetUseAltNames(true);
    TvxMetadataField *field = orders->Fields()->Items(0);
    field->SetAltName(QStringLiteral("Nummer"));
    // The alternate name is set before the field is handed over, because the column keeps a copy
    // and does not point at the catalog's own field.
    column->SetMetadataField(field);
    EXPECT_NE(column->MetadataField(), field); // a copy of its own
    EXPECT_EQ(Sql(column.get()), QStringLiteral("Bestellungen.Nummer"));
    column->SetMetadataField(nullptr);
    EXPECT_EQ(column->MetadataField(), nullptr);

    // Once the catalog drops the object the source no longer hands it out.
    Catalog->Remove(orders);
    EXPECT_EQ(source->MetadataObject(), nullptr);
    // The prefix and the alternate name belonged to the catalog object and go with it; the name
    // node has held the single part Orders all along.
    EXPECT_EQ(Sql(source.get()), QStringLiteral("Orders")); // the name as written
}

// A clone made in the same context shares the pointer to the catalog object but gets a column list
// of its own. A clone made for another context starts unbound and without columns, as the catalog
// belongs to the first context.
TEST_F(CatalogBindingTest, CopiesKeepTheCatalogObjectOnlyInTheSameContext)
{
    TvxMetadataObject *orders = AddTable("db.dbo.Orders", {"NR"});
    std::unique_ptr<TSQLFromObject> source(Table({"Orders"}));
    source->SetMetadataObject(orders);
    // One column is added by hand instead of through CalcFieldsList, so a count of 1 can come from
    // copying alone.
    source->FieldsList()->AddField(QStringLiteral("NR"));

    std::unique_ptr<TSQLFromObject> same(source->Clone(Ctx()));
    EXPECT_EQ(same->MetadataObject(), orders);
    EXPECT_EQ(same->FieldsList()->Count(), 1);
    EXPECT_NE(same->FieldsList(), source->FieldsList());

    // Declared before the clone that lives in it, so that it is destroyed after that clone.
    TvxBaseSQLContext other;
    std::unique_ptr<TSQLFromObject> foreign(source->Clone(&other));
    EXPECT_EQ(foreign->MetadataObject(), nullptr);
    EXPECT_EQ(foreign->FieldsList()->Count(), 0);
}

// Runs CalcFieldsList on one kind of source after another, with null for all three arguments, so
// the columns expected here come from what the source itself is bound to or contains.
TEST_F(CatalogBindingTest, ColumnListsOfSources)
{
    TvxMetadataObject *orders = AddTable("db.dbo.Orders", {"NR", "Total"});
    std::unique_ptr<TSQLFromObject> source(Table({"Orders"}));
    source->SetMetadataObject(orders);
    source->CalcFieldsList(nullptr, nullptr, nullptr);
    // Stops the test before Items(1) is read from a list that is too short.
    ASSERT_EQ(source->FieldsList()->Count(), 2);
    TvxMetadataField *total = source->FieldsList()->Items(1);
    EXPECT_EQ(total->NameStr(), QStringLiteral("Total"));
    // Each column knows the object and the catalog field it comes from.
    ASSERT_NE(total->UsedDatabaseObjectColumns(), nullptr);
    ASSERT_EQ(total->UsedDatabaseObjectColumns()->Count(), 1);
    // Total is at index 1 in both lists because the source's columns follow the order of the
    // catalog's fields.
    EXPECT_EQ(total->UsedDatabaseObjectColumns()->Items(0)->MetadataField(), orders->Fields()->Items(1));
    EXPECT_EQ(total->UsedDatabaseObjects()->Items(0)->MetadataObject(), orders);

    // A derived table exposes the columns of its first SELECT block; a CTE
    // reference those of the common table expression; a group none.
    std::unique_ptr<TSQLFromQuery> derived(TSQLFromQuery::Create(Ctx()));
    derived->SubQuery.Set(Statement<TSQLSubSelectStatement>({Block({"a"})}));
    // The block's result list is filled by hand, since no earlier step has worked out the columns
    // of this hand-built block.
    derived->SubQuery->FirstUnionSubQuery()->FieldsList()->AddField(QStringLiteral("a"));
    derived->CalcFieldsList(nullptr, nullptr, nullptr);
    EXPECT_EQ(derived->FieldsList()->Count(), 1);

    // The item needs neither a name nor a sub-query here: the source is tied to it by pointer, not
    // by matching the name c. It is declared before that source and therefore outlives it.
    std::unique_ptr<TSQLWithClauseItem> cte(TSQLWithClauseItem::Create(Ctx()));
    cte->FieldsList()->AddField(QStringLiteral("x"));
    cte->FieldsList()->AddField(QStringLiteral("y"));
    std::unique_ptr<TSQLFromObject> cteSource(Table({"c"}));
    cteSource->SetCTEObject(cte.get());
    cteSource->CalcFieldsList(nullptr, nullptr, nullptr);
    EXPECT_EQ(cteSource->FieldsList()->Count(), 2);

    std::unique_ptr<TSQLFromClause> group(TSQLFromClause::Create(Ctx()));
    // A column is put in first so that the count of 0 proves the call empties the list; an
    // untouched empty list would pass without showing anything.
    group->FieldsList()->AddField(QStringLiteral("z"));
    group->CalcFieldsList(nullptr, nullptr, nullptr);
    EXPECT_EQ(group->FieldsList()->Count(), 0);

    // An unbound object that cannot be asked about keeps no columns.
    std::unique_ptr<TSQLFromObject> unbound(Table({"Unknown"}));
    unbound->CalcFieldsList(nullptr, nullptr, nullptr);
    EXPECT_EQ(unbound->FieldsList()->Count(), 0);
}

// Results are matched to select items by position, and t.* takes up as many positions as t has
// columns. One miscounted item would therefore shift the tables and fields reported for all the
// columns after it.
TEST_F(CatalogBindingTest, StatisticsReachTheRightResultColumns)
{
    // SELECT 1, a, b x, t.* FROM T t: the constant is result column 0, a is
    // column 1, b column 2, T's fields f1 and f2 columns 3 and 4.
    TvxMetadataObject *table = AddTable("db.dbo.T", {"f1", "f2"});
    // t is a raw pointer until the block's FROM clause takes it over below. The columns and the
    // t.* item added before that point to it without owning it.
    auto *t = Table({"T"}, "t");
    t->FromObj->Datasource = t;
    t->SetMetadataObject(table);
    // Gives t its columns f1 and f2 before the statistics run; t.* stands for these two.
    t->CalcFieldsList(nullptr, nullptr, nullptr);

    std::unique_ptr<TSQLSubQuerySelectExpression> block(TSQLSubQuerySelectExpression::Create(Ctx()));
    block->SelectItems.Set(TSQLSelectItems::Create(Ctx()));
    // Makes a column that points at t, so the statistics can go from the column to the table. The
    // fixture's Col leaves Datasource unset and would not do here.
    auto bound = [this, t](const char *AName) {
        auto *column = TSQLObjectColumn::Create(Ctx());
        column->AddName(QString::fromLatin1(AName), false);
        column->Datasource = t;
        return TSQLExpressionColumn::Create(Ctx(), column);
    };
    block->SelectItems->Add(Item(Num("1")));
    block->SelectItems->Add(Item(bound("a")));
    // The third item is the field f2 under the alias x. The statistics must report f2, the field
    // behind the item, and not the alias that names the result column.
    block->SelectItems->Add(Item(bound("f2"), "x"));
    auto *all = TSQLSelectItemAllTableColumns::Create(Ctx());
    all->DatabaseObject.Set(TSQLDatabaseObject::Create(Ctx()));
    all->DatabaseObject->Datasource = t;
    block->SelectItems->Add(all);
    block->From.Set(TSQLFromClause::Create(Ctx()));
    block->From->Add(t);
    // Five names for 1 + 1 + 1 + 2 result columns: the constant, a, x, and the two that t.* stands
    // for. The constant uses no table but still takes up a position.
    for (const char *name : {"c0", "c1", "x", "f1", "f2"})
        block->FieldsList()->AddField(QString::fromLatin1(name));

    // The preparing pass is run before the calculation here, and again before the second
    // calculation at the end of the test.
    block->PrepareCalcStatisticsRecursive();
    EXPECT_GT(block->CalcStatisticsRecursive(), 0);

    TvxMetadataFieldsList *result = block->FieldsList();
    // A field may have no list of used columns at all. The loop condition tests for null first, so
    // such a field yields an empty list of names, just as an empty list of columns does.
    auto columnNames = [](TvxMetadataField *AField) {
        QStringList names;
        for (int i = 0; AField->UsedDatabaseObjectColumns() && i < AField->UsedDatabaseObjectColumns()->Count(); ++i)
            names << AField->UsedDatabaseObjectColumns()->Items(i)->Name()->NonQualifiedNameNames();
        return names;
    };
    EXPECT_EQ(columnNames(result->Items(0)), QStringList());
    EXPECT_EQ(columnNames(result->Items(1)), QStringList({"a"}));
    // A column that is a field of its source reports that field.
    EXPECT_EQ(columnNames(result->Items(2)), QStringList({"f2"}));
    EXPECT_EQ(result->Items(2)->UsedDatabaseObjectColumns()->Items(0)->MetadataField(), table->Fields()->Items(1));
    EXPECT_EQ(columnNames(result->Items(3)), QStringList({"f1"}));
    EXPECT_EQ(columnNames(result->Items(4)), QStringList({"f2"}));
    // The block reports the table once, with its alias.
    ASSERT_EQ(block->UsedDatabaseObjects()->Count(), 1);
    EXPECT_EQ(block->UsedDatabaseObjects()->Items(0)->MetadataObject(), table);

    // A result list shorter than the select list is an error, not a crash.
    block->FieldsList()->Delete(4);
    block->PrepareCalcStatisticsRecursive();
    EXPECT_THROW(block->CalcStatisticsRecursive(), EAssertionFailed);
}

// The procedure lives in the schema sales, which is not the default, so skipping can take away db
// but not sales. One function node is then taken through unbound, bound, renamed and
// re-parameterised states, each step building on the one before.
TEST_F(CatalogBindingTest, FunctionsBoundToTheCatalog)
{
    TvxMetadataObject *procedure =
        Catalog->AddObject(QStringLiteral("db.sales.Top10"), &TvxMetadataProcedure::StaticClass(), false);
    std::unique_ptr<TSQLFromFunction> function(TSQLFromFunction::Create(Ctx()));
    function->Name.Set(Name<TSQLDatabaseObject>({"sales", "Top10"}));
    // Links the name node to the function, as is done for the name of a FROM object.
    function->Name->Datasource = function.get();
    function->Params.Set(TSQLExpressionsList::Create(Ctx()));
    function->Params->Add(Num("10"));
    function->Params->Add(Col({"x"}));
    std::unique_ptr<TSQLObjectColumn> column(TSQLObjectColumn::Create(Ctx()));
    column->AddName(QStringLiteral("c"), false);
    column->Datasource = function.get();

    // Without an alias, an unbound function qualifies nothing; one bound to
    // the catalog qualifies by the catalog's name, prefixes skipped.
    EXPECT_EQ(Sql(column.get()), QStringLiteral("c"));
    function->SetMetadataObject(procedure);
    // No skipping mode has been chosen yet, so the builder's starting mode applies: db is dropped
    // as the default database, and sales stays.
    EXPECT_EQ(Sql(column.get()), QStringLiteral("sales.Top10.c"));
    Fast->SetObjectPrefixSkipping(opsSkipNone);
    EXPECT_EQ(Sql(column.get()), QStringLiteral("db.sales.Top10.c"));
    EXPECT_EQ(Sql(function.get()), QStringLiteral("db.sales.Top10(10, x)"));

    // The alternate name stands for the function's name.
    procedure->SetAltName(QStringLiteral("Best"));
    EXPECT_EQ(Sql(function.get()), QStringLiteral("Best(10, x)"));

    // The parameters as the context's expression builder writes them.
    EXPECT_EQ(function->ParamsExpression(), QStringLiteral("10, x"));
    // A text that does not parse raises and keeps the parameters.
    EXPECT_THROW(function->SetParamsExpression(QStringLiteral("10, (x")), EvxSQLError);
    EXPECT_EQ(function->ParamsExpression(), QStringLiteral("10, x"));
    // The text is parsed into nodes and written anew, so the two blanks after the comma come back
    // as one.
    function->SetParamsExpression(QStringLiteral("20,  y + 1"));
    EXPECT_EQ(function->ParamsExpression(), QStringLiteral("20, y + 1"));
    // Without a text the parameter list is removed, not replaced by an empty one. ParamsExpression
    // must therefore cope with a null Params.
    function->SetParamsExpression(QString());
    EXPECT_EQ(function->Params.get(), nullptr);
    EXPECT_EQ(function->ParamsExpression(), QString());
}

// Prints one tree with expansion off and then on. The expansion happens while the SQL is written,
// so switching the builder's option is enough and the tree need not be rebuilt.
TEST_F(CatalogBindingTest, VirtualFieldsAndObjectsAreExpanded)
{
    TvxMetadataObject *orders = AddTable("db.dbo.Orders", {"Price", "Qty"});
    TvxMetadataField *amount = orders->Fields()->AddField(QStringLiteral("Amount"));
    amount->SetExpression(QStringLiteral("Price * Qty"));
    // The check stands before the first FROM node is made: GTEST_SKIP returns at once, and a raw
    // node would be left behind.
    if (!amount->IsVirtualCalculatedField())
        GTEST_SKIP() << "the catalog does not parse field expressions in this build";

    auto *source = Table({"Orders"}, "o");
    source->FromObj->Datasource = source;
    source->SetMetadataObject(orders);
    source->CalcFieldsList(nullptr, nullptr, nullptr);
    std::unique_ptr<TSQLSubQuerySelectExpression> block(TSQLSubQuerySelectExpression::Create(Ctx()));
    block->SelectItems.Set(TSQLSelectItems::Create(Ctx()));
    auto *column = TSQLObjectColumn::Create(Ctx());
    column->AddName(QStringLiteral("Amount"), false);
    column->Datasource = source;
    // The column needs both links: the field supplies the expression Price * Qty, and the source
    // supplies the qualifier o for the names in it.
    column->SetMetadataField(amount);
    block->SelectItems->Add(Item(TSQLExpressionColumn::Create(Ctx(), column)));
    block->From.Set(TSQLFromClause::Create(Ctx()));
    block->From->Add(source);
    Fast->SetObjectPrefixSkipping(opsSkipAll);

    EXPECT_EQ(Sql(block.get()), QStringLiteral("SELECT o.Amount FROM Orders o"));
    // Expanded: the expression, qualified through the same source, under the
    // field's name.
    Fast->SetExpandVirtualFields(true);
    EXPECT_EQ(Sql(block.get()), QStringLiteral("SELECT o.Price * o.Qty AS Amount FROM Orders o"));
    // Writing the expanded form must not have taken the alias off the source.
    EXPECT_TRUE(source->HasAlias());

    // A virtual object is written as its own source, keeping its name as alias.
    orders->SetExpression(QStringLiteral("(SELECT 1 AS Price, 2 AS Qty) x"));
    if (orders->IsVirtualCalculatedObject()) {
        Fast->SetExpandVirtualObjects(true);
        // With o removed, the source has no written alias left, so the name Orders has to serve as
        // one.
        source->Alias.Set(nullptr);
        EXPECT_EQ(Sql(source), QStringLiteral("(SELECT 1 AS Price, 2 AS Qty) Orders"));
    }
}

// An expanded virtual field stands where its column stood: as an operand it
// is bracketed where its expression binds more loosely than the operator.
TEST_F(CatalogBindingTest, ExpandedVirtualFieldKeepsItsMeaningAsAnOperand)
{
    // The two fields cover both sides of the bracket rule: Margin subtracts and binds more loosely
    // than *, Total multiplies and binds more tightly than +.
    TvxMetadataObject *orders = AddTable("db.dbo.Orders", {"Price", "Qty"});
    TvxMetadataField *margin = orders->Fields()->AddField(QStringLiteral("Margin"));
    margin->SetExpression(QStringLiteral("Price - Qty"));
    TvxMetadataField *total = orders->Fields()->AddField(QStringLiteral("Total"));
    total->SetExpression(QStringLiteral("Price * Qty"));
    if (!margin->IsVirtualCalculatedField() || !total->IsVirtualCalculatedField())
        GTEST_SKIP() << "the catalog does not parse field expressions in this build";

    auto *source = Table({"Orders"}, "o");
    source->FromObj->Datasource = source;
    source->SetMetadataObject(orders);
    source->CalcFieldsList(nullptr, nullptr, nullptr);
    // This clause is never printed. It owns the source, which the bare expressions below point to
    // but do not own.
    std::unique_ptr<TSQLFromClause> from(TSQLFromClause::Create(Ctx()));
    from->Add(source);
    // Makes a new column on each call, since each tree owns its operands and frees them.
    auto column = [&](TvxMetadataField *AField) {
        auto *c = TSQLObjectColumn::Create(Ctx());
        c->AddName(AField->NameStr(), false);
        c->Datasource = source;
        c->SetMetadataField(AField);
        return TSQLExpressionColumn::Create(Ctx(), c);
    };
    auto number = [&](const char *AText) { return TSQLExpressionConstant::Create(Ctx())->Number(AText); };
    Fast->SetObjectPrefixSkipping(opsSkipAll);
    Fast->SetExpandVirtualFields(true);

    // Position matters as well as the operator. With Price 7 and Qty 2, 100 - (7 - 2) is 95 but
    // 100 - 7 - 2 is 91, so the right operand of a minus needs brackets. On the left, (7 - 2) - 1
    // and 7 - 2 - 1 are both 4, so none are written.
    const struct
    {
        // A function and not a finished tree, because the first case is built twice: once in the
        // loop and once more after expansion is switched off.
        std::function<TSQLExpressionItem *()> Build;
        const char *Expected;
    } cases[] = {
        {[&] { return TSQLExpressionOperatorBinary::Create(Ctx(), column(margin), QStringLiteral("*"), number("2")); },
         "(o.Price - o.Qty) * 2"},
        {[&] { return TSQLExpressionOperatorBinary::Create(Ctx(), number("100"), QStringLiteral("-"), column(margin)); },
         "100 - (o.Price - o.Qty)"},
        {[&] { return TSQLExpressionOperatorBinary::Create(Ctx(), column(margin), QStringLiteral("-"), number("1")); },
         "o.Price - o.Qty - 1"},
        {[&] { return TSQLExpressionOperatorBinary::Create(Ctx(), number("1"), QStringLiteral("+"), column(total)); },
         "1 + o.Price * o.Qty"},
        {[&] { return TSQLExpressionOperatorBinary::Create(Ctx(), column(margin), QStringLiteral(">"), number("0")); },
         "o.Price - o.Qty > 0"},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TSQLExpressionItem> tree(c.Build());
        EXPECT_EQ(Sql(tree.get()), QString::fromLatin1(c.Expected));
    }
    // Not expanded, the column is written as it is.
    Fast->SetExpandVirtualFields(false);
    // This is the first case again, so the builder's option is all that differs. A single column
    // name needs no brackets.
    std::unique_ptr<TSQLExpressionItem> plain(cases[0].Build());
    EXPECT_EQ(Sql(plain.get()), QStringLiteral("o.Margin * 2"));
}

// The tree is built from the inside out: a block over T, the common table expression c around it,
// then a block over c. The nodes are raw pointers until the statement takes over the outer block
// and the WITH clause takes over c.
TEST_F(CatalogBindingTest, CommonTableExpressionsCarryTheirStatisticsFirst)
{
    // (WITH c AS (SELECT T.f1 FROM T) SELECT c.f1 FROM c): the sub-query
    // statement lists its parts before its WITH clause, yet the column of c
    // reports the table behind the common table expression.
    TvxMetadataObject *table = AddTable("db.dbo.T", {"f1"});
    auto *t = Table({"T"});
    t->FromObj->Datasource = t;
    t->SetMetadataObject(table);
    // Without tables, Block sets no FROM clause, and without columns it leaves the select list
    // empty. Both are filled by hand below, because the column must point at this very t.
    auto *inner = Block({}, {});
    inner->SelectItems->Add(Item(TSQLExpressionColumn::Create(Ctx(), [&] {
        auto *column = TSQLObjectColumn::Create(Ctx());
        column->AddName(QStringLiteral("f1"), false);
        column->Datasource = t;
        return column;
    }())));
    inner->From.Set(TSQLFromClause::Create(Ctx()));
    inner->From->Add(t);
    auto *cte = TSQLWithClauseItem::Create(Ctx());
    cte->Name.Set(TastTokenIdentifier::Create(Ctx(), QStringLiteral("c"), false));
    cte->SubQuery.Set(Statement<TSQLSubSelectStatement>({inner}));

    auto *c = Table({"c"});
    c->FromObj->Datasource = c;
    // Ties the source to the common table expression by pointer; the shared name c matters for the
    // printed text.
    c->SetCTEObject(cte);
    auto *outer = Block({}, {});
    auto *column = TSQLObjectColumn::Create(Ctx());
    column->AddName(QStringLiteral("f1"), false);
    column->Datasource = c;
    outer->SelectItems->Add(Item(TSQLExpressionColumn::Create(Ctx(), column)));
    outer->From.Set(TSQLFromClause::Create(Ctx()));
    outer->From->Add(c);
    // Each block has one select item and so gets one result field by hand. A list shorter than the
    // select list would raise EAssertionFailed, as StatisticsReachTheRightResultColumns shows.
    outer->FieldsList()->AddField(QStringLiteral("f1"));
    inner->FieldsList()->AddField(QStringLiteral("f1"));

    std::unique_ptr<TSQLSubSelectStatement> st(Statement<TSQLSubSelectStatement>({outer}));
    st->WithClause.Set(TSQLWithClause::Create(Ctx()));
    st->WithClause->Add(cte);
    // T is bound to db.dbo.T but printed without prefixes, since the builder's starting mode drops
    // both defaults.
    EXPECT_EQ(Sql(st.get()), QStringLiteral("WITH c AS (SELECT T.f1 FROM T) SELECT c.f1 FROM c"));

    st->PrepareCalcStatisticsRecursive();
    st->CalcStatisticsRecursive();
    ASSERT_NE(column->UsedDatabaseObjects(), nullptr);
    ASSERT_EQ(column->UsedDatabaseObjects()->Count(), 1);
    // The way to the table leads from the column to the source c, on to the common table
    // expression, and through its inner block to T. It works only if the inner statistics are
    // ready before the outer block asks for them.
    EXPECT_EQ(column->UsedDatabaseObjects()->Items(0)->MetadataObject(), table);
    EXPECT_EQ(outer->FieldsList()->Items(0)->UsedDatabaseObjects()->Items(0)->MetadataObject(), table);
}
