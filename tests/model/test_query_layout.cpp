// Box layout kept across reloads of the model, and the layout document that
// carries the SQL with the boxes' places between builders and sessions.

#include <gtest/gtest.h>

#include <QRect>

#include "model/vxQueryLayout.h"
#include "model/vxSelectList.h"
#include "model_fixture.h"
#include "platform/XmlDom.h"

namespace {

// A box that keeps its geometry and can be collapsed to its caption.
class TvxTestBox : public QObject, public IvxDatasourceControl
{
public:
    // The empty overrides only satisfy the interface; these tests need no more of a box than its
    // rectangle and its collapsed state.
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override {}
    void LoadFields(TvxBaseSQLContext *, TvxMetadataFieldsList *) override {}
    void SetCheckedFields(const QList<TvxMetadataField *> &) override {}
    QString GetCaption() override { return {}; }
    void SetCaption(const QString &) override {}
    QRect GetFieldRect(const QString &) override { return {}; }
    void UpdateHeight() override {}
    void TuneSize() override {}
    QRect Geometry() override { return fRect; }
    // Changes the rectangle only. A collapsed box stays collapsed when it is given a new place.
    void SetGeometry(const QRect &ARect) override { fRect = ARect; }
    bool Collapsed() override { return fCollapsed; }
    void Collapse() override
    {
        fCollapsed = true;
        // Left, top and width are kept, so the layout can still save them for a collapsed box. The
        // 20 itself is not saved: the document holds Height 0 instead.
        fRect.setHeight(20);
    }
    void SetIconIndex(int) override {}
    void PostUpdateNaturalLinks() override {}

private:
    QRect fRect;
    bool fCollapsed = false;
};

// Handed out by the factory for owners that are neither a datasource nor a select list, so that
// CreateControl has an object to return for them.
class TvxTestControl : public QObject, public IvxControl
{
public:
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override {}
};

// A columns grid with the nine general columns and four criteria columns.
class TvxTestGrid : public QObject, public IvxSelectListControl
{
public:
    void RefreshFromOwner(TvxQueryBuilderControlOwner *) override {}
    // Reports that no row is current.
    int GetCurrentRow() override { return -1; }
    void SetCurrentRow(int) override {}
    QList<int> GetGeneralColumnsWidth() override { return General; }
    void SetGeneralColumnsWidth(const QList<int> &AWidths) override
    {
        // General widths are taken over as a whole, so their number must match exactly, unlike the
        // criteria widths below.
        EXPECT_EQ(AWidths.size(), GeneralColumnsCount);
        General = AWidths;
    }
    QList<int> GetConditionsColumnsWidth() override { return Conditions; }
    void SetConditionsColumnsWidth(const QList<int> &AWidths) override
    {
        // Copies only the overlap, so the grid keeps its four criteria columns whatever the list's
        // length: two widths would change the first two columns and leave the others at their
        // values.
        for (int i = 0; i < Conditions.size() && i < AWidths.size(); ++i)
            Conditions[i] = AWidths.at(i);
    }

    // These starting widths differ in every position from the ones the reload test sets, so a new
    // grid whose widths were not restored cannot pass for a restored one.
    QList<int> General{20, 150, 60, 80, 60, 60, 40, 60, 60};
    QList<int> Conditions{100, 100, 100, 100};
};

// Makes controls according to the class of the model object that asks, and counts the grids so a
// test can tell a new grid from a kept one. The objects are created without a parent; the tests
// release them through DestroyControl and the builder's queue.
class TvxBoxFactory : public IvxControlFactory
{
public:
    QObject *CreateControl(TvxQueryBuilderControlOwner *AOwner, int) override
    {
        // The casts rely on the model's Qt class information, so descendants of the two classes
        // get the same control as the classes themselves.
        if (qobject_cast<TvxDatasource *>(AOwner))
            return new TvxTestBox;
        if (qobject_cast<TvxSelectList *>(AOwner)) {
            ++GridsMade;
            return new TvxTestGrid;
        }
        return new TvxTestControl;
    }
    void SetControlVisible(QObject *, bool) override {}
    void DetachControl(QObject *) override {}
    void MarkControlDestroying(QObject *) override {}

