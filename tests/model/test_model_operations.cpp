// What the design pane, the trees and the menus ask of the model: adding
// catalog objects with their automatic links, the union member's and the
// data source's menus and commands, linked objects and derived tables made
// from data sources already in the query.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>

#include "common/server_settings.h"
#include "dialects/mysql/vxMYSQLSynProvider.h"
#include "core/vxASTReferences.h"
#include "core/vxASTStatements.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxLink.h"
#include "model/vxMenuModel.h"
#include "model/vxQueryStatistics.h"
#include "model/vxSelectList.h"
#include "model_fixture.h"

namespace {

// Drives the query model the way the design pane and the menus do and compares the SQL text it
// writes with the text expected. The fixture fills the builder's catalog with three tables and two
// relations and then loads an empty query. A typical test sets options or handlers, adds objects
// to the active union member or loads SQL, runs a command, and reads back the SQL, the links or
// the data sources. The catalog stays in place when a test loads another query, so tables and
// relations added halfway through a test also hold for its later steps.
class TvxOperationsTest : public TvxModelTest
{
protected:
    // The base class comes first because it provides Builder. The child of a relation is given by
    // name, so both tables of a pair are made before their relation. Loading the empty text last
    // lets each test start from an empty query with the catalog already filled.
    void SetUp() override
    {
        TvxModelTest::SetUp();
        Catalog = Builder->MetadataContainer();
        Customers = Table("Customers", {"ID*", "Name", "RegionID"});
        Orders = Table("Orders", {"ID*", "CustomerID", "Name"});
        Regions = Table("Regions", {"RegionID*", "Title"});
        Relation(Customers, {"ID"}, "Orders", {"CustomerID"});
        Relation(Regions, {"RegionID"}, "Customers", {"RegionID"});
        Builder->SetSQL("");
    }

    // A table whose fields marked "*" are its primary key.
    TvxMetadataTable *Table(const QString &AName, const QStringList &AFields)
    {
        TvxMetadataTable *table = Catalog->AddTable(AName);
        // The loop variable is a copy because the marker is cut from it: "ID*" becomes the field
        // "ID" with the primary key flag, while "Name" is added unchanged with the flag off.
        // Fields keep the order of the list, and some tests pick them by index.
        for (QString field : AFields) {
            const bool key = field.endsWith('*');
            if (key)
                field.chop(1);
            table->Fields()->AddField(field)->SetPrimaryKey(key);
        }
        return table;
    }

    // AKey is the side whose key is referred to, and it owns the relation. The child is passed as
    // a name and not as an object. An empty AKeyFields is allowed and leaves the choice of the key
    // fields to the model. Calling this again for the same two tables adds a second relation
    // beside the first, which several tests use.
    TvxMetadataRelation *Relation(TvxMetadataObject *AKey, const QStringList &AKeyFields, const QString &AChild,
                                  const QStringList &AChildFields)
    {
        TvxMetadataQualifiedNamesList keys(nullptr, Ctx()), children(nullptr, Ctx());
        for (const QString &k : AKeyFields)
            keys.Add(k);
        for (const QString &c : AChildFields)
            children.Add(c);
        // The parsed identifier belongs to this function: the call gets the bare pointer and the
        // smart pointer frees the identifier on return. The two name lists are locals in the same
        // way.
        std::unique_ptr<TastTokenIdentifier> child(Ctx()->ParseIdentifierQuoteIfNeed(AChild));
        return AKey->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children, nullptr);
    }

    // Asked for again at each use and not kept, because loading SQL, adding a union member or
    // choosing another active one changes which member this is.
    TvxUnionSubQuery *Member() const { return Root()->ActiveUnionSubquery(); }
    QList<TvxLink *> Links() const { return Member()->FromClause()->GetLinksRecursive(); }
    // The texts come in the order in which the FROM clause yields its links. Tests that compare
    // the whole list therefore check the order of the links too, while those that use contains()
    // leave it open.
    QStringList LinkTexts() const
    {
        QStringList result;
        for (TvxLink *link : Links())
            result << link->LinkExpressionString();
        return result;
    }
    // Adds through the same entry point as a drop on the pane, so automatic links, handlers and
    // options take part. The result is null when a handler vetoes the adding. Tests that want the
    // link step on its own call AddObject instead.
    TvxDatasource *Add(TvxMetadataObject *AObject) { return Member()->AddObjectUI(AObject, QPoint()); }

    // These pointers are borrowed: nothing in the fixture deletes them. Customers is the key of
    // Orders through ID, and Regions is the key of Customers through RegionID, so Customers sits
    // in the middle of the chain.
    TvxMetadataContainer *Catalog = nullptr;
    TvxMetadataTable *Customers = nullptr;
    TvxMetadataTable *Orders = nullptr;
    TvxMetadataTable *Regions = nullptr;
};

// ---------------------------------------------------------------------------
// Adding with automatic links

TEST_F(TvxOperationsTest, ForeignKeyLinksJoinTheKeyObjectToItsChildWhicheverComesFirst)
{
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    struct Case
    {
        // The order of adding decides the order of the joins but not the sides of the condition:
        // the key field stays on the left even when Orders is added first. In the third case
        // Orders and Regions have no relation with each other, so they stand unjoined until
        // Customers arrives and links to both.
        QList<TvxMetadataTable *> Order;
        const char *Sql;
    } cases[] = {
        {{Customers, Orders}, "SELECT * FROM Customers INNER JOIN Orders ON Customers.ID = Orders.CustomerID"},
        {{Orders, Customers}, "SELECT * FROM Orders INNER JOIN Customers ON Customers.ID = Orders.CustomerID"},
        {{Orders, Regions, Customers},
         "SELECT * FROM Orders INNER JOIN Customers ON Customers.ID = Orders.CustomerID INNER JOIN Regions ON "
         "Regions.RegionID = Customers.RegionID"},
    };
    for (const Case &c : cases) {
        Builder->SetSQL("");
        for (TvxMetadataTable *table : c.Order)
            ASSERT_TRUE(Add(table));
        EXPECT_EQ(Builder->SQL(), c.Sql);
    }
    // Without the option the objects stand side by side.
    Builder->SetSQL("");
    // The option is read when an object is added, so it has to be switched off before the two
    // adds. The relation between the tables is still in the catalog, which shows that the option
    // alone holds the link back.
    Builder->LinkOptions()->SetCreateLinksFromRelations(false);
    Add(Customers);
    Add(Orders);
    EXPECT_TRUE(Links().isEmpty());
}

TEST_F(TvxOperationsTest, AFirstPassMatchKeepsTheCandidateOutOfTheReversePass)
{
    // Customers is the key of Orders and (here) Orders the key of Customers:
    // adding Orders after Customers links it as key only.
    Relation(Orders, {"ID"}, "Customers", {"ID"});
    Add(Customers);
    // AddObject puts the table in without its automatic links, so that the link step can be called
    // by itself below and its returned count checked.
    TvxDatasource *orders = Builder->SQLContext() ? Member()->AddObject(Orders, nullptr) : nullptr;
    ASSERT_TRUE(orders);
    const int n = Member()->AddFKLinksForObject(qobject_cast<TvxDataSourceObject *>(orders));
    EXPECT_EQ(n, 2); // one matching relation, one link
    EXPECT_EQ(LinkTexts(), QStringList{"Orders.ID = Customers.ID"});
}

TEST_F(TvxOperationsTest, ForeignKeyLinksFollowTheQueryAndTheCatalogAsTheyChange)
{
    // The data sources are found through an index of the query's objects by
    // name: it must follow data sources that come and go, names written in
    // another case or with a schema, nested join groups, and a catalog that
    // changes after the index was made.
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    // No relation leads to Notes yet, so the first two adds give just the link between Customers
    // and Orders. The relation is added after those adds on purpose, to change the catalog behind
    // an index that has already been used.
    TvxMetadataTable *notes = Table("Notes", {"ID*", "OrderID", "Text"});
    Add(Customers);
    Add(Orders);
    EXPECT_EQ(LinkTexts(), QStringList{"Customers.ID = Orders.CustomerID"});

    // A relation that comes after the index was made.
    Relation(Orders, {"ID"}, "Notes", {"OrderID"});
    Add(notes);
    EXPECT_EQ(LinkTexts(), (QStringList{"Customers.ID = Orders.CustomerID", "Orders.ID = Notes.OrderID"}));

    // A data source that left is no longer linked; its successor is.
    delete Member()->FromClause()->FindDatasourceByMetadataObject(Orders);
    // Both links had Orders at one end, so removing that one data source removes both. Customers
    // and Notes stay in the query without a link between them.
    EXPECT_TRUE(Links().isEmpty());
    // The new Orders is a child of Customers and the key of Notes at once. It therefore has to
    // find partners in both directions, and it ends up between the two in the join chain.
    Add(Orders);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM Customers INNER JOIN Orders ON Customers.ID = Orders.CustomerID "
                              "INNER JOIN Notes ON Orders.ID = Notes.OrderID");

    // Names written in another case and loaded from SQL, in a nested group.
    Builder->SetSQL("SELECT * FROM (customers INNER JOIN REGIONS ON customers.RegionID = REGIONS.RegionID)");
    Add(Orders);
    // One of the two is the link loaded with the SQL, the other is made by the add. The check
    // below compares with case, so the new link must read Customers although the loaded text says
    // customers.
    EXPECT_EQ(LinkTexts().size(), 2);
    EXPECT_TRUE(LinkTexts().contains("Customers.ID = Orders.CustomerID")) << LinkTexts().join(" | ").toStdString();
}

