// The builder's option objects, the link painter registry and the builder's
// properties XML document.

#include <gtest/gtest.h>

#include "core/vxSQLContext.h"
#include "dialects/universal/vxUniversalSynProvider.h"
#include "core/vxXMLHelpers.h"
#include "metadata/vxMetadataContainer.h"
#include "model/vxLinkPainters.h"
#include "model/vxQueryBuilderCore.h"
#include "model/vxQueryBuilderOptions.h"
#include "platform/Exception.h"
#include "platform/Properties.h"

#include "model_fixture.h"
#include "platform/XmlDom.h"

#include <QRegularExpression>
#include <QStringList>

using namespace vxplatform;

namespace {

// Paths (below the root) of every element holding a value, in document order.
void CollectKeys(const IvxXMLDOMNode &ANode, const QString &APath, QStringList &AKeys)
{
    for (IvxXMLDOMNode child = ANode.firstChild(); child; child = child.nextSibling()) {
        // Text and other nodes between the elements hold no keys and are skipped.
        if (!child.isElement())
            continue;
        // A value element marks its parent as a key, so the path gathered so far is recorded
        // without "value" itself. For example,
        // <system><offline-mode><value>0</value></offline-mode></system> below the root yields
        // "system/offline-mode".
        if (child.nodeName() == QLatin1String("value"))
            AKeys << APath;
        else
            CollectKeys(child, APath.isEmpty() ? child.nodeName() : APath + "/" + child.nodeName(), AKeys);
    }
}

QStringList Keys(const QString &AXml)
{
    // EXPECT is used instead of ASSERT because GoogleTest's fatal checks need a function that
    // returns void.
    IvxXMLDOMDocument doc;
    EXPECT_TRUE(doc.loadXML(AXml));
    QStringList keys;
    CollectKeys(doc.documentElement(), QString(), keys);
    return keys;
}

QString KeyValue(const QString &AXml, const QString &APath)
{
    IvxXMLDOMDocument doc;
    EXPECT_TRUE(doc.loadXML(AXml));
    const IvxXMLDOMElement e = FindElementByPath(SplitPropertyPath(APath), doc, doc.documentElement(), false);
    // The marker text keeps an absent key apart from a key that is present with an empty value.
    return e ? GetChildElementValue(e, "value").toString() : QStringLiteral("<missing>");
}

// Counts the OnUpdated notifications of an option object.
struct TUpdateCounter
{
    int Count = 0;
    void Updated(QObject *) { ++Count; }
    // The handler is bound to this counter's address, so the counter must stay in place and alive
    // for as long as the watched object may still notify.
    void Watch(TvxUpdatablePersistent *AObject) { AObject->OnUpdated()->AddHandler(vxMethod<&TUpdateCounter::Updated>(this)); }
};

// GoogleTest makes a new fixture object for each test, so a test starts with a builder at its
// defaults.
class TvxBuilderOptionsTest : public ::testing::Test
{
protected:
    TvxQueryBuilderCore Builder;
};

} // namespace

// --- the properties document

TEST_F(TvxBuilderOptionsTest, FreshDocumentHoldsTheSixtyKeysInOrderWithTheirDefaults)
{
    const QString xml = Builder.PropertiesXML();
    const QStringList keys = Keys(xml);
    // Fatal, because the lookups by index below would run past the end of a shorter list.
    ASSERT_EQ(keys.size(), 60);
    EXPECT_EQ(keys.first(), "system/offline-mode");
    EXPECT_EQ(keys[2], "system/parsing-error-on-unknoun-objects");
    EXPECT_EQ(keys[6], "system/internal-sql-formatter/object-prefix-skipping");
    // Seven system keys take indexes 0 to 6, so the visual group starts at 7 and its 53 keys run
    // to 59. A key inserted in the middle shifts the later indexes.
    EXPECT_EQ(keys[7], "visual/query-builder/color");
    EXPECT_EQ(keys[29], "visual/structure-tree/expand-CTE-nodes");
    EXPECT_EQ(keys.last(), "visual/query-designer/link/type");
    // Groups appear in key order: system first, then visual.
    IvxXMLDOMDocument doc;
    ASSERT_TRUE(doc.loadXML(xml));
    EXPECT_EQ(doc.documentElement().nodeName(), "properties");
    EXPECT_EQ(doc.documentElement().firstChild().nodeName(), "system");
    EXPECT_EQ(doc.documentElement().lastChild().nodeName(), "visual");

    // Values are compared as the text in the document: switches as 0 or 1, enumerations and
    // colours as decimal numbers, and the link painter by its class name.
    const struct
    {
        const char *Path;
        const char *Value;
    } defaults[] = {
        {"system/offline-mode", "0"},
        {"system/use-custom-expression-builder", "1"},
        {"system/can-reorder-datasources", "1"},
        {"system/internal-sql-formatter/object-prefix-skipping", "0"},
        {"visual/query-builder/color", "-16777201"},
        {"visual/query-builder/border-color", "8388608"},
        {"visual/metadata-tree/width", "150"},
        {"visual/metadata-tree/color", "-16777211"},
        {"visual/metadata-tree/grouping-type", "3"},
        {"visual/metadata-tree/default-expand-level", "-1"},
        {"visual/query-designer/subqueries-tabs/style", "0"},
        {"visual/query-designer/subqueries-tabs/color", "536870911"},
        {"visual/query-designer/grid/expression-column-width", "100"},
        {"visual/query-designer/work-area/color", "-16777211"},
        {"visual/query-designer/work-area/grid-size", "2"},
        {"visual/query-designer/table/default-width", "160"},
        {"visual/query-designer/link/type", "TvxQueryBuilderLinkPainterAccess"},
    };
    for (const auto &d : defaults)
        EXPECT_EQ(KeyValue(xml, d.Path), d.Value) << d.Path;
}

