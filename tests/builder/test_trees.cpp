// The two side trees on Qt's offscreen platform: the metadata tree's
// groupings, captions, expansion, filters and loading placeholder, drags of
// catalog objects onto the design pane (over the SQLite and PostgreSQL test
// catalogs loaded through the providers), and the query-structure tree's
// nodes, kept state and F2 renames.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QHelpEvent>
#include <QToolTip>

#include <functional>
#include <memory>

#include "builder/vxQBSelectListControl.h"
#include "builder/vxQBTreeViews.h"
#include "builder/vxQBWorkArea.h"
#include "builder/vxQueryBuilder.h"
#include "builder/vxQueryTabSheets.h"
#include "common/vxScreenshots.h"
#include "widgets/vxMenuAccelerators.h"
#include "core/vxQBLocalizer.h"
#include "core/vxQualifiedName.h"
#include "dialects/sqlite/vxSQLiteSynProvider.h"
#include "editor/widgets/vxSqlTextEditor.h"
#include "dialects/universal/vxUniversalCatalogSQL.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "metadata/providers/providers_fixture.h"
#include "metadata/providers/vxFireDACMetadataProvider.h"
#include "metadata/vxMetadataContainer.h"
#include "metadata/vxMetadataObjects.h"
#include "model/vxDatasource.h"
#include "model/vxDatasourceGroup.h"
#include "model/vxLink.h"
#include "model/vxSelectList.h"
#include "model/vxQueryBuilderOptions.h"
#include "model/vxSubQuery.h"
#include "model/vxUnionSubQuery.h"

namespace {

// Drives a whole builder widget and reads its two side trees back as indented text. A base fixture
// sets up the localizer, the dialect and the builder and collects error messages; derived ones add
// a hand-made catalog, a catalog loaded from a test server, or three small tables for the
// structure tree. Tests change options, the model or the input focus, let pending events run, and
// compare the dumped nodes, the SQL or the data sources of the active union part. Node pointers
// are looked up again after a rebuild, since the items are replaced.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();
}

// A node and its descendants as indented lines ("+" marks an expanded node).
void Dump(QTreeWidgetItem *ANode, int ADepth, QStringList &ALines)
{
    // Two blanks stand for each level and the plus follows them, so an expanded node called public
    // on the second level reads as two blanks, a plus and the name.
    ALines << QString(ADepth * 2, QLatin1Char(' ')) + (ANode->isExpanded() ? QStringLiteral("+") : QString()) +
                  ANode->text(0);
    // Children of collapsed nodes are listed too, so a dump shows the tree's whole content and not
    // just what is visible.
    for (int i = 0; i < ANode->childCount(); ++i)
        Dump(ANode->child(i), ADepth + 1, ALines);
}

QStringList Dump(QTreeWidget *ATree, bool AExpansion = false)
{
    QStringList lines;
    for (int i = 0; i < ATree->topLevelItemCount(); ++i)
        Dump(ATree->topLevelItem(i), 0, lines);
    // Without AExpansion the plus signs are taken out again, so tests of content do not depend on
    // which nodes happen to be open.
    if (!AExpansion)
        for (QString &line : lines)
            line.remove(QLatin1Char('+'));
    return lines;
}

// Goes through the tree in display order, collapsed branches included, and returns the first node
// whose whole caption matches, or null. Where a caption repeats, the upper node wins: with the
// schemas of two databases, public means the one under archive.
QTreeWidgetItem *FindText(QTreeWidget *ATree, const QString &AText)
{
    for (QTreeWidgetItemIterator it(ATree); *it; ++it)
        if ((*it)->text(0) == AText)
            return *it;
    return nullptr;
}

// The universal dialect with common table expressions.
class TCteProvider : public TvxUniversalSyntaxProvider
{
public:
    // Switches the feature on in the dialect, which the tests need when they add common table
    // expressions to the model.
    bool IsSupportCTE() const override { return true; }
};

// Common ground of the tree tests: owns the dialect and the builder and offers short ways to the
// builder's catalog, options and trees. Nothing is shown until a test calls Show.
class TreesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Shut down and started again, so captions such as Tables or Loading... come from a newly
        // started localizer and not from the state an earlier test left.
        ShutdownLocalizer();
        StartupLocalizer();
        Provider = std::make_unique<TCteProvider>();
        Builder = std::make_unique<TvxQueryBuilder>();
        // The core only borrows the dialect; Provider remains the owner.
        Builder->Core()->SetSyntaxProvider(Provider.get());
        // Messages are collected instead of shown, so a test can both expect a certain text and
        // prove at its end that none came.
        Builder->OnError = [this](QObject *, const QString &AMessage) { Errors << AMessage; };
    }
    void TearDown() override
    {
        // The builder's core still points to the dialect, so the builder has to go first; the
        // localizer is shut down after both.
        Builder.reset();
        Provider.reset();
        ShutdownLocalizer();
    }
    TvxMetadataContainer *Catalog() const { return Builder->Core()->MetadataContainer(); }
    TvxMetadataTreeOptions *MetaOptions() const { return Builder->Core()->TreeOptionsMetadata(); }
    TvxTreeOptions *StructOptions() const { return Builder->Core()->TreeOptions(); }
    TvxTreeViewMetadata *Meta() const { return Builder->MetadataTree(); }
    TvxTreeViewQueryStructure *Structure() const { return Builder->StructureTree(); }
    void Show(int AWidth = 900, int AHeight = 500)
    {
        Builder->resize(AWidth, AHeight);
        Builder->show();
        // Activation and focus are asked for because several tests send keys or check which widget
        // has the focus.
        Builder->activateWindow();
        Builder->setFocus();
        Settle();
    }
    void SetSQL(const QString &ASQL)
    {
        Builder->Core()->SetSQL(ASQL);
        // Runs pending events before returning, so callers can read the trees at once.
        Settle();
    }
    // Asks for the active part each time, because selecting a node of the structure tree can make
    // another union part active.
    TvxUnionSubQuery *Member() const { return Builder->ActiveSubQuery()->ActiveUnionSubquery(); }
    TvxQueryBuilderWorkArea *Pane() const
    {
        // The union part knows its page only as a general object; the cast brings back the tab
        // sheet, which holds the design pane.
        return qobject_cast<TvxUnionSubQueryTabSheet *>(Member()->UnionPage())->WorkArea();
    }
    // A drop of the node's drag data on the design pane at a canvas point.
    void DropOnPane(QTreeWidgetItem *ANode, const QPoint &APoint)
    {
        // The events below carry only a plain pointer to the data, so it is owned here and lives
        // until the drop has been handled.
        std::unique_ptr<QMimeData> data(Meta()->CreateDragData(ANode));
        QWidget *canvas = Pane()->WorkArea();
        const QPoint at = APoint;
        // Enter, move and drop are sent in the order of a real drag, straight to the canvas, so no
        // mouse or system drag loop is needed.
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        // A refused move ends this helper before the drop, with a message that names the cause
        // better than a missing data source would.
        ASSERT_TRUE(move.isAccepted()) << "the pane takes the drag";
        QDropEvent drop(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
        Settle();
    }

    // Held by the base class, so that a fixture can put a server's own dialect in its place.
    std::unique_ptr<TvxBaseSyntaxProvider> Provider;
    std::unique_ptr<TvxQueryBuilder> Builder;
    QStringList Errors;
};