TEST_F(TvxOperationsTest, AReferenceRenamedToATableNamePairsAsThatTable)
{
    // The dialect is chosen before any SQL is loaded, because the test needs one that knows common
    // table expressions.
    UseCteDialect();
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    Builder->SetSQL("SELECT * FROM memo");
    Root()->AddNewCTE("SELECT 1 AS CustomerID", "memo");
    // At this point the query has a reference called memo and no data source called Orders or
    // Customers, so no relation has two ends here. The add also makes the model look for partners
    // once before the name changes.
    Add(Regions);
    EXPECT_TRUE(Links().isEmpty());
    TvxSubQuery *cte = nullptr;
    for (TvxSubQuery *q : Builder->SubQueries()->GetList())
        if (q->IsSubQueryCTE())
            cte = q;
    ASSERT_TRUE(cte);
    // Stands in for the input box: it writes the new name into AValue and returns true, which
    // accepts it. The new name is that of a catalog table, so the renamed reference can be taken
    // for the child of Customers.
    Builder->OnInputQuery = [](const QString &, const QString &, QString &AValue) {
        AValue = "Orders";
        return true;
    };
    cte->GetPopupMenu(nullptr)->Items()->Find("Rename CTE...")->Click();
    Add(Customers);
    EXPECT_TRUE(LinkTexts().contains("Customers.ID = Orders.CustomerID")) << LinkTexts().join(" | ").toStdString();
}

// The relation gives no key fields and a single child field, while Parts has the two key fields A
// and B. Pairing goes by position: PartA meets A, the first key field in field order, and B is
// left without a partner, so one link results and not two.
TEST_F(TvxOperationsTest, ARelationWithoutKeyFieldsUsesThePrimaryKeyInFieldOrder)
{
    TvxMetadataTable *parts = Table("Parts", {"A*", "B*", "Label"});
    Table("Uses", {"PartA", "Qty"});
    Relation(parts, {}, "Uses", {"PartA"});
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    // Uses goes in by name and without the link step; the link is then made when Parts, the key
    // side, is added.
    Member()->AddObject("Uses");
    Add(parts);
    EXPECT_EQ(LinkTexts(), QStringList{"Parts.A = Uses.PartA"});
}

TEST_F(TvxOperationsTest, ASelfReferenceAddsASecondAliasLinkedToTheFirst)
{
    TvxMetadataTable *staff = Table("Staff", {"ID*", "ManagerID"});
    Relation(staff, {"ID"}, "Staff", {"ManagerID"});
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    Add(staff);
    TvxDatasource *second = Add(staff);
    ASSERT_TRUE(second);
    // The second use of the table needs a name of its own, so 1 is added to the table's name. The
    // new data source takes the key side of the link and the first one the child side. The
    // relation is applied in one direction only, otherwise Staff.ID = Staff1.ManagerID would stand
    // there too.
    EXPECT_EQ(second->Alias(), "Staff1");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM Staff INNER JOIN Staff Staff1 ON Staff1.ID = Staff.ManagerID");
}

// Objects added one by one from a generated catalog, as the design pane
// adds dropped tables: after every add the query's SQL, read from the trees
// the model keeps between adds, is what the model made from nothing writes
// (the trees dropped first) and what a second builder that loads that SQL
// writes, with the same data sources, links and column bindings.
TEST_F(TvxOperationsTest, TablesAddedOneByOneWriteWhatAFreshParseOfTheirSQLWrites)
{
    // Also the index of Staff in the list that makeCatalog returns: the g tables take 0 to 23 and
    // Staff follows at 24.
    constexpr int kTables = 24;
    // g<i> is the key of g<i+1> (through ref1) and of g<i+2> (through ref2);
    // Staff refers to itself.
    auto makeCatalog = [](TvxQueryBuilderCore &ABuilder) {
        // Run once for each builder so that both hold equal catalogs with objects of their own.
        // The returned pointers belong to the catalog they were made in, so only the list made for
        // Builder may be passed to Add.
        TvxMetadataContainer *catalog = ABuilder.MetadataContainer();
        TvxBaseSQLContext *context = ABuilder.SQLContext();
        QList<TvxMetadataTable *> tables;
        for (int i = 0; i < kTables; ++i) {
            TvxMetadataTable *table = catalog->AddTable(QStringLiteral("g%1").arg(i));
            table->Fields()->AddField(QStringLiteral("id"))->SetPrimaryKey(true);
            table->Fields()->AddField(QStringLiteral("ref1"));
            table->Fields()->AddField(QStringLiteral("ref2"));
            table->Fields()->AddField(QStringLiteral("name"));
            tables << table;
        }
        TvxMetadataTable *staff = catalog->AddTable(QStringLiteral("Staff"));
        staff->Fields()->AddField(QStringLiteral("ID"))->SetPrimaryKey(true);
        staff->Fields()->AddField(QStringLiteral("ManagerID"));
        tables << staff;
        auto relate = [&](TvxMetadataTable *AKey, const QString &AKeyField, const QString &AChild,
                          const QString &AChildField) {
            TvxMetadataQualifiedNamesList keys(nullptr, context), children(nullptr, context);
            keys.Add(AKeyField);
            children.Add(AChildField);
            std::unique_ptr<TastTokenIdentifier> child(context->ParseIdentifierQuoteIfNeed(AChild));
            AKey->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children, nullptr);
        };
        // The bound on i + step drops relations that would point past the last table. g0.id is
        // referred to by g1.ref1 and g2.ref2, g22 has g23 as its single child, and g23 is the key
        // of none. This gives 23 + 22 = 45 relations, before the one of Staff with itself.
        for (int i = 0; i < kTables; ++i)
            for (int step = 1; step <= 2 && i + step < kTables; ++step)
                relate(tables[i], QStringLiteral("id"), QStringLiteral("g%1").arg(i + step),
                       QStringLiteral("ref%1").arg(step));
        relate(staff, QStringLiteral("ID"), QStringLiteral("Staff"), QStringLiteral("ManagerID"));
        return tables;
    };
    // Both builders need the same settings, as their texts are compared character by character.
    // The link option matters on Builder, where tables are added; the second builder gets its
    // links from the SQL it loads.
    auto prepare = [](TvxQueryBuilderCore &ABuilder) {
        ABuilder.SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        ABuilder.SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
        ABuilder.SetWorkOffline(true);
        ABuilder.LinkOptions()->SetCreateLinksFromRelations(true);
    };
    prepare(*Builder);
    const QList<TvxMetadataTable *> tables = makeCatalog(*Builder);
    // Declared before the builder that uses it: locals are destroyed in reverse order, so the
    // provider outlives the builder.
    TvxUniversalSyntaxProvider freshProvider;
    TvxQueryBuilderCore fresh;
    fresh.SetSyntaxProvider(&freshProvider);
    prepare(fresh);
    makeCatalog(fresh);
    Builder->SetSQL("");

    // Each column reference of the result tree with the source it is bound
    // to and the catalog field it stands for.
    auto bindings = [](TvxQueryBuilderCore &ABuilder) {
        QStringList result;
        // There may be no result tree to look at. The list is then empty, which still compares
        // equal between two reads that both have none.
        TSQLSelectStatement *statement = ABuilder.ResultQueryAST();
        if (!statement)
            return result;
        TastNodesList nodes;
        statement->GetMyChildrenRecursive(nodes, true);
        for (TastNodeBase *node : std::as_const(nodes)) {
            auto *column = dynamic_cast<TSQLObjectColumn *>(node);
            if (!column)
                continue;
            // The identifier is made for the caller, so the smart pointer frees it. A column
            // without a data source gives null here and appears as "unbound" in the text.
            std::unique_ptr<TastTokenIdentifier> source(
                column->Datasource ? GetDatasourceIdentifier(column->Datasource) : nullptr);
            TvxMetadataField *field = column->MetadataField();
            // One line holds the column as written, its source and its catalog field, with a star
            // for a key: g0.id bound to g0 reads "g0.id -> g0 id*". A column that prints the same
            // but is bound elsewhere therefore still shows up as a difference.
            result << column->SimpleSQL(ABuilder.SQLContext()->SQLBuilderExpression()) + QStringLiteral(" -> ") +
                          (source ? source->Token() : QStringLiteral("unbound")) + QStringLiteral(" ") +
                          (field ? field->NameStr() + (field->PrimaryKey() ? QStringLiteral("*") : QString())
                                 : QStringLiteral("no field"));
        }
        return result;
    };
    // Sorted, so that the comparison between the builders is about which links exist and not about
    // the order in which the FROM clause lists them.
    auto linkTexts = [](TvxQueryBuilderCore &ABuilder) {
        QStringList result;
        for (TvxLink *link : ABuilder.Query()->FirstSelect()->FromClause()->GetLinksRecursive())
            result << link->LinkExpressionString();
        result.sort();
        return result;
    };

    // Out of catalog order, so that keys come both before and after the
    // objects that refer to them; Staff twice (a second alias linked to the
    // first) and g3 twice.
    QList<TvxMetadataTable *> order;
    // 7 and 24 have no common divisor, so i * 7 modulo 24 reaches each table exactly once: 0, 7,
    // 14, 21, 4, 11 and so on. Neighbouring tables are thus added far apart.
    for (int i = 0; i < kTables; ++i)
        order << tables[(i * 7) % kTables];
    // Each insert moves the later entries, so the positions count in the list as it has grown so
    // far. The g3 put at 12 comes before the regular one, which ends up at 24; it is that later
    // one which becomes the second use. In all there are 27 adds.
    order.insert(5, tables[kTables]);
    order.insert(9, tables[kTables]);
    order.insert(12, tables[3]);
    int links = 0;
    for (int i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(Add(order[i]));
        const QString sql = Builder->SQL();
        const QStringList bound = bindings(*Builder);
        const QStringList linked = linkTexts(*Builder);
        // Adding an object may create links but must not lose one that was there, so the count can
        // stay equal or grow from step to step.
        EXPECT_GE(linked.size(), links);
        links = linked.size();

        // Drops the result trees kept since the add, so the next read has to make them from the
        // model. If the adding had patched a kept tree wrongly, the text or the bindings read
        // before this call would differ from those read after it.
        Root()->NotifySQLUpdatedRecursive();
        EXPECT_EQ(Builder->SQL(), sql);
        EXPECT_EQ(bindings(*Builder), bound);

        // The second builder has seen none of the adds, just the text. Equal bindings show that
        // the text alone is enough to arrive at the same sources and catalog fields.
        fresh.SetSQL(sql);
        EXPECT_EQ(fresh.SQL(), sql);
        EXPECT_EQ(bindings(fresh), bound);
        EXPECT_EQ(linkTexts(fresh), linked);
        EXPECT_EQ(fresh.Query()->FirstSelect()->FromClause()->GetDatasources().size(),
                  Member()->FromClause()->GetDatasources().size());
    }
    // Every g<i> after the first two brings its two links, the second Staff
    // and the second g3 theirs.
    EXPECT_GE(links, 2 * (kTables - 2) + 2);
    // 24 tables plus three repeats make 27. Each repeat has to be a data source of its own and not
    // a reuse of the one already there.
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), order.size());
}