TEST_F(TvxBuilderOptionsTest, DocumentRoundTripsIntoAnotherBuilder)
{
    Builder.SetTabStyle(tsButtons);
    Builder.SetGridSize(8);
    Builder.SetBkColor(clYellow);
    Builder.SetColumnsPaneVisible(false);
    Builder.TreeOptions()->SetShowFrom(false);
    Builder.TreeOptionsMetadata()->SetGroupingType(ogtTypeDatabase);
    Builder.SelectListOptions()->SetAliasColumnWidth(77);
    Builder.SetLinkPainterClassName("TvxQueryBuilderLinkPainterMSSQL");
    const QString xml = Builder.PropertiesXML();
    // Enumerations are written by number, so tsButtons appears as 1 where the default is 0.
    EXPECT_EQ(KeyValue(xml, "visual/query-designer/subqueries-tabs/style"), "1");

    // This builder is configured by the document alone, so a match below can come from nowhere but
    // the XML.
    TvxQueryBuilderCore other;
    other.SetPropertiesXML(xml);
    EXPECT_EQ(other.TabStyle(), tsButtons);
    EXPECT_EQ(other.GridSize(), 8);
    EXPECT_EQ(other.BkColor(), clYellow);
    EXPECT_FALSE(other.ColumnsPaneVisible());
    EXPECT_FALSE(other.TreeOptions()->ShowFrom());
    EXPECT_EQ(other.TreeOptionsMetadata()->GroupingType(), ogtTypeDatabase);
    EXPECT_EQ(other.SelectListOptions()->AliasColumnWidth(), 77);
    // The painter is replaced through the builder's setter.
    EXPECT_TRUE(qobject_cast<TvxQueryBuilderLinkPainterMSSQL *>(other.LinkPainter()));
    // Comparing the two documents also covers the keys that were not checked one by one.
    EXPECT_EQ(other.PropertiesXML(), xml);
}

TEST_F(TvxBuilderOptionsTest, ValuesLoadFromNamesAttributesAndAnyRootName)
{
    // Mixes the accepted spellings: an enumeration by name in a value element, a switch as "True"
    // and a colour by name in value attributes. The root is called "settings", as its name is not
    // checked.
    Builder.SetPropertiesXML("<settings><visual><query-designer><subqueries-tabs>"
                             "<style><value>tsButtons</value></style>"
                             "<hot-track value=\"True\"/></subqueries-tabs>"
                             "<work-area><color value=\"clAqua\"/></work-area></query-designer>"
                             "<metadata-tree><sorting-type value=\"2\"/></metadata-tree></visual></settings>");
    EXPECT_EQ(Builder.TabStyle(), tsButtons);
    EXPECT_TRUE(Builder.TabHotTrack());
    EXPECT_EQ(Builder.BkColor(), clAqua);
    // Given as 2 in the document, so an enumeration can also be loaded by its number.
    EXPECT_EQ(Builder.TreeOptionsMetadata()->SortingType(), ostSchemaTypeName);
}

