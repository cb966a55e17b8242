/*
 * Checks how component properties are written to and read from XML, and the DOM helpers that find,
 * create, keep and delete nodes. A slash-separated path names the element for a property, whose
 * value goes into a "value" child, while a dotted property name leads into nested option objects.
 * Tests compare either the serialized document or the properties of an object loaded from it.
 * Loading must leave a property alone when its value is missing, but raise when a value is present
 * and unusable.
 */
#include "core/vxXMLHelpers.h"
#include "util_fixtures.h"

#include <gtest/gtest.h>

using namespace vxplatform;

namespace {

// Attaches the root before returning it, so the document can be serialized at once. The paths
// given to the helpers start below this element and never contain its tag.
IvxXMLDOMElement newRoot(IvxXMLDOMDocument &ADoc, const QString &ATag = QStringLiteral("properties"))
{
    IvxXMLDOMElement root = ADoc.createElement(ATag);
    ADoc.appendChild(root);
    return root;
}

}  // namespace

TEST(PropertiesXML, SavesEnumerationsAsOrdinalsAndBooleansAsNumbers)
{
    TTestBuilderOptions options;
    options.SetKeywordFormat(TTestBuilderOptions::akfUpperCase);
    options.SetQuoteIdentifiers(true);
    options.FromClauseFormat()->SetNewLineAfterJoin(false);

    IvxXMLDOMDocument doc;
    IvxXMLDOMElement root = newRoot(doc);
    // Missing elements on the path are created and existing ones reused, which is why the three
    // saves end up in a single "builder" element.
    SavePropertyToXML(doc, root, "builder/keyword-format", "KeywordFormat", &options);
    SavePropertyToXML(doc, root, "builder/quote-identifiers", "QuoteIdentifiers", &options);
    // The XML path and the property name are independent of each other: "from" is only an element
    // name, while FromClauseFormat is the object that holds the property.
    SavePropertyToXML(doc, root, "builder/from/new-line-after-join", "FromClauseFormat.NewLineAfterJoin", &options);

    EXPECT_EQ(doc.xml(),
              "<properties><builder>"
              "<keyword-format><value>1</value></keyword-format>"
              "<quote-identifiers><value>1</value></quote-identifiers>"
              "<from><new-line-after-join><value>0</value></new-line-after-join></from>"
              "</builder></properties>");
}

TEST(PropertiesXML, LoadsOrdinalsOrNamesAndLeavesMissingValuesAlone)
{
    struct Case
    {
        const char *xml;
        TTestBuilderOptions::TAstKeywordFormat expected;
    };
    // The element may hold an enumeration constant's name or its ordinal. Ordinals count from 0,
    // so 1 is akfUpperCase and 3 is akfFirstUpper.
    const Case cases[] = {
        {"<properties><builder><keyword-format><value>akfUpperCase</value></keyword-format></builder></properties>",
         TTestBuilderOptions::akfUpperCase},
        {"<properties><builder><keyword-format><value>1</value></keyword-format></builder></properties>",
         TTestBuilderOptions::akfUpperCase},
        {"<properties><builder><keyword-format><value>3</value></keyword-format></builder></properties>",
         TTestBuilderOptions::akfFirstUpper},
        // No value, an empty value, no element: unchanged.
        {"<properties><builder><keyword-format/></builder></properties>", TTestBuilderOptions::akfLowerCase},
        {"<properties><builder><keyword-format><value/></keyword-format></builder></properties>",
         TTestBuilderOptions::akfLowerCase},
        {"<properties><builder/></properties>", TTestBuilderOptions::akfLowerCase},
        {"<properties/>", TTestBuilderOptions::akfLowerCase},
    };
    for (const Case &c : cases) {
        IvxXMLDOMDocument doc;
        ASSERT_TRUE(doc.loadXML(QString::fromUtf8(c.xml)));
        TTestBuilderOptions options;
        // The starting value is neither the default nor one of the values to be loaded, so both a
        // load that did nothing and a missing value that overwrote the property would show.
        options.SetKeywordFormat(TTestBuilderOptions::akfLowerCase);
        LoadPropertyFromXML(doc, doc.documentElement(), "builder/keyword-format", "KeywordFormat", &options);
        EXPECT_EQ(options.KeywordFormat(), c.expected) << c.xml;
    }
}