    int GridsMade = 0;
};

// Writes through left, top, width and height. QRect's right and bottom are no use here, as they
// lie one less than left + width and top + height: a box at 300 with width 150 has right 449.
void Place(TvxDatasource *ADatasource, const QRect &ARect)
{
    ADatasource->SetLeft(ARect.left());
    ADatasource->SetTop(ARect.top());
    ADatasource->SetWidth(ARect.width());
    ADatasource->SetHeight(ARect.height());
}

// Reads the place from the model and not from a control, so it works in the tests that set no
// control factory.
QRect Geometry(TvxDatasource *ADatasource)
{
    return QRect(ADatasource->Left(), ADatasource->Top(), ADatasource->Width(), ADatasource->Height());
}

// Adds a second, equally configured builder and a lookup of boxes by name to the model fixture.
// Tests look a box up again after a reload instead of keeping the old pointer.
class TvxLayoutTest : public TvxModelTest
{
protected:
    // Another builder set up as the fixture's one: the documents compare SQL
    // as the server builder prints it.
    void Configure(TvxQueryBuilderCore &ABuilder)
    {
        ABuilder.SetSyntaxProvider(Provider.get());
        // Both printers get the same keyword case, since a saved sub-query text that differs from
        // the printed one keeps its places from being restored.
        ABuilder.SQLContext()->SQLBuilderExpression()->SetKeywordFormat(akfUpperCase);
        ABuilder.SQLContext()->SQLBuilderExpressionForServer()->SetKeywordFormat(akfUpperCase);
    }

    TvxDatasource *Box(const QString &AName, TvxUnionSubQuery *AMember = nullptr)
    {
        // Without a member given, the search runs in the FROM clause of the root's first SELECT.
        // The name may be an alias, as with "a x", which is found as x.
        TvxUnionSubQuery *member = AMember ? AMember : Root()->FirstSelect();
        return FindDatasourceNamed(member->FromClause(), AName);
    }
};

} // namespace

// --- keeping the boxes across a reload

TEST_F(TvxLayoutTest, ReloadKeepsBoxesAndPlacesOnlyTheNewOne)
{
    Builder->SetSQL("SELECT * FROM a, b");
    Place(Box("a"), QRect(300, 200, 150, 100));
    Place(Box("b"), QRect(40, 250, 150, 100));

    // The same text does not reload at all.
    Builder->SetSQL("SELECT * FROM a, b");
    EXPECT_EQ(Geometry(Box("a")), QRect(300, 200, 150, 100));

    // Adding c changes the text, so the model really reloads; a and b must get back the places set
    // by hand.
    Builder->SetSQL("SELECT * FROM a, b, c");
    EXPECT_EQ(Geometry(Box("a")), QRect(300, 200, 150, 100));
    EXPECT_EQ(Geometry(Box("b")), QRect(40, 250, 150, 100));
    // The new box goes to the first free place, not over the others.
    const QPoint expected = Root()->FirstSelect()->FindPos(Box("c"));
    EXPECT_EQ(QPoint(Box("c")->Left(), Box("c")->Top()), expected);
    // Boxes a and b start at 300,200 and 40,250, which leaves the top left corner free. FindPos
    // gives the same point although c already stands there, so the box it is asked about does not
    // block itself.
    EXPECT_EQ(expected, QPoint(20, 10));
}

TEST_F(TvxLayoutTest, RenamedAliasKeepsItsBoxAndLeftZeroIsPlacedAnew)
{
    Builder->SetSQL("SELECT * FROM a x, b");
    Place(Box("x"), QRect(300, 200, 150, 100));
    // Left 0 is the case under test: b keeps its name and its place in the list, so only this
    // coordinate can prevent the restore.
    Place(Box("b"), QRect(0, 250, 150, 100));
    Builder->SetSQL("SELECT * FROM a y, b");
    EXPECT_EQ(Geometry(Box("y")), QRect(300, 200, 150, 100));
    // Saved at left 0: not restored, placed by the free-position search.
    EXPECT_EQ(QPoint(Box("b")->Left(), Box("b")->Top()), QPoint(20, 10));
}