TEST_F(TvxBuilderOptionsTest, DocumentWithOnlyTheMetadataTreeWidthChangesOnlyThat)
{
    Builder.SetGridSize(9);
    // Moves the structure tree's width away from 150, because the text replacement below changes
    // every match and must hit the metadata tree alone. Along with the grid size, it also gives
    // the partial load a non-default value that must survive.
    Builder.TreeOptions()->SetTreeWidth(222);
    const QString before = Builder.PropertiesXML();
    Builder.SetPropertiesXML("<properties><visual><metadata-tree><width><value>321</value></width>"
                             "</metadata-tree></visual></properties>");
    EXPECT_EQ(Builder.TreeOptionsMetadata()->TreeWidth(), 321);
    QString expected = before;
    expected.replace("<width><value>150</value></width>", "<width><value>321</value></width>");
    // Makes sure that the replacement found its pattern, so the comparison after it tests a real
    // change.
    ASSERT_NE(expected, before);
    EXPECT_EQ(Builder.PropertiesXML(), expected);
}

TEST_F(TvxBuilderOptionsTest, DocumentsByGroupAndByXPath)
{
    IvxXMLDOMDocument doc;
    // With both groups left out the document still has its root element, just without children.
    ASSERT_TRUE(doc.loadXML(Builder.GetPropertiesXMLByTypes(false, false)));
    EXPECT_EQ(doc.documentElement().nodeName(), "properties");
    EXPECT_FALSE(doc.documentElement().firstChild());

    const QStringList system = Keys(Builder.GetPropertiesXMLByTypes(true, false));
    EXPECT_EQ(system.size(), 7);
    EXPECT_TRUE(system.filter(QRegularExpression("^visual")).isEmpty());
    const QStringList visual = Keys(Builder.GetPropertiesXMLByTypes(false, true));
    // Together with the 7 system keys this gives the 60 of the full document, so no key is lost or
    // listed in both groups.
    EXPECT_EQ(visual.size(), 53);
    EXPECT_TRUE(visual.filter(QRegularExpression("^system")).isEmpty());
    EXPECT_EQ(Keys(Builder.GetPropertiesXMLByTypes(true, true)).size(), 60);

    // The first expression chooses the elements to keep, here the children of visual whose names
    // contain "-tree". The second takes elements out again.
    const QStringList trees =
        Keys(Builder.GetPropertiesXMLByXPath("/properties/visual/*[contains(name(), '-tree')]",
                                             "//visible | //show-from"));
    // The two trees hold 14 and 10 keys. The second expression removes three: "visible" from both
    // trees and "show-from" from the structure tree, which leaves 21.
    EXPECT_EQ(trees.size(), 14 + 10 - 3);
    EXPECT_TRUE(trees.contains("visual/metadata-tree/width"));
    EXPECT_FALSE(trees.contains("visual/structure-tree/visible"));
    EXPECT_FALSE(trees.contains("visual/structure-tree/show-from"));

    // Both expressions are checked, and a malformed one raises an error whichever argument it is
    // in.
    EXPECT_TRUE(Message([&] { Builder.GetPropertiesXMLByXPath("/properties[", QString()); })
                    .startsWith("Invalid XPath expression \"/properties[\""));
    EXPECT_TRUE(Message([&] { Builder.GetPropertiesXMLByXPath(QString(), "//)"); }).startsWith("Invalid XPath"));
}

