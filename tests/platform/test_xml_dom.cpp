/*
 * Checks the XML document classes: building, saving, loading, XPath selection, error positions and
 * the rules for moving nodes. Nodes are reached through handles that belong to a document; a
 * created node stays outside the tree until it is appended, and a removed one stays usable.
 * Parsing reports failure by its return value and parseError, while wrong operations, queries and
 * values throw EvxXMLError. The later tests demand that a value the document accepts is read back
 * the same after writing.
 */
#include "platform/XmlDom.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vxplatform;

namespace {

// Tables and views carry their name in an attribute, fields in their text. The same path step
// "name" therefore yields empty text for the first kind and the field name for the second.
const char kCatalog[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<metadata>\n"
    "  <table><name name=\"orders\" case_sens=\"0\"/><fields><field><name>id</name></field>"
    "<field><name>total</name></field></fields></table>\n"
    "  <view><name name=\"v_orders\"/></view>\n"
    "  <table><name name=\"items\"/><fields><field><name>sku</name></field></fields></table>\n"
    "</metadata>\n";

QStringList nodeTexts(const IvxXMLDOMNodeList &ANodes)
{
    QStringList result;
    for (const IvxXMLDOMNode &n : ANodes)
        result << n.text();
    return result;
}

}  // namespace

TEST(XmlDom, BuildsSavesAndLoadsADocument)
{
    IvxXMLDOMDocument doc;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\""));
    IvxXMLDOMElement root = doc.createElement("metadata");
    root.setAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    doc.appendChild(root);
    // Created by the document but not part of the tree until appendChild below.
    IvxXMLDOMElement name = doc.createElement("name");
    root.appendChild(name);
    // Handles stay usable after the node is appended.
    name.setAttribute("name", QStringLiteral("Straße <\"1\"> & €"));
    name.setAttribute("case_sens", QVariant(true));
    IvxXMLDOMElement descr = doc.createElement("descr");
    descr.setText(QStringLiteral("two\nlines & <tags>"));
    root.appendChild(descr);

    QTemporaryDir dir;
    const QString file = dir.filePath("catalog.xml");
    doc.save(file);

    IvxXMLDOMDocument loaded;
    ASSERT_TRUE(loaded.load(file)) << loaded.parseError().reason.toStdString();
    EXPECT_FALSE(loaded.parseError().failed());
    const IvxXMLDOMElement lroot = loaded.documentElement();
    EXPECT_EQ(lroot.tagName(), "metadata");
    const IvxXMLDOMElement lname = lroot.firstChild().asElement();
    EXPECT_EQ(lname.getAttribute("name"), QStringLiteral("Straße <\"1\"> & €"));
    // A true boolean is stored as the text "1".
    EXPECT_EQ(lname.getAttribute("case_sens"), "1");
    // A missing attribute gives a null text, which differs from the empty text of an attribute
    // that is present but empty.
    EXPECT_TRUE(lname.getAttribute("missing").isNull());
    EXPECT_EQ(lname.nextSibling().text(), QStringLiteral("two\nlines & <tags>"));
    // The XML declaration is kept as the first child of the document, before the root element.
    EXPECT_EQ(loaded.childNodes().front().nodeName(), "xml");

    // The same content comes back from text.
    IvxXMLDOMDocument fromText;
    ASSERT_TRUE(fromText.loadXML(doc.xml()));
    // Loading from text and loading from the file must lead to the same document, whatever layout
    // the file was saved with.
    EXPECT_EQ(fromText.xml(), loaded.xml());
    EXPECT_TRUE(doc.xml().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><metadata"));
}

