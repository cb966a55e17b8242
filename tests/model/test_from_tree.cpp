// The FROM tree: data sources and join groups loaded from SQL, aliases and
// captions, deleting data sources, dialect changes and the reordering that
// keeps members, brackets and join kinds in step with the links.

#include "model_fixture.h"

#include <iterator>
#include <random>

#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxIndexedList.h"
#include "model/vxLink.h"
#include "model/vxSelectList.h"
#include "platform/XmlDom.h"
#include "core/vxXMLHelpers.h"

namespace {
// The universal dialect with the join capabilities a test asks for.
class TvxJoinsProvider : public TvxUniversalSyntaxProvider
{
public:
    bool ForceBinary = false;
    bool RightJoins = true;
    bool AnsiJoins = true;
    bool IsForceBinaryANSIJoins() const override { return ForceBinary; }
    bool IsSupportRightANSIJoin() const override { return RightJoins; }
    bool IsSupportANSIJoins() const override { return AnsiJoins; }
};

class TvxFromTreeTest : public TvxModelTest
{
protected:
    TvxUnionSubQuery *Member() const { return Root()->FirstSelect(); }
    TvxDatasourceGroup *From() const { return Member()->FromClause(); }
    TvxDatasource *Source(const QString &AName) const
    {
        TvxDatasource *ds = FindDatasourceNamed(From(), AName);
        if (!ds)
            ADD_FAILURE() << "no data source " << AName.toStdString();
        return ds;
    }
    // The shape of a group: names of its data sources, nested groups in
    // brackets.
    static QString Shape(TvxDatasourceGroup *AGroup)
    {
        QStringList parts;
        for (int i = 0; i < AGroup->Count(); ++i) {
            TvxDatasourceBase *item = AGroup->Items(i);
            if (auto *group = qobject_cast<TvxDatasourceGroup *>(item)) {
                parts << "(" + Shape(group) + ")";
            } else {
                std::unique_ptr<TastTokenIdentifier> id(GetDatasourceIdentifier(item->FromSource()));
                parts << (id ? id->Token() : QStringLiteral("?"));
            }
        }
        return parts.join(", ");
    }
    void UseJoins() { Builder->SetSyntaxProvider(&Joins); }

    TvxJoinsProvider Joins;
};
} // namespace

TEST_F(TvxFromTreeTest, FromClauseLoadsIntoDataSourcesAndGroups)
{
    const QString sql = "SELECT * FROM a, (b INNER JOIN c ON b.x = c.x) LEFT OUTER JOIN d ON c.y = d.y, "
                        "(SELECT 1 AS one) q";
    Builder->SetSQL(sql);
    EXPECT_EQ(Shape(From()), "a, (b, c), d, q");
    ASSERT_EQ(From()->Count(), 4);
    EXPECT_TRUE(qobject_cast<TvxDataSourceObject *>(From()->Items(0)));
    auto *nested = qobject_cast<TvxDatasourceGroup *>(From()->Items(1));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->FromClause(), From());
    EXPECT_EQ(nested->Group(), From());
    EXPECT_EQ(nested->LinksCount(), 1);
    EXPECT_TRUE(From()->ContainsDatasource(Source("c"), true));
    EXPECT_FALSE(From()->ContainsDatasource(Source("c"), false));
    EXPECT_TRUE(From()->IsDatasourceBefore(Source("b"), Source("d")));
    EXPECT_FALSE(From()->IsDatasourceBefore(Source("d"), Source("d")));

    // The derived table is a query of the model, edited on its own page.
    auto *derived = qobject_cast<TvxDatasourceQuery *>(Source("q"));
    ASSERT_TRUE(derived);
    ASSERT_TRUE(derived->Query());
    EXPECT_EQ(derived->Query()->SubQueryDerivedTable(), derived);
    EXPECT_EQ(derived->DatasourceType(), dtSubQuery);
    EXPECT_EQ(derived->Fields()->Count(), 1);

    // Every data source knows its union member; the FROM node points back.
    for (TvxDatasource *ds : From()->GetDatasources()) {
        EXPECT_EQ(ds->ParentUnionSubQuery(), Member());
        EXPECT_EQ(ModelObjectOf(ds->FromSource()), ds);
        EXPECT_EQ(From()->FindDatasourceByAST(ds->FromSource()), ds);
    }
    EXPECT_EQ(Builder->SQL(), sql);
}

TEST_F(TvxFromTreeTest, AddedObjectsGetUniqueAliases)
{
    Builder->SetSQL("SELECT * FROM orders");
    QStringList aliases;
    for (int i = 0; i < 3; ++i) {
        TvxDataSourceObject *ds = Member()->AddObject("Orders");
        ASSERT_TRUE(ds);
        aliases << ds->Alias();
    }
    // orders already stands in the block: letter case does not make a name free.
    EXPECT_EQ(aliases, QStringList({"Orders1", "Orders2", "Orders3"}));

    Builder->SetSQL("SELECT 1");
    aliases.clear();
    for (int i = 0; i < 3; ++i)
        aliases << Member()->AddObject("Orders")->Alias();
    EXPECT_EQ(aliases, QStringList({"", "Orders1", "Orders2"}));
    EXPECT_EQ(Builder->SQL(), "SELECT 1 FROM Orders, Orders Orders1, Orders Orders2");

    // A derived table without alias is a Query, a nameless source an Object.
    TvxDatasource *derived = Member()->AddFromExpression("(SELECT 2 AS two)");
    ASSERT_TRUE(qobject_cast<TvxDatasourceQuery *>(derived));
    EXPECT_EQ(derived->Alias(), "Query");
    EXPECT_EQ(Member()->AddFromExpression("(SELECT 3 AS three)")->Alias(), "Query1");
    EXPECT_EQ(Member()->AddDerivedTable()->Alias(), "Query2");
    EXPECT_EQ(Message([&] { Member()->AddFromExpression("1 +"); }).isEmpty(), false);
}