TEST_F(TvxLayoutTest, UnionMemberSQLKeepsTheMembersBoxes)
{
    Builder->SetSQL("SELECT * FROM a, b");
    Place(Box("a"), QRect(300, 200, 150, 100));
    // The two sources change places in the text. Box a is now second, yet it must get the geometry
    // saved under its name, not the one saved at its new position.
    Root()->FirstSelect()->SetSQL("SELECT * FROM b, a");
    EXPECT_EQ(Geometry(Box("a")), QRect(300, 200, 150, 100));
}

TEST_F(TvxLayoutTest, MatchingPrefersPositionThenTheEarliestPerfectMatch)
{
    Builder->SetSQL("SELECT * FROM a, b, c");
    const QList<TvxDatasource *> sources = Root()->FirstSelect()->FromClause()->GetDatasources();
    auto saved = [](const QString &AName) {
        // Only the kind and the name are filled in, which is all the matching in this test has to
        // go by.
        auto item = std::make_unique<TvxLayoutItem>(vxliDatasource);
        item->Name = AName;
        return item;
    };
    // The last name is in upper case and still counts as a perfect match for c, so two saved items
    // compete for that source.
    auto x = saved("x"), c1 = saved("c"), b = saved("b"), c2 = saved("C");
    auto sub = std::make_unique<TvxLayoutItem>(vxliSubQuery);
    const QList<TvxQueryBuilderControlOwner *> current{sources[0], sources[1], sources[2]};

    // a matches nothing perfectly and takes the best of what is left; b keeps
    // its own position; c takes the earlier of the two perfect matches.
    QList<const TvxLayoutItem *> result = TvxLayout::MatchLayoutItems(current, {x.get(), b.get(), c1.get(), c2.get()});
    // Traced: b takes index 1 and c takes index 2, which leaves x and C for a, and a gets x.
    EXPECT_EQ(result, (QList<const TvxLayoutItem *>{x.get(), b.get(), c1.get()}));

    // A kind that matches nothing stays without an item.
    result = TvxLayout::MatchLayoutItems(current, {sub.get()});
    EXPECT_EQ(result, (QList<const TvxLayoutItem *>{nullptr, nullptr, nullptr}));
    // A different kind scores -1000 and is never paired, while the same kind under another name
    // scores -1 and can still be taken, as a did with x. A negative score alone therefore does not
    // rule an item out.
    EXPECT_EQ(TvxLayout::LayoutMatchScore(sources[0], sub.get()), -1000);
    EXPECT_EQ(TvxLayout::LayoutMatchScore(sources[0], x.get()), -1);
}

// --- the layout document

TEST_F(TvxLayoutTest, DocumentNamesEveryElementAndAttribute)
{
    Builder->SetSQL("SELECT * FROM a INNER JOIN b ON a.id = b.id");
    Place(Box("a"), QRect(30, 40, 150, 100));
    Place(Box("b"), QRect(250, 40, 160, 120));
    vxplatform::IvxXMLDOMDocument document;
    // The document is parsed rather than compared as text, so the checks concern its structure.
    // Loading and the later size checks are ASSERTs because the lines after them index into the
    // result.
    ASSERT_TRUE(document.loadXML(Builder->LayoutSQL()));
    const vxplatform::IvxXMLDOMElement root = document.documentElement();
    EXPECT_EQ(root.tagName(), "ZentiqLayout");
    std::vector<vxplatform::IvxXMLDOMElement> parts = root.childElements();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0].tagName(), "SQL");
    EXPECT_EQ(parts[0].text(), "SELECT * FROM a INNER JOIN b ON a.id = b.id");
    EXPECT_EQ(parts[1].tagName(), "SubQueries");
    std::vector<vxplatform::IvxXMLDOMElement> subQueries = parts[1].childElements();
    ASSERT_EQ(subQueries.size(), 1u);
    EXPECT_EQ(subQueries[0].tagName(), "SubQuery");
    EXPECT_EQ(subQueries[0].attributeNames(), QStringList{"SQL"});
    std::vector<vxplatform::IvxXMLDOMElement> members = subQueries[0].childElements();
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].tagName(), "UnionSubQuery");
    std::vector<vxplatform::IvxXMLDOMElement> boxes = members[0].childElements();
    // The boxes follow the order of the FROM clause, so index 1 is b, whose values differ from
    // those of a in X, Width and Height.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].tagName(), "DataSource");
    EXPECT_EQ(boxes[1].attributeNames(), (QStringList{"SQL", "X", "Y", "Width", "Height"}));
    EXPECT_EQ(boxes[1].getAttribute("SQL"), "b");
    EXPECT_EQ(boxes[1].getAttribute("X"), "250");
    EXPECT_EQ(boxes[1].getAttribute("Y"), "40");
    EXPECT_EQ(boxes[1].getAttribute("Width"), "160");
    EXPECT_EQ(boxes[1].getAttribute("Height"), "120");
}