TEST(XmlDom, SelectsSingleAndMultipleNodesByXPath)
{
    IvxXMLDOMDocument doc;
    ASSERT_TRUE(doc.loadXML(QString::fromUtf8(kCatalog)));
    const IvxXMLDOMElement root = doc.documentElement();

    EXPECT_EQ(nodeTexts(doc.selectNodes("//field/name")), QStringList({"id", "total", "sku"}));
    // The double slash finds two matches inside the items table: its own name element, which has
    // no text, and the name of its field.
    EXPECT_EQ(nodeTexts(root.selectNodes("table[name/@name='items']//name")), QStringList({"", "sku"}));
    // Counts the two tables and the view; the line breaks between them are no elements.
    EXPECT_EQ(root.selectNodes("*").size(), 3u);

    const IvxXMLDOMNode first = root.selectSingleNode("table/fields/field/name");
    EXPECT_EQ(first.text(), "id");  // the first in document order
    const IvxXMLDOMNode view = doc.selectSingleNode("/metadata/view/name");
    EXPECT_EQ(view.asElement().getAttribute("name"), "v_orders");
    // Relative to a node deeper down.
    EXPECT_EQ(view.selectSingleNode("../../table[2]/name/@name").nodeValue(), "items");

    const IvxXMLDOMNodeList attrs = doc.selectNodes("//name/@name");
    ASSERT_EQ(attrs.size(), 3u);
    EXPECT_EQ(attrs[0].nodeType(), TvxXMLNodeType::Attribute);
    EXPECT_EQ(attrs[2].nodeValue(), "items");
    EXPECT_EQ(attrs[2].xml(), "name=\"items\"");
    // An attribute belongs to an element but is not its child, so it has no parent.
    EXPECT_TRUE(attrs[2].parentNode().isNull());

    EXPECT_TRUE(doc.selectSingleNode("//index").isNull());
    EXPECT_TRUE(doc.selectNodes("//index").empty());
    // A malformed expression throws, unlike a valid one without matches, which gives an empty
    // list.
    EXPECT_THROW(doc.selectNodes("//table["), EvxXMLError);
    // The expression is valid XPath but yields a number, and only node sets can be returned.
    EXPECT_THROW(doc.selectNodes("count(//table)"), EvxXMLError);
}

TEST(XmlDom, ReportsWhereParsingFailed)
{
    struct Case
    {
        const char *text;
        int line;
        int linepos;
    };
    // The position is the line and the character (not byte) where the parser stopped:
    // the wrong end-tag name, the unquoted attribute value, the last character read.
    const Case cases[] = {
        {"<root>\n  <a>text</b>\n</root>", 2, 12},
        {"<root>\n  <x>ééé</y>\n</root>", 2, 11},
        {"<root attr=1/>", 1, 12},
        {"<root>", 1, 6},
    };
    for (const Case &c : cases) {
        IvxXMLDOMDocument doc;
        EXPECT_FALSE(doc.loadXML(QString::fromUtf8(c.text)));
        const TvxXMLParseError &e = doc.parseError();
        EXPECT_TRUE(e.failed());
        EXPECT_FALSE(e.reason.isEmpty());
        EXPECT_EQ(e.line, c.line) << c.text;
        EXPECT_EQ(e.linepos, c.linepos) << c.text;
        EXPECT_TRUE(doc.documentElement().isNull());  // nothing half-read stays
    }

    // Separate from the loop's documents; this one is used for an empty text and for files that
    // cannot be reached.
    IvxXMLDOMDocument doc;
    EXPECT_FALSE(doc.loadXML(""));
    EXPECT_FALSE(doc.load("/nonexistent/dir/file.xml"));
    // The reason has to name the file, as there is no position in a text to point to.
    EXPECT_TRUE(doc.parseError().reason.contains("file.xml"));
    // Loading reports the bad path by returning false, whereas saving throws.
    EXPECT_THROW(doc.save("/nonexistent/dir/file.xml"), EvxXMLError);
}

