// Links: join conditions split into links, their ends, side types and join
// kinds, WHERE joins and the Oracle and Transact-SQL outer-join syntaxes.

#include "model_fixture.h"

#include <QSet>

#include <vector>

#include "core/vxASTExpressions.h"
#include "core/vxASTFromSources.h"
#include "core/vxASTReferences.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "metadata/vxMetadataStats.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "dialects/postgresql/vxPGSQLSynProvider.h"

namespace {
// The universal dialect that also writes old-style outer joins.
class TvxOracleJoinsProvider : public TvxUniversalSyntaxProvider
{
public:
    // With this on, an outer side of a WHERE join can be written into the condition itself, as in
    // a.x = b.x(+).
    bool IsSupportOracleJoins() const override { return true; }
};

// The same dialect with the Transact-SQL operators instead: the outer side shows in the operator,
// as a.x *= b.x or a.x =* b.x.
class TvxTransactSQLJoinsProvider : public TvxUniversalSyntaxProvider
{
public:
    bool IsSupportTransactSQLJoins() const override { return true; }
};

// The helpers walk down from the root query on each call and store nothing, so after SetSQL or a
// deletion they see the present tree. Pointers that a test took earlier are not refreshed.
class TvxLinkTest : public TvxModelTest
{
protected:
    TvxUnionSubQuery *Member() const { return Root()->FirstSelect(); }
    TvxDatasourceGroup *From() const { return Member()->FromClause(); }
    // The search is recursive because a bracketed join, such as (a INNER JOIN c ON ...) INNER JOIN
    // b, keeps links of its own below the FROM clause.
    QList<TvxLink *> Links() const { return From()->GetLinksRecursive(); }
    // The data source named AName (alias or object name).
    TvxDatasource *Source(const QString &AName) const
    {
        // ADD_FAILURE does not end the test: the missing name is reported and null still goes back
        // to the caller.
        TvxDatasource *ds = FindDatasourceNamed(From(), AName);
        if (!ds)
            ADD_FAILURE() << "no data source " << AName.toStdString();
        return ds;
    }
    QString Text(TastNodeBase *ANode) const
    {
        // A nil node gives a text of its own, so a comparison with the expected SQL fails
        // readably. The static cast means that ANode must really be a TastNode.
        return ANode ? static_cast<TastNode *>(ANode)->SimpleSQL(Ctx()->SQLBuilderExpression()) : QString("<nil>");
    }
    // A condition bound in the first union member.
    std::unique_ptr<TSQLExpressionItem> Condition(const QString &AText) const
    {
        // The caller owns the parsed tree; it is not attached to the query. Text that does not
        // parse gives a failure and a null pointer, so callers assert the result before using it.
        std::unique_ptr<TSQLExpressionItem> node(Ctx()->ParseLogicalExpression(AText, false, true));
        EXPECT_TRUE(node) << AText.toStdString();
        // Parsing alone gives bare names. FixupNode ties them to the data sources of the FROM
        // clause, and the link predicates compare those sources.
        if (node)
            Member()->FixupNode(node.get(), true);
        return node;
    }
};
} // namespace