// A catalog over two databases, three schemas and every kind.
class MetadataTree : public TreesTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to run first, since the catalog belongs to the builder it creates.
        TreesTest::SetUp();
        TvxMetadataContainer *catalog = Catalog();
        // Holds the catalog in one update until the end of SetUp, so the nine objects arrive as
        // one change.
        TvxUpdateScope update(catalog);
        catalog->AddTable("shop.public.orders");
        catalog->AddTable("shop.public.Customers");
        catalog->AddView("shop.public.sales");
        catalog->AddProcedure("shop.public.order_total");
        catalog->AddSynonym("shop.public.clients", "shop.public.Customers");
        catalog->AddTable("shop.geo.regions");
        catalog->AddTable("archive.public.audit");
        // The second argument marks a system table, which stays out of the tree until the option
        // for system tables is on.
        catalog->AddTable("shop.public.sys_log", true);
        // Hidden by itself, whatever the options say. With sys_log also left out, seven of the
        // nine objects are expected in the default tree.
        catalog->AddTable("shop.public.hidden")->SetVisible(false);
    }
};

// Goes through the groupings one after another on the same tree, so each case also proves that
// nothing of the grouping before is left over.
TEST_F(MetadataTree, GroupingsCaptionsAndOrder)
{
    Show();
    struct TCase
    {
        TvxQBObjectsGroupingType Grouping;
        const char *Shot;
        // The full dump: group nodes, object captions and their nesting. A caption leaves out the
        // name parts that its group nodes already give.
        QStringList Lines;
    };
    // Names sort without regard to case, so clients comes before Customers. Kind nodes follow the
    // first object of each kind in that order: over the whole catalog audit is a table, then come
    // clients, a synonym, and order_total, a procedure, which gives Tables, Synonyms, Procedures,
    // Views. Inside shop.public alone clients is first, and so Synonyms stands before Tables.
    const TCase cases[] = {
        {ogtNone, "none",
         {"archive.public.audit", "shop.geo.regions", "shop.public.clients", "shop.public.Customers",
          "shop.public.order_total", "shop.public.orders", "shop.public.sales"}},
        {ogtDatabase, "database",
         {"archive", "  public.audit", "shop", "  geo.regions", "  public.clients", "  public.Customers",
          "  public.order_total", "  public.orders", "  public.sales"}},
        {ogtType, "type",
         {"Tables", "  archive.public.audit", "  shop.geo.regions", "  shop.public.Customers", "  shop.public.orders",
          "Synonyms", "  shop.public.clients", "Procedures", "  shop.public.order_total", "Views",
          "  shop.public.sales"}},
        {ogtDatabaseSchema, "database_schema",
         {"archive", "  public", "    audit", "shop", "  geo", "    regions", "  public", "    clients",
          "    Customers", "    order_total", "    orders", "    sales"}},
        {ogtDatabaseType, "database_type",
         {"archive", "  Tables", "    public.audit", "shop", "  Tables", "    geo.regions", "    public.Customers",
          "    public.orders", "  Synonyms", "    public.clients", "  Procedures", "    public.order_total",
          "  Views", "    public.sales"}},
        {ogtTypeDatabase, "type_database",
         {"Tables", "  archive", "    public.audit", "  shop", "    geo.regions", "    public.Customers",
          "    public.orders", "Synonyms", "  shop", "    public.clients", "Procedures", "  shop",
          "    public.order_total", "Views", "  shop", "    public.sales"}},
        {ogtDatabaseSchemaType, "database_schema_type",
         {"archive", "  public", "    Tables", "      audit", "shop", "  geo", "    Tables", "      regions",
          "  public", "    Synonyms", "      clients", "    Tables", "      Customers", "      orders",
          "    Procedures", "      order_total", "    Views", "      sales"}},
        {ogtDatabaseTypeSchema, "database_type_schema",
         {"archive", "  Tables", "    public", "      audit", "shop", "  Tables", "    geo", "      regions",
          "    public", "      Customers", "      orders", "  Synonyms", "    public", "      clients",
          "  Procedures", "    public", "      order_total", "  Views", "    public", "      sales"}},
        {ogtTypeDatabaseSchema, "type_database_schema",
         {"Tables", "  archive", "    public", "      audit", "  shop", "    geo", "      regions", "    public",
          "      Customers", "      orders", "Synonyms", "  shop", "    public", "      clients", "Procedures",
          "  shop", "    public", "      order_total", "Views", "  shop", "    public", "      sales"}},
    };
    for (const TCase &c : cases) {
        // Adds the case's name to a failure, which the line number alone would not tell inside the
        // loop.
        SCOPED_TRACE(c.Shot);
        MetaOptions()->SetGroupingType(c.Grouping);
        Settle();
        EXPECT_EQ(Dump(Meta()), c.Lines);
        // Checked before the comparison below, which would also hold for an empty tree, where both
        // sides are null.
        ASSERT_NE(Meta()->currentItem(), nullptr);
        EXPECT_EQ(Meta()->currentItem(), Meta()->topLevelItem(0)) << "the first root node is selected";
        vxSaveScreenshot(Meta(), QStringLiteral("metadata_tree_") + QLatin1String(c.Shot));
    }
    // Kinds first, then names.
    MetaOptions()->SetGroupingType(ogtNone);
    // Tables now come first, then views, procedures and synonyms, with the names sorted inside
    // each kind.
    MetaOptions()->SetSortingType(ostTypeName);
    Settle();
    EXPECT_EQ(Dump(Meta()), (QStringList{"archive.public.audit", "shop.geo.regions", "shop.public.Customers",
                                         "shop.public.orders", "shop.public.sales", "shop.public.order_total",
                                         "shop.public.clients"}));
    // Every node carries its kind's image.
    QTreeWidgetItem *orders = FindText(Meta(), "shop.public.orders");
    ASSERT_NE(orders, nullptr);
    EXPECT_FALSE(orders->icon(0).isNull());
    // The caption is qualified, but the object behind the node has just its own name.
    EXPECT_EQ(TvxTreeViewMetadata::NodeMetadataObject(orders)->NameStr(), "orders");
}