TEST(XmlDom, DetachedNodesStayOutOfTheTreeUntilAppended)
{
    IvxXMLDOMDocument doc;
    ASSERT_TRUE(doc.loadXML(QString::fromUtf8(kCatalog)));
    IvxXMLDOMElement root = doc.documentElement();
    // Taken before anything is created, to prove that creating nodes does not change the written
    // document.
    const QString before = doc.xml();

    IvxXMLDOMElement loose = doc.createElement("table");
    loose.appendChild(doc.createTextNode("loose"));
    EXPECT_TRUE(loose.parentNode().isNull());
    EXPECT_EQ(doc.xml(), before);
    // The detached element has the same name, so a search that included it would find three.
    EXPECT_EQ(doc.selectNodes("//table").size(), 2u);
    EXPECT_EQ(root.lastChild().nodeName(), "table");
    EXPECT_TRUE(root.nextSibling().isNull());

    // Removing detaches: the node can be appended again elsewhere.
    IvxXMLDOMNode view = root.selectSingleNode("view");
    // Returns the removed node itself, not a copy, and the handle held by the caller stays valid.
    EXPECT_EQ(root.removeChild(view), view);
    EXPECT_TRUE(view.parentNode().isNull());
    EXPECT_EQ(root.childElements().size(), 2u);
    EXPECT_TRUE(doc.selectSingleNode("//view").isNull());
    root.insertBefore(view, root.firstChild());
    EXPECT_EQ(root.firstChild().nodeName(), "view");
    EXPECT_EQ(view.parentNode(), IvxXMLDOMNode(root));

    // XPath from a detached node sees only its own subtree.
    EXPECT_EQ(loose.selectNodes("//text()").size(), 1u);

    EXPECT_THROW(doc.appendChild(loose), EvxXMLError);  // one top-level element only
    // Appending an element to itself would close a loop in the tree.
    EXPECT_THROW(root.appendChild(root), EvxXMLError);
    // The node belongs to the same document but is not a child of root.
    EXPECT_THROW(root.removeChild(loose), EvxXMLError);
    EXPECT_THROW(doc.createElement("two words"), EvxXMLError);

    // A node of another document is copied in.
    IvxXMLDOMDocument other;
    IvxXMLDOMElement foreign = other.createElement("foreign");
    foreign.setAttribute("a", "1");
    // Go on with the returned node: it is the copy in this document, while foreign still belongs
    // to the other one.
    const IvxXMLDOMNode copied = root.appendChild(foreign);
    EXPECT_EQ(copied.asElement().getAttribute("a"), "1");
    EXPECT_EQ(root.lastChild(), copied);

    // With true the whole subtree is copied. The clone starts detached, even though its source is
    // in the tree.
    const IvxXMLDOMNode clone = root.cloneNode(true);
    EXPECT_TRUE(clone.parentNode().isNull());
    EXPECT_EQ(clone.xml(), root.xml());
}

TEST(XmlDom, TextJoinsDescendantsAndDropsIndentation)
{
    IvxXMLDOMDocument doc;
    ASSERT_TRUE(doc.loadXML("<a>\n  <b>one</b>\n  <c>two<![CDATA[<3>]]></c>\n  <!-- note -->\n</a>"));
    const IvxXMLDOMElement a = doc.documentElement();
    // Made up of "one", "two" and the CDATA content "<3>"; the comment and the indentation add
    // nothing.
    EXPECT_EQ(a.text(), "onetwo<3>");
    const IvxXMLDOMNodeList children = a.childNodes();
    // The three are b, c and the comment, so index 2 below is the comment.
    ASSERT_EQ(children.size(), 3u);  // whitespace-only text is not kept
    EXPECT_EQ(children[2].nodeType(), TvxXMLNodeType::Comment);
    EXPECT_EQ(children[0].firstChild().nodeValue(), "one");
    // An element has no value of its own; its content is reached through text or its child nodes.
    EXPECT_TRUE(a.nodeValue().isNull());

    IvxXMLDOMElement b = children[0].asElement();
    // Held before setText replaces the content, to check what becomes of a handle whose node is
    // taken out.
    const IvxXMLDOMNode oldText = b.firstChild();
    b.setText("");
    EXPECT_FALSE(b.hasChildNodes());
    EXPECT_EQ(oldText.nodeValue(), "one");  // detached, still readable
    EXPECT_TRUE(oldText.parentNode().isNull());
    b.setAttribute("empty", "");
    EXPECT_TRUE(b.hasAttribute("empty"));
    EXPECT_FALSE(b.getAttribute("empty").isNull());
    EXPECT_TRUE(b.getAttribute("empty").isEmpty());
    // The variant form marks a missing attribute by being invalid, where the text form uses a null
    // text.
    EXPECT_FALSE(b.getAttributeValue("absent").isValid());
    EXPECT_EQ(XMLTextToBool("1"), true);
    // The second argument is the fallback for unknown texts only, so a recognised "False" wins
    // over true.
    EXPECT_EQ(XMLTextToBool("False", true), false);
    bool ok = true;
    // An unknown text gives the fallback and sets ok to false, which separates it from a real "1".
    EXPECT_EQ(XMLTextToBool("maybe", true, &ok), true);
    EXPECT_FALSE(ok);
}