TEST_F(TvxLinkTest, OnConditionSplitsIntoSimpleLinksAndARemainder)
{
    // Each term of the top-level AND becomes a link: two equalities between a and b, and a.z > 5,
    // which names a alone and so is not simple.
    const QString sql = "SELECT * FROM a INNER JOIN b ON a.x = b.x AND a.y = b.y AND a.z > 5";
    Builder->SetSQL(sql);
    const QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 3);
    TvxDatasource *a = Source("a");
    TvxDatasource *b = Source("b");
    // The two equalities share their ends and their owner. The owner is b, the source that the
    // join brings in, and it is also the right end.
    for (int i = 0; i < 2; ++i) {
        TvxLink *link = links[i];
        EXPECT_TRUE(link->Simple()) << i;
        EXPECT_EQ(link->Place(), lpFrom);
        EXPECT_EQ(link->DatasourceOwner(), b);
        EXPECT_EQ(link->LeftDatasource(), a);
        EXPECT_EQ(link->RightDatasource(), b);
        EXPECT_EQ(link->LeftType(), ltInner);
        EXPECT_EQ(link->RightType(), ltInner);
    }
    EXPECT_EQ(Text(links[0]->LeftField()), "a.x");
    EXPECT_EQ(Text(links[1]->RightField()), "b.y");
    EXPECT_FALSE(links[2]->Simple());
    EXPECT_EQ(links[2]->LinkExpressionString(), "a.z > 5");
    // A non-simple link still shows between the two boxes.
    EXPECT_EQ(links[2]->LeftDatasource(), a);
    EXPECT_EQ(links[2]->RightDatasource(), b);
    // Asked of one link, GetFullExpression gives the whole ON condition, whereas
    // LinkExpressionString gives just that link's own term.
    EXPECT_EQ(links[0]->GetFullExpression(), "a.x = b.x AND a.y = b.y AND a.z > 5");
    EXPECT_EQ(Builder->SQL(), sql);

    // The side types describe the join, not one term of it. Changing links[0] turns INNER JOIN
    // into LEFT OUTER JOIN, and the other two links of the same join must report the new type as
    // well.
    links[0]->SetLeftType(ltOuter);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.x AND a.y = b.y AND a.z > 5");
    for (TvxLink *link : Links())
        EXPECT_EQ(link->LeftType(), ltOuter);
}

TEST_F(TvxLinkTest, SideTypesGiveTheJoinKind)
{
    // One link serves all the cases, so each step starts from the state that the step before left.
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.x = b.x");
    TvxLink *link = Links().value(0);
    ASSERT_TRUE(link);
    struct Case
    {
        const char *Step;
        std::function<void()> Action;
        const char *Join;
    } cases[] = {
        // dltLeft keeps every row of the right side.
        {"dltLeft", [&] { link->SetDefaultLinkType(dltLeft); }, "RIGHT OUTER JOIN"},
        {"dltRight", [&] { link->SetDefaultLinkType(dltRight); }, "LEFT OUTER JOIN"},
        {"dltFull", [&] { link->SetDefaultLinkType(dltFull); }, "FULL OUTER JOIN"},
        {"dltInner", [&] { link->SetDefaultLinkType(dltInner); }, "INNER JOIN"},
        {"right outer", [&] { link->SetRightType(ltOuter); }, "RIGHT OUTER JOIN"},
        // Left outer while the right side is outer: FULL.
        {"left outer too", [&] { link->SetLeftType(ltOuter); }, "FULL OUTER JOIN"},
        {"right inner", [&] { link->SetRightType(ltInner); }, "LEFT OUTER JOIN"},
    };
    // Order matters here. From dltInner, "right outer" gives RIGHT, "left outer too" adds the
    // other side and gives FULL, and "right inner" takes the right side back, which leaves LEFT.
    // Moving a row changes the join kinds expected after it.
    for (const Case &c : cases) {
        c.Action();
        EXPECT_EQ(Builder->SQL(), QString("SELECT * FROM a %1 b ON a.x = b.x").arg(c.Join)) << c.Step;
    }
}

TEST_F(TvxLinkTest, ColumnsOfALinkDrawnBackwardsAreExchanged)
{
    // The ends follow the order of the sources in FROM, not the order in the condition. Here b.x
    // is written first, yet a is the left end because a comes first in FROM.
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON b.x = a.x");
    TvxLink *link = Links().value(0);
    ASSERT_TRUE(link);
    EXPECT_TRUE(link->Simple());
    EXPECT_EQ(link->LeftDatasource(), Source("a"));
    EXPECT_EQ(Text(link->LeftField()), "a.x");
    EXPECT_EQ(link->RightDatasource(), Source("b"));
    EXPECT_EQ(Text(link->RightField()), "b.x");
    // The condition itself keeps its text.
    EXPECT_EQ(link->LinkExpressionString(), "b.x = a.x");
}