TEST_F(TvxBuilderOptionsTest, BadDocumentsRaiseAndChangeNothing)
{
    // The bad key comes after good ones: they are not applied either.
    const struct
    {
        // An XML fragment placed inside the metadata-tree element of the document below. Expected
        // is the part of the message that must name the rejected value and, in some rows, the full
        // key path.
        const char *BadKey;
        const char *Expected;
    } cases[] = {
        {"<width><value>wide</value></width>", "\"wide\" for the setting \"visual/metadata-tree/width\""},
        {"<grouping-type><value>9</value></grouping-type>", "\"9\" for the setting \"visual/metadata-tree/grouping-type\""},
        {"<sorting-type><value>ostSideways</value></sorting-type>", "\"ostSideways\""},
        {"<visible><value>maybe</value></visible>", "\"maybe\" for the setting \"visual/metadata-tree/visible\""},
        {"<color value=\"notacolour\"/>", "\"notacolour\" for the setting \"visual/metadata-tree/color\""},
        {"<default-expand-level value=\"-1.5\"/>", "\"-1.5\""},
    };
    // Watches the object that the bad keys belong to. A count of zero shows that the good key
    // before them was never applied, not that it was applied and then put back.
    TUpdateCounter treeUpdates;
    treeUpdates.Watch(Builder.TreeOptionsMetadata());
    int sqlUpdates = 0;
    Builder.OnSQLUpdated = [&](QObject *) { ++sqlUpdates; };
    TvxUniversalSyntaxProvider provider;
    Builder.SetSyntaxProvider(&provider);
    Builder.SetSQL("SELECT a FROM t");
    const QString sql = Builder.SQL();
    ASSERT_FALSE(sql.isEmpty());
    // Loading the query may raise the event itself, so the count restarts here.
    sqlUpdates = 0;
    const QString before = Builder.PropertiesXML();
    for (const auto &c : cases) {
        // Good keys stand before and after the bad one, in the same element and in others, and
        // differ from the current settings. Applying any of them early would therefore change the
        // document compared below.
        const QString doc = QStringLiteral("<properties><system><can-reorder-datasources value=\"0\"/></system>"
                                           "<visual><query-builder><border-width value=\"7\"/></query-builder>"
                                           "<metadata-tree><show-system-tables value=\"1\"/>%1</metadata-tree>"
                                           "<structure-tree><width value=\"99\"/></structure-tree></visual>"
                                           "</properties>")
                                .arg(QString::fromLatin1(c.BadKey));
        const QString message = Message([&] { Builder.SetPropertiesXML(doc); });
        EXPECT_TRUE(message.contains(QString::fromLatin1(c.Expected))) << message.toStdString();
        EXPECT_EQ(Builder.PropertiesXML(), before) << c.BadKey;
    }
    EXPECT_EQ(treeUpdates.Count, 0);
    // CanReorderDatasources was never written, so the query stayed.
    EXPECT_EQ(Builder.SQL(), sql);
    EXPECT_EQ(sqlUpdates, 0);

    // Unknown keys, empty values and text that is not XML are ignored.
    Builder.SetPropertiesXML("<properties><system><no-such-key value=\"1\"/><offline-mode value=\"\"/></system>"
                             "<visual><query-builder><border-width/></query-builder></visual></properties>");
    // The text breaks off before its end tags. Text that does not parse is passed over without an
    // exception, unlike a readable document with a bad value.
    Builder.SetPropertiesXML("<properties><system>");
    Builder.SetPropertiesXML(QString());
    EXPECT_EQ(Builder.PropertiesXML(), before);
    // The provider is a local that is destroyed before the fixture's builder, so the builder has
    // to let go of it first.
    Builder.SetSyntaxProvider(nullptr);
}

TEST_F(TvxBuilderOptionsTest, LoadIsOneUpdatePerOptionObject)
{
    TUpdateCounter tree;
    TUpdateCounter grid;
    tree.Watch(Builder.TreeOptions());
    grid.Watch(Builder.SelectListOptions());
    // Sets three keys on one object and two on another. Listeners hear of each object once, after
    // a batch of changes, so a view need not refresh for every key.
    Builder.SetPropertiesXML("<properties><visual><structure-tree><visible value=\"0\"/><width value=\"10\"/>"
                             "<show-fields value=\"0\"/></structure-tree><query-designer><grid>"
                             "<select-column-width value=\"41\"/><alias-column-width value=\"61\"/></grid>"
                             "</query-designer></visual></properties>");
    EXPECT_EQ(tree.Count, 1);
    EXPECT_EQ(grid.Count, 1);
    EXPECT_FALSE(Builder.TreeOptions()->TreeVisible());
    EXPECT_EQ(Builder.SelectListOptions()->AliasColumnWidth(), 61);
}

TEST_F(TvxBuilderOptionsTest, MetadataStreamProperty)
{
    // A builder without metadata has nothing to store, so the property would be left out of the
    // stream.
    EXPECT_FALSE(Builder.IsMetadataStored());
    Builder.ReadMetadataProperty("<metadata><table><name name=\"orders\"/></table></metadata>");
    EXPECT_TRUE(Builder.IsMetadataStored());
    const QString stored = Builder.WriteMetadataProperty();
    EXPECT_TRUE(stored.contains("orders"));

    TvxQueryBuilderCore other;
    other.ReadMetadataProperty(stored);
    // Reading the written text and writing it again gives the same text, so repeated saving does
    // not alter it.
    EXPECT_EQ(other.WriteMetadataProperty(), stored);
}

// --- range rules and builder properties