TEST_F(TvxLayoutTest, LayoutFromOneBuilderRestoresInAnother)
{
    // A union of three blocks, the first two in brackets.
    const QString sql = "(SELECT * FROM a UNION SELECT * FROM b) UNION SELECT * FROM c";
    Builder->SetSQL(sql);
    // The flat list goes through the bracket group as well, so the members come in text order a,
    // b, c although the root itself holds a group and one SELECT.
    const QList<TvxUnionSubQuery *> members = Root()->PlainUnionSubQueries();
    ASSERT_EQ(members.size(), 3);
    // No two boxes share a coordinate or a size, so places handed to the wrong member would be
    // noticed.
    Place(Box("a", members[0]), QRect(31, 41, 151, 101));
    Place(Box("b", members[1]), QRect(32, 42, 152, 102));
    Place(Box("c", members[2]), QRect(33, 43, 153, 103));
    const QString layout = Builder->LayoutSQL();
    // The bracket group must not add a member element of its own: three SELECTs give exactly
    // three.
    EXPECT_EQ(layout.count("<UnionSubQuery>"), 3) << layout.toStdString();

    TvxQueryBuilderCore other;
    // Comes before the layout is loaded, because the new builder needs the syntax provider to
    // parse the SQL and the same printing to recognise the saved texts.
    Configure(other);
    other.SetLayoutSQL(layout);
    const QList<TvxUnionSubQuery *> restored = other.Query()->PlainUnionSubQueries();
    ASSERT_EQ(restored.size(), 3);
    EXPECT_EQ(Geometry(FindDatasourceNamed(restored[0]->FromClause(), "a")), QRect(31, 41, 151, 101));
    EXPECT_EQ(Geometry(FindDatasourceNamed(restored[1]->FromClause(), "b")), QRect(32, 42, 152, 102));
    EXPECT_EQ(Geometry(FindDatasourceNamed(restored[2]->FromClause(), "c")), QRect(33, 43, 153, 103));
}

TEST_F(TvxLayoutTest, CommentsBetweenUnionMembersDoNotShiftTheirLayouts)
{
    Builder->SetSQL("SELECT a FROM t UNION ALL SELECT b FROM u");
    const QList<TvxUnionSubQuery *> members = Root()->PlainUnionSubQueries();
    ASSERT_EQ(members.size(), 2);
    Place(Box("t", members[0]), QRect(111, 222, 150, 90));
    Place(Box("u", members[1]), QRect(333, 444, 160, 95));
    QString layout = Builder->LayoutSQL();
    // A comment before each member and text between them, as a hand-edited
    // file may have.
    ASSERT_EQ(layout.count("<UnionSubQuery>"), 2) << layout.toStdString();
    // This runs first because the next replacement searches for a closing tag directly followed by
    // a comment, a sequence that the comments inserted here create.
    layout.replace("<UnionSubQuery>", "<!-- c --><UnionSubQuery>");
    layout.replace("</UnionSubQuery><!--", "</UnionSubQuery>\n  <!--");

    TvxQueryBuilderCore other;
    Configure(other);
    other.SetLayoutSQL(layout);
    const QList<TvxUnionSubQuery *> restored = other.Query()->PlainUnionSubQueries();
    ASSERT_EQ(restored.size(), 2);
    // If comments or text were counted as members, the places of t and u would move to a wrong
    // index or be lost.
    EXPECT_EQ(Geometry(FindDatasourceNamed(restored[0]->FromClause(), "t")), QRect(111, 222, 150, 90));
    EXPECT_EQ(Geometry(FindDatasourceNamed(restored[1]->FromClause(), "u")), QRect(333, 444, 160, 95));
}