TEST_F(TvxFromTreeTest, AddingCanBeVetoedAndMoved)
{
    Builder->SetSQL("SELECT 1");
    int after = 0;
    Builder->OnBeforeAddDatasource = [](TvxQueryBuilderCore *, TvxUnionSubQuery *, TSQLFromSource *ANode,
                                        bool &AAllow, QPoint &APos) {
        std::unique_ptr<TastTokenIdentifier> id(GetDatasourceIdentifier(ANode));
        AAllow = id->Token() != "secret";
        APos = QPoint(40, 50);
    };
    Builder->OnAfterAddDatasource = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *) { ++after; };
    EXPECT_EQ(Member()->AddObject("secret"), nullptr);
    EXPECT_EQ(after, 0);
    TvxDataSourceObject *ds = Member()->AddObject("shop");
    ASSERT_TRUE(ds);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(ds->Left(), 40);
    EXPECT_EQ(ds->Top(), 50);
    EXPECT_EQ(Builder->SQL(), "SELECT 1 FROM shop");
}

TEST_F(TvxFromTreeTest, VetoedDeletionLeavesTheDataSourceWhole)
{
    Builder->SetSQL("SELECT a.x, b.y FROM a INNER JOIN b ON a.x = b.x");
    bool allow = false;
    int asked = 0;
    Builder->OnBeforeDeleteDatasource = [&](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                            bool &AAllow) {
        ++asked;
        AAllow = allow;
    };
    TvxDatasource *b = Source("b");
    EXPECT_FALSE(b->Delete());
    EXPECT_EQ(From()->Remove(b), -1);
    Member()->SelectDataSource(b, true);
    Member()->DeleteSelectionDataSources();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(Builder->SQL(), "SELECT a.x, b.y FROM a INNER JOIN b ON a.x = b.x");

    // Allowed: the link and the select items that use b go with it.
    allow = true;
    Member()->DeleteSelectionDataSources();
    EXPECT_TRUE(Member()->DataSourcesSelection().isEmpty());
    EXPECT_EQ(From()->GetLinksRecursive().size(), 0);
    EXPECT_EQ(Builder->SQL(), "SELECT a.x FROM a");
}

TEST_F(TvxFromTreeTest, DataSourcesOfADeletedCteStay)
{
    LoadCteQuery(); // WITH c AS (SELECT 1 AS x) SELECT * FROM c, c AS y
    Member()->AddObject("t");
    // The sources read the CTE once bound to it again.
    for (TvxDatasource *ds : From()->GetDatasources())
        ds->RefreshMetadata();
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);
    int readers = 0;
    for (TvxDatasource *ds : From()->GetDatasources())
        if (auto *object = qobject_cast<TvxDataSourceObject *>(ds); object && object->SubQueryCTE() == cte)
            ++readers;
    EXPECT_EQ(readers, 2);
    cte->DeleteCTE();
    // They now name an object of that name, bound to nothing.
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM c, c AS y, t");
    for (TvxDatasource *ds : From()->GetDatasources())
        EXPECT_EQ(qobject_cast<TvxDataSourceObject *>(ds)->SubQueryCTE(), nullptr);
}

TEST_F(TvxFromTreeTest, CaptionsCountTheMarkedColumns)
{
    TvxMetadataTable *orders = Builder->MetadataContainer()->AddTable("Orders");
    for (const char *field : {"a", "b", "c", "d"})
        orders->Fields()->AddField(field);
    Builder->TableChecksCountInCaption = true;
    const QChar lrm(0x200E);
    struct Case
    {
        const char *Sql;
        QString Caption;
    } cases[] = {
        {"SELECT Orders.a, Orders.b, Orders.c FROM Orders", "(3)Orders"},
        {"SELECT Orders.*, Orders.a, Orders.b FROM Orders", "(*2)Orders"},
        {"SELECT Orders.* FROM Orders", "(*)Orders"},
        {"SELECT 1 FROM Orders", "Orders"},
        {"SELECT o.a FROM Orders o", "(1)o (Orders)"},
    };
    for (const Case &c : cases) {
        Builder->SetSQL(c.Sql);
        TvxDatasource *ds = From()->GetDatasources().value(0);
        ASSERT_TRUE(ds) << c.Sql;
        EXPECT_EQ(ds->Caption(), c.Caption + lrm) << c.Sql;
        EXPECT_EQ(ds->DatasourceType(), dtTable);
    }
    Builder->TableChecksCountInCaption = false;
    Builder->OnCustomizeDatasourceCaption = [](TvxQueryBuilderCore *, TvxUnionSubQuery *, TvxDatasource *,
                                               QString &ACaption) { ACaption = "[" + ACaption + "]"; };
    Builder->SetSQL("SELECT Orders.a FROM Orders");
    EXPECT_EQ(From()->GetDatasources().value(0)->Caption(), "[Orders]" + QString(lrm));
}

