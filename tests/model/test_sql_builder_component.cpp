// The SQL builder component: printing the whole query, the active sub-query
// and the active union member with its own options; change reporting; the
// properties XML document.

#include "model_fixture.h"

#include "core/vxXMLHelpers.h"
#include "model/vxQueryNodes.h"
#include "model/vxSQLBuilderPlainText.h"
#include "platform/XmlDom.h"

using namespace vxplatform;

namespace {

// Binds a component, Sql, to the model fixture's Builder. The three handlers write their names
// into Events, so a test can check which reports came and in what order. SetUp leaves Sql unbound,
// and each test that needs the model binds it itself.
class TvxSQLBuilderComponentTest : public TvxModelTest
{
protected:
    void SetUp() override
    {
        TvxModelTest::SetUp();
        Sql.OnSQLUpdated = [this](QObject *ASender) {
            // The sender must be the component itself, not the inner builder or a format object
            // that caused the change.
            EXPECT_EQ(ASender, &Sql);
            Events << "updated";
        };
        Sql.OnQueryPartChanging = [this](QObject *) { Events << "changing"; };
        Sql.OnQueryPartChanged = [this](QObject *) { Events << "changed"; };
        // One line per statement keeps expectations readable.
        Sql.SetKeywordFormat(akfUpperCase);
        Sql.SetRightMargin(0);
        Sql.MainQueryFormat()->SetMainPartsFromNewLine(false);
        Sql.MainQueryFormat()->FromClauseFormat()->SetNewLineAfterDatasource(false);
        // The handlers are attached before the options are set, so those setters can already have
        // logged something. Clearing here lets each test start from an empty log.
        Events.clear();
    }
    void TearDown() override
    {
        // Sql is a member and outlives TearDown, so it lets go of the builder before the base
        // class cleans up.
        Sql.SetQueryBuilder(nullptr);
        TvxModelTest::TearDown();
    }
    // The text of the key's "value" child in a properties document.
    static QString KeyValue(const QString &AXml, const QString &APath)
    {
        IvxXMLDOMDocument doc;
        EXPECT_TRUE(doc.loadXML(AXml));
        const IvxXMLDOMElement e = FindElementByPath(SplitPropertyPath(APath), doc, doc.documentElement(), false);
        // The marker tells an absent key from one that is there with an empty value.
        return e ? GetChildElementValue(e, "value").toString() : QStringLiteral("<missing>");
    }
    static int KeyCount(const QString &AXml)
    {
        IvxXMLDOMDocument doc;
        EXPECT_TRUE(doc.loadXML(AXml));
        // Counts the "value" elements at any depth, so a group that merely holds other keys adds
        // nothing itself.
        return static_cast<int>(doc.selectNodes("//value").size());
    }

    TvxSQLBuilderPlainText Sql;
    QStringList Events;
};

} // namespace

TEST_F(TvxSQLBuilderComponentTest, UnboundReadsEmptyAndRefusesText)
{
    EXPECT_EQ(Sql.Sql(), "");
    EXPECT_EQ(Message([&] { Sql.SetSql("SELECT 1"); }), "TvxBaseSqlBuilder.QueryBuilder property is not assigned");
}

TEST_F(TvxSQLBuilderComponentTest, BindingReportsOnceAndFollowsTheModel)
{
    Sql.SetQueryBuilder(Builder.get());
    // Binding the same builder again is no change: the two calls together log a single "updated".
    Sql.SetQueryBuilder(Builder.get());
    EXPECT_EQ(Events, QStringList{"updated"});
    EXPECT_EQ(Sql.Sql(), "");

    Events.clear();
    Builder->SetSQL("select a from t where b = 1");
    // The number of reports during a parse is left open; at least one must come.
    EXPECT_FALSE(Events.isEmpty());
    EXPECT_EQ(Sql.Sql(), "SELECT a FROM t WHERE b = 1");
    Sql.SetKeywordFormat(akfLowerCase);
    // The text is printed from the model at each read, so a new keyword format shows without
    // setting the SQL again.
    EXPECT_EQ(Sql.Sql(), "select a from t where b = 1");

    // Text written through the component goes to the model.
    Sql.SetSql("SELECT x FROM u");
    EXPECT_EQ(Builder->SQL(), "SELECT x FROM u");

    Events.clear();
    Sql.SetQueryBuilder(nullptr);
    // Unbinding is silent, although the text becomes empty.
    EXPECT_TRUE(Events.isEmpty());
    EXPECT_EQ(Sql.Sql(), "");
}