TEST_F(TvxLayoutTest, CollapsedBoxComesBackCollapsed)
{
    TvxBoxFactory factory;
    // The factory is set before controls are switched on and requested, since CreateControl needs
    // something to make them with.
    auto withBoxes = [&factory](TvxQueryBuilderCore &ABuilder) {
        ABuilder.SetControlFactory(&factory);
        ABuilder.SetControlsCreated(true);
        ABuilder.Query()->CreateControl();
    };
    withBoxes(*Builder);
    Builder->SetSQL("SELECT * FROM a, b");
    Place(Box("a"), QRect(30, 40, 150, 100));
    Place(Box("b"), QRect(250, 40, 150, 100));
    // The box must exist before it can be collapsed; it is there because controls were switched on
    // before SetSQL.
    ASSERT_TRUE(Box("b")->IDSControl());
    Box("b")->IDSControl()->Collapse();
    const QString layout = Builder->LayoutSQL();
    // Height 0 marks the collapsed state, while position and width are saved unchanged.
    EXPECT_TRUE(layout.contains(R"(<DataSource SQL="b" X="250" Y="40" Width="150" Height="0"/>)")) << layout.toStdString();

    TvxQueryBuilderCore other;
    withBoxes(other);
    Configure(other);
    other.SetLayoutSQL(layout);
    TvxDatasource *b = FindDatasourceNamed(other.Query()->FirstSelect()->FromClause(), "b");
    ASSERT_TRUE(b && b->IDSControl());
    EXPECT_TRUE(b->IDSControl()->Collapsed());
    EXPECT_EQ(QPoint(b->Left(), b->Top()), QPoint(250, 40));
    other.Query()->DestroyControl();
    other.DestroyQueuedControlsNow();
    // The factory is local to this test but the fixture's Builder lives longer, so its controls
    // are destroyed and its queue emptied while the factory still exists.
    Root()->DestroyControl();
    Builder->DestroyQueuedControlsNow();
}

TEST_F(TvxLayoutTest, ColumnWidthsOfTheGridSurviveAReload)
{
    TvxBoxFactory factory;
    Builder->SetControlFactory(&factory);
    Builder->SetControlsCreated(true);
    Root()->CreateControl();
    // A function instead of a stored pointer, because a reload replaces the grid and the old
    // pointer would no longer be the current one.
    auto grid = [this] { return dynamic_cast<TvxTestGrid *>(Root()->FirstSelect()->SelectList()->ISelectListControl()); };
    Builder->SetSQL("SELECT a FROM t WHERE a = 1");
    ASSERT_TRUE(grid());
    grid()->General = {21, 222, 63, 84, 65, 66, 47, 68, 69};
    grid()->Conditions = {120, 130, 140, 150};
    // Remembered so that the check after the reload proves the widths were carried over to a new
    // grid, not simply left in the old one.
    const int made = factory.GridsMade;

    Builder->SetSQL("SELECT a, b FROM t WHERE a = 1 OR b = 2");
    ASSERT_TRUE(grid());
    EXPECT_GT(factory.GridsMade, made) << "the reload makes a new grid";
    EXPECT_EQ(grid()->General, (QList<int>{21, 222, 63, 84, 65, 66, 47, 68, 69}));
    EXPECT_EQ(grid()->Conditions, (QList<int>{120, 130, 140, 150}));

    // A union member reloaded through its own SQL keeps its grid's widths too.
    grid()->Conditions = {90, 91, 92, 93};
    Root()->FirstSelect()->SetSQL("SELECT b FROM t");
    EXPECT_EQ(grid()->Conditions, (QList<int>{90, 91, 92, 93}));
    // The general widths were not touched again after the first reload, so 222 has now passed
    // through two of them.
    EXPECT_EQ(grid()->General[1], 222);

    Root()->DestroyControl();
    Builder->DestroyQueuedControlsNow();
}