// A read keeps the result trees it made until the model changes (a parent
// takes over its members' trees rather than copying them): every change
// after a read shows in the next read of the query, of each union member and
// of the tree whose columns are bound, and the text is what the model writes
// with every tree made again.
TEST_F(TvxOperationsTest, AChangeAfterAReadShowsInTheNextRead)
{
    // Members and sources are looked up inside the change and not before it, because each case
    // loads its SQL first and the earlier objects no longer belong to the query then.
    auto member = [this](int AIndex) { return Root()->PlainUnionSubQueries().at(AIndex); };
    auto source = [&](int AMember, const QString &AName) {
        return FindDatasourceNamed(member(AMember)->FromClause(), AName);
    };
    // Every part read: the query, each member's SQL and clauses, the
    // bound tree and the statistics made from it.
    auto readAll = [&] {
        // The query's SQL is read first and once more at the end. The reads in between ask for
        // parts of the same trees, and the last entry shows whether they disturbed what the query
        // as a whole gives. The loop over the cases uses constFirst and constLast for these two.
        QStringList texts{Builder->SQL()};
        for (TvxUnionSubQuery *m : Root()->PlainUnionSubQueries())
            texts << m->SQL() << m->SelectListString() << m->FromClauseString() << m->WhereClauseString();
        texts << Builder->GetActivePartSQL(vxqpQuery)
              << QString::number(Builder->QueryStatistics()->UsedDatabaseObjects()->Count())
              << QString::number(Builder->QueryStatistics()->UsedDatabaseObjectColumns()->Count());
        texts << Builder->SQL();
        return texts;
    };
    // The test sets no link option itself. The first case still expects a join, so it counts on
    // links from relations being on when the test starts.
    const QString twoMembers = "SELECT Customers.Name FROM Customers UNION SELECT Regions.Title FROM Regions";
    struct Case
    {
        const char *Name;
        QString Sql;
        // The lambdas take the helpers by reference and run within this test, so these locals are
        // still alive. Each case stands on its own, since the loop loads its SQL again before the
        // change.
        std::function<void()> Change;
        QString Expected;
    } cases[] = {
        {"a table added to the first member", twoMembers, [&] { member(0)->AddObjectUI(Orders, QPoint()); },
         "SELECT Customers.Name FROM Customers INNER JOIN Orders ON Customers.ID = Orders.CustomerID UNION "
         "SELECT Regions.Title FROM Regions"},
        {"a column aliased in the first member", twoMembers,
         [&] { member(0)->SelectList()->Items(0)->SetAliasString("n"); },
         "SELECT Customers.Name AS n FROM Customers UNION SELECT Regions.Title FROM Regions"},
        {"a column changed in the second member", twoMembers,
         [&] { member(1)->SelectList()->Items(0)->SetExpressionString("Regions.RegionID"); },
         "SELECT Customers.Name FROM Customers UNION SELECT Regions.RegionID FROM Regions"},
        {"a criterion on the first member", twoMembers,
         [&] { member(0)->SelectList()->Items(0)->SetConditionString(0, "> 'M'"); },
         "SELECT Customers.Name FROM Customers WHERE Customers.Name > 'M' UNION SELECT Regions.Title FROM Regions"},
        {"an alias given in the second member", twoMembers, [&] { source(1, "Regions")->SetAlias("r"); },
         "SELECT Customers.Name FROM Customers UNION SELECT r.Title FROM Regions r"},
        {"the first member removed", twoMembers, [&] { member(0)->RemoveUnionSubQueryClick(); },
         "SELECT Regions.Title FROM Regions"},
        {"a joined table deleted",
         "SELECT Customers.Name, Orders.ID FROM Customers INNER JOIN Orders ON Customers.ID = Orders.CustomerID",
         [&] { source(0, "Orders")->DestroyObject(); }, "SELECT Customers.Name FROM Customers"},
        {"a derived table's column renamed", "SELECT d.x FROM (SELECT Customers.Name AS x FROM Customers) d",
         [&] {
             // The change is made inside the inner query, yet the outer query reads the renamed
             // column: both d.x and the alias x must turn into z. A kept tree of the outer query
             // would still say d.x.
             auto *derived = qobject_cast<TvxDatasourceQuery *>(source(0, "d"));
             derived->Query()->FirstSelect()->SelectList()->Items(0)->SetAliasString("z");
         },
         "SELECT d.z FROM (SELECT Customers.Name AS z FROM Customers) d"},
        {"the only table deleted", "SELECT * FROM Customers", [&] { source(0, "Customers")->DestroyObject(); },
         ""},
        {"a table added to the empty query", "", [&] { member(0)->AddObjectUI(Regions, QPoint()); },
         "SELECT * FROM Regions"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Builder->SetSQL(c.Sql);
        // This read must come before the change. It fills the trees that the model keeps; without
        // it the read after the change would build everything new and could not reveal a tree left
        // over from before.
        EXPECT_EQ(readAll().constFirst(), c.Sql);
        c.Change();
        // The whole list is kept, not just the SQL, so that the clauses of each member and the
        // statistics are also compared with the reads that follow the dropping of the trees.
        const QStringList read = readAll();
        EXPECT_EQ(read.constFirst(), c.Expected);
        EXPECT_EQ(read.constLast(), c.Expected);
        // The same with every tree made again, and read twice.
        Root()->NotifySQLUpdatedRecursive();
        EXPECT_EQ(readAll(), read);
        EXPECT_EQ(readAll(), read);
    }
}

// A read writes the FROM members that did not change since the last read
// as the text they were written as then. Over a sequence of edits, each read
// is what a second builder writes after the same edits with every result
// tree made again, and what the query's tree gives printed in full.
TEST_F(TvxOperationsTest, EachReadAfterAnEditIsTheFullPrint)
{
    // The providers are declared before the reference builder and so outlive it. The MySQL one is
    // shared by both builders, whereas each has its own universal one.
    TvxUniversalSyntaxProvider otherProvider;
    TvxMYSQLSyntaxProvider mysql;
    TvxQueryBuilderCore reference;
    reference.SetSyntaxProvider(&otherProvider);
    reference.SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    for (TvxQueryBuilderCore *core : {Builder.get(), &reference}) {
        TvxMetadataContainer *catalog = core->MetadataContainer();
        // Builder already has the fixture's tables and relations, so adding them again would
        // double them. The reference starts with an empty catalog and gets the same three tables
        // and two relations here; the code after this block runs for both.
        if (core != Builder.get()) {
            auto table = [&](const QString &AName, const QStringList &AFields) {
                TvxMetadataTable *t = catalog->AddTable(AName);
                for (QString field : AFields) {
                    const bool key = field.endsWith('*');
                    if (key)
                        field.chop(1);
                    t->Fields()->AddField(field)->SetPrimaryKey(key);
                }
                return t;
            };
            TvxMetadataTable *customers = table("Customers", {"ID*", "Name", "RegionID"});
            table("Orders", {"ID*", "CustomerID", "Name"});
            TvxMetadataTable *regions = table("Regions", {"RegionID*", "Title"});
            auto relation = [&](TvxMetadataObject *AKey, const QString &AKeyField, const QString &AChild,
                                const QString &AChildField) {
                TvxMetadataQualifiedNamesList keys(nullptr, core->SQLContext()),
                    children(nullptr, core->SQLContext());
                keys.Add(AKeyField);
                children.Add(AChildField);
                std::unique_ptr<TastTokenIdentifier> child(core->SQLContext()->ParseIdentifierQuoteIfNeed(AChild));
                AKey->OwnRelations()->AddRelation(&keys, nullptr, child.get(), &children, nullptr);
            };
            relation(customers, "ID", "Orders", "CustomerID");
            relation(regions, "RegionID", "Customers", "RegionID");
        }
        // These tables have one plain field and no relations, so they are added beside the joined
        // ones without a link. The FROM clause then has several separate members, some of which
        // stay unchanged while another is edited.
        for (int i = 0; i < 6; ++i)
            catalog->AddTable(QStringLiteral("t%1").arg(i))->Fields()->AddField(QStringLiteral("id"));
        core->LinkOptions()->SetCreateLinksFromRelations(true);
        core->SetSQL("");
    }
    auto member = [](TvxQueryBuilderCore &ACore, int AIndex) {
        return ACore.Query()->PlainUnionSubQueries().at(AIndex);
    };
    auto add = [&](int AMember, const QString &AName) {
        // The inner lambda copies what it uses, because it is stored in the table of edits and
        // runs long after AMember and AName have gone out of scope. It finds the object in the
        // catalog of the builder it is given, so the same edit works on both.
        return [=](TvxQueryBuilderCore &ACore) {
            TvxMetadataObject *object = ACore.MetadataContainer()->FindObjectByFullName(AName);
            ASSERT_TRUE(object);
            member(ACore, AMember)->AddObjectUI(object, QPoint());
        };
    };
    // Reports a name that is not found with EXPECT and not with ASSERT, since the fatal form needs
    // a function that returns void. The name is printed because a failure here usually comes from
    // an alias given by an earlier edit.
    auto source = [&](TvxQueryBuilderCore &ACore, int AMember, const QString &AName) {
        TvxDatasource *found = FindDatasourceNamed(member(ACore, AMember)->FromClause(), AName);
        EXPECT_TRUE(found) << AName.toStdString();
        return found;
    };
    auto server = [](TvxQueryBuilderCore &ACore) { return ACore.SQLContext()->SQLBuilderExpressionForServer(); };
    struct Edit
    {
        // The edits build on one another, unlike the independent cases of the previous test. Their
        // order matters: Orders can be aliased only after it was added, and the settings of the
        // printer stay in force for the edits that follow. A new entry must fit the state its
        // predecessors leave behind.
        const char *Name;
        std::function<void(TvxQueryBuilderCore &)> Change;
    } edits[] = {
        {"Customers added", add(0, "Customers")},
        {"Orders added with its link", add(0, "Orders")},
        {"Regions added with its link", add(0, "Regions")},
        {"t0 added", add(0, "t0")},
        {"t1 added", add(0, "t1")},
        {"Orders aliased", [&](TvxQueryBuilderCore &C) { source(C, 0, "Orders")->SetAlias("o"); }},
        {"t0 deleted", [&](TvxQueryBuilderCore &C) { source(C, 0, "t0")->DestroyObject(); }},
        {"t2 added", add(0, "t2")},
        {"Customers aliased", [&](TvxQueryBuilderCore &C) { source(C, 0, "Customers")->SetAlias("c"); }},
        {"keywords in lower case", [&](TvxQueryBuilderCore &C) { server(C)->SetKeywordFormat(akfLowerCase); }},
        {"t3 added", add(0, "t3")},
        {"every name quoted", [&](TvxQueryBuilderCore &C) { server(C)->SetQuoteIdentifiers(icAll); }},
        {"the FROM list's layout",
         [&](TvxQueryBuilderCore &C) {
             server(C)->MainQueryFormat()->FromClauseFormat()->SetNewLineBeforeComma(true);
             server(C)->SetInnerKeywordInLinks(skPrintAlways);
         }},
        {"a format changed inside an update of the builder",
         [&](TvxQueryBuilderCore &C) {
             // The update is left open when this edit returns, so the reads of this step take
             // place inside it with the new format already set. The next entry closes it, and the
             // two must stay together in this order.
             server(C)->BeginUpdate();
             server(C)->SetKeywordFormat(akfFirstUpper);
         }},
        {"the update ended", [&](TvxQueryBuilderCore &C) { server(C)->EndUpdate(); }},
        {"the dialect changed", [&](TvxQueryBuilderCore &C) { C.SetSyntaxProvider(&mysql); }},
        {"t4 added", add(0, "t4")},
        {"a catalog table renamed", [&](TvxQueryBuilderCore &C) {
             // t1 is in the query at this point. Nothing in the query itself is edited, so the
             // reads show whether a change in the catalog alone is dealt with in a member that was
             // already printed.
             C.MetadataContainer()->FindObjectByFullName("t1")->SetNameStr("t1x");
         }},
        {"Regions deleted", [&](TvxQueryBuilderCore &C) { source(C, 0, "Regions")->DestroyObject(); }},
        {"the dialect back",
         [&](TvxQueryBuilderCore &C) {
             // Each builder goes back to its own provider, told apart by its address. The step
             // also matters for the end of the test: the MySQL provider is a local, while Builder
             // belongs to the fixture and lives longer.
             C.SetSyntaxProvider(&C == Builder.get() ? static_cast<TvxBaseSyntaxProvider *>(Provider.get())
                                                     : &otherProvider);
         }},
        {"a union of two members",
         [&](TvxQueryBuilderCore &C) {
             C.SetSQL("SELECT Customers.Name FROM Customers UNION SELECT Regions.Title FROM Regions");
         }},
        {"Orders added to the first member", add(0, "Orders")},
        {"t0 added to the second member", add(1, "t0")},
        {"t3 added to the second member", add(1, "t3")},
        {"the members swapped", [&](TvxQueryBuilderCore &C) { C.Query()->Move(0, 1); }},
        {"t2 added to the (now) first member", add(0, "t2")},
        {"a derived table", [&](TvxQueryBuilderCore &C) {
             C.SetSQL("SELECT d.Title FROM (SELECT Regions.Title FROM Regions) d");
         }},
        {"Customers added beside it", add(0, "Customers")},
        {"Orders added beside it", add(0, "Orders")},
        {"the derived table's column aliased",
         [&](TvxQueryBuilderCore &C) {
             auto *derived = qobject_cast<TvxDatasourceQuery *>(source(C, 0, "d"));
             derived->Query()->FirstSelect()->SelectList()->Items(0)->SetAliasString("z");
         }},
        {"Regions added", add(0, "Regions")},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(e.Name);
        // Both builders get the same edit before either is read. The trees of the reference are
        // then dropped at each step, while those of Builder are left alone, because what it keeps
        // between reads is the thing under test.
        e.Change(*Builder);
        e.Change(reference);
        const QString read = Builder->SQL();
        reference.Query()->NotifySQLUpdatedRecursive();
        EXPECT_EQ(read, reference.SQL());
        // A third way to the same text: the tree is printed with Builder's own server settings,
        // besides the read that may reuse earlier text and the reference that makes its trees
        // again.
        EXPECT_EQ(read, Root()->GetResultSQL(server(*Builder)));
        EXPECT_EQ(Builder->SQL(), read);
    }
    // Two empty texts would be equal as well, so this makes sure that the sequence ends on a real
    // query.
    EXPECT_FALSE(Builder->SQL().isEmpty());
}

TEST_F(TvxOperationsTest, EqualNamesLinkOnlyWhereAKeyIsInvolvedUnlessTheHandlerSaysSo)
{
    // Links from relations are switched off so that they do not mix with those made from equal
    // names. Customers and Orders share ID and Name; CustomerID and RegionID have no partner of
    // the same name.
    Builder->LinkOptions()->SetCreateLinksFromRelations(false);
    Builder->LinkOptions()->SetCreateLinksByIdenticalFieldNames(true);
    Add(Customers);
    Add(Orders);
    // ID is a key of both; Name of neither.
    EXPECT_EQ(LinkTexts(), QStringList{"Customers.ID = Orders.ID"});

    Builder->SetSQL("");
    QStringList asked;
    // The handler is asked about Name as well, although no link on Name is made without a handler.
    // Setting AAllow to true is what turns that pair into a link. No relation stands behind a pair
    // of equal names, hence the null ARelation.
    Builder->OnLinkCreating = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *, TvxMetadataField *AFrom,
                                  TvxDatasource *, TvxMetadataField *, TvxMetadataRelation *ARelation, bool &AAllow) {
        asked << AFrom->NameStr();
        EXPECT_EQ(ARelation, nullptr);
        AAllow = true;
    };
    int created = 0;
    // Called once for each link that is really made, after the question above was answered, so the
    // count must match the number of allowed pairs.
    Builder->OnLinkCreated = [&](TvxQueryBuilderCore *, TvxLink *ALink) {
        EXPECT_TRUE(ALink);
        ++created;
    };
    Add(Customers);
    Add(Orders);
    EXPECT_EQ(asked, (QStringList{"ID", "Name"}));
    EXPECT_EQ(created, 2);
    EXPECT_EQ(LinkTexts(), (QStringList{"Customers.ID = Orders.ID", "Customers.Name = Orders.Name"}));
}