// A caption names the prefix the SQL writes before the name: a schema, the
// name as written for an object outside the catalog, the whole name after
// an alias; nothing for a catalog object's default parts the SQL leaves out.
TEST_F(TvxFromTreeTest, CaptionsNameThePrefixTheSqlWrites)
{
    Builder->MetadataContainer()->AddTable("sales.Orders");
    Builder->MetadataContainer()->AddTable("Items");
    const QChar lrm(0x200E);
    struct Case
    {
        const char *Sql;
        QString Caption;
    } cases[] = {
        {"SELECT * FROM sales.Orders", "Orders (sales)"},
        {"SELECT * FROM sales.Orders o", "o (sales.Orders)"},
        {"SELECT * FROM Items", "Items"},
        {"SELECT * FROM other.Stock", "Stock (other)"},
        {"SELECT * FROM Stock", "Stock"},
    };
    for (const TvxObjectPrefixSkipping skipping : {opsSkipAll, opsSkipNone}) {
        Builder->SetObjectPrefixSkipping(skipping);
        for (const Case &c : cases) {
            Builder->SetSQL(c.Sql);
            TvxDatasource *ds = From()->GetDatasources().value(0);
            ASSERT_TRUE(ds) << c.Sql;
            // Asked again: the catalog object's names are read, never taken.
            ds->UpdateCaption();
            EXPECT_EQ(ds->Caption(), c.Caption + lrm) << c.Sql << " skipping " << int(skipping);
        }
    }
    Builder->SetObjectPrefixSkipping(opsSkipAll);
}

TEST_F(TvxFromTreeTest, AliasesAreWrittenAndRemoved)
{
    Builder->SetSQL("SELECT t.a FROM t");
    TvxDatasource *t = Source("t");
    t->SetAlias("x");
    EXPECT_EQ(Builder->SQL(), "SELECT x.a FROM t x");
    EXPECT_EQ(t->NameInQuery(), "x");
    t->SetAlias("");
    EXPECT_EQ(t->Alias(), "");
    EXPECT_EQ(Builder->SQL(), "SELECT t.a FROM t");
}

TEST_F(TvxFromTreeTest, BinaryJoinDialectNestsTheChain)
{
    const QString sql = "SELECT * FROM a INNER JOIN b ON a.x = b.x INNER JOIN c ON b.y = c.y "
                        "INNER JOIN d ON c.z = d.z";
    Builder->SetSQL(sql);
    EXPECT_EQ(Shape(From()), "a, b, c, d");
    Joins.ForceBinary = true;
    UseJoins();
    EXPECT_EQ(Shape(From()), "((a, b), c), d");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM ((a INNER JOIN b ON a.x = b.x) INNER JOIN c ON b.y = c.y) "
                              "INNER JOIN d ON c.z = d.z");
    // Each level joins two members, and the tree stays put when asked again.
    From()->RequestReorder();
    EXPECT_EQ(Shape(From()), "((a, b), c), d");
    // Loading under such a dialect nests at once.
    Builder->SetSQL(sql);
    EXPECT_EQ(Shape(From()), "((a, b), c), d");
}

TEST_F(TvxFromTreeTest, RightJoinWithoutRightJoinsMovesTheMember)
{
    Joins.RightJoins = false;
    UseJoins();
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.x = b.x");
    Source("b")->SetJoinKindClass(&TSQLJoinKindRight::StaticClass());
    EXPECT_EQ(Shape(From()), "b, a");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM b LEFT OUTER JOIN a ON a.x = b.x");

    // A partner joined INNER cannot take the left join: refused, unchanged.
    QStringList shown;
    Builder->OnShowError = [&](const QString &AText) { shown << AText; };
    const QString chain = "SELECT * FROM a INNER JOIN b ON a.x = b.x INNER JOIN c ON b.y = c.y";
    Builder->SetSQL(chain);
    Source("c")->SetJoinKindClass(&TSQLJoinKindRight::StaticClass());
    EXPECT_EQ(shown, QStringList({"Failed to change the join type"}));
    EXPECT_EQ(Builder->SQL(), chain);
}

TEST_F(TvxFromTreeTest, DialectWithoutAnsiJoinsGetsWhereLinks)
{
    Builder->SetSQL("SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.x AND a.y > 2 INNER JOIN c ON b.z = c.z");
    Joins.AnsiJoins = false;
    UseJoins();
    for (TvxLink *link : From()->GetLinksRecursive())
        EXPECT_EQ(link->Place(), lpWhere);
    for (TvxDatasource *ds : From()->GetDatasources())
        EXPECT_EQ(ds->JoinKind(), nullptr);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a, b, c WHERE a.x = b.x AND a.y > 2 AND b.z = c.z");
}

TEST_F(TvxFromTreeTest, ReorderingFollowsTheLinks)
{
    // A link drawn between two comma-separated sources joins them.
    Builder->SetSQL("SELECT * FROM a, b, c");
    Member()->AddLink(Source("c"), "x", Source("a"), "x", lpFrom);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a INNER JOIN c ON c.x = a.x, b");

    // A nested group's member that no link ties to the rest moves up, right
    // after the group; a group left alone in its set is dissolved.
    Builder->SetSQL("SELECT * FROM (a INNER JOIN b ON a.x = b.x INNER JOIN c ON b.y = c.y)");
    Source("c")->Delete();
    EXPECT_EQ(Shape(From()), "a, b");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a INNER JOIN b ON a.x = b.x");

    // Without links the members are comma-separated again.
    Source("b")->Delete();
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a");
    EXPECT_EQ(Source("a")->JoinKind(), nullptr);

    // Switched off, the tree stays as the user left it.
    Builder->SetCanReorderDatasources(false);
    Builder->SetSQL("SELECT * FROM a, b, c");
    Member()->AddLink(Source("c"), "x", Source("a"), "x", lpFrom);
    EXPECT_EQ(Shape(From()), "a, b, c");
}