TEST_F(TvxLinkTest, ConditionShapes)
{
    // The FROM clause has no conditions of its own; it gives the names something to bind to. The
    // order a, b, c counts, since a simple condition for b may reach back to a but not forward to
    // c.
    Builder->SetSQL("SELECT * FROM a, b, c");
    TvxDatasource *b = Source("b");
    struct Case
    {
        const char *Condition;
        // Simple asks for two distinct columns, one of the owner and one of an earlier source. The
        // operator and any arithmetic do not matter, so a.x > b.x and a.x + 1 = b.x pass. A
        // repeated a.x = b.x passes too, as it still names two columns, while a.x = a.y does not
        // touch b at all.
        bool Simple; // for the owner b
        // A WHERE join is stricter about form: one equality with a bare column on each side, from
        // two different sources, brackets allowed. It has no owner, so b.x = c.x passes here
        // although it is not simple for b.
        bool WhereJoin;
    } cases[] = {
        {"a.x = b.x", true, true},
        {"(a.x = b.x)", true, true},
        {"a.x = b.x AND a.x = b.x", true, false}, // two distinct columns
        {"a.x > b.x", true, false},
        {"a.x + 1 = b.x", true, false},
        {"a.x = a.y", false, false},
        {"a.x = b.x OR a.y = b.y", false, false},
        {"a.x = 1", false, false},
        {"b.x = c.x", false, true}, // c is not before b
        {"a.x = q.x", false, false}, // q is in no FROM clause
    };
    for (const Case &c : cases) {
        std::unique_ptr<TSQLExpressionItem> node = Condition(c.Condition);
        ASSERT_TRUE(node);
        // Both predicates look at the same bound tree, which shows that neither answer implies the
        // other.
        EXPECT_EQ(TvxLink::IsSimpleJoinCondition(b, node.get()), c.Simple) << c.Condition;
        EXPECT_EQ(TvxLink::IsWhereJoinCondition(From(), node.get()), c.WhereJoin) << c.Condition;
    }
    // "==" counts as an equality too (dialects that write it).
    std::unique_ptr<TSQLExpressionItem> doubled = Condition("a.x = b.x");
    // The operator name is changed in the parsed tree, so the test does not depend on the current
    // dialect reading "==". The cast relies on the top node being the binary equality.
    static_cast<TSQLExpressionOperatorBinary *>(doubled.get())->OperatorObj->OperatorName = "==";
    EXPECT_TRUE(TvxLink::IsWhereJoinCondition(From(), doubled.get()));
    // Both predicates accept a missing condition and answer false.
    EXPECT_FALSE(TvxLink::IsSimpleJoinCondition(b, nullptr));
    EXPECT_FALSE(TvxLink::IsWhereJoinCondition(From(), nullptr));

    // Six column mentions come down to two. Order of first appearance is kept and the exchanged
    // b.x = a.x adds nothing, so the list is a.x, b.x.
    std::unique_ptr<TSQLExpressionItem> repeated = Condition("a.x = b.x AND (a.x = b.x OR b.x = a.x)");
    TastNodesList columns;
    TvxLink::GetDistinctReferencedColumns(repeated.get(), columns);
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(Text(columns[0]), "a.x");
    EXPECT_EQ(Text(columns[1]), "b.x");
}

TEST_F(TvxLinkTest, ConditionOverTwoColumnPairsIsNotSimple)
{
    // An OR cannot be split the way an AND is, so the whole bracket stays one link. It names four
    // distinct columns, two too many for a simple link, but both sources are still found as its
    // ends.
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON (a.x = b.x OR a.y = b.y)");
    const QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 1);
    EXPECT_FALSE(links[0]->Simple());
    EXPECT_EQ(links[0]->DatasourceOwner(), Source("b"));
    EXPECT_EQ(links[0]->RightDatasource(), Source("b"));
    EXPECT_EQ(links[0]->LeftDatasource(), Source("a"));
    // No catalog relation matches this condition, so the cardinality stays unknown.
    EXPECT_EQ(links[0]->LeftCardinality(), qblcUnknown);
}

TEST_F(TvxLinkTest, ConditionOnTheOwnerAloneTakesTheNearestEarlierMember)
{
    // The condition names b alone, which leaves the left end to be derived from what stands before
    // b in FROM.
    Builder->SetSQL("SELECT * FROM (a INNER JOIN c ON a.id = c.id) INNER JOIN b ON b.x > 5");
    TvxDatasource *b = Source("b");
    TvxLink *link = nullptr;
    // The bracketed join of a and c has a link too, so the wanted one is picked by its owner.
    for (TvxLink *candidate : Links())
        if (candidate->DatasourceOwner() == b)
            link = candidate;
    ASSERT_TRUE(link);
    EXPECT_FALSE(link->Simple());
    EXPECT_EQ(link->RightDatasource(), b);
    // The member before b is the bracketed join: its first data source.
    EXPECT_EQ(link->LeftDatasource(), Source("a"));
}