TEST_F(TvxSQLBuilderComponentTest, TheBuildersDestructionUnbinds)
{
    Sql.SetQueryBuilder(Builder.get());
    // The component must drop its pointer when the builder dies, or the reads below and the
    // unbinding in TearDown would reach a destroyed object.
    Builder.reset();
    EXPECT_EQ(Sql.QueryBuilder(), nullptr);
    EXPECT_EQ(Sql.Sql(), "");
}

TEST_F(TvxSQLBuilderComponentTest, PrintsTheActiveSubQueryAndUnionMember)
{
    Sql.SetQueryBuilder(Builder.get());
    Builder->SetSQL("SELECT a FROM t UNION SELECT b FROM u ORDER BY a");
    EXPECT_EQ(Sql.Sql(), "SELECT a FROM t UNION SELECT b FROM u ORDER BY a");

    Sql.SetTargetQueryPart(vxqpSubQuery);
    // The root is the active sub-query here, so this target gives the same text as the whole
    // query.
    EXPECT_EQ(Sql.Sql(), "SELECT a FROM t UNION SELECT b FROM u ORDER BY a");

    const QList<TvxUnionSubQuery *> members = Root()->GetUnionSubQueriesList();
    ASSERT_EQ(members.size(), 2);
    Sql.SetTargetQueryPart(vxqpUnionSubQuery);
    Events.clear();
    Root()->SetActiveUnionSubquery(members[1]);
    // "changing" and "changed" enclose the update, so a listener hears of the switch before and
    // after the new text is reported.
    EXPECT_EQ(Events, (QStringList{"changing", "updated", "changed"}));
    // The ORDER BY belongs to the whole union and is left out of the member's text.
    EXPECT_EQ(Sql.Sql(), "SELECT b FROM u");

    Sql.SetSql("SELECT c FROM v");
    // Writing replaces the targeted member alone: the first member and the union's ORDER BY stay.
    EXPECT_EQ(Builder->SQL(), "SELECT a FROM t UNION SELECT c FROM v ORDER BY a");
}

TEST_F(TvxSQLBuilderComponentTest, AUnionMemberPrintsTheOrderOfItsGrid)
{
    Sql.SetQueryBuilder(Builder.get());
    Sql.SetTargetQueryPart(vxqpUnionSubQuery);
    Builder->SetSQL("SELECT a FROM t ORDER BY a DESC");
    EXPECT_EQ(Sql.Sql(), "SELECT a FROM t ORDER BY a DESC");
}

TEST_F(TvxSQLBuilderComponentTest, SwitchingPagesReportsTheTargetPartOnly)
{
    LoadCteQuery();
    Sql.SetQueryBuilder(Builder.get());
    TvxSubQuery *cte = Root()->SubQueries()->GetItem(0);

    Events.clear();
    Builder->SetActiveSubQuery(cte);
    // The target is still the whole query, which stays the same part whichever sub-query is
    // active. Whether "updated" comes is not checked.
    EXPECT_FALSE(Events.contains("changing"));
    EXPECT_FALSE(Events.contains("changed"));

    Sql.SetTargetQueryPart(vxqpSubQuery);
    Events.clear();
    Builder->SetActiveSubQuery(Root());
    EXPECT_EQ(Events, (QStringList{"changing", "updated", "changed"}));
    Builder->SetActiveSubQuery(cte);
    EXPECT_EQ(Sql.Sql(), "SELECT 1 AS x");
}