TEST_F(TvxFromTreeTest, LayoutIsSavedAndReapplied)
{
    Builder->SetSQL("SELECT * FROM a, b");
    Source("a")->SetLeft(10);
    Source("a")->SetTop(20);
    Source("a")->SetWidth(150);
    Source("a")->SetHeight(90);
    vxplatform::IvxXMLDOMDocument document;
    vxplatform::IvxXMLDOMElement root = document.createElement("ZentiqLayout");
    document.appendChild(root);
    TSQLBuilder *builder = Ctx()->SQLBuilderExpression();
    Member()->SaveLayout(document, root, builder);
    vxplatform::IvxXMLDOMElement element = FindChildElement("UnionSubQuery", root);
    ASSERT_FALSE(element.isNull());

    Builder->SetSQL("SELECT * FROM b, a");
    Member()->LoadLayout(element, builder);
    EXPECT_EQ(Source("a")->Left(), 10);
    EXPECT_EQ(Source("a")->Top(), 20);
    EXPECT_EQ(Source("a")->Width(), 150);
    EXPECT_EQ(Source("a")->Height(), 90);
    // Not in the document: placed by the free-position search on reload.
    EXPECT_GT(Source("b")->Left(), 0);
}

TEST_F(TvxFromTreeTest, NaturalJoinShowsOneLinkPerCommonColumn)
{
    for (const char *name : {"a", "b"}) {
        TvxMetadataTable *table = Builder->MetadataContainer()->AddTable(name);
        table->Fields()->AddField("id");
        table->Fields()->AddField(name == QString("a") ? "x" : "y");
        table->Fields()->AddField("ID2");
    }
    Builder->MetadataContainer()->FindObjectByFullName(QStringLiteral("b"))->Fields()->Items(2)->SetNameStr("id2");
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.x = b.y");
    TvxDatasource *b = Source("b");
    b->JoinKind()->Natural = true;
    QStringList pairs;
    for (TvxLink *link : b->AddNaturalLinks()) {
        EXPECT_TRUE(link->NaturalUI());
        EXPECT_EQ(link->DatasourceOwner(), b);
        pairs << link->LeftField()->SimpleSQL(Ctx()->SQLBuilderExpression()) + "=" +
                     link->RightField()->SimpleSQL(Ctx()->SQLBuilderExpression());
    }
    // Names compare without letter case in a dialect that ignores it.
    EXPECT_EQ(pairs, QStringList({"id=id", "ID2=id2"}));
    b->RemoveNaturalLinks();
    EXPECT_EQ(From()->LinksCount(), 1);
}

TEST_F(TvxFromTreeTest, ColumnsThatVanishFromADerivedTableLeaveTheQuery)
{
    // Rows that show b (alone or in an expression) go; a row that only
    // compares with b keeps its expression and loses that condition; a
    // condition on a column that stays is kept.
    Builder->SetSQL("SELECT q.a, q.b, q.b + 1 AS c, q.d FROM (SELECT 1 AS a, 2 AS b, 3 AS d) q "
                    "WHERE q.a = q.b AND q.d > 2");
    auto *derived = qobject_cast<TvxDatasourceQuery *>(Source("q"));
    ASSERT_TRUE(derived && derived->Query());
    TvxSelectList *inner = derived->Query()->FirstSelect()->SelectList();
    TvxSelectItem *b = nullptr;
    for (int i = 0; i < inner->Count(); ++i)
        if (inner->Items(i)->ExpressionString() == "2")
            b = inner->Items(i);
    ASSERT_TRUE(b);
    b->DestroyObject();
    EXPECT_EQ(Builder->SQL(), "SELECT q.a, q.d FROM (SELECT 1 AS a, 3 AS d) q WHERE q.d > 2");

    // Columns that stay (or were never read) leave the outer query alone.
    Builder->SetSQL("SELECT q.a FROM (SELECT 1 AS a, 2 AS b) q WHERE q.a > 0");
    derived = qobject_cast<TvxDatasourceQuery *>(Source("q"));
    inner = derived->Query()->FirstSelect()->SelectList();
    inner->Items(1)->DestroyObject();
    EXPECT_EQ(Builder->SQL(), "SELECT q.a FROM (SELECT 1 AS a) q WHERE q.a > 0");
}

TEST_F(TvxFromTreeTest, AliasTakenByAnotherDataSourceIsRefused)
{
    Builder->SetSQL("SELECT * FROM a, b AS x");
    TvxDatasource *a = FindDatasourceNamed(From(), "a");
    ASSERT_TRUE(a);
    for (const char *taken : {"x", "X"})
        EXPECT_EQ(Message([&] { a->SetAlias(taken); }), QString("Alias \"%1\" already exists").arg(taken)) << taken;
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a, b AS x");
    // b goes by x, so its name is free.
    a->SetAlias("b");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a b, b AS x");
    // Its own alias in another case is no conflict.
    a->SetAlias("B");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a B, b AS x");
}

TEST_F(TvxFromTreeTest, RenamingADerivedTablesColumnRenamesItsReferences)
{
    Builder->SelectListOptions()->SetCreateColumnAliasesForUnnamedColumns(false);
    Builder->SetSQL("SELECT d.x, d.y FROM (SELECT a AS x, b AS y FROM t) d INNER JOIN u ON d.x = u.x WHERE d.x > 1 "
                    "ORDER BY d.x");
    TvxDatasourceQuery *derived = qobject_cast<TvxDatasourceQuery *>(FindDatasourceNamed(From(), "d"));
    ASSERT_TRUE(derived);
    TvxSelectList *inner = derived->Query()->FirstSelect()->SelectList();
    inner->Items(0)->SetAliasString("z");
    EXPECT_EQ(Builder->SQL(), "SELECT d.z, d.y FROM (SELECT a AS z, b AS y FROM t) d INNER JOIN u ON d.z = u.x "
                              "WHERE d.z > 1 ORDER BY d.z");
    // A column that really goes still takes the rows that show it.
    inner->Items(1)->Clear();
    EXPECT_EQ(Builder->SQL(), "SELECT d.z FROM (SELECT a AS z FROM t) d INNER JOIN u ON d.z = u.x WHERE d.z > 1 "
                              "ORDER BY d.z");
}