TEST(PropertiesXML, RoundTripsEveryKindAndRejectsBadInput)
{
    TTestBuilderOptions source;
    source.SetKeywordFormat(TTestBuilderOptions::akfFirstUpper);
    source.SetQuoteIdentifiers(true);
    source.SetRightMargin(132);
    // The markup characters and the letters outside ASCII must survive being escaped, written and
    // parsed.
    source.SetCaption(QStringLiteral("Grüße <&>"));
    source.FromClauseFormat()->SetNewLineAfterJoin(false);
    // The same pairs drive saving and loading, so a property cannot be stored under one path and
    // sought under another.
    const std::pair<const char *, const char *> keys[] = {
        {"b/kf", "KeywordFormat"}, {"b/qi", "QuoteIdentifiers"}, {"b/rm", "RightMargin"},
        {"b/cap", "Caption"},      {"b/f/nl", "FromClauseFormat.NewLineAfterJoin"},
    };
    IvxXMLDOMDocument doc;
    IvxXMLDOMElement root = newRoot(doc);
    for (const auto &[path, prop] : keys)
        SavePropertyToXML(doc, root, path, prop, &source);

    // Parsing the serialized text again takes the values through the writer and the parser instead
    // of reusing the nodes in memory.
    IvxXMLDOMDocument reread;
    ASSERT_TRUE(reread.loadXML(doc.xml()));
    // Every value set on the source differs from the default held here, so a property that was not
    // loaded fails its check.
    TTestBuilderOptions dest;
    for (const auto &[path, prop] : keys)
        LoadPropertyFromXML(reread, reread.documentElement(), path, prop, &dest);
    EXPECT_EQ(dest.KeywordFormat(), TTestBuilderOptions::akfFirstUpper);
    EXPECT_TRUE(dest.QuoteIdentifiers());
    EXPECT_EQ(dest.RightMargin(), 132);
    EXPECT_EQ(dest.Caption(), QStringLiteral("Grüße <&>"));
    EXPECT_FALSE(dest.FromClauseFormat()->NewLineAfterJoin());

    // A repeated save appends another value; loading reads the first.
    source.SetRightMargin(10);
    SavePropertyToXML(doc, root, "b/rm", "RightMargin", &source);
    // The element now holds 132 from the loop and then 10. To replace a saved value a caller has
    // to start with a fresh document or remove the old node.
    EXPECT_EQ(root.selectNodes("b/rm/value").size(), 2u);
    LoadPropertyFromXML(doc, root, "b/rm", "RightMargin", &dest);
    EXPECT_EQ(dest.RightMargin(), 132);

    EXPECT_THROW(SavePropertyToXML(doc, root, "b/x", "NoSuchProperty", &source), EPropertyError);
    IvxXMLDOMDocument bad;
    ASSERT_TRUE(bad.loadXML("<p><kf><value>akfShouting</value></kf><rm><value>wide</value></rm></p>"));
    // A value that is present but names no enumeration constant, or is no number, raises; it is
    // not treated like a missing one.
    EXPECT_THROW(LoadPropertyFromXML(bad, bad.documentElement(), "kf", "KeywordFormat", &dest), EPropertyError);
    EXPECT_THROW(LoadPropertyFromXML(bad, bad.documentElement(), "rm", "RightMargin", &dest), EPropertyError);
    // The failed load has left the earlier value in place.
    EXPECT_EQ(dest.KeywordFormat(), TTestBuilderOptions::akfFirstUpper);
}

TEST(PropertiesXML, SplitsPathsAndFindsOrCreatesElements)
{
    // Paths split by the same rule as SplitWideString with a slash: a final slash stays in the
    // last part, so "a/b/" looks for an element named "b/", and empty parts in front or in the
    // middle are kept.
    const std::pair<const char *, QStringList> cases[] = {
        {"a/b/c", {"a", "b", "c"}},
        {"a/b/", {"a", "b/"}},
        {"", {""}},
        {"/a", {"", "a"}},
        {"a//b", {"a", "", "b"}},
        {"single", {"single"}},
        {"/", {"/"}},
    };
    for (const auto &[path, parts] : cases)
        EXPECT_EQ(SplitPropertyPath(QString::fromUtf8(path)), parts) << path;

    IvxXMLDOMDocument doc;
    IvxXMLDOMElement root = newRoot(doc);
    // With the last argument false a missing path gives a null element and the document stays as
    // it was.
    EXPECT_TRUE(FindElementByPath({"a", "b"}, doc, root, false).isNull());
    EXPECT_EQ(doc.xml(), "<properties/>");  // nothing created
    const IvxXMLDOMElement made = FindElementByPath({"a", "b"}, doc, root, true);
    // Looking the path up again gives the very node that was created, not a second one.
    EXPECT_EQ(FindElementByPath({"a", "b"}, doc, root, false), made);
    EXPECT_EQ(doc.xml(), "<properties><a><b/></a></properties>");
    // An empty path or a null starting node breaks the precondition, so it asserts even where
    // creating is allowed, instead of giving a null element.
    EXPECT_THROW(FindElementByPath({}, doc, root, true), EAssertionFailed);
    EXPECT_THROW(FindElementByPath({"a"}, doc, IvxXMLDOMNode(), true), EAssertionFailed);
}