TEST_F(TvxSQLBuilderComponentTest, SleepModeTextWinsForEveryPart)
{
    Sql.SetQueryBuilder(Builder.get());
    // The builder keeps this statement as plain text in sleep mode, so there is no sub-query or
    // member to print.
    Builder->SetSQL("DELETE FROM t");
    ASSERT_TRUE(Builder->SleepMode());
    for (TvxQueryPart part : {vxqpQuery, vxqpSubQuery, vxqpUnionSubQuery}) {
        Sql.SetTargetQueryPart(part);
        EXPECT_EQ(Sql.Sql(), "DELETE FROM t");
    }
    // The target is still the union member from the last turn of the loop, yet the write replaces
    // the builder's whole text.
    Sql.SetSql("UPDATE t SET a = 1");
    EXPECT_EQ(Builder->SQL(), "UPDATE t SET a = 1");
}

TEST_F(TvxSQLBuilderComponentTest, OptionChangesInOneBatchReportOnce)
{
    Sql.BeginUpdate();
    EXPECT_TRUE(Sql.IsUpdating());
    Sql.SetRightMargin(60);
    Sql.SetKeywordFormat(akfLowerCase);
    Sql.SetQuoteAllIdentifiers(true);
    Sql.SetUseAltNames(false);
    // A change in a nested format object counts towards the same batch as the component's own
    // options.
    Sql.MainQueryFormat()->SetIndentGlobal(4);
    EXPECT_TRUE(Events.isEmpty());
    Sql.EndUpdate();
    // Sql has no builder in this test: option changes are reported without one.
    EXPECT_EQ(Events, QStringList{"updated"});

    Events.clear();
    Sql.SetRightMargin(70);
    // Setting the value it already has reports nothing, so the two calls log one event.
    Sql.SetRightMargin(70);
    EXPECT_EQ(Events, QStringList{"updated"});
}

TEST_F(TvxSQLBuilderComponentTest, QuoteAllIdentifiersMapsOntoTheBuildersQuotation)
{
    Sql.SQLBuilder()->SetQuoteIdentifiers(icNone);
    EXPECT_FALSE(Sql.QuoteAllIdentifiers());
    // The property already reads false under icNone, but setting false still moves the quotation
    // to icIfNeed. The setter must not return early on an equal value.
    Sql.SetQuoteAllIdentifiers(false);
    EXPECT_EQ(Sql.SQLBuilder()->QuoteIdentifiers(), icIfNeed);
    Sql.SetQuoteAllIdentifiers(true);
    EXPECT_EQ(Sql.SQLBuilder()->QuoteIdentifiers(), icAll);
}

TEST_F(TvxSQLBuilderComponentTest, FreshPropertiesHoldEveryKeyWithItsDefault)
{
    // A new component is needed because SetUp has changed Sql's options; its right margin is 0,
    // not 80.
    TvxSQLBuilderPlainText fresh;
    const QString xml = fresh.PropertiesXML();
    IvxXMLDOMDocument doc;
    ASSERT_TRUE(doc.loadXML(xml));
    EXPECT_EQ(doc.documentElement().nodeName(), "properties");
    // A key added to or taken from the document changes this total and the one in the XPath test.
    EXPECT_EQ(KeyCount(xml), 52);
    EXPECT_EQ(KeyValue(xml, "right-margin"), "80");
    EXPECT_EQ(KeyValue(xml, "use-alternative-object-names"), "1");
    EXPECT_EQ(KeyValue(xml, "quote-all-identifiers"), "0");
    EXPECT_EQ(KeyValue(xml, "keyword-format"), "0");
    EXPECT_EQ(KeyValue(xml, "main-query-format/from-clause-format/join-conditions-format/new-line-after"),
              QString::number(fresh.MainQueryFormat()->FromClauseFormat()->JoinConditionFormat()->NewLineAfter()));
    EXPECT_EQ(KeyValue(xml, "from-subquery-format/order-by-format/new-line-after-item"),
              fresh.FromSubQueryFormat()->OrderByFormat()->NewLineAfterItem() ? "1" : "0");
}