TEST_F(TvxBuilderOptionsTest, RangeRules)
{
    // Both setters raise negative values to 0, but the grid size is also capped: 500 is stored as
    // 100 for the grid and stays 500 for the table height.
    const struct
    {
        int Written;
        int GridSize;
        int MaxTableHeight;
    } cases[] = {{-5, 0, 0}, {0, 0, 0}, {50, 50, 50}, {100, 100, 100}, {500, 100, 500}};
    for (const auto &c : cases) {
        Builder.SetGridSize(c.Written);
        Builder.SetMaxTableHeight(c.Written);
        EXPECT_EQ(Builder.GridSize(), c.GridSize) << c.Written;
        EXPECT_EQ(Builder.MaxTableHeight(), c.MaxTableHeight) << c.Written;
        // The builder's property and the option object's property are two ways to the same value.
        EXPECT_EQ(Builder.DatasourceOptions()->MaxTableHeight(), c.MaxTableHeight);
    }
    // Negative tree widths are ignored.
    Builder.TreeOptionsMetadata()->SetTreeWidth(-1);
    Builder.TreeOptions()->SetTreeWidth(-20);
    // The old width stays, unlike the grid size, where a negative value is turned into 0.
    EXPECT_EQ(Builder.TreeOptionsMetadata()->TreeWidth(), 150);
    EXPECT_EQ(Builder.TreeOptions()->TreeWidth(), 150);
    Builder.SetDefColumnsPaneHeight(59);
    // A height of 59 is not kept: it reads back as 0 and is not raised to some smallest height.
    EXPECT_EQ(Builder.DefColumnsPaneHeight(), 0);

    // Column widths are scaled to the screen when the options are made.
    vxSetScreenPixelsPerInch(144);
    // Made while the screen is at 144 pixels per inch, so its widths are enlarged by 144 / 96: the
    // 100 of the expression column becomes 150. The builder was made at 96 and keeps 100.
    TvxSelectListOptions scaled;
    TvxDatasourceOptions datasource;
    vxSetScreenPixelsPerInch(96);
    EXPECT_EQ(scaled.ExpressionColumnWidth(), 150);
    EXPECT_EQ(scaled.SortOrderColumnWidth(), 83);
    EXPECT_EQ(Builder.SelectListOptions()->ExpressionColumnWidth(), 100);
    // Also made at 144, yet this width stays at 160: table widths are stored unscaled and
    // converted when read.
    EXPECT_EQ(datasource.DefaultTableWidth(), 160);
    vxSetScreenPixelsPerInch(192);
    // Scaled with the resolution at the time of the call: 160 * 192 / 96 = 320.
    EXPECT_EQ(datasource.ScaledDefaultTableWidth(), 320);
    // The resolution is shared by the whole process and affects options made later, so it has to
    // be put back for the tests that follow.
    vxSetScreenPixelsPerInch(96);

    // The write-only names of older settings reach the widths.
    SetPropValue(TPublishedObject(Builder.SelectListOptions()), "DefConditionColumnWidth", 90);
    EXPECT_EQ(Builder.SelectListOptions()->ConditionsColumnWidth(), 90);
    Builder.SetUseCustomExpressionBuilder(false);
    // The builder's single switch stands for a set of columns in the grid options, and turning it
    // off empties that set.
    EXPECT_EQ(Builder.SelectListOptions()->UseCustomExpressionBuilder(), TvxAffectedColumns());
    EXPECT_FALSE(Builder.UseCustomExpressionBuilder());
}

TEST_F(TvxBuilderOptionsTest, CollapseExpandButtonLocationTakesOnlyTopAndBottom)
{
    TvxFieldsListOptions *options = Builder.FieldsListOptions();
    for (TvxAlign bad : {alNone, alLeft, alRight, alClient, alCustom}) {
        EXPECT_EQ(Message([&] { options->SetCollapseExpandButtonLocation(bad); }),
                  "TvxFieldsListOptions.CollapseExpandButtonLocation: the only valid values are alTop and alBottom");
        // The setter raises before it stores anything, so the starting value survives each refused
        // attempt.
        EXPECT_EQ(options->CollapseExpandButtonLocation(), alBottom);
    }
    options->SetCollapseExpandButtonLocation(alTop);
    EXPECT_EQ(options->CollapseExpandButtonLocation(), alTop);
}