TEST_F(TvxOperationsTest, EqualNamesAreTheNamesTheNameComparisonTakesAsEqual)
{
    // Case does not count; a longer or otherwise different name does not
    // match; names in other scripts and beyond the 16-bit range meet where
    // the name comparison says they are equal. Each field of the object
    // already there meets the first equal field of the new one.
    TvxMetadataTable *left = Table("LeftT", {"ID*", QString::fromUtf8("ärger"), QString::fromUtf8("Straße"), "Code",
                                             QString::fromUtf8("\U00010400x"), "Note"});
    // note and NOTE both equal the Note of LeftT, and the first one must win. code_x starts like
    // Code but is longer. STRASSE would match only if ß were expanded to two letters. The letters
    // beyond 16 bits take two units each in a QString, so comparing unit by unit would not fold
    // their case.
    TvxMetadataTable *right = Table("RightT", {"id*", QString::fromUtf8("ÄRGER"), "STRASSE", "code_x",
                                               QString::fromUtf8("\U00010428X"), "note", "NOTE"});
    Builder->LinkOptions()->SetCreateLinksByIdenticalFieldNames(true);
    QList<QPair<QString, QString>> asked;
    Builder->OnLinkCreating = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *, TvxMetadataField *AFrom,
                                  TvxDatasource *, TvxMetadataField *ATo, TvxMetadataRelation *, bool &AAllow) {
        asked.append({AFrom->NameStrNotQuoted(), ATo->NameStrNotQuoted()});
        AAllow = true;
    };
    Add(left);
    Add(right);
    // Each field of LeftT meets the field the plain lookup by name finds.
    QList<QPair<QString, QString>> expected;
    // The expected pairs come from the catalog's own lookup, field by field, so the test demands
    // that the link step and FindFieldByName agree. The fixed checks further down anchor some of
    // the pairs, so that a lookup which finds nothing cannot make the test pass.
    for (int i = 0; i < left->Fields()->Count(); ++i) {
        TvxMetadataField *field = left->Fields()->Items(i);
        const int at = right->Fields()->FindFieldByName(field->Name());
        if (at >= 0)
            expected.append({field->NameStrNotQuoted(), right->Fields()->Items(at)->NameStrNotQuoted()});
    }
    EXPECT_EQ(asked, expected);
    EXPECT_TRUE(expected.contains(QPair<QString, QString>("ID", "id")));
    EXPECT_TRUE(expected.contains(QPair<QString, QString>("Note", "note")));
    EXPECT_FALSE(expected.contains(QPair<QString, QString>(QString::fromUtf8("Straße"), "STRASSE")));
    EXPECT_EQ(Links().size(), expected.size());
    // The pair call on its own finds the same pairs, now linked already.
    asked.clear();
    const QList<TvxDatasource *> sources = Member()->FromClause()->GetDatasources();
    ASSERT_EQ(sources.size(), 2);
    // The links exist already, so the call returns 0 and does not even ask the handler. Repeating
    // it must therefore not double a link.
    EXPECT_EQ(Member()->AddIdenticalFieldsLinksForPair(qobject_cast<TvxDataSourceObject *>(sources[0]),
                                                       qobject_cast<TvxDataSourceObject *>(sources[1])),
              0);
    EXPECT_TRUE(asked.isEmpty());
}