// Covers which root nodes appear: the level of a single database is left out by default, a missing
// database name gets a caption of its own, and a database link is added to the name.
TEST_F(MetadataTree, SingleDatabaseCurrentDatabaseAndLinks)
{
    // All in one database: the schemas are the roots.
    Catalog()->Clear();
    // Names of two parts give a schema and a table but no database, so all three tables count as
    // being in the same unnamed one.
    for (const char *name : {"dbo.b", "dbo.a", "x.c"})
        Catalog()->AddTable(name);
    Show();
    EXPECT_EQ(Dump(Meta()), (QStringList{"dbo", "  a", "  b", "x", "  c"}));
    // With the option off the level comes back, and as the database has no name, the node says
    // (current database).
    MetaOptions()->SetHideSingleDatabaseNode(false);
    Settle();
    EXPECT_EQ(Dump(Meta()), (QStringList{"(current database)", "  dbo", "    a", "    b", "  x", "    c"}));
    // A database link without a database name; the name with its link.
    TvxMetadataTable *linked = Catalog()->AddTable("remote");
    // One link serves both tables below and stays owned by the test.
    std::unique_ptr<TSQLQualifiedName> link(TSQLQualifiedName::Create(Builder->Core()->SQLContext()));
    link->AddName("far", false);
    linked->SetDBLink(link.get());
    Catalog()->AddTable("db2.dbo.r2")->SetDBLink(link.get());
    // Reloads the tree directly, so the dumps that follow need no Settle.
    Meta()->ReloadNodes(true);
    // A link without a database name is shown as @far alone, while db2 on the same link becomes
    // db2@far.
    EXPECT_TRUE(Dump(Meta()).contains("@far")) << Dump(Meta()).join('\n').toStdString();
    EXPECT_TRUE(Dump(Meta()).contains("db2@far")) << Dump(Meta()).join('\n').toStdString();
    // An empty catalog: an empty tree, nothing selected.
    Catalog()->Clear();
    Settle();
    EXPECT_EQ(Meta()->topLevelItemCount(), 0);
    EXPECT_EQ(Meta()->currentItem(), nullptr);
}

// One tree is taken through a chain of option changes, and each step builds on those before it:
// user views, for example, stay switched off to the end.
TEST_F(MetadataTree, ExpandLevelsFiltersAndCaptionEvent)
{
    Show();
    struct TCase
    {
        int Level;
        QStringList Lines;
    };
    // Level 0 opens nothing, 1 opens the root nodes only, and -1 opens the tree all the way down.
    for (const TCase &c : {TCase{0, {"archive", "  public", "shop", "  geo", "  public"}},
                           TCase{1, {"+archive", "  public", "+shop", "  geo", "  public"}},
                           TCase{-1, {"+archive", "  +public", "+shop", "  +geo", "  +public"}}}) {
        SCOPED_TRACE(c.Level);
        MetaOptions()->SetDefaultExpandLevel(c.Level);
        Settle();
        // Only the four group names are kept, with their blanks and plus signs; objects have no
        // children and say nothing about expansion.
        QStringList groups;
        for (const QString &line : Dump(Meta(), true))
            if (line.trimmed().remove('+') == "archive" || line.trimmed().remove('+') == "shop" ||
                line.trimmed().remove('+') == "public" || line.trimmed().remove('+') == "geo")
                groups << line;
        EXPECT_EQ(groups, c.Lines);
    }
    // System objects only with their Show flag; hidden objects never.
    EXPECT_EQ(FindText(Meta(), "sys_log"), nullptr);
    MetaOptions()->SetShowSystemTables(true);
    Settle();
    // The flag brings back the system table but not the hidden one, so the two reasons for leaving
    // out an object work separately.
    EXPECT_NE(FindText(Meta(), "sys_log"), nullptr);
    EXPECT_EQ(FindText(Meta(), "hidden"), nullptr);
    MetaOptions()->SetShowUserViews(false);
    Settle();
    EXPECT_EQ(FindText(Meta(), "sales"), nullptr);
    // The caption event changes group and object captions; groups stay one
    // node each.
    Builder->OnMetadataTreeNodeGetCaptionText = [](QObject *, TvxMetadataObject *AObject, QString &AText) {
        AText = (AObject ? QStringLiteral("o:") : QStringLiteral("g:")) + AText;
    };
    MetaOptions()->SetGroupingType(ogtDatabase);
    Settle();
    // Two roots remain although the event changes the text for object after object: the grouping
    // must not take a changed caption for a new group.
    EXPECT_EQ(Meta()->topLevelItemCount(), 2);
    EXPECT_EQ(Meta()->topLevelItem(1)->text(0), "g:shop");
    // Grouped by database only, the schema moves into the caption, and geo.regions sorts before
    // the public ones.
    EXPECT_EQ(Meta()->topLevelItem(1)->child(0)->text(0), "o:geo.regions");
    // Hints: the long description through the hint event.
    Catalog()->Items(0)->SetLongDescription("Orders of the shop");
    // Changes the hint for groups only, so an object's long description has to come through the
    // event untouched.
    Builder->OnMetadataTreeNodeGetHintText = [](QObject *, TvxMetadataObject *AObject, QString &AText) {
        if (!AObject)
            AText = "group";
    };
    EXPECT_EQ(Meta()->NodeHintText(FindText(Meta(), "o:public.orders")), "Orders of the shop");
    EXPECT_EQ(Meta()->NodeHintText(Meta()->topLevelItem(0)), "group");
    // Alternate names, once the builder uses them.
    Catalog()->Items(0)->SetAltName("Bestellungen");
    // No Settle here or after switching back: the tree must show the other names as soon as the
    // call returns.
    Builder->Core()->SetUseAltNames(true);
    // The alternate name replaces the whole caption, the schema included, while the caption event
    // still adds its prefix.
    EXPECT_NE(FindText(Meta(), "o:Bestellungen"), nullptr) << Dump(Meta()).join('\n').toStdString();
    Builder->Core()->SetUseAltNames(false);
    EXPECT_NE(FindText(Meta(), "o:public.orders"), nullptr);
    // An option set to its value does not rebuild.
    QTreeWidgetItem *first = Meta()->topLevelItem(0);
    MetaOptions()->SetGroupingType(ogtDatabase);
    Settle();
    EXPECT_EQ(Meta()->topLevelItem(0), first);
}