TEST_F(TvxLinkTest, WhereJoinsLoadAsLinksAndGoWithTheirDatasource)
{
    // The switch is set before SetSQL because it acts while the query is loaded.
    Builder->LoadJoinsFromWhereClause = true;
    // Of the two terms just a.x = b.x joins two sources; a.c = 1 remains an ordinary filter and
    // makes no link.
    const QString sql = "SELECT * FROM a, b WHERE a.x = b.x AND a.c = 1";
    Builder->SetSQL(sql);
    const QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->Place(), lpWhere);
    EXPECT_TRUE(links[0]->Simple());
    EXPECT_EQ(links[0]->LeftDatasource(), Source("a"));
    EXPECT_EQ(links[0]->RightDatasource(), Source("b"));
    EXPECT_EQ(links[0]->GetFullExpression(), "a.x = b.x");
    // Loading a term as a link does not take it out of the WHERE clause, so the query is written
    // back unchanged.
    EXPECT_EQ(Member()->WhereClauseString(), "a.x = b.x AND a.c = 1");
    EXPECT_EQ(Builder->SQL(), sql);

    // Deleting b removes its link and the term a.x = b.x that the link stood for. The filter on a
    // has to survive.
    ASSERT_TRUE(Source("b")->Delete());
    EXPECT_TRUE(Links().isEmpty());
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a WHERE a.c = 1");
}

TEST_F(TvxLinkTest, OracleOuterJoinMarks)
{
    TvxOracleJoinsProvider oracle;
    Builder->SetSyntaxProvider(&oracle);
    Builder->LoadJoinsFromWhereClause = true;
    Builder->SetSQL("SELECT * FROM a, b WHERE a.x = b.x");
    TvxLink *link = Links().value(0);
    ASSERT_TRUE(link);
    // The place matters for what follows: for a link in FROM the outer side goes into the join
    // kind, here it goes into the condition text.
    ASSERT_EQ(link->Place(), lpWhere);
    // LEFT: every row of a, so b's columns are marked.
    link->SetLeftType(ltOuter);
    EXPECT_EQ(link->LeftType(), ltOuter);
    EXPECT_EQ(link->RightType(), ltInner);
    EXPECT_EQ(link->LinkExpressionString(), "a.x = b.x(+)");
    // With both sides outer each column gets its mark. This is a state of the model; the checks
    // look at the link's text.
    link->SetRightType(ltOuter);
    EXPECT_EQ(link->LinkExpressionString(), "a.x(+) = b.x(+)");
    // Going back to inner must clear both marks, not just the last one set.
    link->SetDefaultLinkType(dltInner);
    EXPECT_EQ(link->LinkExpressionString(), "a.x = b.x");
    // The provider is a local object, so the fixture's own is put back before this one goes out of
    // scope.
    Builder->SetSyntaxProvider(Provider.get());
}

// PostgreSQL's FROM ONLY makes a source of the dialect's own FROM-object
// class: binding takes it for a FROM object, so the columns that name it are
// bound and the join condition becomes a link between the two sources.
TEST_F(TvxLinkTest, SourceOfADialectsOwnFromObjectClassIsJoinedByALink)
{
    TvxPGSQLSyntaxProvider postgres;
    Builder->SetSyntaxProvider(&postgres);
    Builder->SetSQL("SELECT o.a FROM ONLY orders o INNER JOIN lines l ON l.order_id = o.id ORDER BY o.a");
    const QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 1);
    EXPECT_EQ(links[0]->Place(), lpFrom);
    // The ends are compared as a set: the ON condition names l before o, and this test does not
    // fix which of them is the left end.
    EXPECT_EQ((QSet<TvxDatasource *>{links[0]->LeftDatasource(), links[0]->RightDatasource()}),
              (QSet<TvxDatasource *>{Source("o"), Source("l")}));
    EXPECT_EQ(Builder->SQL(), "SELECT o.a FROM ONLY orders o INNER JOIN lines l ON l.order_id = o.id ORDER BY o.a");
    Builder->SetSyntaxProvider(Provider.get());
}