TEST_F(TvxBuilderOptionsTest, ViewChangesAskForApplyViewOnlyWithControls)
{
    QList<QObject *> senders;
    // The event takes a method bound to an object, so the handler lives in a small struct. It
    // records the sender because the question is which object asks for the refresh, not just how
    // often.
    struct TListener
    {
        QList<QObject *> *Senders;
        void Apply(QObject *ASender) { Senders->append(ASender); }
    } listener{&senders};
    Builder.OnApplyViewEvent()->AddHandler(vxMethod<&TListener::Apply>(&listener));

    // Without controls the new values are stored but nobody is asked to redraw.
    Builder.SetTableColor(clRed);
    Builder.SelectListOptions()->SetAcceptTabs(false);
    EXPECT_TRUE(senders.isEmpty());

    Builder.SetControlsCreated(true);
    Builder.SetTableColor(clRed); // unchanged
    Builder.SetTableColor(clLime);
    // A real change, since the value was set to false before the controls existed.
    Builder.SelectListOptions()->SetAcceptTabs(true);
    Builder.DatasourceOptions()->SetTableWidthMode(twmAutosizeByContent);
    Builder.TreeOptionsMetadata()->SetShowSystemViews(true);
    // The cast relies on the builder still having its default painter, which is the Access one.
    static_cast<TvxQueryBuilderLinkPainterAccess *>(Builder.LinkPainter())->SetLinkColor(clBlue);
    Builder.DesignPaneOptions()->SetLayoutHorzMargin(5); // no listener
    // The list follows the order of the calls above. The builder reports its own colour itself,
    // while each option object and the painter report as themselves. The repeated clRed and the
    // design pane leave no entry.
    EXPECT_EQ(senders, (QList<QObject *>{&Builder, Builder.SelectListOptions(), Builder.DatasourceOptions(),
                                          Builder.TreeOptionsMetadata(), Builder.LinkPainter()}));
    // Turns the requests off again before the local listener, whose address the event still holds,
    // goes out of scope.
    Builder.SetControlsCreated(false);
}

// --- Assign and notifications

TEST_F(TvxBuilderOptionsTest, AssignCopiesWhatEachClassCopies)
{
    TvxSelectListOptions grid;
    grid.SetShowNullOrderingInSortTypeColumn(true);
    grid.SetUseMSStyleGrouping(true);
    grid.SetDisableDirectEditingIn(vxColumnConditions);
    // The setter copies into the builder's own object and does not adopt the pointer, so a local
    // source is enough.
    Builder.SetSelectListOptions(&grid);
    EXPECT_TRUE(Builder.SelectListOptions()->UseMSStyleGrouping());
    EXPECT_EQ(Builder.SelectListOptions()->DisableDirectEditingIn(), TvxAffectedColumns(vxColumnConditions));
    // Set to true in the source but not carried over. A class decides which properties its Assign
    // copies, so a new property is not copied by itself.
    EXPECT_FALSE(Builder.SelectListOptions()->ShowNullOrderingInSortTypeColumn());

    TvxFieldsListOptions fields;
    fields.SetKeyFieldsFirst(false);
    fields.SetSortType(flsName);
    fields.NameColumnOptions()->SetPKFontColor(clRed);
    fields.DescriptionColumnOptions()->SetShowLongDescription(false);
    fields.DescriptionColumnOptions()->SetVisible(true);
    Builder.SetFieldsListOptions(&fields);
    // The source has false here: the sort type and the nested column options are copied, this flag
    // is not.
    EXPECT_TRUE(Builder.FieldsListOptions()->KeyFieldsFirst());
    EXPECT_EQ(Builder.FieldsListOptions()->SortType(), flsName);
    EXPECT_EQ(Builder.FieldsListOptions()->NameColumnOptions()->PKFontColor(), clRed);
    EXPECT_TRUE(Builder.FieldsListOptions()->DescriptionColumnOptions()->Visible());
    // Within one nested object the visibility is copied and the long description setting is not.
    EXPECT_TRUE(Builder.FieldsListOptions()->DescriptionColumnOptions()->ShowLongDescription());

    TvxMetadataTreeOptions tree;
    tree.SetTreeWidth(10);
    tree.SetDefaultExpandLevel(2);
    tree.SetShowSystemSynonyms(true);
    Builder.SetTreeOptionsMetadata(&tree);
    // The source's width of 10 and expand level of 2 are left behind, and the builder keeps 150
    // and -1.
    EXPECT_EQ(Builder.TreeOptionsMetadata()->TreeWidth(), 150);
    EXPECT_EQ(Builder.TreeOptionsMetadata()->DefaultExpandLevel(), -1);
    EXPECT_TRUE(Builder.TreeOptionsMetadata()->ShowSystemSynonyms());

    // One notification for the whole copy; none for an unchanged value;
    // another class is refused.
    TUpdateCounter view;
    view.Watch(Builder.OptionsView());
    TvxOptionsView source;
    source.SetSplitterResizeUpdate(false);
    source.SetTreeMargins(false);
    Builder.SetOptionsView(&source);
    // Two properties changed in one assignment, yet listeners are told once. The watched object is
    // still the builder's own, so the counter goes on working afterwards.
    EXPECT_EQ(view.Count, 1);
    Builder.OptionsView()->SetTreeMargins(false);
    EXPECT_EQ(view.Count, 1);
    // The message names the source class first and the target second.
    EXPECT_EQ(Message([&] { Builder.OptionsView()->Assign(&tree); }),
              "Cannot assign a TvxMetadataTreeOptions to a TvxOptionsView");
}