// Three data sources share the fields ID and Name, and ID is a key in each, so the equal-name rule
// would link them if it looked at names alone. They all stand for the same catalog object, the
// synonym through the object it refers to, and such pairs are left out.
TEST_F(TvxOperationsTest, TheSameObjectTwiceIsNotJoinedOnItsOwnColumnsAlsoThroughASynonym)
{
    TvxMetadataSynonym *synonym = Catalog->AddSynonym("Clients", "Customers");
    ASSERT_TRUE(synonym);
    ASSERT_EQ(synonym->ReferencedObject(), Customers);
    Builder->LinkOptions()->SetCreateLinksByIdenticalFieldNames(true);
    Add(Customers);
    Add(Customers);
    Add(synonym);
    EXPECT_TRUE(Links().isEmpty()) << LinkTexts().join("; ").toStdString();
}

TEST_F(TvxOperationsTest, VetoedLinksStillCountTheirRelations)
{
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    Builder->OnLinkCreating = [](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *, TvxMetadataField *,
                                 TvxDatasource *, TvxMetadataField *, TvxMetadataRelation *ARelation, bool &AAllow) {
        // Here the proposal comes from a relation, so ARelation is set; for links from equal names
        // it is null. A handler can tell the two sources of a link apart by this.
        EXPECT_TRUE(ARelation);
        AAllow = false;
    };
    Add(Orders);
    auto *customers = qobject_cast<TvxDataSourceObject *>(Member()->AddObject(Customers, nullptr));
    // The returned number counts matching relations as well as created links. With one match and
    // no veto it would be 2, as in the test of the reverse pass above; the veto takes away the
    // link and leaves the relation, which gives 1.
    EXPECT_EQ(Member()->AddFKLinksForObject(customers), 1);
    EXPECT_TRUE(Links().isEmpty());
}

TEST_F(TvxOperationsTest, AVetoOfTheAddingAddsNothing)
{
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    Add(Customers);
    const QString before = Builder->SQL();
    // Installed after Customers is in, so that just the second add is refused. The refusal shows
    // as a null result and not as an exception, and the query text stays as it was.
    Builder->OnBeforeAddDatasource = [](TvxQueryBuilderCore *, TvxUnionSubQuery *, TSQLFromSource *, bool &AAllow,
                                        QPoint &) {
        AAllow = false;
    };
    EXPECT_EQ(Add(Orders), nullptr);
    EXPECT_EQ(Builder->SQL(), before);
}

TEST_F(TvxOperationsTest, AnAddingWhoseLinkStepRaisesLeavesNothingBehind)
{
    Builder->LinkOptions()->SetCreateLinksFromRelations(true);
    Add(Customers);
    const QString before = Builder->SQL();
    // Customers alone creates no link, and the handler is set after it, so the first call comes
    // while Orders is being added. By then both the data source and its link exist, and the
    // exception leaves in the middle of the operation.
    Builder->OnLinkCreated = [](TvxQueryBuilderCore *, TvxLink *) {
        throw EvxQueryBuilderError(QStringLiteral("refused"));
    };
    // The exception must reach the caller with its own text. The checks after it show that the
    // half-finished add was undone: the text is as before and a single data source is left.
    EXPECT_EQ(Message([&] { Add(Orders); }), "refused");
    EXPECT_EQ(Builder->SQL(), before);
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), 1);
}

TEST_F(TvxOperationsTest, OptionsTickFieldsAndShortenAliasesAndTheActiveMemberTakesTheObject)
{
    Builder->FieldsListOptions()->SetSelectAllFieldsByDefault(true);
    Builder->GenerateShortObjectAliases = true;
    Builder->SetSQL("SELECT 1 FROM Regions UNION SELECT 2 FROM Regions");
    TvxUnionSubQuery *first = Root()->PlainUnionSubQueries().at(0);
    TvxUnionSubQuery *second = Root()->PlainUnionSubQueries().at(1);
    // Makes the second member active while the add below is called on the first. The active member
    // receives the object, whichever member the call is made on.
    Root()->SetActiveUnionSubquery(second);
    TvxDatasource *added = first->AddObjectUI(Orders, QPoint(300, 40));
    ASSERT_TRUE(added);
    EXPECT_EQ(added->ParentUnionSubQuery(), second);
    // The point given to the call becomes the position of the box. In the SQL that follows, the
    // three fields of Orders are ticked and qualified by the short alias ord; Orders and Regions
    // have no relation, so they are separated by a comma.
    EXPECT_EQ(added->Left(), 300);
    EXPECT_EQ(Builder->SQL(),
              "SELECT 1 FROM Regions UNION SELECT 2, ord.ID, ord.CustomerID, ord.Name FROM Regions, Orders ord");
}

TEST_F(TvxOperationsTest, AStoredProcedureIsAddedAsACallAliasedByItsName)
{
    Builder->SetWorkOffline(true);
    Catalog->AddProcedure("Sales_Report");
    TvxDatasource *added = Add(Catalog->FindProcedureByFullName(QStringLiteral("Sales_Report")));
    ASSERT_TRUE(added);
    // The alias is the procedure's name followed by an underscore, so it differs from the name
    // itself.
    EXPECT_EQ(added->Alias(), "Sales_Report_");
}

TEST_F(TvxOperationsTest, AddObjectWithFKLinksAlwaysAndEqualNamesByOption)
{
    Member()->AddObject("Customers");
    // This call creates links from relations whatever the option for them says, whereas equal
    // names are linked only when their option is on, as the second half shows.
    Member()->AddObjectWithFK("Orders");
    EXPECT_EQ(LinkTexts(), QStringList{"Customers.ID = Orders.CustomerID"});
    Builder->SetSQL("");
    Builder->LinkOptions()->SetCreateLinksByIdenticalFieldNames(true);
    Member()->AddObject("Customers");
    Member()->AddObjectWithFKAt("Orders", QPoint(200, 20), "o");
    // The link from the relation comes first, then the one from the equal names. Name occurs in
    // both tables but is a key in neither, so it gives no link. The alias passed to the call is
    // the name used in the texts.
    EXPECT_EQ(LinkTexts(), (QStringList{"Customers.ID = o.CustomerID", "Customers.ID = o.ID"}));
}

// ---------------------------------------------------------------------------
// Union member menus