TEST_F(TvxLinkTest, TransactSQLOuterJoinOperators)
{
    TvxTransactSQLJoinsProvider tsql;
    Builder->SetSyntaxProvider(&tsql);
    Builder->LoadJoinsFromWhereClause = true;
    Builder->SetSQL("SELECT * FROM a, b WHERE a.x = b.x");
    TvxLink *link = Links().value(0);
    ASSERT_TRUE(link);
    ASSERT_EQ(link->Place(), lpWhere);
    EXPECT_TRUE(link->IsSupportOuterJoins());
    // The star stands on the side that keeps its rows: left outer gives *=, right outer gives =*.
    link->SetLeftType(ltOuter);
    EXPECT_EQ(link->LinkExpressionString(), "a.x *= b.x");
    EXPECT_EQ(link->LeftType(), ltOuter);
    // The left side goes back to inner first, because each operator marks one side and the next
    // step is to show =* alone.
    link->SetLeftType(ltInner);
    EXPECT_EQ(link->LinkExpressionString(), "a.x = b.x");
    link->SetRightType(ltOuter);
    EXPECT_EQ(link->LinkExpressionString(), "a.x =* b.x");
    EXPECT_EQ(link->RightType(), ltOuter);
    Builder->SetSyntaxProvider(Provider.get());
}

TEST_F(TvxLinkTest, ExpressionTextIsParsedAndBound)
{
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.x = b.x");
    TvxLink *link = Links().value(0);
    ASSERT_TRUE(link);
    // The new text replaces the ON condition. It is also bound again, so the fields and the simple
    // flag follow it: LeftField goes from a.x to a.y.
    link->SetLinkExpressionString("a.y = b.y");
    EXPECT_TRUE(link->Simple());
    EXPECT_EQ(Text(link->LeftField()), "a.y");
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a INNER JOIN b ON a.y = b.y");
    // Text that does not parse leaves the link as it was.
    EXPECT_THROW(link->SetLinkExpressionString("a.y = = b"), vxplatform::Exception);
    // The text set before the failed call is still there, so parsing has to succeed before the old
    // condition is given up.
    EXPECT_EQ(link->LinkExpressionString(), "a.y = b.y");
}

TEST_F(TvxLinkTest, LinksMadeInCode)
{
    // Links as a program (or the benchmark) makes them: by field names
    // between two data sources, and from a condition.
    Builder->SetSQL("SELECT * FROM a, b, c");
    // The two field names become the equality a.x = b.x, and the comma between a and b turns into
    // an INNER JOIN.
    TvxLink *ab = Member()->AddLink(Source("a"), "x", Source("b"), "x", lpFrom);
    ASSERT_TRUE(ab);
    EXPECT_TRUE(ab->Simple());
    // No sources are passed here; the ends come from the bound condition, with b on the left as
    // the earlier one in FROM.
    TvxLink *bc = Member()->AddLinkExpression("b.y = c.y", lpFrom);
    ASSERT_TRUE(bc);
    EXPECT_TRUE(bc->Simple());
    EXPECT_EQ(bc->LeftDatasource(), Source("b"));
    EXPECT_EQ(bc->RightDatasource(), Source("c"));
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a INNER JOIN b ON a.x = b.x INNER JOIN c ON b.y = c.y");
}