TEST_F(TvxLayoutTest, SubQueryThatPrintsDifferentlyKeepsItsNewPlaces)
{
    Builder->SetSQL("SELECT * FROM a, b");
    Place(Box("a"), QRect(300, 200, 150, 100));
    QString layout = Builder->LayoutSQL();
    // Removes one space in the saved text of the sub-query only; the SQL element stays as it was.
    // The query therefore loads normally, but its printed text no longer equals the saved one.
    layout.replace(R"(<SubQuery SQL="SELECT * FROM a, b">)", R"(<SubQuery SQL="SELECT * FROM a,b">)");

    TvxQueryBuilderCore other;
    Configure(other);
    other.SetLayoutSQL(layout);
    EXPECT_EQ(other.SQL(), "SELECT * FROM a, b");
    TvxDatasource *a = FindDatasourceNamed(other.Query()->FirstSelect()->FromClause(), "a");
    // The saved 300,200 is ignored, and a gets the place the free-position search gives the first
    // box.
    EXPECT_EQ(QPoint(a->Left(), a->Top()), QPoint(20, 10));
}

// A layout file is outside input: it brings a query and places, nothing else,
// and a damaged one changes nothing.
TEST_F(TvxLayoutTest, DamagedOrForeignDocumentIsRefusedWhole)
{
    Builder->SetSQL("SELECT * FROM a, b");
    Place(Box("a"), QRect(300, 200, 150, 100));
    const QString good = Builder->LayoutSQL();
    // A different query is loaded before the bad documents are tried, so even a partly applied one
    // would show in the SQL.
    Builder->SetSQL("SELECT * FROM z");
    // Error holds only the start of the message, because the first case goes on with further text
    // about the broken XML. The edited documents are made from copies, as QString::replace changes
    // the string it is called on.
    const struct
    {
        QString Document;
        QString Error;
    } cases[] = {
        {"<ZentiqLayout><SQL>", "Invalid layout document: "},
        {"<ZentiqLayout><SQL>DELETE FROM a</SQL></ZentiqLayout>",
         "Invalid layout document: the SQL is not a SELECT statement"},
        {"<ZentiqLayout/>", "Invalid layout document: no \"SQL\" element"},
        {QString(good).replace(R"( X="300")", ""),
         "Invalid layout document: element \"DataSource\" has no attribute \"X\""},
        {QString(good).replace(R"(Width="150")", R"(Width="wide")"),
         "Invalid layout document: attribute \"Width\" of element \"DataSource\" is not an integer: \"wide\""},
        {QString(good).replace(R"(<SubQuery SQL="SELECT * FROM a, b">)", "<SubQuery>"),
         "Invalid layout document: element \"SubQuery\" has no attribute \"SQL\""},
    };
    // The builder is not reset between cases: each refusal has to leave the query as it was for
    // the next one.
    for (const auto &c : cases) {
        const QString message = Message([&] { Builder->SetLayoutSQL(c.Document); });
        EXPECT_TRUE(message.startsWith(c.Error)) << message.toStdString();
        EXPECT_EQ(Builder->SQL(), "SELECT * FROM z");
        // A failed load must also leave sleep mode, or the builder would stay in it after the
        // exception.
        EXPECT_FALSE(Builder->SleepMode());
    }
    // The unedited document still loads afterwards, so the refusals were due to the edits and the
    // builder remains usable.
    Builder->SetLayoutSQL(good);
    EXPECT_EQ(Geometry(Box("a")), QRect(300, 200, 150, 100));
}