TEST_F(TvxOperationsTest, TheUnionButtonMenuOfALoneSelectOffersNoMoveAndNoRemove)
{
    Builder->SetSQL("SELECT 1");
    // The captions are compared up to the seventh, so entries may follow them without breaking
    // this test. With a single member there is nothing to change places with and nothing that may
    // be removed, while adding a member is still offered.
    TvxPopupMenu *menu = Member()->GetPopupMenu(nullptr);
    EXPECT_EQ(menu->Captions().mid(0, 7), (QStringList{"Move Left", "Move Right", "-", "New Union Sub-Query",
                                                       "Copy Union Sub-Query", "Enclose In Brackets", "Remove"}));
    EXPECT_FALSE(menu->Items()->Find("Move Left")->Enabled);
    EXPECT_FALSE(menu->Items()->Find("Move Right")->Enabled);
    EXPECT_FALSE(menu->Items()->Find("Remove")->Enabled);
    EXPECT_TRUE(menu->Items()->Find("New Union Sub-Query")->Enabled);
}

TEST_F(TvxOperationsTest, UnionCommandsChangeTheTreeAndKeepOneOperatorBetweenMembers)
{
    struct Case
    {
        // Operators keep their places while members move: in 1 UNION 2 EXCEPT 3, moving 2 to the
        // left gives 2 UNION 1 EXCEPT 3. A member that moves out of its brackets gets a UNION of
        // its own, and brackets left empty by the move disappear.
        const char *Sql;
        // The index in the list of plain members, which looks into brackets: in 1 UNION (2 UNION
        // ALL 3), index 1 is the SELECT 2 inside the brackets. It refers to the state before the
        // command.
        int Member;
        std::function<void(TvxUnionSubQuery *)> Command;
        const char *Expected;
    } cases[] = {
        {"SELECT 1 UNION SELECT 2 EXCEPT SELECT 3", 1, [](TvxUnionSubQuery *m) { m->MoveLeftClick(); },
         "SELECT 2 UNION SELECT 1 EXCEPT SELECT 3"},
        {"SELECT 1 UNION SELECT 2 EXCEPT SELECT 3", 0, [](TvxUnionSubQuery *m) { m->MoveRightClick(); },
         "SELECT 2 UNION SELECT 1 EXCEPT SELECT 3"},
        {"SELECT 1 UNION SELECT 2", 0, [](TvxUnionSubQuery *m) { m->MoveLeftClick(); }, "SELECT 1 UNION SELECT 2"},
        {"SELECT 1 UNION (SELECT 2 UNION ALL SELECT 3)", 1, [](TvxUnionSubQuery *m) { m->MoveLeftClick(); },
         "SELECT 1 UNION SELECT 2 UNION (SELECT 3)"},
        {"SELECT 1 UNION (SELECT 2)", 1, [](TvxUnionSubQuery *m) { m->MoveLeftClick(); }, "SELECT 1 UNION SELECT 2"},
        {"SELECT 1 UNION SELECT 2", 1, [](TvxUnionSubQuery *m) { m->EncloseInBracketsClick(); },
         "SELECT 1 UNION (SELECT 2)"},
        {"SELECT 1 UNION SELECT 2", 0, [](TvxUnionSubQuery *m) { m->RemoveUnionSubQueryClick(); }, "SELECT 2"},
        {"SELECT 1", 0, [](TvxUnionSubQuery *m) { m->RemoveUnionSubQueryClick(); }, "SELECT 1"},
    };
    for (const Case &c : cases) {
        Builder->SetSQL(c.Sql);
        // The member is looked up after loading, as each case has its own. A command that has no
        // meaning there leaves the text alone: moving the first member left or removing the only
        // one gives back the loaded SQL.
        c.Command(Root()->PlainUnionSubQueries().at(c.Member));
        EXPECT_EQ(Builder->SQL(), c.Expected) << c.Sql;
    }
}

TEST_F(TvxOperationsTest, NewAndCopiedMembersBecomeActiveAndTheCopyKeepsItsBoxes)
{
    Builder->SetSQL("SELECT a.x FROM a WHERE a.x > 1");
    ASSERT_TRUE(FindDatasourceNamed(Member()->FromClause(), "a"))
        << Builder->SQL().toStdString() << " " << Member()->FromClause()->GetDatasources().size();
    Member()->NewUnionSubQueryClick();
    EXPECT_EQ(Root()->PlainUnionSubQueries().size(), 2);
    // The new member is placed after the existing one and becomes active, so the next object added
    // would go into it.
    EXPECT_EQ(Member(), Root()->PlainUnionSubQueries().at(1));

    Builder->SetSQL("");
    Builder->SetSQL("SELECT a.x FROM a WHERE a.x > 1");
    // The position is not part of the SQL text, so the copy can have it only if the copying
    // carries it over from the original box. A value set by hand tells this apart from a place
    // chosen by the layout.
    FindDatasourceNamed(Member()->FromClause(), "a")->SetLeft(140);
    TvxUnionSubQuery *copy = Member()->CopyUnionSubQueryClick();
    ASSERT_TRUE(copy);
    EXPECT_EQ(Member(), copy);
    EXPECT_EQ(Builder->SQL(), "SELECT a.x FROM a WHERE a.x > 1 UNION SELECT a.x FROM a WHERE a.x > 1");
    EXPECT_EQ(FindDatasourceNamed(copy->FromClause(), "a")->Left(), 140);
}

TEST_F(TvxOperationsTest, TheDesignPaneMenuListsTheUsableCommonTableExpressions)
{
    UseCteDialect();
    // The main query reads c1 before an expression of that name exists; the three are then added
    // in order, so c3 comes last. The text of the third one varies because its number of SELECTs
    // decides whether it may refer to itself.
    auto load = [&](const char *AThird) {
        Builder->SetSQL("");
        Builder->SetSQL("SELECT * FROM c1");
        Root()->AddNewCTE("SELECT 1 AS x", "c1");
        Root()->AddNewCTE("SELECT 2 AS y", "c2");
        Root()->AddNewCTE(AThird, "c3");
    };
    load("SELECT 3 AS z");
    TvxPopupMenu *menu = Member()->GetPopupMenuWA(nullptr);
    EXPECT_EQ(menu->Captions().mid(0, 7),
              (QStringList{"Hide unused fields", "Show unused fields", "Add Object", "Add Derived Table",
                           "Add Common Table Expression", "Union", "Properties..."}));
    TvxMenuItem *cte = menu->Items()->Find("Add Common Table Expression");
    ASSERT_TRUE(cte);
    QStringList captions;
    for (int i = 0; i < cte->Count(); ++i)
        captions << cte->Items(i)->Caption;
    EXPECT_EQ(captions, (QStringList{"Add New Common Table Expression", "c1", "c2", "c3"}));
    // The item adds a reference, aliased where the name is taken.
    cte->Find("c1")->Click();
    // c1 is already in the FROM clause, so the second reference gets the alias c11, made from the
    // name and a 1. The first reference is not touched.
    EXPECT_EQ(Builder->SQL(),
              "WITH c1 AS (SELECT 1 AS x), c2 AS (SELECT 2 AS y), c3 AS (SELECT 3 AS z) SELECT * FROM c1, c1 c11");

    // Inside the third one: the two before it; with recursion in its second
    // SELECT also itself.
    load("SELECT 3 AS z UNION SELECT 4");
    TvxSubQuery *third = nullptr;
    for (TvxSubQuery *q : Builder->SubQueries()->GetList())
        if (q->IsSubQueryCTE() && q->SubQueryCTEIndex() == 2)
            third = q;
    ASSERT_TRUE(third);
    auto names = [](const QList<TSQLWithClauseItem *> &AItems) {
        QStringList result;
        for (TSQLWithClauseItem *item : AItems)
            result << item->Name.get()->Token();
        return result;
    };
    // An expression sees those defined before it. The first SELECT of c3 therefore has c1 and c2,
    // and only its second SELECT, the recursive part, may use c3 as well.
    EXPECT_EQ(names(third->PlainUnionSubQueries().at(0)->UsableCTEs()), (QStringList{"c1", "c2"}));
    EXPECT_EQ(names(third->PlainUnionSubQueries().at(1)->UsableCTEs()), (QStringList{"c1", "c2", "c3"}));

    // A new one while editing the third goes before it and is read there.
    TvxDataSourceObject *added = third->PlainUnionSubQueries().at(0)->AddNewCteClick();
    ASSERT_TRUE(added);
    // The new expression is inserted at index 2 and moves c3 to index 3. It has to stand before
    // c3, because c3 now reads it.
    TSQLWithClause *with = Root()->SubQueryAST()->WithClause.get();
    ASSERT_EQ(with->Count(), 4);
    EXPECT_EQ(with->Items(2)->Name.get()->Token(), added->ObjectName());
}

TEST_F(TvxOperationsTest, ADialectWithoutUnionsOrBracketsDisablesTheirCommands)
{
    // Differs from the universal dialect in these two answers alone, so the disabled menu items
    // follow from them and not from another trait of the dialect.
    class TNoUnions : public TvxUniversalSyntaxProvider
    {
    public:
        bool IsSupportUnions() const override { return false; }
        bool IsSupportBracketsInUnions() const override { return false; }
    } provider;
    Builder->SetSyntaxProvider(&provider);
    Builder->SetSQL("SELECT 1");
    TvxPopupMenu *menu = Member()->GetPopupMenu(nullptr);
    EXPECT_FALSE(menu->Items()->Find("New Union Sub-Query")->Enabled);
    EXPECT_FALSE(menu->Items()->Find("Copy Union Sub-Query")->Enabled);
    EXPECT_FALSE(menu->Items()->Find("Enclose In Brackets")->Enabled);
    // The provider is a local of this test and is destroyed before the fixture's builder, so the
    // builder must be given the fixture's provider again before the test ends.
    Builder->SetSyntaxProvider(Provider.get());
}