// A catalog loaded where tables have a database and no schema (SQLite's
// "main"): the universal dialect reads the relation's joined child name
// "main.Orders" as schema and name, so the child is found by its parts, and
// adding the two tables makes the link whichever comes first.
TEST_F(TvxLinkTest, ARelationChildWithADatabaseAndNoSchemaIsFoundByItsParts)
{
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    // The schema is empty and the database is "main", which is the combination this test is about.
    TvxMetadataTable *customers = catalog->AddTable("", "Customers", false, "main");
    customers->Fields()->AddField("ID");
    TvxMetadataTable *orders = catalog->AddTable("", "Orders", false, "main");
    orders->Fields()->AddField("ID");
    orders->Fields()->AddField("CustomerID");
    // The two lists pair up by position: ID of the parent goes with CustomerID of the child.
    TvxMetadataQualifiedNamesList keys(nullptr, Ctx()), children(nullptr, Ctx());
    keys.Add(QStringLiteral("ID"));
    children.Add(QStringLiteral("CustomerID"));
    // Name and database are parsed as separate parts. The test keeps ownership of both, since
    // AddRelation is given plain pointers.
    std::unique_ptr<TastTokenIdentifier> childName(Ctx()->ParseIdentifierQuoteIfNeed("Orders"));
    std::unique_ptr<TSQLQualifiedName> database(Ctx()->ParseQualifiedNameQuoteIfNeed("main"));
    TvxMetadataRelation *relation =
        customers->OwnRelations()->AddRelation(&keys, nullptr, childName.get(), &children, database.get());
    // This must fail first. If the joined name were found directly, the next check would prove
    // nothing about the search by parts.
    ASSERT_EQ(catalog->FindObjectByFullName(relation->ChildTable()), nullptr);  // "main.Orders": schema main
    EXPECT_EQ(relation->ChildMetadataObject(), orders);

    for (const bool keyFirst : {true, false}) {
        // Clearing the query and starting from a bare SELECT * gives the second round no sources
        // left from the first.
        Builder->SetSQL("");
        Builder->SetSQL("SELECT *");
        TvxMetadataTable *first = keyFirst ? customers : orders;
        TvxMetadataTable *second = keyFirst ? orders : customers;
        ASSERT_TRUE(Member()->AddObjectUI(first, QPoint(10, 10))) << keyFirst;
        ASSERT_TRUE(Member()->AddObjectUI(second, QPoint(300, 10))) << keyFirst;
        // One source alone has nothing to link to, so the link can appear only with the second
        // table. Exactly one is expected in either order.
        ASSERT_EQ(Links().size(), 1) << keyFirst << " " << Builder->SQL().toStdString();
        EXPECT_EQ(Links().at(0)->MetadataRelation(), relation) << keyFirst;
    }
}

TEST_F(TvxLinkTest, CardinalitiesComeFromTheCatalogRelation)
{
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    TvxMetadataTable *customers = catalog->AddTable("Customers");
    customers->Fields()->AddField("ID");
    customers->Fields()->AddField("Name");
    TvxMetadataTable *orders = catalog->AddTable("Orders");
    orders->Fields()->AddField("ID");
    orders->Fields()->AddField("CustomerID");
    TvxMetadataQualifiedNamesList keys(nullptr, Ctx()), children(nullptr, Ctx());
    keys.Add(QStringLiteral("ID"));
    children.Add(QStringLiteral("CustomerID"));
    std::unique_ptr<TastTokenIdentifier> childName(Ctx()->ParseIdentifierQuoteIfNeed("Orders"));
    TvxMetadataRelation *relation =
        customers->OwnRelations()->AddRelation(&keys, nullptr, childName.get(), &children, nullptr);
    // The cases below need the child to be resolved, so the test stops here if it is not.
    ASSERT_EQ(relation->ChildMetadataObject(), orders);

    struct Case
    {
        const char *Sql;
        // The relation is matched by its columns, not just by its tables: Customers.ID = Orders.ID
        // joins the same two tables but is not the pair ID and CustomerID.
        bool HasRelation;
        // Left and Right follow the ends of the link, not the direction of the relation. With
        // Orders written first, the many side is on the left; with Customers first, it is on the
        // right.
        TvxQueryBuilderLinkCardinality Left;
        TvxQueryBuilderLinkCardinality Right;
    } cases[] = {
        {"SELECT * FROM Orders INNER JOIN Customers ON Orders.CustomerID = Customers.ID", true, qblcMany, qblcOne},
        {"SELECT * FROM Customers INNER JOIN Orders ON Customers.ID = Orders.CustomerID", true, qblcOne, qblcMany},
        {"SELECT * FROM Customers INNER JOIN Orders ON Customers.ID = Orders.ID", false, qblcUnknown, qblcUnknown},
    };
    for (const Case &c : cases) {
        Builder->SetSQL(c.Sql);
        TvxLink *link = Links().value(0);
        ASSERT_TRUE(link) << c.Sql;
        EXPECT_EQ(link->MetadataRelation() == relation, c.HasRelation) << c.Sql;
        EXPECT_EQ(link->LeftCardinality(), c.Left) << c.Sql;
        EXPECT_EQ(link->RightCardinality(), c.Right) << c.Sql;
    }
    // An inverted relation exchanges the two.
    relation->SetInverted(true);
    // The query is loaded again so that the checks run on a link made after the inversion. The
    // first case, many to one before, now reads one to many.
    Builder->SetSQL(cases[0].Sql);
    EXPECT_EQ(Links().value(0)->LeftCardinality(), qblcOne);
    EXPECT_EQ(Links().value(0)->RightCardinality(), qblcMany);
}

