// Binding column and object references to FROM sources: scopes, prefixes,
// the two searches, aliases in ORDER BY / GROUP BY.

#include "binding_fixture.h"

using namespace vxplatform;

using namespace binding_test;

TEST_F(BindingTest, JoinBindsColumnsAndStarToTheirSourcesAndCatalogFields)
{
    // SELECT o.id AS k, c.* FROM orders o INNER JOIN customers c ON o.cid = c.id
    // ("id" is a keyword of the universal dialect: the tree is built as a
    // parser builds it).
    std::unique_ptr<TSQLSelectStatement> st(TSQLSelectStatement::Create(Ctx()));
    auto *block = TSQLSubQuerySelectExpression::Create(Ctx());
    st->Add(block);
    block->SelectItems.Set(TSQLSelectItems::Create(Ctx()));
    auto *k = TSQLSelectItemExpression::Create(Ctx(), Col({"o", "id"}));
    auto *alias = TSQLAliasExpressionAlias::Create(Ctx());
    alias->AsKeyword = true;
    alias->Alias.Set(TastTokenIdentifier::Create(Ctx(), QStringLiteral("k"), false));
    k->Alias.Set(alias);
    block->SelectItems->Add(k);
    auto *star = TSQLSelectItemAllTableColumns::Create(Ctx());
    star->DatabaseObject.Set(Name<TSQLDatabaseObject>({"c"}));
    block->SelectItems->Add(star);
    block->From.Set(TSQLFromClause::Create(Ctx()));
    TSQLFromObject *o = TableSource({"orders"}, "o");
    TSQLFromObject *c = TableSource({"customers"}, "c");
    c->JoinKind.Set(TSQLJoinKindInner::Create(Ctx()));
    c->JoinOn.Set(TSQLExpressionOperatorBinary::Create(Ctx(), Col({"o", "cid"}), QStringLiteral("="), Col({"c", "id"})));
    block->From->Add(o);
    block->From->Add(c);
    const QString text = QStringLiteral("SELECT o.id AS k, c.* FROM orders o INNER JOIN customers c ON o.cid = c.id");
    ASSERT_EQ(Sql(st.get()), text);

    st->PrepareAndFixupRecursive();
    EXPECT_EQ(o->MetadataObject(), Table("orders"));
    EXPECT_EQ(c->MetadataObject(), Table("customers"));

    // o.id: bound to the orders source, prefix gone, the catalog's field attached.
    TSQLObjectColumn *id = Column(st.get(), "id");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->Datasource, o);
    ASSERT_TRUE(id->MetadataField());
    EXPECT_EQ(id->MetadataField()->NameStr(), "id");
    EXPECT_EQ(id->MetadataField()->FieldType(), ftInteger);
    EXPECT_NE(id->MetadataField(), Table("orders")->Fields()->Items(0));
    // The ON condition sees both sources.
    EXPECT_EQ(Column(st.get(), "cid")->Datasource, o);
    EXPECT_EQ(Column(st.get(), "id", 1)->Datasource, c);
    // c of c.* names the customers source.
    EXPECT_EQ(star->DatabaseObject->Datasource, c);

    // Result columns: k, then every customers field.
    EXPECT_EQ(FieldNames(block->FieldsList()), "k,id,cno,cname,city");
    EXPECT_EQ(block->FieldsList()->Items(0)->FieldType(), ftInteger);
    EXPECT_EQ(block->FieldsList()->Items(3)->FieldType(), ftWideString);

    // Written through the sources, the text is unchanged.
    EXPECT_EQ(Sql(st.get()), text);
}

TEST_F(BindingTest, UnqualifiedNameStopsAtASourceWithoutColumns)
{
    // pending has no fields: an unqualified name is never bound past it.
    auto st = Bind("SELECT amount FROM orders, pending");
    ASSERT_TRUE(st);
    TSQLObjectColumn *amount = Column(st.get(), "amount");
    ASSERT_TRUE(amount);
    EXPECT_EQ(amount->Datasource, nullptr);
    EXPECT_EQ(amount->MetadataField(), nullptr);
    EXPECT_EQ(Sql(st.get()), "SELECT amount FROM orders, pending");

    // Searched first, the source with columns binds it; a qualified name
    // binds past the empty source.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT amount FROM pending, orders", "SELECT orders.amount FROM pending, orders"},
        {"SELECT orders.amount FROM orders, pending", "SELECT orders.amount FROM orders, pending"},
    };
    for (const auto &[text, sql] : cases) {
        auto bound = Bind(QString::fromLatin1(text));
        ASSERT_TRUE(bound);
        TSQLObjectColumn *column = Column(bound.get(), "amount");
        ASSERT_TRUE(column) << text;
        EXPECT_EQ(column->Datasource, Source(bound.get(), "orders")) << text;
        EXPECT_EQ(Sql(bound.get()), QString::fromLatin1(sql));
    }
}