namespace {
// Counts the after-update passes of one model object.
struct TvxPassCounter
{
    int Passes = 0;
    void Fire(QObject *) { ++Passes; }
};
} // namespace

TEST_F(TvxFromTreeTest, AddingALinkRunsTheChangeLoopOfTheMembersItJoinsOnly)
{
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.x = b.x, c, d");
    TvxDatasource *a = Source("a"), *b = Source("b"), *d = Source("d");
    TvxPassCounter ca, cb, cd;
    a->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TvxPassCounter::Fire>(&ca));
    b->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TvxPassCounter::Fire>(&cb));
    d->OnAfterUpdatedEvent()->AddHandler(vxMethod<&TvxPassCounter::Fire>(&cd));
    Member()->AddLink(Source("d"), "y", Source("c"), "y", lpFrom);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a INNER JOIN b ON a.x = b.x, c INNER JOIN d ON d.y = c.y");
    // a and b neither moved nor changed their join.
    EXPECT_EQ(ca.Passes, 0);
    EXPECT_EQ(cb.Passes, 0);
    EXPECT_GE(cd.Passes, 1);

    // Joining the two sets moves c and d behind b: all of them are told.
    ca.Passes = cb.Passes = cd.Passes = 0;
    Member()->AddLink(Source("c"), "z", Source("b"), "z", lpFrom);
    EXPECT_EQ(Builder->SQL(),
              "SELECT * FROM a INNER JOIN b ON a.x = b.x INNER JOIN c ON c.z = b.z INNER JOIN d ON d.y = c.y");
    EXPECT_EQ(ca.Passes, 0);
    EXPECT_EQ(cb.Passes, 0);
    a->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TvxPassCounter::Fire>(&ca));
    b->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TvxPassCounter::Fire>(&cb));
    d->OnAfterUpdatedEvent()->RemoveHandler(vxMethod<&TvxPassCounter::Fire>(&cd));
}