// A condition on c alone links c to the source before it, b; when b goes,
// the link takes a as its other end.
TEST_F(TvxLinkTest, LinkWhoseDerivedEndGoesChoosesItsEndsAgain)
{
    Builder->SetSQL("SELECT * FROM a, b INNER JOIN c ON c.x > 5");
    TvxDatasource *c = Source("c");
    TvxLink *link = nullptr;
    for (TvxLink *candidate : Links())
        if (candidate->DatasourceOwner() == c)
            link = candidate;
    ASSERT_TRUE(link);
    ASSERT_EQ(link->RightDatasource(), c);
    ASSERT_EQ(link->LeftDatasource(), Source("b"));
    ASSERT_TRUE(Source("b")->Delete());
    // The pointer was taken before the deletion, so the test makes sure the link survived before
    // it reads the ends.
    ASSERT_TRUE(TvxQueryBuilderControlOwner::IsAlive(link));
    EXPECT_EQ(link->RightDatasource(), c);
    EXPECT_EQ(link->LeftDatasource(), Source("a"));
}

TEST_F(TvxLinkTest, CrossJoinLinkCarriesNoCondition)
{
    Builder->SetSQL("SELECT * FROM a CROSS JOIN b");
    const QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 1);
    // A cross join has no ON condition, yet it still gets a link with two ends, so the model can
    // show the join.
    EXPECT_TRUE(links[0]->IsUnSupportExpression());
    EXPECT_EQ(links[0]->LinkExpression(), nullptr);
    EXPECT_EQ(links[0]->LeftDatasource(), Source("a"));
    EXPECT_EQ(links[0]->RightDatasource(), Source("b"));
    // Deleting the link takes the owner's join kind away.
    links[0]->DestroyObject();
    // Without its join kind b is an ordinary comma source again, which is what the SQL below
    // shows.
    EXPECT_EQ(Source("b")->JoinKind(), nullptr);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a, b");
}

TEST_F(TvxLinkTest, DeletingANaturalDisplayLink)
{
    TvxMetadataContainer *catalog = Builder->MetadataContainer();
    // Both tables have id and x, while only_a and only_b differ. NATURAL pairs columns by name, so
    // it should give two links.
    for (const char *name : {"a", "b"}) {
        TvxMetadataTable *table = catalog->AddTable(name);
        table->Fields()->AddField("id");
        table->Fields()->AddField("x");
        table->Fields()->AddField(QString("only_") + name);
    }
    // Alone: the owner loses its join kind, the other display link goes.
    // The universal dialect does not write NATURAL: join b by hand.
    Builder->SetSQL("SELECT * FROM a, b");
    TvxDatasource *b = Source("b");
    b->SetJoinKindClass(&TSQLJoinKindInner::StaticClass());
    ASSERT_TRUE(b->JoinKind());
    // The flag needs the join kind object that SetJoinKindClass has just put in place, and
    // AddNaturalLinks runs after both.
    b->JoinKind()->Natural = true;
    b->AddNaturalLinks();
    QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 2);
    for (TvxLink *link : links) {
        EXPECT_TRUE(link->NaturalUI());
        EXPECT_TRUE(link->Natural());
        EXPECT_TRUE(link->IsUnSupportExpression());
    }
    EXPECT_EQ(Text(links[0]->LeftField()), "id");
    EXPECT_EQ(Text(links[1]->RightField()), "x");
    // The display links stand for one NATURAL join, so destroying either of them ends the join and
    // takes the other with it.
    links[0]->DestroyObject();
    EXPECT_TRUE(Links().isEmpty());
    EXPECT_EQ(b->JoinKind(), nullptr);

    // With a condition beside them: only NATURAL goes, the join stays.
    b->SetJoinKindClass(&TSQLJoinKindInner::StaticClass());
    // The first half removed the join kind, so NATURAL is set again on a new one.
    b->JoinKind()->Natural = true;
    b->AddNaturalLinks();
    // The condition uses the two columns that NATURAL does not pair, so it is a link apart from
    // the display links.
    TvxLink *condition = Member()->AddLinkExpression("a.only_a = b.only_b", lpFrom);
    ASSERT_TRUE(condition);
    links = Links();
    ASSERT_EQ(links.size(), 3);
    // The order of the three links is not assumed. Just one is a condition, so if links[0] is not
    // a display link, links[1] must be.
    TvxLink *natural = links[0]->NaturalUI() ? links[0] : links[1];
    ASSERT_TRUE(natural->NaturalUI());
    natural->DestroyObject();
    ASSERT_EQ(Links(), QList<TvxLink *>({condition}));
    // The join kind has to stay this time because the condition still needs it; losing it would
    // drop the ON clause.
    ASSERT_TRUE(b->JoinKind());
    EXPECT_FALSE(b->JoinKind()->Natural);
    EXPECT_EQ(Builder->SQL(), "SELECT * FROM a INNER JOIN b ON a.only_a = b.only_b");
}