// A name cut at the panel's width shows itself whole as the node's tool-tip;
// a name shown whole has none. Both trees do.
TEST_F(MetadataTree, NamesCutAtThePanelsWidthShowThemselvesAsToolTips)
{
    // Long enough not to fit the side panel; the test checks this before it relies on it.
    const QString longName = QStringLiteral("order_lines_with_their_discounts_taxes_and_shipping_costs_per_country");
    Catalog()->AddTable(QStringLiteral("shop.public.") + longName);
    Show();
    // The same table is used in the query, so the structure tree gets a node with the long name as
    // well.
    SetSQL(QStringLiteral("SELECT * FROM shop.public.") + longName);
    const auto toolTip = [](TvxTreeViewBase *ATree, QTreeWidgetItem *ANode) {
        // Brings the node into view first, because the tip is asked for at a point of its visible
        // rectangle.
        ATree->scrollToItem(ANode);
        // Hiding a tip takes effect a moment later: wait for it, so that a
        // tip still up from the node before is not read as this node's.
        QToolTip::hideText();
        for (int i = 0; i < 200 && QToolTip::isVisible(); ++i)
            QTest::qWait(10);
        const QRect r = ATree->visualItemRect(ANode);
        const QPoint at(r.left() + 10, r.center().y());
        // Sent to the viewport, where item positions are measured; the global position is needed
        // to place the tip on the screen.
        QHelpEvent help(QEvent::ToolTip, at, ATree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(ATree->viewport(), &help);
        // An empty result means that no tip is up, which is what a name shown whole must give.
        const QString text = QToolTip::isVisible() ? QToolTip::text() : QString();
        QToolTip::hideText();
        return text;
    };
    QTreeWidgetItem *cut = FindText(Meta(), longName);
    ASSERT_NE(cut, nullptr) << Dump(Meta()).join('\n').toStdString();
    // Without this the tool-tip check would prove nothing on a panel wide enough for the name.
    ASSERT_TRUE(Meta()->IsNodeTextElided(cut)) << "the name is wider than the panel";
    EXPECT_EQ(toolTip(Meta(), cut), longName);
    QTreeWidgetItem *whole = FindText(Meta(), "sales");
    ASSERT_NE(whole, nullptr);
    EXPECT_FALSE(Meta()->IsNodeTextElided(whole));
    EXPECT_EQ(toolTip(Meta(), whole), QString());
    vxSaveScreenshot(Builder.get(), QStringLiteral("trees_long_name"));

    // The structure tree names the source by the same long name.
    QTreeWidgetItem *source = nullptr;
    // Looks for a part of the caption, as the structure tree may write more than the bare name; if
    // several nodes contain it, the last one is taken.
    for (QTreeWidgetItem *node : Structure()->GetAllItems())
        if (node->text(0).contains(longName))
            source = node;
    ASSERT_NE(source, nullptr);
    // Checked only if this tree is visible and really cuts the name, which depends on the room it
    // got.
    if (Structure()->isVisible() && Structure()->IsNodeTextElided(source))
        EXPECT_EQ(toolTip(Structure(), source), source->text(0));
}

TEST_F(MetadataTree, LoadingPlaceholderAndDoubleClick)
{
    Catalog()->Clear();
    Show();
    Meta()->NotifyAsyncLoadingStarted();
    EXPECT_EQ(Dump(Meta()), QStringList{"Loading..."});
    // A second start must not add a second placeholder, so the count stays at one.
    Meta()->NotifyAsyncLoadingStarted();
    EXPECT_EQ(Meta()->topLevelItemCount(), 1);
    Meta()->NotifyAsyncLoadingCompleted();
    EXPECT_EQ(Meta()->topLevelItemCount(), 0);
    // Not on a tree that shows objects.
    Catalog()->AddTable("t1")->Fields()->AddField("id");
    Settle();
    // The placeholder is for an empty tree. With t1 already there, the start of a load leaves the
    // nodes alone and there is no loading node.
    Meta()->NotifyAsyncLoadingStarted();
    EXPECT_EQ(Dump(Meta()), (QStringList{"default", "  t1"})) << "objects without a schema: the dialect's name";
    EXPECT_EQ(Meta()->LoadingMetadataNode(), nullptr);
    // A double click on the object's label adds it; beside it, nothing.
    QTreeWidgetItem *node = FindText(Meta(), "t1");
    ASSERT_NE(node, nullptr);
    Meta()->setCurrentItem(node);
    Settle();
    // The rectangle reaches past the short caption to the right. Two pixels from its right edge is
    // therefore beside the label, and twenty from its left edge is on it.
    const QRect rect = Meta()->visualItemRect(node);
    QTest::mouseDClick(Meta()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.right() - 2, rect.center().y()));
    Settle();
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), 0);
    QTest::mouseDClick(Meta()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 20, rect.center().y()));
    Settle();
    ASSERT_EQ(Member()->FromClause()->GetDatasources().size(), 1);
    // The name comes from the object behind the node and carries no trace of the caption default
    // above it.
    EXPECT_EQ(Member()->FromClause()->GetDatasources().at(0)->NameInQuery(), "t1");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// From the keyboard: the arrows reach an object node and Enter adds it,
// each time, the focus staying in the tree; Enter on a group node or on the
// loading placeholder adds nothing.
TEST_F(MetadataTree, EnterOnTheFocusedObjectNodeAddsIt)
{
    Show();
    // Keys go to the tree itself, so it needs the focus, and it must still have it after an object
    // was added.
    Meta()->setFocus();
    Settle();
    QTreeWidgetItem *group = FindText(Meta(), "public");
    ASSERT_NE(group, nullptr);
    // FindText gives the upper public, the one under archive, so a single Down leads to audit.
    Meta()->setCurrentItem(group);
    QTest::keyClick(Meta(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), 0) << "a group node carries no object";
    // Down from the group to its first object, then Enter.
    QTest::keyClick(Meta(), Qt::Key_Down);
    Settle();
    ASSERT_NE(Meta()->currentItem(), nullptr);
    // Guards the steps below: if Down had stopped at another group node, Enter would rightly add
    // nothing.
    ASSERT_NE(TvxTreeViewMetadata::NodeMetadataObject(Meta()->currentItem()), nullptr)
        << Meta()->currentItem()->text(0).toStdString();
    const QString first = Meta()->currentItem()->text(0);
    QTest::keyClick(Meta(), Qt::Key_Return);
    Settle();
    ASSERT_EQ(Member()->FromClause()->GetDatasources().size(), 1);
    const QString added = Member()->FromClause()->GetDatasources().at(0)->NameInQuery();
    // The node shows only the last part of the name, as database and schema are its parents, while
    // the query may use the qualified name; so the ends are compared.
    EXPECT_TRUE(added.endsWith(first)) << added.toStdString() << " for " << first.toStdString();
    EXPECT_TRUE(Meta()->hasFocus()) << "the tree keeps the focus for the next object";
    // Down past the group nodes to the next object, and the keypad's Enter.
    do
        QTest::keyClick(Meta(), Qt::Key_Down);
    while (Meta()->currentItem() && !TvxTreeViewMetadata::NodeMetadataObject(Meta()->currentItem()));
    // The loop above also stops when there is no current node. From audit it passes shop and geo
    // and stops at regions.
    ASSERT_NE(Meta()->currentItem(), nullptr);
    // The keypad's Enter is a different key code from Return, so it is tried separately.
    QTest::keyClick(Meta(), Qt::Key_Enter, Qt::KeypadModifier);
    Settle();
    EXPECT_EQ(Member()->FromClause()->GetDatasources().size(), 2);
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
    vxSaveScreenshot(Builder.get(), QStringLiteral("trees/metadata_enter_added_two"));
}