// ---------------------------------------------------------------------------
// Data-source menus and linked objects

TEST_F(TvxOperationsTest, OneOfSeveralSelectedBoxesGetsTheSelectionMenu)
{
    Builder->SetSQL("SELECT * FROM Customers, Orders");
    TvxDatasource *customers = FindDatasourceNamed(Member()->FromClause(), "Customers");
    TvxDatasource *orders = FindDatasourceNamed(Member()->FromClause(), "Orders");
    // One selected box still gets its own menu. The selection menu appears once a second box is
    // selected, whichever of the two is asked, and the object menu returns when the selection is
    // back to one.
    Member()->SelectDataSource(customers, true);
    EXPECT_EQ(customers->GetPopupMenu(nullptr)->Captions().at(0), "Filter fields by name");
    Member()->SelectDataSource(orders, true);
    EXPECT_EQ(customers->GetPopupMenu(nullptr)->Captions().mid(0, 6),
              (QStringList{"Wrap into derived table", "Delete selected objects", "-", "Hide unused fields",
                           "Show unused fields", "Autofit Objects Height"}));
    TvxPopupMenu *single = FindDatasourceNamed(Member()->FromClause(), "Orders")->GetPopupMenu(nullptr);
    EXPECT_EQ(single->Captions().at(0), "Wrap into derived table");
    Member()->SelectDataSource(orders, false);
    TvxPopupMenu *objectMenu = customers->GetPopupMenu(nullptr);
    EXPECT_EQ(objectMenu->Captions().mid(0, 11),
              (QStringList{"Filter fields by name", "Hide unused fields", "Check all", "Uncheck all",
                           "Wrap into derived table", "-", "Remove", "Add Linked object", "Properties...",
                           "Autofit Object Height", "-"}));
    objectMenu->Items()->Find("Check all")->Click();
    // Ticking the fields replaces the star by the three columns of Customers. Orders contributes
    // no columns but stays in the FROM clause.
    EXPECT_EQ(Builder->SQL(), "SELECT Customers.ID, Customers.Name, Customers.RegionID FROM Customers, Orders");
}

// The list shows first the objects that Customers refers to, then a separator, then those that
// refer to it. Orders is reached by two relations, so it has two entries told apart by its own
// fields CustomerID and ID.
TEST_F(TvxOperationsTest, TheLinkedObjectsListGroupsRelationsByPartner)
{
    Relation(Customers, {"ID"}, "Orders", {"ID"});
    Builder->SetSQL("SELECT * FROM Customers INNER JOIN Orders ON Customers.ID = Orders.CustomerID");
    TvxDatasource *customers = FindDatasourceNamed(Member()->FromClause(), "Customers");
    TvxPopupMenu *menu = customers->GetPopupMenu(nullptr);
    TvxMenuItem *linked = menu->Items()->Find("Add Linked object");
    ASSERT_TRUE(linked && linked->Enabled);
    QStringList captions;
    // A plus is added for a checked item. The loaded query joins on CustomerID, so just that
    // relation of the two with Orders is marked as already linked.
    for (int i = 0; i < linked->Count(); ++i)
        captions << linked->Items(i)->Caption + (linked->Items(i)->Checked ? "+" : "");
    // Referenced: Regions (same names); referencing: Orders by two relations.
    EXPECT_EQ(captions, (QStringList{"Regions", "-", "Orders (CustomerID)+", "Orders (ID)"}));
    EXPECT_EQ(linked->Items(0)->Tag, 1);
    EXPECT_EQ(linked->Items(2)->ImageIndex, 0);

    // A data source without a catalog object, and an object without
    // relations.
    Builder->SetSQL("SELECT * FROM Nothing");
    TvxMenuItem *none = FindDatasourceNamed(Member()->FromClause(), "Nothing")
                            ->GetPopupMenu(nullptr)
                            ->Items()
                            ->Find("Add Linked object");
    // Nothing is in the catalog is a different case from having no relations: here the item itself
    // is disabled and has no children, while for Lonely it holds a disabled line that says so.
    EXPECT_FALSE(none->Enabled);
    EXPECT_EQ(none->Count(), 0);
    Table("Lonely", {"ID*"});
    Builder->SetSQL("SELECT * FROM Lonely");
    TvxMenuItem *lonely = FindDatasourceNamed(Member()->FromClause(), "Lonely")
                              ->GetPopupMenu(nullptr)
                              ->Items()
                              ->Find("Add Linked object");
    ASSERT_EQ(lonely->Count(), 2);
    EXPECT_EQ(lonely->Items(1)->Caption, "No linked objects");
    EXPECT_FALSE(lonely->Items(1)->Enabled);
}

TEST_F(TvxOperationsTest, ALinkedObjectIsFoundWhenLinkedOnEveryPairElseAddedAndLinked)
{
    // With this option a new data source comes with its fields ticked, which is checked below
    // through the three fields of Orders. It does not change Customers, which was loaded from SQL.
    Builder->FieldsListOptions()->SetSelectAllFieldsByDefault(true);
    Builder->SetSQL("SELECT * FROM Customers");
    TvxDatasource *customers = FindDatasourceNamed(Member()->FromClause(), "Customers");
    auto clickOrders = [&] {
        TvxMenuItem *linked = customers->GetPopupMenu(nullptr)->Items()->Find("Add Linked object");
        // With the fixture's single relation the entry is named after the key field, although the
        // link uses Orders.CustomerID. A second relation between the two tables changes these
        // captions, as the test above shows. The handler is called directly because its returned
        // data source is what the test compares.
        return customers->AddLinkedObjectHandler(linked->Find("Orders (ID)"));
    };
    TvxDatasource *orders = clickOrders();
    ASSERT_TRUE(orders);
    EXPECT_EQ(LinkTexts(), QStringList{"Customers.ID = Orders.CustomerID"});
    EXPECT_EQ(orders->CheckedFields().size(), 3);
    // Linked on every pair already: found, nothing added.
    EXPECT_EQ(clickOrders(), orders);
    // The second call returned the same object, and the count confirms that no further copy was
    // added beside it.
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), 2);
    // From the child's side: Customers is already there and linked.
    TvxMenuItem *fromOrders = orders->GetPopupMenu(nullptr)->Items()->Find("Add Linked object");
    EXPECT_EQ(orders->AddLinkedObjectHandler(fromOrders->Find("Customers (ID)")), customers);
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), 2);
}

TEST_F(TvxOperationsTest, LinkItemsFollowThePendingStartField)
{
    // Without a box there is no focused field, hence no link items.
    Builder->SetSQL("SELECT * FROM Customers, Orders");
    TvxDatasource *customers = FindDatasourceNamed(Member()->FromClause(), "Customers");
    TvxDatasource *orders = FindDatasourceNamed(Member()->FromClause(), "Orders");
    EXPECT_FALSE(customers->GetPopupMenu(nullptr)->Captions().join("|").contains("Start Link"));
    // The start and the link themselves.
    Member()->SetStartFieldLink(customers, customers->Fields()->Items(0));
    // Index 1 is CustomerID, by the field order given in the fixture. The link runs from the
    // pending start to the field given here, so Customers.ID comes first. Creating it also clears
    // the pending start, otherwise the next link would begin at Customers again.
    TvxLink *link = Member()->CreateFieldLink(orders, orders->Fields()->Items(1));
    ASSERT_TRUE(link);
    EXPECT_EQ(link->LinkExpressionString(), "Customers.ID = Orders.CustomerID");
    EXPECT_EQ(Member()->StartFieldLinkDataSource(), nullptr);
}

// ---------------------------------------------------------------------------
// Derived tables from data sources already here

TEST_F(TvxOperationsTest, WrappingTwoLinkedSourcesExportsWhatTheRestReadsAndRenamesClashes)
{
    Builder->SetSQL("SELECT Orders.Name, Customers.Name AS cn, Regions.Title FROM Orders INNER JOIN Customers ON "
                    "Customers.ID = Orders.CustomerID INNER JOIN Regions ON Regions.RegionID = Customers.RegionID");
    // The order of the list is not that of the FROM clause. The join inside the derived table
    // still keeps the order of the query: Orders first, then Customers.
    QList<TvxDatasource *> list{FindDatasourceNamed(Member()->FromClause(), "Customers"),
                                FindDatasourceNamed(Member()->FromClause(), "Orders")};
    ASSERT_TRUE(Member()->CanWrapInSubQuery(list));
    TvxDatasourceQuery *derived = Member()->WrapInSubQuery(list, QString(), QPoint(40, 30));
    ASSERT_TRUE(derived);
    // The list is changed by the call: the two wrapped sources are replaced by the derived table.
    // The old pointers must not be used after it.
    EXPECT_EQ(list, QList<TvxDatasource *>{derived});
    EXPECT_EQ(derived->Left(), 40);
    // Only columns read outside are exported: RegionID for the remaining join and the two names
    // for the SELECT list. Both are called Name, so each gets its table's name as prefix, while
    // RegionID has no clash and keeps its own. The empty name passed to the call leads to Query1.
    EXPECT_EQ(Builder->SQL(),
              "SELECT Query1.Orders_Name, Query1.Customers_Name AS cn, Regions.Title FROM (SELECT Customers.RegionID, "
              "Orders.Name AS Orders_Name, Customers.Name AS Customers_Name FROM Orders INNER JOIN Customers ON "
              "Customers.ID = Orders.CustomerID) Query1 INNER JOIN Regions ON Regions.RegionID = Query1.RegionID");
}