TEST_F(TvxBuilderOptionsTest, ColumnOptionsOrderAndReportThroughTheFieldsList)
{
    TvxFieldsListOptions *options = Builder.FieldsListOptions();
    auto order = [&] {
        QStringList names;
        // Cuts the 13 letters of "TvxFieldsList" from the front of the class name and the 13 of
        // "ColumnOptions" from its end, so that "Mark" remains. Renaming these classes would break
        // the cut.
        for (TvxFieldsListBaseColumnOptions *column : options->OrderColumnsList())
            names << QString::fromLatin1(column->metaObject()->className()).mid(13).chopped(13);
        return names.join(' ');
    };
    EXPECT_EQ(order(), "Mark Name Type Description");
    TUpdateCounter updates;
    updates.Watch(options);
    options->MarkColumnOptions()->SetDrawOrder(5);
    // The change was made on a column's own options, but the listener of the enclosing fields list
    // hears of it, so one handler there is enough.
    EXPECT_EQ(updates.Count, 1);
    EXPECT_EQ(order(), "Name Type Description Mark");
    // Column options are sub-objects the property paths walk into.
    SetPropValueByPath(TPublishedObject(&Builder), "FieldsListOptions.TypeColumnOptions.FieldTypeCase", "ftcUpperCase");
    EXPECT_EQ(options->TypeColumnOptions()->FieldTypeCase(), ftcUpperCase);
}

// --- link painters

TEST_F(TvxBuilderOptionsTest, PainterRegistry)
{
    TvxQueryBuilderLinkPainters &registry = TvxQueryBuilderLinkPainters::Instance();
    QStringList names;
    registry.GetUserNames([&](const QString &AName) { names << AName; });
    // These are the display names, in the registry's order. They differ from the class names that
    // the document stores.
    EXPECT_EQ(names, QStringList({"Simple", "MS SQL Style", "Access Style"}));

    // Creating by type has no fallback: a class that is not registered gives null, and so does the
    // painters' own base class.
    EXPECT_EQ(registry.CreateByType(&QObject::staticMetaObject, &Builder), nullptr);
    EXPECT_EQ(registry.CreateByType(&TvxQueryBuilderLinkPainter::staticMetaObject, &Builder), nullptr);
    // The new painter belongs to the caller, and the builder passed in becomes its QueryBuilder().
    std::unique_ptr<TvxQueryBuilderLinkPainter> simple(
        registry.CreateByType(&TvxQueryBuilderLinkPainterSimple::staticMetaObject, &Builder));
    ASSERT_TRUE(simple);
    EXPECT_EQ(simple->QueryBuilder(), &Builder);
    EXPECT_EQ(simple->PainterStyle(), "Simple");

    // Names, unlike types, fall back to the Access painter. Class names are matched with case, so
    // the lower-case spelling of the MSSQL painter ends up as Access too.
    const struct
    {
        const char *Name;
        bool ByUserName;
        const QMetaObject *Expected;
    } cases[] = {
        {"TvxQueryBuilderLinkPainterMSSQL", false, &TvxQueryBuilderLinkPainterMSSQL::staticMetaObject},
        {"tvxquerybuilderlinkpaintermssql", false, &TvxQueryBuilderLinkPainterAccess::staticMetaObject},
        {"", false, &TvxQueryBuilderLinkPainterAccess::staticMetaObject},
        {"MS SQL Style", true, &TvxQueryBuilderLinkPainterMSSQL::staticMetaObject},
        {"Simple", true, &TvxQueryBuilderLinkPainterSimple::staticMetaObject},
        {"Fancy", true, &TvxQueryBuilderLinkPainterAccess::staticMetaObject},
    };
    for (const auto &c : cases) {
        std::unique_ptr<TvxQueryBuilderLinkPainter> painter(c.ByUserName ? registry.CreateByUserName(c.Name, &Builder)
                                                                         : registry.CreateByName(c.Name, &Builder));
        ASSERT_TRUE(painter);
        // Comparing meta-objects by address demands the exact class, where a qobject_cast would
        // also accept a descendant.
        EXPECT_EQ(painter->metaObject(), c.Expected) << c.Name;
    }

    // The builder's painter: Access style by default; unknown names fall
    // back to it; an unregistered class leaves none.
    EXPECT_EQ(Builder.LinkPainterClassName(), "TvxQueryBuilderLinkPainterAccess");
    Builder.SetLinkPainterClassName("TvxQueryBuilderLinkPainterSimple");
    EXPECT_EQ(Builder.LinkPainterClass(), &TvxQueryBuilderLinkPainterSimple::staticMetaObject);
    Builder.SetLinkPainterClassName("NoSuchPainter");
    EXPECT_EQ(Builder.LinkPainterClassName(), "TvxQueryBuilderLinkPainterAccess");
    Builder.SetLinkPainterClass(&QObject::staticMetaObject);
    // The builder can thus be without a painter, and code that uses LinkPainter() has to allow for
    // null.
    EXPECT_EQ(Builder.LinkPainter(), nullptr);
    EXPECT_EQ(Builder.LinkPainterClassName(), "");
    // The key is still written when there is no painter, as its value differs from the "<missing>"
    // marker.
    EXPECT_EQ(KeyValue(Builder.PropertiesXML(), "visual/query-designer/link/type"), "");

    TvxQueryBuilderLinkPainter *fallback = TvxQueryBuilderLinkPainters::FallbackPainter();
    // The fallback painter is tied to no builder, so drawing code must not count on QueryBuilder()
    // being set.
    EXPECT_EQ(fallback->QueryBuilder(), nullptr);
    EXPECT_EQ(fallback->PainterStyle(), "Access Style");
}