TEST(XMLHelpers, FindsChildrenAndValues)
{
    IvxXMLDOMDocument doc;
    // The three "p" elements differ only in their attributes; the searches below tell them apart
    // by number, by text and by a missing attribute.
    ASSERT_TRUE(doc.loadXML("<field><!-- c --><name>id</name><type platform=\"delphi\">3</type>"
                            "<size/><p n=\"07\"/><p n=\"7.0\" k=\"x\"/><p n=\"true\"/></field>"));
    const IvxXMLDOMElement field = doc.documentElement();

    EXPECT_EQ(FindChildNode("#comment", field).nodeType(), TvxXMLNodeType::Comment);
    EXPECT_TRUE(FindChildElement("#comment", field).isNull());  // found, but not an element
    EXPECT_TRUE(FindChildElement("Name", field).isNull());       // names compare exactly
    EXPECT_EQ(GetChildElementValue(field, "type"), QVariant(QStringLiteral("3")));
    // An element without content and an element that does not exist both give an invalid variant,
    // so a caller cannot tell them apart by this result.
    EXPECT_FALSE(GetChildElementValue(field, "size").isValid());
    EXPECT_FALSE(GetChildElementValue(field, "missing").isValid());

    const auto ps = field.selectNodes("p");
    // The type of the sought value decides how it is compared. The number 7 finds "07", the first
    // in document order, whereas the text "7" equals neither "07" nor "7.0".
    EXPECT_EQ(FindChildElementByAttribute("p", "n", 7, field), ps[0]);  // compared as numbers
    EXPECT_EQ(FindChildElementByAttribute("p", "n", QStringLiteral("7.0"), field), ps[1]);
    EXPECT_EQ(FindChildElementByAttribute("p", "k", QStringLiteral("x"), field), ps[1]);
    EXPECT_TRUE(FindChildElementByAttribute("p", "n", QStringLiteral("7"), field).isNull());  // text compares as text
    EXPECT_TRUE(FindChildElementByAttribute("p", "k", 7, field).isNull());  // "x" is no number
    // A missing attribute is no match, even when the sought text is null.
    EXPECT_TRUE(FindChildElementByAttribute("p", "missing", QString(), field).isNull());

    // CreateValueElement leaves placing the element to the caller; AppendValueElement also
    // attaches it to the given parent.
    IvxXMLDOMElement value = CreateValueElement(doc, "flag", true);
    EXPECT_TRUE(value.parentNode().isNull());
    EXPECT_EQ(value.text(), "1");
    EXPECT_EQ(AppendValueElement(doc, field, "n", 42).text(), "42");
    EXPECT_EQ(AppendValueElement(doc, field, "s", QStringLiteral("text")).parentNode(), IvxXMLDOMNode(field));
    // Booleans become 1 or 0 here, which gives the numbers seen in the saved properties; other
    // values pass through.
    EXPECT_EQ(VariantForXML(false), QVariant(0));
    EXPECT_EQ(VariantForXML(QStringLiteral("x")), QVariant(QStringLiteral("x")));
}