TEST_F(MetadataTree, DropOnTheSqlEditorInsertsTheName)
{
    Show();
    // An editor of its own, outside the builder, so the drop depends on nothing but the drag data
    // of the tree.
    TvxSqlTextEditor editor;
    editor.resize(400, 200);
    editor.show();
    Settle();
    editor.SetText(QStringLiteral("SELECT * FROM "));
    auto drop = [&](QTreeWidgetItem *ANode) {
        std::unique_ptr<QMimeData> data(Meta()->CreateDragData(ANode));
        // The text has 14 characters, so offset 15 is past the last of them. Taking off the origin
        // turns the place into viewport coordinates, and half the font height puts the point in
        // the middle of the line and not on its edge.
        const QPoint at = editor.OffsetToPoint(15) - editor.Origin() + QPoint(1, editor.FontHeight() / 2);
        QDragEnterEvent enter(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &move);
        QDropEvent event(QPointF(at), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor.viewport(), &event);
    };
    // An object: its name; a group node: its caption.
    drop(FindText(Meta(), "orders"));
    EXPECT_EQ(editor.Text(), "SELECT * FROM orders");
    // The text is reset, so the second drop is not placed behind the first name.
    editor.SetText(QStringLiteral("SELECT * FROM "));
    drop(FindText(Meta(), "geo"));
    // A group node has no object, so its drag data has to give the caption as text.
    EXPECT_EQ(editor.Text(), "SELECT * FROM geo");
}

// --- the catalogs of the test servers --------------------------------------

class ServerTrees : public TreesTest
{
protected:
    // The universal dialect for the server, or the server's own dialect.
    void Load(const providerstest::TServer &AServer, TvxUniversalSyntaxServerType AType,
              std::unique_ptr<TvxBaseSyntaxProvider> ASyntax = nullptr)
    {
        // Has to come before the metadata is loaded through the universal dialect, which relies on
        // the registered helpers.
        RegisterCatalogSQLHelpers();
        if (ASyntax) {
            // The core is given the new dialect first. The assignment below destroys the old one,
            // and the core must no longer point to it by then.
            Builder->Core()->SetSyntaxProvider(ASyntax.get());
            Provider = std::move(ASyntax);
        } else {
            // The cast holds because the base SetUp stored a TCteProvider, which derives from this
            // class.
            auto *universal = static_cast<TvxUniversalSyntaxProvider *>(Provider.get());
            // Detection is off and both the preferred and the used server are set, so the type
            // given by the test stays in force.
            universal->SetAutoDetectServer(false);
            universal->SetPreferredServer(AType);
            universal->SetUsedServer(AType);
        }
        // The connection is prepared before the metadata provider receives it, and the core gets
        // the provider before it loads.
        providerstest::SetUpQt(AServer, Connection);
        FireDAC.SetConnection(&Connection);
        Builder->Core()->SetMetadataProvider(&FireDAC);
        Builder->Core()->LoadMetadata(nullptr);
    }
    void TearDown() override
    {
        // The builder's core uses the metadata provider, so it goes before the connection is taken
        // away from it. The base TearDown then finds Builder empty already, and its reset does
        // nothing.
        Builder.reset();
        FireDAC.SetConnection(nullptr);
        TreesTest::TearDown();
    }
    // Drags orders onto the pane: a box, and the link to customers already there.
    void DragOrders(const QString &AOrdersCaption, const QString &AShot)
    {
        Show(1000, 600);
        vxSaveScreenshot(Builder.get(), AShot);
        QTreeWidgetItem *customers = FindText(Meta(), "customers");
        QTreeWidgetItem *orders = FindText(Meta(), AOrdersCaption);
        ASSERT_NE(customers, nullptr) << Dump(Meta()).join('\n').toStdString();
        ASSERT_NE(orders, nullptr);
        // Customers has to be on the pane first: the link is made when orders arrives and finds
        // its partner there.
        DropOnPane(customers, QPoint(30, 30));
        DropOnPane(orders, QPoint(300, 60));
        const QList<TvxDatasource *> sources = Member()->FromClause()->GetDatasources();
        ASSERT_EQ(sources.size(), 2);
        // Data sources are listed in the order of the drops, so index 1 is orders, and it must
        // refer to the very object the dragged node holds.
        EXPECT_EQ(sources.at(1)->MetadataObject(), TvxTreeViewMetadata::NodeMetadataObject(orders));
        // One link, made without any help from the test; customer_id in the SQL shows which column
        // joins the two tables.
        ASSERT_EQ(Member()->FromClause()->LinksCount(), 1) << Builder->Core()->SQL().toStdString();
        EXPECT_TRUE(Builder->Core()->SQL().contains("customer_id")) << Builder->Core()->SQL().toStdString();
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
        vxSaveScreenshot(Builder.get(), AShot + QStringLiteral("_dropped"));
    }
    // Declared before the provider that uses it, so it is destroyed after it.
    vxplatform::TSqlConnection Connection;
    TvxFireDACMetadataProvider FireDAC;
};

TEST_F(ServerTrees, SQLiteCatalogAndDragOfOrders)
{
    // The helper reports a missing server as a fatal failure; the macro makes that end this test
    // too and not just the helper.
    ASSERT_NO_FATAL_FAILURE(providerstest::RequireServer(providerstest::kSQLite));
    // The SQLite dialect reads the foreign keys.
    Load(providerstest::kSQLite, ustSQLite, std::make_unique<TvxSQLiteSyntaxProvider>());
    DragOrders("orders", "metadata_tree_sqlite");
    EXPECT_NE(FindText(Meta(), "customer_orders"), nullptr) << "the view";
}