TEST_F(TvxLinkTest, SubQueriesInAConditionBecomeQueriesOfTheModel)
{
    const QString sql = "SELECT * FROM a INNER JOIN b ON a.x = b.x AND b.y IN (SELECT c.y FROM c WHERE c.z = a.z)";
    Builder->SetSQL(sql);
    const QList<TvxLink *> links = Links();
    ASSERT_EQ(links.size(), 2);
    EXPECT_TRUE(links[0]->Simple());
    // The second term compares b.y with a whole subquery, so it is not a plain pair of columns.
    EXPECT_FALSE(links[1]->Simple());
    // One proxy for the one SELECT inside the condition.
    EXPECT_EQ(links[1]->SubQueryProxies().size(), 1);
    EXPECT_EQ(Builder->SQL(), sql);
}

// A link whose condition touches one data source joins nothing: the FROM
// reordering that ends the addition frees it, and the caller gets nil, never
// the freed link.
TEST_F(TvxLinkTest, AddingALinkAnswersTheLiveLinkOrNil)
{
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.x = b.x");
    TvxDatasource *a = Source("a");
    TvxDatasource *b = Source("b");
    const QString before = Builder->SQL();
    std::vector<std::pair<std::string, TvxLink *>> added;
    // Three conditions that do not join two sources: a constant, two columns of a, and a source
    // that is not in FROM.
    for (const char *text : {"a.x = 5", "a.x = a.y", "a.x = nosuch.y"})
        added.emplace_back(text, Member()->AddLinkExpression(QString(text)));
    added.emplace_back("self link", Member()->AddLink(a, "x", a, "y"));
    added.emplace_back("nil data source", Member()->AddLink(nullptr, "x", b, "y"));
    for (const auto &[what, link] : added) {
        // Nil is a valid answer for these additions. What is tested is that a pointer which does
        // come back belongs to a live link.
        if (!link)
            continue;
        // Membership is checked by address in a freshly read list, before the link itself is used.
        EXPECT_TRUE(Links().contains(link)) << what;
        EXPECT_FALSE(link->LinkExpressionString().isEmpty()) << what;
    }
    // A link between two data sources is kept and answered.
    TvxLink *kept = Member()->AddLinkExpression(QString("a.y = b.y"));
    ASSERT_TRUE(kept);
    EXPECT_TRUE(Links().contains(kept));
    EXPECT_EQ(Text(kept->LinkExpression()), "a.y = b.y");
    // The added condition must reach the SQL text, not just the list of links.
    EXPECT_NE(Builder->SQL(), before);
}

// A join condition of a nested join group is owned by the group, which no
// entry of the link's data-source list is.
TEST_F(TvxLinkTest, ConditionOwnedByANestedGroupLoads)
{
    // The first ON closes the inner join of b and c, the second one joins a to that group. Loading
    // the query without a failure is the point, so the only check is that some SQL comes back.
    Builder->SetSQL("SELECT FROM a JOIN b JOIN c ON b=d ON i=i");
    EXPECT_FALSE(Builder->SQL().isEmpty());
}