TEST(XMLHelpers, KeepsAndDeletesSelectedNodes)
{
    const QString source = QStringLiteral(
        "<properties>note<builder><keyword><value>1</value></keyword><margin><value>80</value></margin></builder>"
        "<grid><width><value>5</value></width></grid><!-- c --></properties>");

    struct Case
    {
        const char *xpath;
        const char *kept;
    };
    // A selected node is kept with its ancestors and its content, and other elements go; the text
    // and the comment directly under the root stay. In the fourth case "margin" keeps "builder"
    // but not "keyword", and the "value" under "width" keeps "width" and "grid". An empty path
    // changes nothing, unlike a path that selects nothing, which removes all the elements.
    const Case keep[] = {
        {"", "<properties>note<builder><keyword><value>1</value></keyword><margin><value>80</value></margin>"
             "</builder><grid><width><value>5</value></width></grid><!-- c --></properties>"},
        {"//nothing", "<properties>note<!-- c --></properties>"},
        {"builder/keyword", "<properties>note<builder><keyword><value>1</value></keyword></builder><!-- c --></properties>"},
        {"//width/value | //margin", "<properties>note<builder><margin><value>80</value></margin></builder>"
                                     "<grid><width><value>5</value></width></grid><!-- c --></properties>"},
        {"//margin/value/@missing", "<properties>note<!-- c --></properties>"},
    };
    for (const Case &c : keep) {
        // The helper changes the document in place, so each case parses the source anew.
        IvxXMLDOMDocument doc;
        ASSERT_TRUE(doc.loadXML(source));
        XMLKeepSelectedNodes(doc, doc.documentElement(), QString::fromUtf8(c.xpath));
        EXPECT_EQ(doc.xml(), QString::fromUtf8(c.kept)) << c.xpath;
    }

    // A null expectation stands for the unchanged source. The last case selects an element
    // together with its own descendant, so the deletion must cope with "margin" having already
    // left the document along with "builder".
    const Case remove[] = {
        {"", nullptr},
        {"//value", "<properties>note<builder><keyword/><margin/></builder><grid><width/></grid><!-- c --></properties>"},
        {"builder | builder/margin", "<properties>note<grid><width><value>5</value></width></grid><!-- c --></properties>"},
    };
    for (const Case &c : remove) {
        IvxXMLDOMDocument doc;
        ASSERT_TRUE(doc.loadXML(source));
        XMLDeleteSelectedNodes(doc, doc.documentElement(), QString::fromUtf8(c.xpath));
        EXPECT_EQ(doc.xml(), c.kept ? QString::fromUtf8(c.kept) : source) << c.xpath;
    }
}

// A text property reads back exactly through the properties XML, whatever
// line ends, tabs or control characters it holds (as an element's text and as
// the attribute form the reader also takes); one no XML text can hold raises.
TEST(PropertiesXML, TextPropertiesReadBackAsWritten)
{
    // An XML parser turns a raw "\r" or "\r\n" into "\n", and raw tabs and line breaks in an
    // attribute into spaces. Control characters such as \x01 and the code points U+FFFE and U+FFFF
    // are not allowed in XML 1.0 at all. Written raw, none of these values would come back intact
    // in both forms.
    const QString values[] = {
        QStringLiteral("a\rb"),     QStringLiteral("a\r\nb\r"),  QStringLiteral("\r\n"),
        QStringLiteral("a\tb\nc"),  QStringLiteral("\x01\x0b\x1f"), QString(QChar(0xFFFE)) + QChar(0xFFFF),
    };
    for (const QString &value : values) {
        // Percent encoding makes the control characters readable in a failure message.
        SCOPED_TRACE(value.toUtf8().toPercentEncoding().toStdString());
        TTestBuilderOptions source;
        source.SetCaption(value);
        const QString xml = PropertiesXMLByXPath(
            [&](IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARoot) {
                SavePropertyToXML(ADoc, ARoot, "b/cap", "Caption", &source);
                // SavePropertyToXML writes the value as a child element, so the attribute form is
                // written by hand, beside it in the same document.
                FindElementByPath({QStringLiteral("b"), QStringLiteral("attr")}, ADoc, ARoot, true)
                    .setAttribute(QStringLiteral("value"), value);
            },
            QString(), QString());
        TTestBuilderOptions dest;
        QString attributeText;
        // The callback gets the parsed document, and the variables it fills are checked once the
        // call has returned.
        LoadPropertiesXML(xml, [&](IvxXMLDOMDocument &ADoc, const IvxXMLDOMElement &ARoot) {
            LoadPropertyFromXML(ADoc, ARoot, "b/cap", "Caption", &dest);
            // Reads the stored text without a property to assign it to, which lets the attribute
            // form be compared directly.
            attributeText = GetPropertyXMLText(ADoc, ARoot, "b/attr");
        });
        EXPECT_EQ(dest.Caption(), value);
        EXPECT_EQ(attributeText, value);
    }

    TTestBuilderOptions source;
    // XML cannot hold U+0000 even as a character reference. Saving has to raise, since cutting the
    // text at that character would lose data unnoticed.
    source.SetCaption(QStringLiteral("nul ") + QChar(0) + QStringLiteral(" inside"));
    IvxXMLDOMDocument doc;
    IvxXMLDOMElement root = newRoot(doc);
    EXPECT_THROW(SavePropertyToXML(doc, root, "b/cap", "Caption", &source), EvxXMLError);
}