// After every edit the SQL and each box caption are what loading that SQL
// gives: the reordering leaves no member with an old join or caption.
TEST_F(TvxFromTreeTest, EditsLeaveTheSqlAndCaptionsOfAFreshLoad)
{
    Builder->TableChecksCountInCaption = true;
    struct Case
    {
        const char *Name;
        const char *Sql;
        std::function<void()> Edit;
    } cases[] = {
        {"link between comma-separated sources", "SELECT a.x, c.y FROM a, b, c",
         [this] { Member()->AddLink(Source("c"), "x", Source("a"), "x", lpFrom); }},
        {"link into a chain", "SELECT a.x, b.y FROM a INNER JOIN b ON a.x = b.x, c",
         [this] { Member()->AddLink(Source("b"), "y", Source("c"), "y", lpFrom); }},
        {"outer link", "SELECT a.x FROM a, b",
         [this] {
             Member()->AddLink(Source("a"), "x", Source("b"), "x", lpFrom)->SetRightType(ltOuter);
         }},
        {"link added and deleted again", "SELECT a.x FROM a INNER JOIN b ON a.x = b.x, c",
         [this] {
             TvxLink *link = Member()->AddLink(Source("c"), "x", Source("b"), "x", lpFrom);
             link->DestroyObject();
         }},
        {"link deleted", "SELECT a.x FROM a INNER JOIN b ON a.x = b.x INNER JOIN c ON c.y = b.y",
         [this] { From()->Links(0)->DestroyObject(); }},
        {"source renamed", "SELECT a.x, b.x FROM a INNER JOIN b ON a.x = b.x, c",
         [this] { Source("b")->SetAlias("bb"); }},
        {"source renamed, then linked", "SELECT a.x FROM a, b",
         [this] {
             Source("b")->SetAlias("bb");
             Member()->AddLink(Source("bb"), "x", Source("a"), "x", lpFrom);
         }},
        {"linked source deleted", "SELECT a.x, c.x FROM a INNER JOIN b ON a.x = b.x INNER JOIN c ON c.x = b.x",
         [this] { Source("b")->Delete(); }},
        {"source added and linked", "SELECT a.x FROM a",
         [this] {
             TvxDatasource *n = Member()->AddObject("n");
             Member()->AddLink(n, "x", Source("a"), "x", lpFrom);
         }},
        {"condition edited", "SELECT a.x FROM a INNER JOIN b ON a.x = b.x, c",
         [this] { From()->Links(0)->SetLinkExpressionString("a.x = b.y AND a.z > 1"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Builder->SetSQL(c.Sql);
        c.Edit();
        const QString sql = Builder->SQL();
        QStringList captions;
        for (TvxDatasource *ds : From()->GetDatasources())
            captions << ds->Caption();
        Builder->SetSQL(sql);
        EXPECT_EQ(Builder->SQL(), sql);
        QStringList fresh;
        for (TvxDatasource *ds : From()->GetDatasources())
            fresh << ds->Caption();
        EXPECT_EQ(captions, fresh) << sql.toStdString();
    }
}

namespace {
// One step of building a FROM clause the way a user does: a table added (or
// none), then links given as conditions, all in one update.
struct TvxAddStep
{
    const char *Add;
    std::vector<const char *> Links;
};

// The SQL and the owner of each link after every step of ASteps on a query
// loaded from ASql. With AForceFullReordering each step also writes an old
// link's condition again, which leaves the query as it was but makes the
// reordering at the end of the step go over every set.
QStringList RunAddSteps(TvxQueryBuilderCore &ABuilder, const char *ASql, const std::vector<TvxAddStep> &ASteps,
                        bool AForceFullReordering)
{
    QStringList result;
    ABuilder.SetSQL(ASql);
    TvxUnionSubQuery *member = ABuilder.Query()->FirstSelect();
    TvxDatasourceGroup *from = member->FromClause();
    for (const TvxAddStep &step : ASteps) {
        {
            TvxModelUpdateScope update(from);
            if (AForceFullReordering)
                for (int i = 0; i < from->LinksCount(); ++i)
                    if (from->Links(i)->Place() == lpFrom) {
                        from->Links(i)->SetLinkExpressionString(from->Links(i)->LinkExpressionString());
                        break;
                    }
            if (*step.Add)
                member->AddObject(QString::fromUtf8(step.Add));
            for (const char *condition : step.Links)
                member->AddLinkExpression(QString::fromUtf8(condition), lpFrom);
        }
        QStringList owners;
        for (int i = 0; i < from->LinksCount(); ++i) {
            std::unique_ptr<TastTokenIdentifier> id(GetDatasourceIdentifier(from->Links(i)->DatasourceOwner()->FromSource()));
            owners << (id ? id->Token() : QStringLiteral("?"));
        }
        result << ABuilder.SQL() + QStringLiteral("  [owners: ") + owners.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return result;
}
} // namespace

// Tables added one at a time with links to those already there come out as
// the reordering of the whole FROM clause writes them: the same order, join
// kinds, ON conditions and link owners after every step.
TEST_F(TvxFromTreeTest, TablesAddedOneByOneMatchTheFullReordering)
{
    struct Case
    {
        const char *Name;
        const char *Sql;
        std::vector<TvxAddStep> Steps;
    } cases[] = {
        {"chain, each to the one before", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a",
         {{"t2", {"t2.a = t1.a"}}, {"t3", {"t3.a = t2.a"}}, {"t4", {"t4.a = t3.a"}}}},
        {"star on the first table", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a",
         {{"t2", {"t2.a = t0.a"}}, {"t3", {"t0.b = t3.b"}}, {"t4", {"t4.c = t1.c"}}}},
        {"two links at once", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a",
         {{"t2", {"t2.a = t0.a", "t2.b = t1.b"}}, {"t3", {"t3.a = t2.a", "t1.c = t3.c"}}}},
        {"added, then linked in a later step", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a",
         {{"t2", {}}, {"", {"t2.a = t1.a"}}, {"t3", {}}, {"t4", {}}, {"", {"t4.a = t3.a"}}, {"", {"t3.b = t0.b"}}}},
        {"a second link of the last table", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a",
         {{"t2", {"t2.a = t1.a"}}, {"", {"t2.b = t0.b"}}}},
        {"linked to an earlier set", "SELECT * FROM a INNER JOIN b ON a.x = b.x, c INNER JOIN d ON c.y = d.y",
         {{"e", {"e.x = a.x"}}, {"f", {"f.x = c.x", "f.y = a.y"}}, {"g", {"g.x = d.x"}}}},
        {"outer joins before", "SELECT * FROM t0 LEFT OUTER JOIN t1 ON t1.a = t0.a RIGHT OUTER JOIN t2 ON t2.a = t1.a",
         {{"t3", {"t3.a = t2.a"}}, {"t4", {"t4.a = t1.a"}}}},
        {"comma-separated tables", "SELECT * FROM a INNER JOIN b ON a.x = b.x, c",
         {{"d", {"d.x = c.x"}}, {"e", {"e.x = b.x"}}, {"f", {}}, {"", {"f.x = e.x"}}}},
        {"a link within the last set", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a INNER JOIN t2 ON t2.a = t1.a",
         {{"", {"t2.b = t0.b"}}, {"t3", {"t3.a = t2.a"}}}},
        {"a condition on one table", "SELECT * FROM t0 INNER JOIN t1 ON t1.a = t0.a",
         {{"t2", {"t2.a = 1"}}, {"t3", {"t3.a = t2.a", "t3.b = t3.c"}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TvxQueryBuilderCore full;
        full.SetSyntaxProvider(Provider.get());
        full.SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        full.SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
        const QStringList expected = RunAddSteps(full, c.Sql, c.Steps, true);
        EXPECT_EQ(RunAddSteps(*Builder, c.Sql, c.Steps, false), expected);
    }
}

TEST(TvxIndexedListTest, PositionsAgreeWithAPlainListThroughEveryKindOfChange)
{
    // Random appends, inserts, removals (at either end and inside), repeats
    // and clears: after each, every position answered is the plain list's.
    int pool[12] = {};
    TvxIndexedList<int> list;
    QList<int *> plain;
    std::mt19937 random(46);
    auto pick = [&](size_t ACount) { return static_cast<qsizetype>(random() % ACount); };
    for (int step = 0; step < 4000; ++step) {
        const quint64 revision = list.Revision();
        bool appended = false;
        int *item = &pool[pick(std::size(pool))];
        switch (pick(9)) {
        case 0:
        case 1:
        case 2:
            list.append(item);
            plain.append(item);
            appended = true;
            break;
        case 3: {
            const qsizetype at = pick(static_cast<size_t>(plain.size()) + 1);
            list.insert(at, item);
            plain.insert(at, item);
            appended = at == plain.size() - 1;
            break;
        }
        case 4:
            EXPECT_EQ(list.removeOne(item), plain.removeOne(item));
            break;
        case 5:
        case 6:
            if (!plain.isEmpty()) {
                const qsizetype at = pick(2) ? 0 : plain.size() - 1;
                list.removeAt(at);
                plain.removeAt(at);
            }
            break;
        case 7:
            if (!plain.isEmpty()) {
                const qsizetype at = pick(static_cast<size_t>(plain.size()));
                list.removeAt(at);
                plain.removeAt(at);
            }
            break;
        default:
            if (pick(20) == 0) {
                list.clear();
                plain.clear();
            }
            break;
        }
        ASSERT_EQ(list.List(), plain) << "step " << step;
        if (appended) {
            EXPECT_EQ(list.Revision(), revision) << "step " << step;
        }
        for (int &p : pool)
            ASSERT_EQ(list.indexOf(&p), plain.indexOf(&p)) << "step " << step;
    }
}

TEST_F(TvxFromTreeTest, AliasCheckFollowsEveryChangeOfTheNames)
{
    TvxMetadataTable *orders = Builder->MetadataContainer()->AddTable("Orders");
    Builder->SetSQL("SELECT * FROM Orders, a INNER JOIN (b INNER JOIN c ON b.x = c.x) ON a.x = b.x");
    auto taken = [this](const char *AName) { return !Member()->IsUniqueAlias(QString::fromUtf8(AName)); };
    for (const char *name : {"orders", "A", "b", "c"})
        EXPECT_TRUE(taken(name)) << name;
    EXPECT_FALSE(taken("x"));

    // An alias given, changed, taken away.
    TvxDatasource *c = Source("c");
    c->SetAlias("x");
    EXPECT_TRUE(taken("x"));
    EXPECT_FALSE(taken("c"));
    c->SetAlias("y");
    EXPECT_FALSE(taken("x"));
    EXPECT_TRUE(taken("y"));
    c->SetAlias(QString());
    EXPECT_TRUE(taken("c"));
    EXPECT_FALSE(taken("y"));

    // The catalog object renamed: the source goes by its new name.
    orders->SetNameStr("Sales");
    EXPECT_TRUE(taken("sales"));
    EXPECT_FALSE(taken("orders"));

    // Data sources that go free their names; new ones take theirs.
    ASSERT_TRUE(Source("b")->Delete());
    EXPECT_FALSE(taken("b"));
    TvxDatasource *added = Member()->AddObject("a");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->Alias(), "a1");
    EXPECT_TRUE(taken("a1"));
    added->Delete();
    EXPECT_FALSE(taken("a1"));

    // A reload starts afresh.
    Builder->SetSQL("SELECT * FROM p AS q");
    EXPECT_TRUE(taken("q"));
    EXPECT_FALSE(taken("a"));
}

TEST_F(TvxFromTreeTest, FromSourceNodesFollowEveryChangeOfTheTree)
{
    Builder->SetSQL("SELECT * FROM (a INNER JOIN b ON a.x = b.x) LEFT OUTER JOIN c ON c.x = a.x");
    // The kept list against one read from the tree as it stands.
    auto expectNodes = [this](const char *AStep) {
        SCOPED_TRACE(AStep);
        TastNodesList now;
        for (TSQLFromSource *source : From()->GetFromSources())
            now.append(source);
        EXPECT_EQ(From()->FromSourceNodes(), now);
    };
    expectNodes("loaded");
    ASSERT_TRUE(Member()->AddObject("d"));
    expectNodes("one table appended");
    ASSERT_TRUE(Member()->AddObject("e"));
    ASSERT_TRUE(Member()->AddObject("f"));
    expectNodes("two appended between reads");
    ASSERT_TRUE(Member()->AddDerivedTable("q"));
    expectNodes("a derived table appended");
    // A link that moves the table into the first connected set.
    ASSERT_TRUE(Member()->AddLink(Source("f"), "x", Source("a"), "x"));
    expectNodes("f joined to a");
    ASSERT_TRUE(Member()->AddObject("g"));
    expectNodes("appended after a move");
    ASSERT_TRUE(Source("b")->Delete());
    expectNodes("a nested member deleted");
    ASSERT_TRUE(Source("g")->Delete());
    expectNodes("the last member deleted");
    ASSERT_TRUE(Member()->AddObject("h"));
    ASSERT_TRUE(Member()->AddLink(Source("h"), "y", Source("d"), "y"));
    expectNodes("appended and linked");
    Builder->SetSQL("SELECT * FROM p, (r INNER JOIN s ON r.x = s.x)");
    expectNodes("reloaded");
    ASSERT_TRUE(Member()->AddObject("t"));
    expectNodes("appended after the reload");
}

// A fixup in the FROM clause's scope walks the list the clause keeps in place
// of a copy: it binds as a walk over a copy does, and leaves the list as it
// was, whether the node is a FROM source itself (the walk adds it at the end
// of the list) or opens scopes of its own.
TEST_F(TvxFromTreeTest, AFixupInTheFromScopeBindsAsOverACopyAndLeavesTheListAsItWas)
{
    Builder->SetSQL("SELECT * FROM a, (b INNER JOIN c ON b.x = c.x)");
    const TastNodesList &kept = From()->FromSourceNodes();
    // Items copied one by one: a copy that shared the list would be
    // detached by the walk instead of being walked in place.
    const TastNodesList before(kept.cbegin(), kept.cend());
    ASSERT_EQ(before.size(), 3);
    // Each column reference with the source it is bound to: a source of the
    // FROM clause by its position, one of the node's own by its name.
    auto bindings = [&](TastNodeBase *ANode) {
        TastNodesList nodes;
        ANode->GetMyChildrenRecursive(nodes, true);
        QStringList result;
        for (TastNodeBase *node : std::as_const(nodes)) {
            auto *column = dynamic_cast<TSQLObjectColumn *>(node);
            if (!column)
                continue;
            QString source = QStringLiteral("unbound");
            if (const qsizetype i = before.indexOf(column->Datasource); i >= 0) {
                source = QStringLiteral("from #%1").arg(i);
            } else if (column->Datasource) {
                std::unique_ptr<TastTokenIdentifier> id(GetDatasourceIdentifier(column->Datasource));
                source = QStringLiteral("own ") + (id ? id->Token() : QStringLiteral("?"));
            }
            result << column->SimpleSQL(Ctx()->SQLBuilderExpression()) + QStringLiteral(" -> ") + source;
        }
        return result;
    };
    const struct
    {
        const char *Text;
        bool Source;
        QStringList Expected;
    } cases[] = {
        {"e", true, {}},
        {"(SELECT d.y FROM d WHERE d.x = a.x AND b.y = 1) q", true,
         {"d.y -> own d", "d.x -> own d", "a.x -> from #0", "b.y -> from #1"}},
        {"c.z = (SELECT MAX(d.y) FROM d, (SELECT 1 AS k FROM f) g WHERE d.z = a.z AND g.k = 1)", false,
         {"c.z -> from #2", "d.y -> own d", "d.z -> own d", "a.z -> from #0", "g.k -> own g"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        auto parse = [&]() -> std::unique_ptr<TastNodeBase> {
            if (c.Source)
                return std::unique_ptr<TastNodeBase>(Ctx()->ParseDatasource(c.Text));
            return std::unique_ptr<TastNodeBase>(Ctx()->ParseLogicalExpression(c.Text, false, true));
        };
        std::unique_ptr<TastNodeBase> inPlace = parse(), overCopy = parse();
        ASSERT_TRUE(inPlace && overCopy);
        From()->FixupInFromScope(inPlace.get(), {});
        EXPECT_EQ(From()->FromSourceNodes(), before);
        TastNodesList cte, copy(before.cbegin(), before.cend());
        overCopy->PrepareAndFixupRecursive(&cte, &copy, nullptr);
        EXPECT_EQ(copy, before);
        const QStringList bound = bindings(inPlace.get());
        EXPECT_EQ(bound, bindings(overCopy.get()));
        if (!c.Expected.isEmpty())
            EXPECT_EQ(bound, c.Expected);
    }
}

// The tree goes the way it always has (each group's links last first, then
// its members last first, a nested group before its content), whatever order
// its tables and links were made in.
TEST_F(TvxFromTreeTest, FreeingTheTreeKeepsItsOrder)
{
    Builder->SetSQL("SELECT * FROM t0 INNER JOIN (t1 INNER JOIN t2 ON t2.a = t1.a) ON t1.a = t0.a");
    TvxDatasource *previous = Source("t2");
    for (int i = 3; i < 8; ++i) {
        TvxDatasource *ds = Member()->AddObject(QStringLiteral("t%1").arg(i));
        ASSERT_TRUE(ds);
        ASSERT_TRUE(Member()->AddLink(ds, "a", previous, "a"));
        previous = ds;
    }
    // A table linked back to the first one, which the reordering moves.
    TvxDatasource *back = Member()->AddObject("t8");
    ASSERT_TRUE(Member()->AddLink(back, "b", Source("t0"), "b"));

    struct TWatcher
    {
        QList<QObject *> Freed;
        void Destroyed(QObject *ASender) { Freed.append(ASender); }
    };
    auto expectedOrder = [](auto &&ASelf, TvxDatasourceGroup *AGroup, QList<QObject *> &AOrder) -> void {
        for (int i = AGroup->LinksCount() - 1; i >= 0; --i)
            AOrder.append(AGroup->Links(i));
        for (int i = AGroup->Count() - 1; i >= 0; --i) {
            AOrder.append(AGroup->Items(i));
            if (auto *group = qobject_cast<TvxDatasourceGroup *>(AGroup->Items(i)))
                ASelf(ASelf, group, AOrder);
        }
    };
    auto watch = [](TvxDatasourceGroup *AGroup, TWatcher &AWatcher) {
        for (TvxDatasourceBase *object : AGroup->ChildrenRecursive<TvxDatasourceBase>(false))
            object->OnDestroyEvent()->AddHandler(vxMethod<&TWatcher::Destroyed>(&AWatcher));
        for (TvxLink *link : AGroup->GetLinksRecursive())
            link->OnDestroyEvent()->AddHandler(vxMethod<&TWatcher::Destroyed>(&AWatcher));
    };
    ASSERT_GT(From()->LinksCount(), 1);

    // Cleared while the query stays.
    TWatcher cleared;
    QList<QObject *> expected;
    expectedOrder(expectedOrder, From(), expected);
    watch(From(), cleared);
    const int others = From()->ChildCount() - static_cast<int>(expected.size());
    From()->Clear();
    EXPECT_EQ(cleared.Freed, expected);
    EXPECT_EQ(From()->ChildCount(), others);

    // Freed with the builder.
    Builder->SetSQL("SELECT * FROM t0 INNER JOIN (t1 INNER JOIN t2 ON t2.a = t1.a) ON t1.a = t0.a, "
                    "t3 INNER JOIN t4 ON t4.a = t3.a");
    TvxDatasource *t5 = Member()->AddObject("t5");
    ASSERT_TRUE(Member()->AddLink(t5, "a", Source("t1"), "a"));
    ASSERT_TRUE(Member()->AddLink(Source("t4"), "c", Source("t0"), "c"));
    TWatcher freed;
    expected.clear();
    expectedOrder(expectedOrder, From(), expected);
    watch(From(), freed);
    Builder.reset();
    EXPECT_EQ(freed.Freed, expected);
}