TEST_F(TvxBuilderOptionsTest, PainterPropertiesAndDrawRoutines)
{
    TvxQueryBuilderLinkPainterMSSQL painter;
    EXPECT_EQ(painter.MarkColor(), clBtnFace);
    EXPECT_EQ(painter.NaturalLinkColor(), clInactiveCaption);
    EXPECT_EQ(painter.LinkColor(), clBlack);
    EXPECT_EQ(painter.LinkColorFocused(), clBtnShadow);
    // The declared stream default differs from the starting colour.
    EXPECT_EQ(GetPropDefault(painter.metaObject(), "LinkColor"), QVariant(clBtnText));
    // An untouched painter therefore counts as changed for this property, because its starting
    // black is compared with the declared clBtnText.
    EXPECT_FALSE(IsDefaultPropValue(TPublishedObject(&painter), "LinkColor"));

    // Drawing goes to the routine installed for the class or an ancestor.
    QStringList calls;
    // Installed for the base class, while the painter used below is the MSSQL one, so the routine
    // has to be found through the ancestor.
    TvxQueryBuilderLinkPainter::SetDrawRoutine(
        &TvxQueryBuilderLinkPainter::staticMetaObject,
        [&](TvxQueryBuilderLinkPainter *APainter, QPainter *, const TvxQueryBuilderPointArray &ALine, bool AFocused,
            TvxConnectSide, TvxConnectSide, TvxLink *) {
            // The flag is formatted as a number, so the call below gives "MS SQL Style 4 1": the
            // style, four points, focused.
            calls << QStringLiteral("%1 %2 %3").arg(APainter->PainterStyle()).arg(ALine.size()).arg(AFocused);
        });
    painter.PaintLink(nullptr, {QPoint(0, 0), QPoint(16, 0), QPoint(40, 0), QPoint(56, 0)}, true, csRight, csLeft,
                      nullptr);
    // Routines are stored per class and outlive the painter. This one holds a reference to the
    // local list, so it must be removed before the test returns.
    TvxQueryBuilderLinkPainter::SetDrawRoutine(&TvxQueryBuilderLinkPainter::staticMetaObject, nullptr);
    painter.PaintLink(nullptr, {}, false, csRight, csLeft, nullptr);
    // Still one entry: with no routine installed, the second PaintLink drew nothing and did not
    // fail.
    EXPECT_EQ(calls, QStringList({"MS SQL Style 4 1"}));
}