TEST_F(ServerTrees, LoadingNodeDuringABackgroundLoad)
{
    ASSERT_NO_FATAL_FAILURE(providerstest::RequireServer(providerstest::kSQLite));
    Load(providerstest::kSQLite, ustSQLite, std::make_unique<TvxSQLiteSyntaxProvider>());
    // Loaded and cleared again: the connection and providers are ready, while the tree is empty,
    // as the placeholder requires.
    Catalog()->Clear();
    Show();
    ASSERT_EQ(Meta()->topLevelItemCount(), 0);
    // What the tree shows when the loader starts and stops.
    QList<QStringList> seen;
    // The builder's own handler is kept and called first, so each dump shows the tree as that
    // handler leaves it.
    const auto shown = Builder->Core()->OnBackgroundLoadingChanged;
    Builder->Core()->OnBackgroundLoadingChanged = [&](bool ALoading) {
        shown(ALoading);
        seen << Dump(Meta());
    };
    Builder->Core()->LoadMetadataAsync();
    // Waits for two reports, start and stop, but at most 500 times 10 milliseconds, about five
    // seconds, so a load that never ends fails the test and does not hang it.
    for (int i = 0; i < 500 && seen.size() < 2; ++i)
        QTest::qWait(10);
    Settle();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.at(0), QStringList{"Loading..."});
    EXPECT_TRUE(seen.at(1).isEmpty()) << "cleared before the objects are merged";
    EXPECT_NE(FindText(Meta(), "orders"), nullptr) << Dump(Meta()).join('\n').toStdString();
    // Put back because the replacement refers to local variables of this test, while the builder
    // lives on until TearDown.
    Builder->Core()->OnBackgroundLoadingChanged = shown;
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(ServerTrees, PostgreSQLSchemasAndDragOfOrders)
{
    ASSERT_NO_FATAL_FAILURE(providerstest::RequireServer(providerstest::kPostgreSQL));
    Load(providerstest::kPostgreSQL, ustPostgreSQL);
    Show(1000, 600);
    const QStringList lines = Dump(Meta());
    EXPECT_TRUE(lines.contains("public")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("sales")) << lines.join('\n').toStdString();
    // The two blanks are part of the check: the table must stand one level below a schema that is
    // itself a root.
    EXPECT_TRUE(lines.contains("  regions")) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains("  shop_regions")) << lines.join('\n').toStdString();
    DragOrders("orders", "metadata_tree_postgresql");
}

// --- the query-structure tree ----------------------------------------------

class StructureTree : public TreesTest
{
protected:
    void SetUp() override
    {
        TreesTest::SetUp();
        // Three tables with the same two fields are enough for the unions, sub-queries and joins
        // of the tests below.
        for (const char *t : {"a", "b", "c"}) {
            TvxMetadataTable *table = Catalog()->AddTable(t);
            table->Fields()->AddField("id");
            table->Fields()->AddField("x");
        }
        Show();
    }
};

TEST_F(StructureTree, NodesOfQueries)
{
    struct TCase
    {
        const char *SQL;
        QStringList Lines;
    };
    // A union puts a UNIONS node between the query and its parts, and a bracketed part gets a node
    // () of its own. A column with an alias shows the alias and then the expression, as in ax a.x.
    const TCase cases[] = {
        {"SELECT a.id, a.x AS ax FROM a",
         {"Main", "  FIELDS", "    a.id", "    ax a.x", "  FROM", "    a"}},
        {"SELECT a.id FROM a UNION SELECT b.id FROM b",
         {"Main", "  UNIONS", "    Select a.id From a", "      FIELDS", "        a.id", "      FROM", "        a",
          "    Select b.id From b", "      FIELDS", "        b.id", "      FROM", "        b"}},
        {"SELECT a.id FROM a UNION (SELECT b.id FROM b UNION SELECT c.id FROM c)",
         {"Main", "  UNIONS", "    Select a.id From a", "      FIELDS", "        a.id", "      FROM", "        a",
          "    ()", "      Select b.id From b", "        FIELDS", "          b.id", "        FROM", "          b",
          "      Select c.id From c", "        FIELDS", "          c.id", "        FROM", "          c"}},
        // A derived table under FROM only; a sub-query of a condition that
        // is no output column under the sub-queries node.
        {"SELECT q.id FROM (SELECT b.id FROM b) q WHERE EXISTS (SELECT c.id FROM c)",
         {"Main", "  Subqueries in Expressions", "    SEL c.id FRM c", "      FIELDS", "        c.id", "      FROM",
          "        c", "  FIELDS", "    q.id", "  FROM", "    q", "      FIELDS", "        b.id", "      FROM",
          "        b"}},
        // A sub-query in an output column under that column.
        {"SELECT (SELECT c.id FROM c) AS n FROM a",
         {"Main", "  FIELDS", "    n (Select c.id From c)", "      n", "        FIELDS", "          c.id",
          "        FROM", "          c", "  FROM", "    a"}},
    };
    for (const TCase &c : cases) {
        // Puts the query into a failure message, as the cases share the same check.
        SCOPED_TRACE(c.SQL);
        SetSQL(QString::fromLatin1(c.SQL));
        EXPECT_EQ(Dump(Structure()), c.Lines) << Dump(Structure()).join('\n').toStdString();
    }
    // A common table expression (the universal grammar parses no WITH: it
    // is added to the model).
    SetSQL("SELECT w.id FROM w");
    // The query already reads from w; once the expression of that name is added, a CTE node
    // appears above the fields.
    Builder->Query()->AddNewCTE("SELECT a.id FROM a", "w");
    Settle();
    EXPECT_EQ(Dump(Structure()), (QStringList{"Main", "  CTE", "    w", "      FIELDS", "        a.id", "      FROM",
                                              "        a", "  FIELDS", "    w.id", "  FROM", "    w"}))
        << Dump(Structure()).join('\n').toStdString();
    vxSaveScreenshot(Structure(), QStringLiteral("structure_tree"));
    // No fields and no FROM: union parts have no children.
    SetSQL("SELECT a.id FROM a UNION SELECT b.id FROM b");
    // Both options work on the parts of a union as well, so only the captions of the two parts
    // remain.
    StructOptions()->SetShowFields(false);
    StructOptions()->SetShowFrom(false);
    Settle();
    EXPECT_EQ(Dump(Structure()), (QStringList{"Main", "  UNIONS", "    Select a.id From a", "    Select b.id From b"}));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

// Shows that expansion and selection belong to the model objects and not to the tree items: they
// are carried over to the new items after a rebuild.
TEST_F(StructureTree, StateKeptAcrossRebuilds)
{
    SetSQL("SELECT a.id FROM a, b");
    QTreeWidgetItem *fields = FindText(Structure(), "FIELDS");
    ASSERT_NE(fields, nullptr);
    EXPECT_TRUE(fields->isExpanded());
    fields->setExpanded(false);
    Structure()->setCurrentItem(FindText(Structure(), "b"));
    // A change of the model rebuilds the tree with the same objects.
    Member()->SelectList()->Items(0)->SetAliasStringUI("ident");
    Settle();
    EXPECT_NE(FindText(Structure(), "ident a.id"), nullptr) << Dump(Structure()).join('\n').toStdString();
    // Looked up again, since the pointer from before belongs to an item of the old tree.
    fields = FindText(Structure(), "FIELDS");
    ASSERT_NE(fields, nullptr);
    EXPECT_FALSE(fields->isExpanded()) << "a collapsed node stays collapsed";
    ASSERT_NE(Structure()->currentItem(), nullptr);
    EXPECT_EQ(Structure()->currentItem()->text(0), "b");
    // Selecting a union part makes it active.
    SetSQL("SELECT a.id FROM a UNION SELECT b.id FROM b");
    Structure()->setCurrentItem(FindText(Structure(), "Select b.id From b"));
    // Member follows the selection, so index 1, the second SELECT, has become the active part.
    EXPECT_EQ(Member(), Builder->Query()->PlainUnionSubQueries().at(1));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(StructureTree, F2Renames)
{
    SetSQL("SELECT a.id FROM a, b");
    // Finds a node by its caption, opens the edit with F2, types the new text and confirms with
    // Return. The node must exist under its present caption, which changes with each rename: b
    // becomes bb b.
    auto rename = [&](const QString &ANode, const QString &AText) {
        QTreeWidgetItem *node = FindText(Structure(), ANode);
        EXPECT_NE(node, nullptr) << ANode.toStdString();
        if (!node)
            return;
        Structure()->setFocus();
        Structure()->setCurrentItem(node);
        QTest::keyClick(Structure(), Qt::Key_F2);
        // The edit is a child of the tree while it is open, which is how the test gets hold of it.
        auto *edit = Structure()->findChild<QLineEdit *>();
        ASSERT_NE(edit, nullptr) << "F2 opens the edit";
        edit->setText(AText);
        QTest::keyClick(edit, Qt::Key_Return);
        Settle();
    };
    rename("b", "bb");
    // Compared in upper case, so the check does not depend on how the builder writes keywords.
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT A.ID FROM A, B BB");
    EXPECT_NE(FindText(Structure(), "bb b"), nullptr) << Dump(Structure()).join('\n').toStdString();
    // The alias of another data source: the message, the alias stays.
    rename("bb b", "a");
    // Stops here if there is no message, because the next line reads the first one.
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.at(0), "Alias \"a\" already exists");
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT A.ID FROM A, B BB");
    Errors.clear();
    // An output column's alias.
    rename("a.id", "ident");
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT A.ID AS IDENT FROM A, B BB");
    // F2 on the FROM node does nothing.
    Structure()->setCurrentItem(FindText(Structure(), "FROM"));
    // The node has no object with a name, so no edit may open, and the call says so by returning
    // false.
    EXPECT_FALSE(Structure()->StartRename());
    // The same text changes nothing.
    const QString before = Builder->Core()->SQL();
    rename("ident a.id", "ident"); // F2 shows the alias alone
    EXPECT_EQ(Builder->Core()->SQL(), before);
    EXPECT_TRUE(Errors.isEmpty());
    // A derived table's alias: unique among the derived tables.
    SetSQL("SELECT q.id FROM (SELECT b.id FROM b) q, (SELECT c.id FROM c) r");
    rename("q", "q2");
    // The closing bracket before the name shows that it is the alias of the derived table and not
    // only a column prefix.
    EXPECT_TRUE(Builder->Core()->SQL().contains(") q2")) << Builder->Core()->SQL().toStdString();
    // Typed in upper case against the existing r: names that differ only in case count as the
    // same.
    rename("q2", "R");
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.at(0), "Name R conflicts with names already used in the query");
    Errors.clear();
    // A CTE takes a new name; a clash raises the conflict message.
    SetSQL("SELECT w.id FROM w");
    Builder->Query()->AddNewCTE("SELECT a.id FROM a", "w");
    // A second expression is needed, so that the last rename has a name to clash with.
    Builder->Query()->AddNewCTE("SELECT b.id FROM b", "v");
    Settle();
    rename("w", "w2");
    EXPECT_TRUE(Builder->Core()->SQL().contains("w2")) << Builder->Core()->SQL().toStdString();
    rename("w2", "v");
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Errors.at(0), "Name v conflicts with names already used in the query");
}