// Every value a document holds is written so that reading the text back gives
// the same value: a carriage return in text (which a reader takes as a line
// end and turns into a line feed) and the white space of attributes (which a
// reader turns into spaces) become references, as do the control characters
// XML text cannot hold as they are. A value the document cannot hold at all
// is refused when it is set, never stored changed.
TEST(XmlDom, EveryStoredValueReadsBackAsWritten)
{
    // The rows place carriage returns alone, before and after line feeds and at the end, and add
    // blanks, tabs, control characters, the two code units FFFE and FFFF, a character outside the
    // basic plane and "]]>", which would end a CDATA section early.
    const QString values[] = {
        QStringLiteral("a\rb"),          QStringLiteral("a\r\nb"),   QStringLiteral("\r"),
        QStringLiteral("a\n\rb\r"),      QStringLiteral("a\tb\t"),   QStringLiteral("a\nb"),
        QStringLiteral("  lead trail "), QStringLiteral("\x01\x08\x0b\x0c\x0e\x1f"),
        QString(QChar(0xFFFE)) + QChar(0xFFFF), QStringLiteral("]]>&<>\"'"),
        QString::fromUtf8("\xF0\x9F\x98\x80 \xC3\xA9"),
        QStringLiteral("2020-01\r01"),
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QString &value : values) {
        // Percent encoding makes control characters visible in the failure message.
        SCOPED_TRACE(value.toUtf8().toPercentEncoding().toStdString());
        // Indentation must not add to or change stored values, so every value is written in both
        // layouts.
        for (bool indent : {false, true}) {
            IvxXMLDOMDocument doc;
            IvxXMLDOMElement root = doc.createElement("root");
            doc.appendChild(root);
            root.setAttribute("value", value);
            IvxXMLDOMElement text = doc.createElement("text");
            root.appendChild(text);
            text.setText(value);
            IvxXMLDOMElement cdata = doc.createElement("cdata");
            root.appendChild(cdata);
            cdata.appendChild(doc.createCDATASection(value));
            // Text stands on both sides of an element here, so white space added for layout would
            // become part of the content.
            IvxXMLDOMElement mixed = doc.createElement("mixed");
            root.appendChild(mixed);
            mixed.appendChild(doc.createTextNode(value));
            mixed.appendChild(doc.createElement("b")).asElement().setAttribute("v", value);
            mixed.appendChild(doc.createTextNode(QStringLiteral("x") + value));

            // Shared by the three ways of reading back: from the document's text, from the root's
            // own text and from a file.
            const auto check = [&](const IvxXMLDOMDocument &AReadBack) {
                const IvxXMLDOMElement r = AReadBack.documentElement();
                EXPECT_EQ(r.getAttribute("value"), value);
                EXPECT_EQ(r.selectSingleNode("text").text(), value);
                EXPECT_EQ(r.selectSingleNode("cdata").text(), value);
                EXPECT_EQ(r.selectSingleNode("mixed/b").asElement().getAttribute("v"), value);
                // The joined text of mixed content is compared for the unindented layout only; the
                // checks above hold for both.
                if (!indent)
                    EXPECT_EQ(r.selectSingleNode("mixed").text(), value + QStringLiteral("x") + value);
            };
            IvxXMLDOMDocument fromText;
            ASSERT_TRUE(fromText.loadXML(doc.xml(indent))) << fromText.parseError().reason.toStdString();
            check(fromText);
            // What is read back writes the same text again.
            EXPECT_EQ(fromText.xml(indent), doc.xml(indent));
            // A node's own text reads back too.
            IvxXMLDOMDocument fromNode;
            ASSERT_TRUE(fromNode.loadXML(root.xml(indent)));
            check(fromNode);

            // The same name is used in each round, so save has to replace the previous content
            // completely.
            const QString file = dir.filePath(QStringLiteral("values.xml"));
            doc.save(file, indent);
            IvxXMLDOMDocument fromFile;
            ASSERT_TRUE(fromFile.load(file)) << fromFile.parseError().reason.toStdString();
            check(fromFile);
        }
    }
}