TEST_F(TvxSQLBuilderComponentTest, PropertiesRoundTripAndLeaveUnkeyedOptionsAlone)
{
    Sql.SetRightMargin(100);
    Sql.SetQuoteAllIdentifiers(true);
    Sql.SetOuterKeywordInLinks(skPrintAlways);
    Sql.ExpressionsSubQueryFormat()->HavingFormat()->SetIndentNestedConditions(7);
    const QString xml = Sql.PropertiesXML();

    TvxSQLBuilderPlainText other;
    // These two options have no key in the document. They get recognisable values first, so a load
    // that reset them would show.
    other.SetParenthesizeANDGroups(false);
    other.CTESubQueryFormat()->SetIndentGlobal(9);
    int updates = 0;
    other.OnSQLUpdated = [&](QObject *) { ++updates; };
    other.SetPropertiesXML(xml);
    // The whole load counts as one batch, however many options it changes.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(other.RightMargin(), 100);
    EXPECT_TRUE(other.QuoteAllIdentifiers());
    EXPECT_EQ(other.OuterKeywordInLinks(), skPrintAlways);
    EXPECT_EQ(other.ExpressionsSubQueryFormat()->HavingFormat()->IndentNestedConditions(), 7);
    EXPECT_FALSE(other.ParenthesizeANDGroups());
    EXPECT_EQ(other.CTESubQueryFormat()->IndentGlobal(), 9);
    EXPECT_EQ(other.PropertiesXML(), xml);
}

TEST_F(TvxSQLBuilderComponentTest, PropertiesLoadFromValueAttributesNamesAndPartialDocuments)
{
    // The root's name does not matter, a value may be an attribute or a child element, and an
    // enumeration may be given by name. Options without a key keep their values.
    Sql.SetPropertiesXML("<options><right-margin value=\"60\"/>"
                         "<keyword-format><value>akfLowerCase</value></keyword-format>"
                         "<main-query-format><indent-global value=\"3\"/></main-query-format></options>");
    EXPECT_EQ(Sql.RightMargin(), 60);
    EXPECT_EQ(Sql.KeywordFormat(), akfLowerCase);
    EXPECT_EQ(Sql.MainQueryFormat()->IndentGlobal(), 3);
    EXPECT_TRUE(Sql.UseAltNames());

    Events.clear();
    // Broken or empty XML is ignored: no exception, no changed option and no report.
    Sql.SetPropertiesXML("<properties><right-margin>");
    Sql.SetPropertiesXML("");
    EXPECT_EQ(Sql.RightMargin(), 60);
    EXPECT_TRUE(Events.isEmpty());
}

TEST_F(TvxSQLBuilderComponentTest, PropertiesFilteredByXPath)
{
    const QString without = Sql.GetPropertiesXMLByXPath("", "/properties/main-query-format");
    // The second path removes what it matches with everything below it: the main query's group
    // holds 15 keys, which leaves 37.
    EXPECT_EQ(KeyCount(without), 52 - 15);
    EXPECT_EQ(KeyValue(without, "main-query-format/indent-global"), "<missing>");

    const QString only = Sql.GetPropertiesXMLByXPath("/properties/right-margin", "");
    EXPECT_EQ(KeyCount(only), 1);
    // The first path keeps just what it matches; the 0 is the margin from SetUp.
    EXPECT_EQ(KeyValue(only, "right-margin"), "0");
}

TEST_F(TvxSQLBuilderComponentTest, AssignCopiesOptionsAndTargetNotBinding)
{
    Sql.SetQueryBuilder(Builder.get());
    Sql.SetTargetQueryPart(vxqpSubQuery);
    Sql.SetDynamicIndents(true);
    TvxSQLBuilderPlainText copy;
    copy.Assign(&Sql);
    EXPECT_EQ(copy.TargetQueryPart(), vxqpSubQuery);
    EXPECT_EQ(copy.KeywordFormat(), akfUpperCase);
    EXPECT_TRUE(copy.DynamicIndents());
    EXPECT_EQ(copy.QueryBuilder(), nullptr);
    QObject stranger;
    // An object of an unrelated class is refused with an exception, whose wording is left open.
    EXPECT_NE(Message([&] { copy.Assign(&stranger); }), "<no exception>");
}