TEST_F(TvxOperationsTest, SelectionsThatCannotBeWrapped)
{
    Builder->SetSQL("SELECT * FROM a LEFT JOIN b ON a.x = b.x INNER JOIN c ON a.y = c.y, d");
    TvxDatasourceGroup *from = Member()->FromClause();
    auto ds = [&](const char *AName) {
        return FindDatasourceNamed(from, AName);
    };
    EXPECT_FALSE(Member()->CanWrapInSubQuery({}));
    EXPECT_TRUE(Member()->CanWrapInSubQuery({ds("a")}));
    // The joins crossing the border of {a} differ in kind: LEFT (b) and INNER (c).
    EXPECT_FALSE(Member()->CanWrapInSubQuery({ds("b"), ds("c")}));
    // With a and b both inside, the LEFT join lies within the selection, and the INNER join to c
    // is the one that crosses its border, so a single kind of join is left to rebuild outside.
    EXPECT_TRUE(Member()->CanWrapInSubQuery({ds("a"), ds("b")}));
    // Two different members.
    Builder->SetSQL("SELECT * FROM a UNION SELECT * FROM b");
    QList<TvxDatasource *> mixed{FindDatasourceNamed(Root()->PlainUnionSubQueries().at(0)->FromClause(), "a"),
                                 FindDatasourceNamed(Root()->PlainUnionSubQueries().at(1)->FromClause(), "b")};
    EXPECT_FALSE(Member()->CanWrapInSubQuery(mixed));
    const QString before = Builder->SQL();
    // Message returns this fixed text when nothing was thrown, so the check demands an exception
    // without tying the test to its wording. The refusal must come before any change, as the next
    // line verifies.
    EXPECT_NE(Message([&] { Member()->WrapInSubQuery(mixed, QString(), QPoint()); }), "<no exception>");
    EXPECT_EQ(Builder->SQL(), before);
}

// Rows of a query on the test servers' SQLite file, sorted.
QStringList Rows(QSqlDatabase &ADatabase, const QString &ASql)
{
    QSqlQuery query(ADatabase);
    // A failing statement gives a list with one line that starts with "error: ", so the text of
    // the database error appears in the comparison that fails.
    if (!query.exec(ASql))
        return {QStringLiteral("error: ") + query.lastError().text()};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Values are compared as text. A NULL from the outer side of a LEFT JOIN becomes an empty
        // string here and cannot be told from a stored empty one.
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QStringLiteral("|"));
    }
    // The queries have no ORDER BY, so the database may return the rows of the wrapped form in
    // another order. Sorting makes the comparison one of contents, with duplicates still counted.
    rows.sort();
    return rows;
}

TEST_F(TvxOperationsTest, AWrappedQueryReturnsTheSameRowsOnSQLite)
{
    const QString file = vxqbtest::ServerSetting(QStringLiteral("VXQB_SQLITE_DATABASE"));
    ASSERT_FALSE(file.isEmpty()) << "SQLite test server is not running: start it with scripts/test-servers start "
                                    "(no VXQB_SQLITE_DATABASE)";
    // A unique connection name keeps this connection apart from others in the process, including
    // one left by an earlier run of the test.
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block ends before the connection is removed by name: Qt requires that no
        // QSqlDatabase object still uses it at that moment, so the handle must go out of scope
        // first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        struct Case
        {
            const char *Sql;
            // Names as they appear in the query, so aliases where there are some. The last case
            // wraps just the optional side of a LEFT JOIN, which has to stay optional outside;
            // otherwise customers without orders would be lost.
            QStringList Wrap;
        } cases[] = {
            {"SELECT customers.name, orders.id, orders.amount FROM customers INNER JOIN orders ON customers.id = "
             "orders.customer_id",
             {"customers", "orders"}},
            {"SELECT c.id, c.name, o.id FROM customers c LEFT JOIN orders o ON c.id = o.customer_id", {"c", "o"}},
            {"SELECT c.name, o.amount FROM customers c LEFT JOIN orders o ON c.id = o.customer_id WHERE c.balance >= 0",
             {"o"}},
        };
        for (const Case &c : cases) {
            Builder->SetSQL(c.Sql);
            const QStringList before = Rows(db, Builder->SQL());
            // Two empty results would be equal whatever the wrapping did, so each query must
            // return something from the test data.
            ASSERT_FALSE(before.isEmpty()) << c.Sql;
            QList<TvxDatasource *> list;
            for (const QString &ds : c.Wrap)
                list << FindDatasourceNamed(Member()->FromClause(), ds);
            ASSERT_TRUE(Member()->WrapInSubQuery(list, QString(), QPoint()));
            const QString wrapped = Builder->SQL();
            // Makes sure that a derived table was really written; an unchanged query would return
            // the same rows and pass the comparison below.
            EXPECT_TRUE(wrapped.contains("(SELECT")) << wrapped.toStdString();
            EXPECT_EQ(Rows(db, wrapped), before) << wrapped.toStdString();
            // The text parses back to the same query.
            Builder->SetSQL(wrapped);
            EXPECT_EQ(Builder->SQL(), wrapped);
        }
        // One data source converted.
        Builder->SetSQL("SELECT customers.name FROM customers WHERE customers.id > 0");
        const QStringList before = Rows(db, Builder->SQL());
        // The shorter way for a single source. Here the column in the WHERE clause must be
        // exported too, not just the selected one, or the condition could no longer be evaluated
        // outside.
        TvxDatasourceQuery *derived =
            Member()->ConvertDatasourceToDerivedTable(FindDatasourceNamed(Member()->FromClause(), "customers"));
        ASSERT_TRUE(derived);
        EXPECT_EQ(Rows(db, Builder->SQL()), before) << Builder->SQL().toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

// ---------------------------------------------------------------------------
// Pages of common table expressions and derived tables

TEST_F(TvxOperationsTest, TheCtePageMenuRenamesAndAddsTheExpressionToTheCurrentSubQuery)
{
    LoadCteQuery();
    TvxSubQuery *cte = nullptr;
    for (TvxSubQuery *q : Builder->SubQueries()->GetList())
        if (q->IsSubQueryCTE())
            cte = q;
    ASSERT_TRUE(cte);
    TvxPopupMenu *menu = cte->GetPopupMenu(nullptr);
    EXPECT_EQ(menu->Captions().mid(0, 5),
              (QStringList{"Rename CTE...", "Usages...", "-", "Delete CTE", "Add to current subquery"}));
    // Without an input box the rename changes nothing; with one it renames
    // every reference.
    menu->Items()->Find("Rename CTE...")->Click();
    EXPECT_EQ(Builder->SQL(), "WITH c AS (SELECT 1 AS x) SELECT * FROM c, c AS y");
    // The box is offered the present name and returns the new one through the same argument; true
    // stands for a confirmed box. Without a handler the click above left the query as it was.
    Builder->OnInputQuery = [](const QString &ACaption, const QString &, QString &AValue) {
        EXPECT_EQ(ACaption, "Rename CTE");
        EXPECT_EQ(AValue, "c");
        AValue = "d";
        return true;
    };
    cte->GetPopupMenu(nullptr)->Items()->Find("Rename CTE...")->Click();
    // The definition and both references change together, whereas y stays, as it is an alias and
    // not the name of the expression.
    EXPECT_EQ(Builder->SQL(), "WITH d AS (SELECT 1 AS x) SELECT * FROM d, d AS y");
    cte->GetPopupMenu(nullptr)->Items()->Find("Add to current subquery")->Click();
    // The name d is taken by the first reference, so the new one gets d1. The menu is asked for
    // again at each click and not reused after the query has changed.
    EXPECT_EQ(Builder->SQL(), "WITH d AS (SELECT 1 AS x) SELECT * FROM d, d AS y, d d1");
    // While its own first SELECT is edited the item is not offered.
    Builder->SetActiveSubQuery(cte);
    EXPECT_FALSE(cte->GetPopupMenu(nullptr)->Items()->Find("Add to current subquery"));
}

// The name check ignores case: "T" is refused because the query has t. The refusal returns false
// and reports through OnShowError, without an exception and without changing the SQL. An empty
// name is no error but makes the model choose one that starts with "Query".
TEST_F(TvxOperationsTest, ADerivedTableIsRenamedUnlessTheNameIsTaken)
{
    Builder->SetSQL("SELECT * FROM (SELECT 1 AS x) q, t");
    auto *derived = qobject_cast<TvxDatasourceQuery *>(FindDatasourceNamed(Member()->FromClause(), "q"));
    ASSERT_TRUE(derived && derived->Query());
    TvxPopupMenu *menu = derived->Query()->GetPopupMenu(nullptr);
    EXPECT_EQ(menu->Captions(), QStringList{"Rename"});
    QStringList errors;
    Builder->OnShowError = [&](const QString &AText) {
        errors << AText;
    };
    EXPECT_FALSE(derived->Query()->RenameDerivedTableTo("T"));
    EXPECT_EQ(errors, QStringList{"Alias \"T\" already exists"});
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM (SELECT 1 AS x) q, t");
    EXPECT_TRUE(derived->Query()->RenameDerivedTableTo("r"));
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM (SELECT 1 AS x) r, t");
    EXPECT_TRUE(derived->Query()->RenameDerivedTableTo(""));
    EXPECT_TRUE(derived->Alias().startsWith("Query")) << derived->Alias().toStdString();
}

} // namespace