namespace {
// Global because a Qt message handler is a plain function and cannot carry state of its own. Tests
// clear it before they install the handler.
QStringList gViewWarnings;
void CatchViewWarnings(QtMsgType, const QMessageLogContext &, const QString &AMessage)
{
    // Keeps only the view's complaint about a foreign editor; other messages are dropped while
    // this handler is installed.
    if (AMessage.contains(QLatin1String("does not belong to this view")))
        gViewWarnings << AMessage;
}
} // namespace

// A refused rename whose message window takes the focus, as a message box
// does: the edit is over before the message shows, so the view never hears
// of an editor it no longer holds, and the node shows its caption again.
TEST_F(StructureTree, ARefusedRenameWhoseMessageTakesTheFocusClosesTheEditOnce)
{
    SetSQL("SELECT a.id FROM a, b");
    Structure()->window()->activateWindow();
    // Moving the focus, which this test is about, works only if the window is really active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Structure()->window()));
    QWidget box;
    auto *button = new QPushButton(QStringLiteral("OK"), &box);
    bool editorOpen = false;
    // Takes the place of the fixture's handler but still fills Errors. It acts like a message box:
    // it shows a window and pulls the focus away from the tree in the middle of the refused
    // rename.
    Builder->OnError = [&](QObject *, const QString &AMessage) {
        Errors << AMessage;
        // Noted before the box appears, so it tells whether the edit was still open when the
        // message arrived.
        editorOpen = Structure()->findChild<QLineEdit *>() && Structure()->findChild<QLineEdit *>()->isVisible();
        box.show();
        box.activateWindow();
        button->setFocus();
        (void)QTest::qWaitForWindowActive(&box);
        // Lets the change of focus take effect while the error is still being reported, the moment
        // at which an open edit would be closed a second time.
        QApplication::processEvents();
    };
    gViewWarnings.clear();
    // Installed just around the rename and taken out before the results are read, so other output
    // is lost for as short a time as possible.
    const QtMessageHandler previous = qInstallMessageHandler(CatchViewWarnings);
    Structure()->setFocus();
    Structure()->setCurrentItem(FindText(Structure(), "b"));
    QTest::keyClick(Structure(), Qt::Key_F2);
    auto *edit = Structure()->findChild<QLineEdit *>();
    ASSERT_NE(edit, nullptr);
    // The name of the other data source, which makes the rename fail.
    edit->setText("a");
    QTest::keyClick(edit, Qt::Key_Return);
    Settle();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gViewWarnings.isEmpty()) << gViewWarnings.join('\n').toStdString();
    // The comparison with a list of one text also catches a second report, which a commit repeated
    // on loss of focus would cause.
    EXPECT_EQ(Errors, QStringList{"Alias \"a\" already exists"}) << "one message";
    EXPECT_FALSE(editorOpen) << "the editor was closed before the message showed";
    EXPECT_NE(FindText(Structure(), "b"), nullptr) << Dump(Structure()).join('\n').toStdString();
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT A.ID FROM A, B");
}