TEST_F(BindingTest, PrefixRulesOfBothSearches)
{
    struct Case
    {
        const char *Text;
        const char *Column; // as it stands after binding
        const char *Source; // alias or object name of the source it binds to; "" unbound
        const char *Sql;    // written again
    };
    const Case cases[] = {
        // The alias wins; the prefix goes and is written back by the source.
        {"SELECT o.note FROM orders o", "note", "o", "SELECT o.note FROM orders o"},
        // The table name while the table has an alias: second search.
        {"SELECT orders.note FROM orders o", "note", "o", "SELECT o.note FROM orders o"},
        // The alternate name of an aliased object, compared ignoring case
        // (written with the alternate name).
        {"SELECT PRODUCTS.title FROM t_prod p", "title", "p", "SELECT p.title FROM Products p"},
        // The alternate name of an object without alias.
        {"SELECT Products.title FROM t_prod", "title", "t_prod", "SELECT Products.title FROM Products"},
        // The object's own name.
        {"SELECT orders.note FROM orders", "note", "orders", "SELECT orders.note FROM orders"},
        // Unqualified, found in the fields; the later source is searched first.
        {"SELECT city FROM orders, customers", "city", "customers", "SELECT customers.city FROM orders, customers"},
        // A qualified object name: the parts that name the object go.
        {"SELECT s.stock.sku FROM s.stock", "sku", "s.stock", "SELECT s.stock.sku FROM s.stock"},
        {"SELECT stock.sku FROM s.stock", "sku", "s.stock", "SELECT s.stock.sku FROM s.stock"},
        {"SELECT s.stock.sku FROM s.stock k", "sku", "k", "SELECT k.sku FROM s.stock k"},
        {"SELECT stock.sku FROM s.stock k", "sku", "k", "SELECT k.sku FROM s.stock k"},
        // A prefix naming nothing leaves the column as written.
        {"SELECT x.note FROM orders o", "x.note", "", "SELECT x.note FROM orders o"},
        // A field that the source does not have is not bound without a prefix...
        {"SELECT nothing FROM orders o", "nothing", "", "SELECT nothing FROM orders o"},
        // ...but a matching prefix binds it (the catalog may be incomplete).
        {"SELECT o.nothing FROM orders o", "nothing", "o", "SELECT o.nothing FROM orders o"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        auto st = Bind(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        TSQLObjectColumn *column = Column(st.get(), QString::fromLatin1(c.Column));
        ASSERT_TRUE(column);
        TSQLFromSource *expected = *c.Source ? Source(st.get(), QString::fromLatin1(c.Source)) : nullptr;
        EXPECT_EQ(column->Datasource, expected);
        EXPECT_EQ(Sql(st.get()), QString::fromLatin1(c.Sql));
    }
}

TEST_F(BindingTest, OnConditionSeesOnlyTheSourcesJoinedSoFar)
{
    auto st = Bind("SELECT o.ono FROM orders o INNER JOIN customers c ON c.cno = e.eno "
                   "INNER JOIN employees e ON e.boss = o.ono AND e.ename = c.cname");
    ASSERT_TRUE(st);
    TSQLFromSource *o = Source(st.get(), "o");
    TSQLFromSource *c = Source(st.get(), "c");
    TSQLFromSource *e = Source(st.get(), "e");
    ASSERT_TRUE(o && c && e);
    // First ON: c is in scope, e is not yet.
    EXPECT_EQ(Column(st.get(), "cno")->Datasource, c);
    TSQLObjectColumn *early = Column(st.get(), "e.eno");
    ASSERT_TRUE(early);
    EXPECT_EQ(early->Datasource, nullptr);
    // Second ON sees all three.
    EXPECT_EQ(Column(st.get(), "boss")->Datasource, e);
    EXPECT_EQ(Column(st.get(), "ono", 1)->Datasource, o);
    EXPECT_EQ(Column(st.get(), "ename")->Datasource, e);
    EXPECT_EQ(Column(st.get(), "cname")->Datasource, c);
}

TEST_F(BindingTest, CorrelatedSubQuerySearchesItsOwnSourcesFirst)
{
    // cid and note are columns of orders only; cno, cname and city of
    // customers only.
    auto st = Bind("SELECT o.ono FROM orders o WHERE EXISTS "
                   "(SELECT cname FROM customers c WHERE cno = o.cid AND c.city = note) AND ono > 0");
    ASSERT_TRUE(st);
    TSQLFromSource *o = Source(st.get(), "o");
    TSQLFromSource *c = Source(st.get(), "c");
    ASSERT_TRUE(o && c);
    auto bound = [&](const char *AName, int AIndex) {
        TSQLObjectColumn *column = Column(st.get(), QString::fromLatin1(AName), AIndex);
        EXPECT_TRUE(column) << AName << " " << AIndex;
        return column ? column->Datasource : nullptr;
    };
    EXPECT_EQ(bound("cname", 0), c);
    EXPECT_EQ(bound("cno", 0), c);
    // o.cid: the outer source.
    EXPECT_EQ(bound("cid", 0), o);
    EXPECT_EQ(bound("city", 0), c);
    // note: customers has none; the outer orders has.
    EXPECT_EQ(bound("note", 0), o);
    // After the sub-query its source is out of scope again.
    EXPECT_EQ(bound("ono", 1), o);
    EXPECT_EQ(Sql(st.get()), "SELECT o.ono FROM orders o WHERE EXISTS(SELECT c.cname FROM customers c WHERE c.cno = "
                             "o.cid AND c.city = o.note) AND o.ono > 0");
}

TEST_F(BindingTest, OrderByAliasStaysUnboundAndBracketsMakeAColumn)
{
    // Statement level: the alias keeps its text and binds to nothing.
    {
        auto st = Bind("SELECT o.amount AS ono, o.note FROM orders o ORDER BY ono, note");
        ASSERT_TRUE(st);
        auto *orderBy = st->OrderBy.get();
        ASSERT_TRUE(orderBy);
        TSQLObjectColumn *alias = Column(orderBy, "ono");
        ASSERT_TRUE(alias);
        EXPECT_EQ(alias->Datasource, nullptr);
        EXPECT_EQ(Sql(orderBy), "ono, note");
    }
    // In the block (visited after its FROM): "id" is the alias, "(id)" the
    // column of orders.
    {
        auto st = Parse("SELECT o.amount AS ono FROM orders o ORDER BY ono, (ono)");
        ASSERT_TRUE(st);
        auto *block = st->FirstUnionSubQuery();
        block->OrderBy.Set(st->OrderBy.Extract());
        st->PrepareAndFixupRecursive();
        TSQLObjectColumn *alias = Column(block->OrderBy, "ono", 0);
        TSQLObjectColumn *column = Column(block->OrderBy, "ono", 1);
        ASSERT_TRUE(alias && column);
        EXPECT_EQ(alias->Datasource, nullptr);
        EXPECT_EQ(column->Datasource, Source(st.get(), "o"));
    }
    // Without ORDER BY alias support the bare name is a column too.
    {
        Provider->OrderByAlias = false;
        auto st = Parse("SELECT o.amount AS ono FROM orders o ORDER BY ono");
        ASSERT_TRUE(st);
        auto *block = st->FirstUnionSubQuery();
        block->OrderBy.Set(st->OrderBy.Extract());
        st->PrepareAndFixupRecursive();
        EXPECT_EQ(Column(block->OrderBy, "ono")->Datasource, Source(st.get(), "o"));
    }
}

TEST_F(BindingTest, GroupByAliasOnlyWhenTheDialectSupportsIt)
{
    for (bool supported : {false, true}) {
        SCOPED_TRACE(supported);
        Provider->GroupByAlias = supported;
        auto st = Bind("SELECT o.amount AS ono, count(*) FROM orders o GROUP BY ono, note");
        ASSERT_TRUE(st);
        auto *groupBy = st->FirstUnionSubQuery()->GroupBy.get();
        ASSERT_TRUE(groupBy);
        TSQLObjectColumn *ono = Column(groupBy, "ono");
        ASSERT_TRUE(ono);
        EXPECT_EQ(ono->Datasource, supported ? nullptr : Source(st.get(), "o"));
        EXPECT_EQ(Column(groupBy, "note")->Datasource, Source(st.get(), "o"));
    }
}

TEST_F(BindingTest, DatabaseObjectReferencesOfStars)
{
    struct Case
    {
        const char *Text;
        const char *Source;
        const char *Sql;
        int Columns;
    };
    const Case cases[] = {
        {"SELECT o.* FROM orders o", "o", "SELECT o.* FROM orders o", 5},
        {"SELECT orders.* FROM orders", "orders", "SELECT orders.* FROM orders", 5},
        {"SELECT products.* FROM t_prod", "t_prod", "SELECT Products.* FROM Products", 2},
        // The object's name while it has an alias: third search.
        {"SELECT orders.* FROM orders o", "o", "SELECT o.* FROM orders o", 5},
        {"SELECT x.* FROM orders o", "", "SELECT x.* FROM orders o", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        auto st = Bind(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        auto stars = Nodes<TSQLSelectItemAllTableColumns>(st.get());
        ASSERT_EQ(stars.size(), 1);
        TSQLFromSource *expected = *c.Source ? Source(st.get(), QString::fromLatin1(c.Source)) : nullptr;
        EXPECT_EQ(stars[0]->DatabaseObject->Datasource, expected);
        EXPECT_EQ(Sql(st.get()), QString::fromLatin1(c.Sql));
        EXPECT_EQ(st->FirstUnionSubQuery()->FieldsList()->Count(), c.Columns);
    }
}

TEST_F(BindingTest, BindingAgainAfterRestoringPrefixesGivesTheSameTree)
{
    const QString text = QStringLiteral(
        "SELECT o.ono, c.cname FROM orders o LEFT JOIN customers c ON o.cid = c.cno WHERE o.amount > 10 ORDER BY o.ono");
    auto st = Bind(text);
    ASSERT_TRUE(st);
    const QString once = Sql(st.get());
    // As a loaded statement is prepared: simplify, restore, bind.
    st->SimplifyTreeRecursive();
    st->RestoreColumnPrefixRecursive(true);
    for (TSQLObjectColumn *column : Columns(st.get()))
        EXPECT_EQ(column->Datasource, nullptr);
    EXPECT_TRUE(Column(st.get(), "o.amount"));
    st->PrepareAndFixupRecursive();
    EXPECT_EQ(Sql(st.get()), once);
    EXPECT_EQ(Column(st.get(), "cname")->Datasource, Source(st.get(), "c"));
}

TEST_F(BindingTest, FixupChecksItsContext)
{
    auto st = Parse("SELECT ono FROM orders");
    ASSERT_TRUE(st);
    TvxPrepareAndFixupVisitor visitor(nullptr);
    EXPECT_THROW(visitor.Fixup(nullptr), EAssertionFailed);
    Context->SetMetadataContainer(nullptr);
    EXPECT_THROW(visitor.Fixup(st.get()), EAssertionFailed);
    Context->SetMetadataContainer(Catalog.get());
    visitor.Fixup(st.get());
    EXPECT_EQ(Column(st.get(), "ono")->Datasource, Source(st.get(), "orders"));
}

TEST_F(BindingTest, ExpressionBoundInTheContextOfGivenSources)
{
    auto st = Bind("SELECT o.ono FROM orders o INNER JOIN customers c ON o.cid = c.cno");
    ASSERT_TRUE(st);
    std::unique_ptr<TastNode> condition(ParseNode(Ctx(), "c.city = 'x' AND amount > :p", TvxParseEntry::LogicalExpression));
    ASSERT_TRUE(condition);
    TastNodesList ctes;
    TastNodesList sources{Source(st.get(), "o"), Source(st.get(), "c")};
    condition->PrepareAndFixupRecursive(&ctes, &sources, nullptr);
    EXPECT_EQ(Column(condition.get(), "city")->Datasource, Source(st.get(), "c"));
    EXPECT_EQ(Column(condition.get(), "amount")->Datasource, Source(st.get(), "o"));
    auto parameters = Nodes<TSQLExpressionParameter>(condition.get());
    ASSERT_EQ(parameters.size(), 1);
    EXPECT_EQ(parameters[0]->ComparedObject, "o");
    EXPECT_EQ(parameters[0]->ComparedField, "amount");
    // The given lists are the caller's and stay as they were.
    EXPECT_EQ(sources.size(), 2);
}

TEST_F(BindingTest, TableFunctionIsBoundToItsCatalogProcedure)
{
    auto st = Bind("SELECT f.qty, pno FROM get_items(1) f WHERE f.qty > 2");
    ASSERT_TRUE(st);
    auto *f = dynamic_cast<TSQLFromFunction *>(Source(st.get(), "f"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->MetadataObject(), Catalog->FindObjectByFullName(QStringLiteral("get_items")));
    EXPECT_EQ(f->Name->Datasource, f);
    EXPECT_EQ(FieldNames(f->FieldsList()), "pno,qty");
    EXPECT_EQ(Column(st.get(), "qty")->Datasource, f);
    EXPECT_EQ(Column(st.get(), "pno")->Datasource, f);
    EXPECT_EQ(FieldNames(st->FirstUnionSubQuery()->FieldsList()), "qty,pno");

    // Without an alias the function's name qualifies its columns and its star.
    auto plain = Bind("SELECT get_items.* FROM get_items(1)");
    ASSERT_TRUE(plain);
    auto stars = Nodes<TSQLSelectItemAllTableColumns>(plain.get());
    ASSERT_EQ(stars.size(), 1);
    EXPECT_EQ(stars[0]->DatabaseObject->Datasource, plain->FirstUnionSubQuery()->From->Items(0));
    EXPECT_EQ(FieldNames(plain->FirstUnionSubQuery()->FieldsList()), "pno,qty");
}

TEST_F(BindingTest, BracketedJoinIsBoundInsideFirstAndItsConditionSeesAllItsSources)
{
    auto st = Bind("SELECT * FROM orders o INNER JOIN (customers c INNER JOIN employees e ON e.ename = c.cname "
                   "AND e.boss = o.ono) ON o.cid = c.cno AND o.note = e.ename");
    ASSERT_TRUE(st);
    TSQLFromSource *o = Source(st.get(), "o");
    TSQLFromSource *c = Source(st.get(), "c");
    TSQLFromSource *e = Source(st.get(), "e");
    ASSERT_TRUE(o && c && e);
    // Inside the brackets: c and e, and o before them.
    EXPECT_EQ(Column(st.get(), "ename")->Datasource, e);
    EXPECT_EQ(Column(st.get(), "cname")->Datasource, c);
    EXPECT_EQ(Column(st.get(), "ono")->Datasource, o);
    // The group's own condition.
    EXPECT_EQ(Column(st.get(), "cid")->Datasource, o);
    EXPECT_EQ(Column(st.get(), "cno")->Datasource, c);
    EXPECT_EQ(Column(st.get(), "ename", 1)->Datasource, e);
    // The star walks nested groups where they stand.
    EXPECT_EQ(FieldNames(st->FirstUnionSubQuery()->FieldsList()),
              "id,ono,cid,amount,note,id,cno,cname,city,eno,boss,ename");
}

TEST_F(BindingTest, UnqualifiedColumnOfMoreThanOneSourceIsMarkedAmbiguousAndKeepsItsText)
{
    struct Case
    {
        const char *Text;
        const char *Column; // the unqualified column looked at
        int Index;          // which of the columns of that name
        const char *Source; // where the search binds it
        bool Ambiguous;
        const char *Sql; // written again
    };
    const Case cases[] = {
        // Both sources have cid: bound as the search finds it, written as it stood.
        {"SELECT cid FROM orders a, orders b", "cid", 0, "b", true, "SELECT cid FROM orders a, orders b"},
        {"SELECT id FROM orders, customers", "id", 0, "customers", true, "SELECT id FROM orders, customers"},
        {"SELECT id FROM orders o INNER JOIN customers c ON o.cid = c.cno WHERE id > 1", "id", 1, "c", true,
         "SELECT id FROM orders o INNER JOIN customers c ON o.cid = c.cno WHERE id > 1"},
        // One source has it: the prefix is written.
        {"SELECT city FROM orders, customers", "city", 0, "customers", false,
         "SELECT customers.city FROM orders, customers"},
        // The first ON sees only a and c, so cid is a's alone.
        {"SELECT a.ono FROM orders a INNER JOIN customers c ON cid = c.cno INNER JOIN orders b ON b.id = a.id", "cid",
         0, "a", false,
         "SELECT a.ono FROM orders a INNER JOIN customers c ON a.cid = c.cno INNER JOIN orders b ON b.id = a.id"},
        // The sub-query's own source answers first; the outer ones do not count.
        {"SELECT o.ono FROM orders o, orders p WHERE EXISTS (SELECT id FROM customers c)", "id", 0, "c", false,
         "SELECT o.ono FROM orders o, orders p WHERE EXISTS(SELECT c.id FROM customers c)"},
        // Found outside the sub-query, among two outer sources that have it.
        {"SELECT o.ono FROM orders o, orders p WHERE EXISTS (SELECT c.id FROM customers c WHERE note = 'x')", "note", 0,
         "p", true, "SELECT o.ono FROM orders o, orders p WHERE EXISTS(SELECT c.id FROM customers c WHERE note = 'x')"},
        // The derived table's inner source is out of scope outside it.
        {"SELECT cid FROM (SELECT cid FROM orders) d, customers", "cid", 0, "d", false,
         "SELECT d.cid FROM (SELECT orders.cid FROM orders) d, customers"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Text);
        auto st = Bind(QString::fromLatin1(c.Text));
        ASSERT_TRUE(st);
        TSQLObjectColumn *column = Column(st.get(), QString::fromLatin1(c.Column), c.Index);
        ASSERT_TRUE(column);
        EXPECT_EQ(column->Datasource, Source(st.get(), QString::fromLatin1(c.Source)));
        EXPECT_EQ(column->Ambiguous, c.Ambiguous);
        EXPECT_EQ(Sql(st.get()), QString::fromLatin1(c.Sql));
        // A qualified reference is never ambiguous.
        for (TSQLObjectColumn *other : Columns(st.get())) {
            if (other != column && other->Datasource && other->NonQualifiedNameNames() != c.Column) {
                EXPECT_FALSE(other->Ambiguous) << other->NonQualifiedNameNames().toStdString();
            }
        }
    }
}

TEST_F(BindingTest, AmbiguousMarkTravelsWithCopiesAndGoesWithTheBinding)
{
    auto st = Bind("SELECT cid FROM orders a, orders b WHERE cid > 0");
    ASSERT_TRUE(st);
    const QString text = QStringLiteral("SELECT cid FROM orders a, orders b WHERE cid > 0");
    ASSERT_EQ(Sql(st.get()), text);

    // A clone and an assigned copy carry the mark with the binding.
    std::unique_ptr<TSQLSelectStatement> clone(st->Clone(Ctx()));
    EXPECT_TRUE(Column(clone.get(), "cid")->Ambiguous);
    EXPECT_EQ(Sql(clone.get()), text);
    std::unique_ptr<TSQLObjectColumn> copy(TSQLObjectColumn::Create(Ctx()));
    EXPECT_FALSE(copy->Ambiguous);
    copy->Assign(Column(st.get(), "cid"));
    EXPECT_TRUE(copy->Ambiguous);
    EXPECT_EQ(copy->Datasource, Source(st.get(), "b"));
    std::unique_ptr<TSQLObjectColumn> plain(Name<TSQLObjectColumn>({"cid"}));
    copy->Assign(plain.get());
    EXPECT_FALSE(copy->Ambiguous);
    EXPECT_EQ(copy->Datasource, nullptr);

    // Restoring prefixes leaves the column as the text had it; binding again
    // marks it again.
    st->RestoreColumnPrefixRecursive(true);
    for (TSQLObjectColumn *column : Columns(st.get())) {
        EXPECT_EQ(column->Datasource, nullptr);
        EXPECT_FALSE(column->Ambiguous);
    }
    EXPECT_EQ(Sql(st.get()), text);
    st->PrepareAndFixupRecursive();
    EXPECT_TRUE(Column(st.get(), "cid")->Ambiguous);
    EXPECT_TRUE(Column(st.get(), "cid", 1)->Ambiguous);

    // Rebinding after one source went away clears it.
    ASSERT_EQ(st->FirstUnionSubQuery()->From->Items(0), Source(st.get(), "a"));
    st->FirstUnionSubQuery()->From->Delete(0);
    st->PrepareAndFixupRecursive();
    EXPECT_FALSE(Column(st.get(), "cid")->Ambiguous);
    EXPECT_EQ(Sql(st.get()), "SELECT b.cid FROM orders b WHERE b.cid > 0");
}