TEST(XmlDom, RefusesValuesNoDocumentCanHold)
{
    // One refused value and where it is refused; name only labels the failure message.
    struct Case
    {
        const char *name;
        QString value;
        bool inText;  // refused in text and attributes too, not only in comments
    };
    // A surrogate is valid only as a high one directly followed by a low one, so each half alone
    // and the pair in the wrong order are refused. The carriage return is refused only in comments
    // and processing instructions, since XML has no references there to write it with.
    const Case cases[] = {
        {"NUL", QStringLiteral("a") + QChar(0) + QStringLiteral("b"), true},
        {"lone high surrogate", QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b"), true},
        {"lone low surrogate", QStringLiteral("a") + QChar(0xDC00), true},
        {"swapped surrogates", QString(QChar(0xDC00)) + QChar(0xD800), true},
        {"carriage return", QStringLiteral("a\rb"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IvxXMLDOMDocument doc;
        IvxXMLDOMElement root = doc.createElement("root");
        doc.appendChild(root);
        // Gives the attribute and the text a known value, so that the checks at the end can tell
        // whether a refused write left a trace.
        root.setAttribute("value", "kept");
        root.setText("kept");
        EXPECT_THROW(doc.createComment(c.value), EvxXMLError);
        EXPECT_THROW(doc.createProcessingInstruction("pi", c.value), EvxXMLError);
        IvxXMLDOMNode comment = root.appendChild(doc.createComment("c"));
        // Changing an existing comment must follow the same rule as creating one.
        EXPECT_THROW(comment.setNodeValue(c.value), EvxXMLError);
        if (!c.inText)
            continue;
        try {
            root.setAttribute("value", c.value);
            // Unlike FAIL, this does not leave the test, so the remaining checks still run.
            ADD_FAILURE() << "the attribute value was stored";
        } catch (const EvxXMLError &e) {
            // The message names the character and where it stands.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("U+"))) << e.Message().toStdString();
        }
        EXPECT_THROW(root.setText(c.value), EvxXMLError);
        EXPECT_THROW(doc.createTextNode(c.value), EvxXMLError);
        EXPECT_THROW(doc.createCDATASection(c.value), EvxXMLError);
        // Setting the value through the attribute node is a second way to the same attribute and
        // must refuse the same values.
        EXPECT_THROW(root.getAttributeNode("value").setNodeValue(c.value), EvxXMLError);
        // A refused value changes nothing.
        EXPECT_EQ(root.getAttribute("value"), QStringLiteral("kept"));
        EXPECT_EQ(root.text(), QStringLiteral("kept"));
    }
}

// Files written before carriage returns in text were escaped still read as
// they always did; references of every kind read back as their characters.
TEST(XmlDom, ReadsReferencesAndLineEndsOfEarlierFiles)
{
    IvxXMLDOMDocument doc;
    // Contains the same characters both directly and as references, because a parser treats them
    // differently: direct line ends are normalised, references are not.
    ASSERT_TRUE(doc.loadXML(QStringLiteral("<r a=\"x&#9;y&#10;z&#13;w&#01;\" b=\"p\tq\">"
                                           "1\r\n2\r3&#13;4&#xD;5&#01;6<![CDATA[7\r\n8]]></r>")));
    const IvxXMLDOMElement r = doc.documentElement();
    // Tab, line feed and carriage return survive in an attribute because they were written as
    // references.
    EXPECT_EQ(r.getAttribute("a"), QStringLiteral("x\ty\nz\rw\x01"));
    // The tab typed directly into the attribute becomes a space.
    EXPECT_EQ(r.getAttribute("b"), QStringLiteral("p q"));
    // CR LF and a lone CR become line feeds, also inside CDATA, while both spellings of the
    // carriage return reference stay. The literal is split after \x01 because the digits that
    // follow would otherwise be read as part of the escape.
    EXPECT_EQ(r.text(), QStringLiteral("1\n2\n3\r4\r5\x01" "67\n8"));
}