// The query changes under an open rename (SQL set from elsewhere, the
// renamed source deleted): the tree is rebuilt, the editor goes with it
// and nothing is committed to the new query when the focus leaves; the
// view hears of no editor it no longer holds.
TEST_F(StructureTree, AnOpenRenameGoesQuietlyWhenTheQueryChangesUnderIt)
{
    gViewWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(CatchViewWarnings);
    // Opens the edit and fills it without confirming, so a rename is still pending when the query
    // changes. Gives null if no edit appeared.
    const auto open = [&](const QString &ANode, const QString &AText) -> QLineEdit * {
        Structure()->window()->activateWindow();
        Structure()->setFocus();
        Structure()->setCurrentItem(FindText(Structure(), ANode));
        QTest::keyClick(Structure(), Qt::Key_F2);
        auto *edit = Structure()->findChild<QLineEdit *>();
        if (edit) {
            edit->setText(AText);
            edit->setFocus();
        }
        return edit;
    };
    // The focus leaves the editor for nothing in particular.
    const auto leave = [] {
        // Losing the focus is what normally commits an edit, so this is where a left-over editor
        // would write its text into the new query.
        if (QWidget *focus = QApplication::focusWidget())
            focus->clearFocus();
        Settle();
    };
    SetSQL("SELECT a.id FROM a, b");
    ASSERT_NE(open("b", "bb"), nullptr);
    SetSQL("SELECT a.id FROM a, c");
    leave();
    // Neither bb nor b may appear: the pending text went with the old query.
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT A.ID FROM A, C");
    EXPECT_NE(FindText(Structure(), "c"), nullptr) << Dump(Structure()).join('\n').toStdString();
    ASSERT_NE(open("c", "cc"), nullptr);
    // The object being renamed is itself removed, data source 1 being c.
    Member()->FromClause()->GetDatasources().value(1)->Delete();
    Settle();
    leave();
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT A.ID FROM A");
    EXPECT_EQ(FindText(Structure(), "cc"), nullptr) << Dump(Structure()).join('\n').toStdString();
    // An object that stays takes the text.
    ASSERT_NE(open("a", "aa"), nullptr);
    // Changes another object: the tree is rebuilt under the open edit, but the data source a is
    // still there.
    Member()->SelectList()->Items(0)->SetAliasStringUI("ident");
    Settle();
    // Sent to whatever has the focus and not to the edit returned earlier, since the rebuild may
    // have replaced it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    // Both changes are in the SQL, the alias set from outside and the name typed before it.
    EXPECT_EQ(Builder->Core()->SQL().simplified().toUpper(), "SELECT AA.ID AS IDENT FROM A AA");
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gViewWarnings.isEmpty()) << gViewWarnings.join('\n').toStdString();
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

TEST_F(StructureTree, SelectingDoubleClickAndMenuReachTheModelObject)
{
    SetSQL("SELECT a.id, a.x, b.id FROM a, b");
    // A column's node: the grid's row of that column, on its expression
    // cell (the second column after the fixed ones).
    auto *grid = dynamic_cast<TvxQueryBuilderSelectListControl *>(Member()->SelectList()->ISelectListControl());
    ASSERT_NE(grid, nullptr);
    Structure()->setCurrentItem(FindText(Structure(), "a.x"));
    Settle();
    EXPECT_EQ(grid->GetCurrentItemIndex(), 1);
    EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
    // Col counts the fixed columns as well, so the expression cell, index 1 among the others, is
    // at FixedCols plus 1.
    EXPECT_EQ(grid->Col(), grid->FixedCols() + 1);
    Structure()->setCurrentItem(FindText(Structure(), "b.id"));
    Settle();
    EXPECT_EQ(grid->GetCurrentItemIndex(), 2);

    // A double click opens the properties of the node's object (the
    // application's hook sees it and declines); a node without an object
    // opens nothing.
    QList<TvxQueryBuilderControlOwner *> asked;
    Builder->Core()->OnBeforePropertiesDialog = [&](TvxQueryBuilderCore *, TvxQueryBuilderControlOwner *AObject,
                                                    bool &AAllow) {
        // Records which object the properties are wanted for and then declines, so no dialog opens
        // that would wait for a user.
        asked << AObject;
        AAllow = false;
    };
    auto doubleClick = [&](const QString &AText) {
        QTreeWidgetItem *node = FindText(Structure(), AText);
        EXPECT_NE(node, nullptr) << AText.toStdString();
        if (!node)
            return;
        // Made current first, as a user's first click would do, then double-clicked in the middle
        // of its row.
        Structure()->setCurrentItem(node);
        const QPoint at = Structure()->visualItemRect(node).center();
        QTest::mouseDClick(Structure()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    };
    TvxDatasource *b = Member()->FromClause()->GetDatasources().at(1);
    doubleClick("b");
    ASSERT_EQ(asked.size(), 1);
    // The object itself is compared, not its name, so the node must lead to the very data source
    // of the model.
    EXPECT_EQ(asked.at(0), b);
    doubleClick("a.x");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(1), Member()->SelectList()->Items(1));

    // The context menu is the object's own: a data source's menu.
    auto menuOf = [&](const QString &AText) {
        // Filled with the captions of the menu that opens for the node; still empty if none does.
        QStringList texts;
        QTreeWidgetItem *node = FindText(Structure(), AText);
        EXPECT_NE(node, nullptr) << AText.toStdString();
        if (!node)
            return texts;
        Structure()->setCurrentItem(node);
        const QPoint at = Structure()->visualItemRect(node).center();
        // Sent to the viewport as a right click would be, with the local point to find the node
        // and the global one to place the menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Structure()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Structure()->viewport(), &event);
        Settle();
        for (QMenu *menu : Structure()->findChildren<QMenu *>(Qt::FindDirectChildrenOnly)) {
            // A menu of an earlier call may still exist as a hidden child, so only a visible one
            // counts.
            if (!menu->isVisible())
                continue;
            for (QAction *action : menu->actions())
                if (!action->isSeparator())
                    texts << vxPlainMenuText(action->text());
            // Closed again, so that the next call does not read this menu as its own.
            menu->close();
        }
        Settle();
        return texts;
    };
    const QStringList sourceMenu = menuOf("b");
    EXPECT_TRUE(sourceMenu.contains("Check all")) << sourceMenu.join(", ").toStdString();
    EXPECT_TRUE(sourceMenu.contains("Remove")) << sourceMenu.join(", ").toStdString();
    // A column's node has the column's menu; the FROM node has none.
    EXPECT_FALSE(menuOf("a.x").isEmpty());
    // Asked after two menus that did open, so an empty list here also shows that nothing of them
    // was left visible.
    EXPECT_TRUE(menuOf("FROM").isEmpty());
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('\n').toStdString();
}

} // namespace
