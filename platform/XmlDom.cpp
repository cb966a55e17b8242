/*
 * Wraps pugixml in a DOM whose handles point straight into the pugixml document that
 * IvxXMLDOMDocument owns, and adds a reader that cuts a large file into separately parsed
 * children. Text is checked for its encoding, parsed into a fresh document and put in place of the
 * old one, and output goes back through printNode. Created, cloned and removed nodes wait under a
 * hidden holder element inside the same document, so navigation, search and printing have to step
 * around it. Handles end with the document they point into, so loading or clearing invalidates
 * them. The child reader must be opened first; it then hands each stored slice of text to loadXML.
 */
#include "platform/XmlDom.h"
#include "platform/XmlChildReader.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cstring>
#include <string>
#include <utility>

namespace vxplatform {

namespace {

// Detached nodes live below this element, the last top-level child of the
// pugixml document. The name is not a valid XML name, so no parsed or created
// node can be mistaken for it; every navigation, XPath and output step hides it.
const char kHolderName[] = "#detached";

// parse_default leaves out text that is nothing but white space between tags, so indentation makes
// no nodes. The added flags keep the declaration, processing instructions, comments and document
// type, which a save would otherwise lose. The child reader parses with the same flags, so both
// ways of reading accept the same markup.
const unsigned kParseFlags = pugi::parse_default | pugi::parse_declaration | pugi::parse_pi | pugi::parse_comments
                             | pugi::parse_doctype;

QString fromUtf8(const char *AText) { return QString::fromUtf8(AText); }

// The offset of the first byte of AData that does not start a well-formed
// UTF-8 sequence (overlong forms, surrogates and code points above U+10FFFF
// included), or -1 when all of it is UTF-8.
qsizetype FirstInvalidUtf8(QByteArrayView AData)
{
    // The bytes are read as unsigned, since with a signed char the range comparisons below would
    // fail from 0x80 up.
    const auto *p = reinterpret_cast<const unsigned char *>(AData.data());
    const qsizetype n = AData.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        // The bounds of the second byte, narrowed below for four lead bytes. They shut out
        // overlong forms (E0, F0), surrogates (ED) and values above U+10FFFF (F4). For example ED
        // A0 80 would be U+D800: high becomes 0x9F, A0 lies above it, and the offset of ED is
        // returned.
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            // The lead byte is a stray continuation byte (80 to BF), C0 or C1, which could start
            // only overlong forms, or lies above F4.
            return i;
        }
        // The length test comes first so that p[i + 1] is not read past the end. A sequence cut
        // off by the end of the data is reported at its lead byte.
        if (i + length > n || p[i + 1] < low || p[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += length;
    }
    return -1;
}

// A failed parse: AReason at byte AOffset of AData, counted as line and
// column of the text.
TvxXMLParseError ErrorAt(const QByteArray &AData, qsizetype AOffset, const QString &AReason, const QString &AUrl,
                         int ACode)
{
    TvxXMLParseError error;
    error.errorCode = ACode;
    error.url = AUrl;
    error.reason = AReason;
    // The offset is brought into the data, because load subtracts the length of a byte-order mark
    // from it: offset 0 with a mark becomes -3 and is counted as 0.
    const qsizetype offset = qBound<qsizetype>(0, AOffset, AData.size());
    const QByteArrayView before(AData.constData(), offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    error.line = int(before.count('\n')) + 1;
    // The bytes are decoded before they are counted, so the column is in UTF-16 units: a two-byte
    // letter moves it by one.
    error.linepos = int(QString::fromUtf8(before.sliced(lineStart)).size()) + 1;
    error.filepos = QString::fromUtf8(before).size();
    return error;
}

// Whether the XML declaration at the start of AData names ISO-8859-1 (which
// the parser reads itself) as the text's encoding.
bool DeclaresLatin1(QByteArrayView AData)
{
    if (!AData.startsWith("<?xml"))
        return false;
    const qsizetype end = AData.indexOf("?>");
    if (end < 0)
        return false;
    // Lower case and the removal of white space bring the spellings together: encoding =
    // "ISO-8859-1" becomes encoding="iso-8859-1". simplified turns tabs and line breaks into
    // spaces first, so the replace removes those too.
    const QByteArray declaration = AData.first(end).toByteArray().toLower().simplified().replace(" ", "");
    for (const char *name : {"\"iso-8859-1\"", "'iso-8859-1'", "\"latin1\"", "'latin1'"})
        if (declaration.contains(QByteArray(QByteArray("encoding=") + name)))
            return true;
    return false;
}
// Converts without checking. Text about to be stored as a value goes through toUtf8Value instead.
std::string toUtf8(const QString &AText) { return AText.toStdString(); }

// AText as the UTF-8 a text, attribute, comment or processing-instruction
// value is stored as. A NUL (which ends a stored value) and a lone surrogate
// (which has no UTF-8 form) cannot be kept and raise, as does a carriage return
// in a comment or processing instruction (a reader turns it into a line feed
// and no reference can stand for it there). Every other character is kept:
// the writer escapes what a reader would change (printNode).
std::string toUtf8Value(const QString &AText, const char *AWhat, bool AAllowCR = true)
{
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        bool bad = c.unicode() == 0 || (!AAllowCR && c == QLatin1Char('\r'));
        if (c.isHighSurrogate()) {
            // A proper pair is stepped over as a whole; otherwise its low half would be met next
            // and refused as a lone surrogate.
            if (i + 1 < AText.size() && AText.at(i + 1).isLowSurrogate())
                ++i;
            else
                bad = true;
        } else if (c.isLowSurrogate()) {
            bad = true;
        }
        // The position is one-based and counts UTF-16 units: "a" followed by a NUL reports U+0000
        // at position 2.
        if (bad)
            throw EvxXMLError(QStringLiteral("An XML %1 cannot hold the character U+%2 (at position %3)")
                                  .arg(QLatin1String(AWhat),
                                       QString::number(c.unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0')))
                                  .arg(i + 1));
    }
    return toUtf8(AText);
}

// The parent is tested too, since the holder stands directly below the document node and nowhere
// else.
bool isHolder(const pugi::xml_node &ANode)
{
    return ANode.type() == pugi::node_element && ANode.parent().type() == pugi::node_document
           && std::strcmp(ANode.name(), kHolderName) == 0;
}

// Searches from the end because the holder is kept as the last top-level child, so the first step
// normally finds it. Gives a null node while nothing has been detached yet.
pugi::xml_node findHolder(const pugi::xml_node &AAnyNode)
{
    pugi::xml_node doc = AAnyNode.root();
    for (pugi::xml_node c = doc.last_child(); c; c = c.previous_sibling())
        if (isHolder(c))
            return c;
    return pugi::xml_node();
}

// Makes the holder on first use. The argument is const, yet the document changes: a pugixml node
// is only a pointer into the tree.
pugi::xml_node holderOf(const pugi::xml_node &AAnyNode)
{
    pugi::xml_node holder = findHolder(AAnyNode);
    if (!holder) {
        holder = AAnyNode.root().append_child(pugi::node_element);
        holder.set_name(kHolderName);
    }
    return holder;
}

// The top of the tree a node stands in: the document for attached nodes, the
// detached top node otherwise.
pugi::xml_node treeTop(pugi::xml_node ANode)
{
    // Two nodes belong to the same tree when their tops are equal. The holder itself gives the
    // document as its top, so callers that must leave it out test isHolder as well.
    while (ANode.parent()) {
        if (isHolder(ANode.parent()))
            return ANode;
        ANode = ANode.parent();
    }
    return ANode;
}

// A null node passes through, so callers need not test for the end of the siblings.
pugi::xml_node skipForward(pugi::xml_node ANode)
{
    while (ANode && isHolder(ANode))
        ANode = ANode.next_sibling();
    return ANode;
}

// The mirror of skipForward, needed mostly for a document's last child, which is the holder once
// one exists.
pugi::xml_node skipBackward(pugi::xml_node ANode)
{
    while (ANode && isHolder(ANode))
        ANode = ANode.previous_sibling();
    return ANode;
}

// Everything from U+0080 up is accepted, which includes the halves of surrogate pairs, so a name
// with characters beyond U+FFFF passes this unit-by-unit test.
bool isNameStartChar(QChar C)
{
    return C.isLetter() || C == QLatin1Char('_') || C == QLatin1Char(':') || C.unicode() >= 0x80;
}

bool isNameChar(QChar C)
{
    return isNameStartChar(C) || C.isDigit() || C == QLatin1Char('-') || C == QLatin1Char('.');
}

// Raises for an empty name, a bad first character ("1a") or a bad later one ("a b"). Callers run
// it before they create or change a node, so a refused name leaves the document as it was.
void checkName(const QString &AName, const char *AWhat)
{
    bool ok = !AName.isEmpty() && isNameStartChar(AName.at(0));
    for (qsizetype i = 1; ok && i < AName.size(); ++i)
        ok = isNameChar(AName.at(i));
    if (!ok)
        throw EvxXMLError(QStringLiteral("Invalid %1 name \"%2\"").arg(QLatin1String(AWhat), AName));
}

// pugixml delivers its output in pieces, so write appends to what has already arrived.
struct StringWriter : pugi::xml_writer
{
    std::string result;
    void write(const void *AData, size_t ASize) override { result.append(static_cast<const char *>(AData), ASize); }
};

// Whether ANode or a node below it is a text or CDATA section holding a
// carriage return, which the parser reads back as a line feed (as it does a
// carriage return and line feed pair) unless it is written as a reference.
bool holdsCarriageReturn(const pugi::xml_node &ANode)
{
    const auto holds = [](const pugi::xml_node &ANode2) {
        return (ANode2.type() == pugi::node_pcdata || ANode2.type() == pugi::node_cdata)
               && std::strchr(ANode2.value(), '\r') != nullptr;
    };
    struct Finder : pugi::xml_tree_walker
    {
        bool (*fHolds)(const pugi::xml_node &);
        bool found = false;
        bool for_each(pugi::xml_node &ANode2) override
        {
            // Returning false ends the walk, so the search stops at the first match.
            found = fHolds(ANode2);
            return !found;
        }
    } finder;
    finder.fHolds = holds;
    // traverse visits the nodes below its start but not the start itself, which is therefore
    // tested here.
    if (holds(ANode))
        return true;
    // traverse is not a const method in pugixml; this walker only reads, so the cast changes
    // nothing in the tree.
    const_cast<pugi::xml_node &>(ANode).traverse(finder);
    return finder.found;
}

// A value escaped as pugixml escapes it in text (AAttribute false) or in an
// attribute, except that a carriage return in text becomes a reference too.
// Characters below U+0020 become decimal references, as pugixml writes them.
std::string escapedValue(const char *AValue, bool AAttribute)
{
    std::string result;
    for (const char *p = AValue; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '&') {
            result += "&amp;";
        } else if (c == '<') {
            result += "&lt;";
        } else if (c == '>' && !AAttribute) {
            result += "&gt;";
        } else if (c == '"' && AAttribute) {
            result += "&quot;";
        } else if (c < 0x20 && (AAttribute || (c != '\t' && c != '\n'))) {
            // Two digits are enough below 0x20: a carriage return (13) gives "&#13;" and a tab (9)
            // gives "&#09;". In attributes tabs and line feeds are written this way too, because
            // the parser would read them back as spaces; in text they stand as they are.
            result += "&#";
            result += char('0' + c / 10);
            result += char('0' + c % 10);
            result += ';';
        } else {
            result += char(c);
        }
    }
    return result;
}

// Replaces every text and attribute value below ANode by its escaped form (to
// be printed with format_no_escapes); a CDATA section with a carriage return
// becomes text, the one place a reference can stand for it.
void escapeValues(pugi::xml_node ANode)
{
    // The stored values are overwritten, so this may run only on a throwaway copy, and only once:
    // a second pass would escape the ampersands of the first.
    for (pugi::xml_attribute a = ANode.first_attribute(); a; a = a.next_attribute())
        a.set_value(escapedValue(a.value(), true).c_str());
    for (pugi::xml_node c = ANode.first_child(); c;) {
        // The successor is fetched before the change, since a CDATA section may be removed below
        // and could not lead on to it afterwards.
        pugi::xml_node next = c.next_sibling();
        if (c.type() == pugi::node_pcdata) {
            c.set_value(escapedValue(c.value(), false).c_str());
        } else if (c.type() == pugi::node_cdata && std::strchr(c.value(), '\r') != nullptr) {
            // The text goes in front of the section before the section is removed, so it takes the
            // same place among its siblings.
            ANode.insert_child_before(pugi::node_pcdata, c).set_value(escapedValue(c.value(), false).c_str());
            ANode.remove_child(c);
        } else {
            escapeValues(c);
        }
        c = next;
    }
}

// The one way out to text, used by save and by both xml methods. No declaration is added; one
// appears only when the document holds a declaration node.
void printNode(const pugi::xml_node &ANode, StringWriter &AWriter, bool AIndent)
{
    unsigned flags = AIndent ? pugi::format_indent : pugi::format_raw;
    // The copy is made only when a carriage return is present, so other documents are printed
    // directly without a second tree in memory.
    if (holdsCarriageReturn(ANode)) {
        // pugixml writes a carriage return in text as it is; a copy whose
        // values are escaped here is printed instead.
        pugi::xml_document copy;
        // This handle points to the copy's document node, so for a document the steps below work
        // on its top level. For other nodes it is moved on to the wrapper element.
        pugi::xml_node top = copy;
        if (ANode.type() == pugi::node_document) {
            for (pugi::xml_node c = ANode.first_child(); c; c = c.next_sibling())
                if (!isHolder(c))
                    copy.append_copy(c);
        } else {
            // Under an element, since a document cannot hold text.
            top = copy.append_child("copy");
            top.append_copy(ANode);
        }
        escapeValues(top);
        // The values now hold their references already. With escaping left on, "&#13;" would be
        // written as "&amp;#13;".
        flags |= pugi::format_no_escapes;
        // The children of top are printed and not top itself, so the wrapper element stays out of
        // the output.
        for (pugi::xml_node c = top.first_child(); c; c = c.next_sibling())
            c.print(AWriter, "  ", flags, pugi::encoding_utf8);
        return;
    }
    // The top-level nodes are printed one by one because printing the document node as a whole
    // would write the detached nodes too.
    if (ANode.type() == pugi::node_document) {
        for (pugi::xml_node c = ANode.first_child(); c; c = c.next_sibling())
            if (!isHolder(c))
                c.print(AWriter, "  ", flags, pugi::encoding_utf8);
    } else {
        ANode.print(AWriter, "  ", flags, pugi::encoding_utf8);
    }
}

// Joins text and CDATA in document order and passes over comments and processing instructions:
// <a>x<b>y</b><!--c-->z</a> gives "xyz".
void appendText(const pugi::xml_node &ANode, std::string &AResult)
{
    for (pugi::xml_node c = ANode.first_child(); c; c = c.next_sibling()) {
        switch (c.type()) {
        case pugi::node_pcdata:
        case pugi::node_cdata:
            AResult += c.value();
            break;
        case pugi::node_element:
            if (!isHolder(c))
                appendText(c, AResult);
            break;
        default:
            break;
        }
    }
}

// pugixml keeps the declaration's parts as attributes, so the value is put together again here, as
// in version="1.0" encoding="utf-8".
QString declarationText(const pugi::xml_node &ANode)
{
    QString result;
    for (pugi::xml_attribute a = ANode.first_attribute(); a; a = a.next_attribute()) {
        if (!result.isEmpty())
            result += QLatin1Char(' ');
        result += fromUtf8(a.name()) + QStringLiteral("=\"") + fromUtf8(a.value()) + QLatin1Char('"');
    }
    return result;
}

// Runs an XPath expression and keeps only results from the tree the context node stands in.
// pugixml sees one document that also contains the holder, so "//a" from an attached node would
// find detached elements too.
IvxXMLDOMNodeList filteredNodeSet(const pugi::xpath_node &AContext, const QString &AXPath)
{
    pugi::xpath_node_set set;
    // Both a syntax error and an expression that yields no node set, such as count(a), end in this
    // exception.
    try {
        const std::string expr = toUtf8(AXPath);
        pugi::xpath_query query(expr.c_str());
        set = query.evaluate_node_set(AContext);
    } catch (const pugi::xpath_exception &e) {
        throw EvxXMLError(QStringLiteral("Invalid XPath expression \"%1\": %2").arg(AXPath, fromUtf8(e.what())));
    }
    // pugixml may return the set unsorted; selectSingleNode relies on document order when it takes
    // the first entry.
    set.sort();
    const pugi::xml_node contextNode = AContext.attribute() ? AContext.parent() : AContext.node();
    const pugi::xml_node top = treeTop(contextNode);
    IvxXMLDOMNodeList result;
    result.reserve(set.size());
    for (const pugi::xpath_node &n : set) {
        // An attribute is judged by the element that carries it, as it has no place in the tree of
        // its own.
        const pugi::xml_node node = n.attribute() ? n.parent() : n.node();
        // The holder needs its own test because its top is the document, the same as for attached
        // nodes. A detached node has itself or its detached ancestor as top, so a search from
        // inside a detached tree stays in that tree.
        if (isHolder(node) || treeTop(node) != top)
            continue;
        if (n.attribute())
            result.emplace_back(n.attribute(), n.parent());
        else
            result.emplace_back(n.node());
    }
    return result;
}

}  // namespace

// --- IvxXMLDOMNode ---------------------------------------------------------

const void *IvxXMLDOMNode::id() const
{
    // The address of pugixml's own record, so two handles to one node give the same value. The
    // attribute comes first because an attribute handle also carries its element in fNode.
    return fAttr ? static_cast<const void *>(fAttr.internal_object()) : static_cast<const void *>(fNode.internal_object());
}

void IvxXMLDOMNode::requireNode(const char *AOperation) const
{
    if (isNull())
        throw EvxXMLError(QStringLiteral("%1 called on a null node").arg(QLatin1String(AOperation)));
}

TvxXMLNodeType IvxXMLDOMNode::nodeType() const
{
    // An attribute handle has its element in fNode, so the attribute must be tested before the
    // node type; otherwise it would be reported as an element.
    if (fAttr)
        return TvxXMLNodeType::Attribute;
    switch (fNode.type()) {
    case pugi::node_document: return TvxXMLNodeType::Document;
    case pugi::node_element: return TvxXMLNodeType::Element;
    case pugi::node_pcdata: return TvxXMLNodeType::Text;
    case pugi::node_cdata: return TvxXMLNodeType::CDataSection;
    case pugi::node_comment: return TvxXMLNodeType::Comment;
    case pugi::node_pi:
    case pugi::node_declaration: return TvxXMLNodeType::ProcessingInstruction;
    case pugi::node_doctype: return TvxXMLNodeType::DocumentType;
    default: return TvxXMLNodeType::Null;
    }
}

QString IvxXMLDOMNode::nodeName() const
{
    if (fAttr)
        return fromUtf8(fAttr.name());
    switch (fNode.type()) {
    case pugi::node_document: return QStringLiteral("#document");
    case pugi::node_element:
    case pugi::node_pi: return fromUtf8(fNode.name());
    case pugi::node_declaration: return QStringLiteral("xml");
    case pugi::node_pcdata: return QStringLiteral("#text");
    case pugi::node_cdata: return QStringLiteral("#cdata-section");
    case pugi::node_comment: return QStringLiteral("#comment");
    // pugixml keeps the document type as one string, and its first word is the name: "note SYSTEM
    // ..." gives "note".
    case pugi::node_doctype: return fromUtf8(fNode.value()).section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    default: return QString();
    }
}

// Elements, documents and null handles give a null string; the text inside an element comes from
// text().
QString IvxXMLDOMNode::nodeValue() const
{
    if (fAttr)
        return fromUtf8(fAttr.value());
    switch (fNode.type()) {
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi: return fromUtf8(fNode.value());
    case pugi::node_declaration: return declarationText(fNode);
    default: return QString();
    }
}

void IvxXMLDOMNode::setNodeValue(const QString &AValue)
{
    requireNode("setNodeValue");
    // Stays false for a declaration, which no branch below handles, and for elements and
    // documents, where pugixml refuses a value. These cases end in the raise at the end, with
    // nothing changed.
    bool done = false;
    if (fAttr)
        done = fAttr.set_value(toUtf8Value(AValue, "attribute value").c_str());
    else if (fNode.type() == pugi::node_comment || fNode.type() == pugi::node_pi)
        done = fNode.set_value(toUtf8Value(AValue, fNode.type() == pugi::node_comment ? "comment" : "processing instruction", false).c_str());
    else if (fNode.type() != pugi::node_declaration)
        done = fNode.set_value(toUtf8Value(AValue, "text").c_str());
    if (!done)
        throw EvxXMLError(QStringLiteral("Cannot set the value of a node of type %1").arg(nodeName()));
}

// For an element or document this gathers the text of the whole subtree; for other nodes it is the
// same as nodeValue.
QString IvxXMLDOMNode::text() const
{
    if (fAttr)
        return fromUtf8(fAttr.value());
    switch (fNode.type()) {
    case pugi::node_element:
    case pugi::node_document: {
        std::string result;
        appendText(fNode, result);
        return QString::fromStdString(result);
    }
    default: return nodeValue();
    }
}

// On an element this replaces the whole content, child elements included, by a single text node.
// On other nodes it is setNodeValue.
void IvxXMLDOMNode::setText(const QString &AValue)
{
    requireNode("setText");
    if (fAttr || fNode.type() != pugi::node_element) {
        setNodeValue(AValue);
        return;
    }
    // A value that cannot be stored raises before anything changes.
    const std::string value = toUtf8Value(AValue, "text");
    // The old children are detached, not destroyed, so handles to them stay valid.
    pugi::xml_node holder;
    // append_move takes the child out of this element, so first_child gives the next one until
    // none is left. The holder is looked up only when there is something to detach.
    while (pugi::xml_node c = fNode.first_child()) {
        if (!holder)
            holder = holderOf(fNode);
        holder.append_move(c);
    }
    // An empty value leaves the element without children instead of giving it an empty text node.
    if (!value.empty())
        fNode.append_child(pugi::node_pcdata).set_value(value.c_str());
}

IvxXMLDOMNode IvxXMLDOMNode::parentNode() const
{
    if (fAttr || !fNode)
        return IvxXMLDOMNode();
    const pugi::xml_node parent = fNode.parent();
    // A detached top node lies below the holder only for storage, so to callers it has no parent.
    // Attributes have none either.
    if (!parent || isHolder(parent) || isHolder(fNode))
        return IvxXMLDOMNode();
    return IvxXMLDOMNode(parent);
}

IvxXMLDOMNode IvxXMLDOMNode::firstChild() const
{
    if (fAttr)
        return IvxXMLDOMNode();
    return IvxXMLDOMNode(skipForward(fNode.first_child()));
}

IvxXMLDOMNode IvxXMLDOMNode::lastChild() const
{
    if (fAttr)
        return IvxXMLDOMNode();
    // Once something has been detached, the document's last pugixml child is the holder, so the
    // step back is what finds the real last node.
    return IvxXMLDOMNode(skipBackward(fNode.last_child()));
}

IvxXMLDOMNode IvxXMLDOMNode::nextSibling() const
{
    // Detached top nodes lie side by side under the holder though they have nothing to do with
    // each other, so none of them has a sibling.
    if (fAttr || !fNode || isHolder(fNode.parent()))
        return IvxXMLDOMNode();
    return IvxXMLDOMNode(skipForward(fNode.next_sibling()));
}

IvxXMLDOMNode IvxXMLDOMNode::previousSibling() const
{
    if (fAttr || !fNode || isHolder(fNode.parent()))
        return IvxXMLDOMNode();
    return IvxXMLDOMNode(skipBackward(fNode.previous_sibling()));
}

// The result is a snapshot of handles: inserting or removing children while going through it does
// not disturb the list.
IvxXMLDOMNodeList IvxXMLDOMNode::childNodes() const
{
    IvxXMLDOMNodeList result;
    if (fAttr)
        return result;
    for (pugi::xml_node c = fNode.first_child(); c; c = c.next_sibling())
        if (!isHolder(c))
            result.emplace_back(c);
    return result;
}

std::vector<IvxXMLDOMElement> IvxXMLDOMNode::childElements() const
{
    std::vector<IvxXMLDOMElement> result;
    if (fAttr)
        return result;
    for (pugi::xml_node c = fNode.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !isHolder(c))
            result.emplace_back(c);
    return result;
}

// The element constructor turns a node of another type into a null element, so the result can be
// tested instead of the type.
IvxXMLDOMElement IvxXMLDOMNode::asElement() const
{
    if (fAttr)
        return IvxXMLDOMElement();
    return IvxXMLDOMElement(fNode);
}

// Moves a node that is already in this document and copies one from another document. After a copy
// ANewChild still refers to the original, so callers must go on with the returned handle. A null
// reference node means at the end.
IvxXMLDOMNode IvxXMLDOMNode::insertBefore(const IvxXMLDOMNode &ANewChild, const IvxXMLDOMNode &ARefChild)
{
    requireNode("insertBefore");
    ANewChild.requireNode("insertBefore");
    if (fAttr || ANewChild.fAttr)
        throw EvxXMLError(QStringLiteral("Attributes cannot be inserted as children"));
    if (ARefChild && (ARefChild.fAttr || ARefChild.fNode.parent() != fNode))
        throw EvxXMLError(QStringLiteral("The reference node is not a child of this node"));

    // At document level the detached-node holder stays the last child.
    pugi::xml_node before = ARefChild.fNode;
    // While nothing has been detached findHolder gives a null node, and the new node is appended
    // in the ordinary way.
    if (!before && fNode.type() == pugi::node_document)
        before = findHolder(fNode);

    if (fNode.type() == pugi::node_document && ANewChild.fNode.type() == pugi::node_element) {
        // pugixml itself would accept several top-level elements, so the rule is kept here. The
        // node being inserted is left out of the test, so that the present document element can be
        // moved among the comments and instructions around it.
        for (pugi::xml_node c = fNode.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && !isHolder(c) && c != ANewChild.fNode)
                throw EvxXMLError(QStringLiteral("Only one top level element is allowed in an XML document"));
    }

    pugi::xml_node result;
    if (ANewChild.fNode.root() == fNode.root()) {
        // Inserting a node before itself leaves it where it is; pugixml would refuse such a move
        // and the call would raise.
        if (ANewChild.fNode == before)
            return ANewChild;
        result = before ? fNode.insert_move_before(ANewChild.fNode, before) : fNode.append_move(ANewChild.fNode);
    } else {
        result = before ? fNode.insert_copy_before(ANewChild.fNode, before) : fNode.append_copy(ANewChild.fNode);
    }
    // pugixml gives a null node when the parent cannot hold this type, such as text directly in a
    // document, or when a node would be moved below itself.
    if (!result)
        throw EvxXMLError(QStringLiteral("Cannot insert a node of type %1 into a node of type %2")
                              .arg(ANewChild.nodeName(), nodeName()));
    return IvxXMLDOMNode(result);
}

IvxXMLDOMNode IvxXMLDOMNode::appendChild(const IvxXMLDOMNode &ANewChild)
{
    return insertBefore(ANewChild, IvxXMLDOMNode());
}

// The child is moved to the holder and not destroyed, so AChild and handles below it stay valid
// and the node can be inserted again. It uses memory until the document is cleared, loaded anew or
// destroyed.
IvxXMLDOMNode IvxXMLDOMNode::removeChild(const IvxXMLDOMNode &AChild)
{
    requireNode("removeChild");
    if (AChild.isNull() || AChild.fAttr || fAttr || AChild.fNode.parent() != fNode || isHolder(fNode))
        throw EvxXMLError(QStringLiteral("The node to remove is not a child of this node"));
    pugi::xml_node holder = holderOf(fNode);
    // pugixml allows a declaration or document type only directly below a document, so the holder
    // cannot take one and removing it raises.
    if (!holder.append_move(AChild.fNode))
        throw EvxXMLError(QStringLiteral("Cannot remove a node of type %1").arg(AChild.nodeName()));
    return AChild;
}

IvxXMLDOMNode IvxXMLDOMNode::replaceChild(const IvxXMLDOMNode &ANewChild, const IvxXMLDOMNode &AOldChild)
{
    requireNode("replaceChild");
    if (AOldChild.isNull() || AOldChild.fAttr || AOldChild.fNode.parent() != fNode)
        throw EvxXMLError(QStringLiteral("The node to replace is not a child of this node"));
    // Without this the node would be taken out and then put back, for no change.
    if (ANewChild == AOldChild)
        return AOldChild;
    // Take the old node out first so that a document can swap its element.
    const IvxXMLDOMNode next = AOldChild.nextSibling();
    // The following sibling had to be fetched before this, since a detached node reports none. If
    // the new node is that very sibling, insertBefore finds it in place already.
    removeChild(AOldChild);
    insertBefore(ANewChild, next);
    return AOldChild;
}

// The copy starts out below the holder, so it has no parent until it is inserted.
IvxXMLDOMNode IvxXMLDOMNode::cloneNode(bool ADeep) const
{
    requireNode("cloneNode");
    if (fAttr || fNode.type() == pugi::node_document)
        throw EvxXMLError(QStringLiteral("Cannot clone a node of type %1").arg(nodeName()));
    pugi::xml_node holder = holderOf(fNode);
    if (ADeep)
        return IvxXMLDOMNode(holder.append_copy(fNode));
    // The shallow copy takes type, name, value and attributes but no children. pugixml ignores a
    // name or value that the node type does not have, so the same lines serve the types alike.
    pugi::xml_node copy = holder.append_child(fNode.type());
    copy.set_name(fNode.name());
    copy.set_value(fNode.value());
    for (pugi::xml_attribute a = fNode.first_attribute(); a; a = a.next_attribute())
        copy.append_copy(a);
    return IvxXMLDOMNode(copy);
}

// The whole set is evaluated before the first node in document order is taken, so this costs as
// much as selectNodes.
IvxXMLDOMNode IvxXMLDOMNode::selectSingleNode(const QString &AXPath) const
{
    const IvxXMLDOMNodeList nodes = selectNodes(AXPath);
    return nodes.empty() ? IvxXMLDOMNode() : nodes.front();
}

IvxXMLDOMNodeList IvxXMLDOMNode::selectNodes(const QString &AXPath) const
{
    requireNode("selectNodes");
    // pugixml attributes do not know their element, so the context is given both; without the
    // element, steps such as ".." would lead nowhere.
    const pugi::xpath_node context = fAttr ? pugi::xpath_node(fAttr, fNode) : pugi::xpath_node(fNode);
    return filteredNodeSet(context, AXPath);
}

QString IvxXMLDOMNode::xml(bool AIndent) const
{
    if (isNull())
        return QString();
    if (fAttr) {
        pugi::xml_document tmp;
        // pugixml prints nodes but not single attributes, so the attribute is printed on an
        // element named "a" and the wrapping is cut off. For x="1" the output <a x="1"/> has 10
        // characters, and 5 of them from index 3 are x="1".
        tmp.append_child("a").append_copy(fAttr);
        StringWriter w;
        tmp.first_child().print(w, "", pugi::format_raw);
        // "<a name=\"value\"/>" -> "name=\"value\""
        return QString::fromStdString(w.result.substr(3, w.result.size() - 5));
    }
    StringWriter writer;
    printNode(fNode, writer, AIndent);
    return QString::fromStdString(writer.result);
}

// --- IvxXMLDOMElement ------------------------------------------------------

IvxXMLDOMElement::IvxXMLDOMElement(pugi::xml_node ANode)
    : IvxXMLDOMNode(ANode.type() == pugi::node_element && !isHolder(ANode) ? ANode : pugi::xml_node())
{
}

bool IvxXMLDOMElement::hasAttribute(const QString &AName) const
{
    return !fAttr && fNode && fNode.attribute(toUtf8(AName).c_str());
}

QString IvxXMLDOMElement::getAttribute(const QString &AName) const
{
    if (fAttr || !fNode)
        return QString();
    const pugi::xml_attribute a = fNode.attribute(toUtf8(AName).c_str());
    if (!a)
        return QString();
    QString value = fromUtf8(a.value());
    // A missing attribute gives a null string and a present but empty one an empty, non-null
    // string, so callers can tell the two apart with isNull.
    if (value.isNull())
        value = QLatin1String("");
    return value;
}

// An invalid variant stands for a missing attribute; a present one is given as a string without
// conversion to another type.
QVariant IvxXMLDOMElement::getAttributeValue(const QString &AName) const
{
    if (!hasAttribute(AName))
        return QVariant();
    return QVariant(getAttribute(AName));
}

void IvxXMLDOMElement::setAttribute(const QString &AName, const QString &AValue)
{
    requireNode("setAttribute");
    // Name and value are both checked before the element is touched, so a raise neither adds an
    // empty attribute nor changes an old value. An existing attribute keeps its place in the
    // order.
    checkName(AName, "attribute");
    const std::string name = toUtf8(AName);
    const std::string value = toUtf8Value(AValue, "attribute value");
    pugi::xml_attribute a = fNode.attribute(name.c_str());
    if (!a)
        a = fNode.append_attribute(name.c_str());
    a.set_value(value.c_str());
}

void IvxXMLDOMElement::setAttribute(const QString &AName, const QVariant &AValue)
{
    setAttribute(AName, XMLVariantToText(AValue));
}

void IvxXMLDOMElement::removeAttribute(const QString &AName)
{
    requireNode("removeAttribute");
    // Removing a name that is not there does nothing. Unlike removed nodes, the attribute is
    // destroyed and not detached, so a handle from getAttributeNode must not be used afterwards.
    fNode.remove_attribute(toUtf8(AName).c_str());
}

QStringList IvxXMLDOMElement::attributeNames() const
{
    QStringList result;
    if (fAttr || !fNode)
        return result;
    for (pugi::xml_attribute a = fNode.first_attribute(); a; a = a.next_attribute())
        result << fromUtf8(a.name());
    return result;
}

IvxXMLDOMNode IvxXMLDOMElement::getAttributeNode(const QString &AName) const
{
    if (fAttr || !fNode)
        return IvxXMLDOMNode();
    const pugi::xml_attribute a = fNode.attribute(toUtf8(AName).c_str());
    // The handle keeps the element beside the attribute, since selectNodes needs it as context.
    return a ? IvxXMLDOMNode(a, fNode) : IvxXMLDOMNode();
}

// Lists matching elements at every depth below this one, in document order, without the element
// itself; "*" matches each name.
std::vector<IvxXMLDOMElement> IvxXMLDOMElement::getElementsByTagName(const QString &ATagName) const
{
    std::vector<IvxXMLDOMElement> result;
    if (fAttr || !fNode)
        return result;
    const std::string name = toUtf8(ATagName);
    const bool all = name == "*";
    struct Walker : pugi::xml_tree_walker
    {
        const std::string *name;
        bool all;
        std::vector<IvxXMLDOMElement> *out;
        bool for_each(pugi::xml_node &ANode) override
        {
            // The holder needs no test here: it is a child of the document node, so a walk that
            // starts at an element does not reach it.
            if (ANode.type() == pugi::node_element && (all || *name == ANode.name()))
                out->emplace_back(ANode);
            return true;
        }
    } walker;
    walker.name = &name;
    walker.all = all;
    walker.out = &result;
    // traverse is not const, so it is called on a local copy of the handle, which points to the
    // same node.
    pugi::xml_node start = fNode;
    start.traverse(walker);
    return result;
}

QString IvxXMLDOMElement::XMLVariantToText(const QVariant &AValue)
{
    if (!AValue.isValid() || AValue.isNull())
        return QString();
    // Booleans are taken before the general conversion because QVariant would write them as "true"
    // and "false". XMLTextToBool reads both forms back.
    if (AValue.typeId() == QMetaType::Bool)
        return AValue.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return AValue.toString();
}

// --- IvxXMLDOMDocument -----------------------------------------------------

IvxXMLDOMDocument::IvxXMLDOMDocument() : fDoc(std::make_unique<pugi::xml_document>()) {}

IvxXMLDOMDocument::~IvxXMLDOMDocument() = default;

// A moved-from document is empty and usable.
IvxXMLDOMDocument::IvxXMLDOMDocument(IvxXMLDOMDocument &&AOther)
    : fDoc(std::exchange(AOther.fDoc, std::make_unique<pugi::xml_document>())),
      fParseError(std::exchange(AOther.fParseError, TvxXMLParseError()))
{
}

// The pugixml document changes hands as a whole, so handles taken from AOther stay valid and now
// belong to this document. Handles into the earlier content of this one do not.
IvxXMLDOMDocument &IvxXMLDOMDocument::operator=(IvxXMLDOMDocument &&AOther)
{
    if (this != &AOther) {
        fDoc = std::exchange(AOther.fDoc, std::make_unique<pugi::xml_document>());
        fParseError = std::exchange(AOther.fParseError, TvxXMLParseError());
    }
    return *this;
}

bool IvxXMLDOMDocument::load(const QString &AFileName)
{
    QFile file(AFileName);
    // Failures to open or read give code -1 and no position, and leave an empty document behind,
    // as a failed parse does.
    auto fail = [&](int ACode, const QString &AReason) {
        fDoc = std::make_unique<pugi::xml_document>();
        fParseError = TvxXMLParseError();
        fParseError.errorCode = ACode;
        fParseError.reason = AReason;
        fParseError.url = AFileName;
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(-1, QStringLiteral("Cannot open file \"%1\": %2").arg(AFileName, file.errorString()));
    const qint64 size = file.size();
    // A sequential device has no size to allocate for, and some special files report 0 although
    // they have content, so these are read to their end instead.
    if (size <= 0 || file.isSequential())
        return loadBuffer(file.readAll(), pugi::encoding_auto, AFileName);
    // The file is read straight into a buffer the document owns and parsed
    // in place: its text is held once, not also in a copy.
    char *buffer = static_cast<char *>(pugi::get_memory_allocation_function()(size_t(size)));
    // The memory comes from pugixml's own allocator because the document later frees it with the
    // matching function. Until the document takes it over, each return below has to free it first.
    if (!buffer)
        return fail(-1, QStringLiteral("Cannot read file \"%1\": out of memory").arg(AFileName));
    if (file.read(buffer, size) != size) {
        pugi::get_memory_deallocation_function()(buffer);
        return fail(-1, QStringLiteral("Cannot read file \"%1\": %2").arg(AFileName, file.errorString()));
    }
    const QByteArrayView data(buffer, size);
    if (data.startsWith("\xFF\xFE") || data.startsWith("\xFE\xFF")) {
        // Convert UTF-16 here so that error positions count characters of the text.
        QStringDecoder decoder(QStringDecoder::Utf16, QStringDecoder::Flag::Stateless);
        // data is only a view of the buffer, so the text has to be converted before the buffer is
        // freed.
        const QByteArray utf8 = QString(decoder.decode(data)).toUtf8();
        pugi::get_memory_deallocation_function()(buffer);
        return loadBuffer(utf8, pugi::encoding_utf8, AFileName);
    }
    const qsizetype bom = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    pugi::xml_encoding encoding = pugi::encoding_utf8;
    // The UTF-8 check is passed over for declared ISO-8859-1, where bytes from 0x80 up are
    // ordinary characters. A UTF-8 byte-order mark outweighs such a declaration.
    if (!bom && DeclaresLatin1(data)) {
        encoding = pugi::encoding_latin1;
    } else if (const qsizetype bad = FirstInvalidUtf8(data.sliced(bom)); bad >= 0) {
        // Text that is not UTF-8 is refused, not read with replacement characters.
        const QByteArray original(buffer + bom, size - bom);
        // The text was copied out above, since the error position is still to be counted in it.
        // The copy starts after the mark, as the offset in bad does.
        pugi::get_memory_deallocation_function()(buffer);
        fDoc = std::make_unique<pugi::xml_document>();
        fParseError = ErrorAt(original, bad, QStringLiteral("invalid UTF-8"), AFileName, 1);
        return false;
    }
    auto doc = std::make_unique<pugi::xml_document>();
    // The document takes the buffer, whether the parse succeeds or not.
    const pugi::xml_parse_result result = doc->load_buffer_inplace_own(buffer, size_t(size), kParseFlags, encoding);
    if (result) {
        fDoc = std::move(doc);
        fParseError = TvxXMLParseError();
        fParseError.url = AFileName;
        return true;
    }
    // The parse changed the buffer in place: the error's line and column are
    // counted in the file as it is.
    doc.reset();
    // The parsed buffer went with the document just above, so the second reading does not hold the
    // text twice.
    file.seek(0);
    QByteArray original = file.readAll();
    // The parser's offset counts from the start of the file with the mark, while this text is
    // without it. Both are shifted alike: offset 10 in a file with a mark is byte 7 here.
    if (bom)
        original.remove(0, 3);
    fDoc = std::make_unique<pugi::xml_document>();
    fParseError = ErrorAt(original, qsizetype(result.offset) - bom, fromUtf8(result.description()), AFileName,
                          int(result.status));
    return false;
}

// The encoding is fixed to UTF-8 because the string has just been converted to it, so an encoding
// named in the text's own declaration has no effect.
bool IvxXMLDOMDocument::loadXML(const QString &AXML)
{
    return loadBuffer(AXML.toUtf8(), pugi::encoding_utf8, QString());
}

bool IvxXMLDOMDocument::loadBuffer(const QByteArray &AData, pugi::xml_encoding AEncoding, const QString &AUrl)
{
    auto doc = std::make_unique<pugi::xml_document>();
    // load_buffer parses a copy and leaves AData as it was, so the error position can be counted
    // in it without reading the source again.
    const pugi::xml_parse_result result = doc->load_buffer(AData.constData(), size_t(AData.size()), kParseFlags, AEncoding);
    fParseError = TvxXMLParseError();
    fParseError.url = AUrl;
    if (result) {
        fDoc = std::move(doc);
        return true;
    }
    // A failed load leaves an empty document, as a fresh one.
    fDoc = std::make_unique<pugi::xml_document>();
    fParseError = ErrorAt(AData, qsizetype(result.offset), fromUtf8(result.description()), AUrl, int(result.status));
    return false;
}


// QSaveFile writes to a temporary file and puts it in place of the old one in commit. If an
// earlier step fails, commit is not reached and the existing file stays as it was. Detached nodes
// are not written.
void IvxXMLDOMDocument::save(const QString &AFileName, bool AIndent) const
{
    StringWriter writer;
    printNode(*fDoc, writer, AIndent);
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(writer.result.data(), qint64(writer.result.size())) != qint64(writer.result.size())
        || !file.commit())
        throw EvxXMLError(QStringLiteral("Cannot write file \"%1\": %2").arg(AFileName, file.errorString()));
}

QString IvxXMLDOMDocument::xml(bool AIndent) const
{
    StringWriter writer;
    printNode(*fDoc, writer, AIndent);
    return QString::fromStdString(writer.result);
}

// Handles into the old content are invalid after this, including those to detached nodes, which
// lived in the same pugixml document.
void IvxXMLDOMDocument::clear()
{
    fDoc = std::make_unique<pugi::xml_document>();
    fParseError = TvxXMLParseError();
}

// Accepts the one setting that is already in force, as selectNodes takes XPath, and stores
// nothing. Other names or values raise instead of being ignored.
void IvxXMLDOMDocument::setProperty(const QString &AName, const QVariant &AValue)
{
    if (AName.compare(QLatin1String("SelectionLanguage"), Qt::CaseInsensitive) == 0
        && AValue.toString().compare(QLatin1String("XPath"), Qt::CaseInsensitive) == 0)
        return;
    throw EvxXMLError(QStringLiteral("Unsupported document property %1 = \"%2\"").arg(AName, AValue.toString()));
}

IvxXMLDOMNode IvxXMLDOMDocument::documentNode() const
{
    return IvxXMLDOMNode(static_cast<pugi::xml_node>(*fDoc));
}

// Gives a null element for a document without one. The holder is an element at the same level and
// has to be passed over.
IvxXMLDOMElement IvxXMLDOMDocument::documentElement() const
{
    for (pugi::xml_node c = fDoc->first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && !isHolder(c))
            return IvxXMLDOMElement(c);
    return IvxXMLDOMElement();
}

// An existing element is replaced because insertBefore refuses a second one; it stays usable as a
// detached node. An element from another document is copied, so documentElement then gives a
// different handle from AElement.
void IvxXMLDOMDocument::setDocumentElement(const IvxXMLDOMElement &AElement)
{
    const IvxXMLDOMElement current = documentElement();
    if (current)
        documentNode().replaceChild(AElement, current);
    else
        documentNode().appendChild(AElement);
}

pugi::xml_node IvxXMLDOMDocument::detachedHolder()
{
    return holderOf(*fDoc);
}

// The new element belongs to this document but has no parent, and xml and save leave it out until
// it is inserted.
IvxXMLDOMElement IvxXMLDOMDocument::createElement(const QString &ATagName)
{
    checkName(ATagName, "element");
    pugi::xml_node node = detachedHolder().append_child(pugi::node_element);
    node.set_name(toUtf8(ATagName).c_str());
    return IvxXMLDOMElement(node);
}

IvxXMLDOMNode IvxXMLDOMDocument::createTextNode(const QString &AData)
{
    // The value is checked before the node is made, so a refused value leaves no empty node under
    // the holder.
    const std::string value = toUtf8Value(AData, "text");
    pugi::xml_node node = detachedHolder().append_child(pugi::node_pcdata);
    node.set_value(value.c_str());
    return IvxXMLDOMNode(node);
}

IvxXMLDOMNode IvxXMLDOMDocument::createCDATASection(const QString &AData)
{
    // A carriage return is allowed here although a CDATA section cannot hold a reference, because
    // printNode writes such a section as text.
    const std::string value = toUtf8Value(AData, "text");
    pugi::xml_node node = detachedHolder().append_child(pugi::node_cdata);
    node.set_value(value.c_str());
    return IvxXMLDOMNode(node);
}

IvxXMLDOMNode IvxXMLDOMDocument::createComment(const QString &AData)
{
    // A carriage return is refused at once here, as the writer has no form in which it would
    // survive being read back.
    const std::string value = toUtf8Value(AData, "comment", false);
    pugi::xml_node node = detachedHolder().append_child(pugi::node_comment);
    node.set_value(value.c_str());
    return IvxXMLDOMNode(node);
}

IvxXMLDOMNode IvxXMLDOMDocument::createProcessingInstruction(const QString &ATarget, const QString &AData)
{
    // The target follows the same name rules as elements and attributes. Both checks come before
    // the node is made.
    checkName(ATarget, "processing instruction");
    const std::string value = toUtf8Value(AData, "processing instruction", false);
    pugi::xml_node node = detachedHolder().append_child(pugi::node_pi);
    node.set_name(toUtf8(ATarget).c_str());
    node.set_value(value.c_str());
    return IvxXMLDOMNode(node);
}

// Takes true and false in either case, or a whole number, with white space around them: "-2" is
// true and "0" false. Other text, an empty one included, gives ADefault and sets AOk to false, so
// a caller can tell a default from a value that was read.
bool XMLTextToBool(const QString &AText, bool ADefault, bool *AOk)
{
    const QString text = AText.trimmed();
    bool ok = true;
    bool result = ADefault;
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        result = true;
    else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        result = false;
    else {
        const qlonglong n = text.toLongLong(&ok);
        if (ok)
            result = n != 0;
    }
    if (AOk)
        *AOk = ok;
    return ok ? result : ADefault;
}

} // namespace vxplatform

// --- TvxXMLChildReader -----------------------------------------------------

namespace vxplatform {

namespace {

// APos must lie within 0 and the text's size, as sliced requires. At the very end the rest is
// empty and the answer is false.
bool At(QByteArrayView AText, qsizetype APos, const char *AWhat)
{
    return AText.sliced(APos).startsWith(AWhat);
}

// The end (one past '>') of the start tag at APos, and whether it closes
// itself; -1 when it does not end. Quoted attribute values may hold '>'.
qsizetype StartTagEnd(QByteArrayView AText, qsizetype APos, bool &ASelfClosing)
{
    // The quote that is open now, or 0 outside values. In <a b="x>y"> the first '>' falls inside
    // the quotes and is passed over, so the result is 11, the length of the tag. A quote that is
    // not closed runs to the end and gives -1.
    char quote = 0;
    for (qsizetype i = APos + 1; i < AText.size(); ++i) {
        const char c = AText[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '>') {
            // Only the character directly before '>' counts, so a slash inside a value, as in <a
            // b="/">, does not make the tag self-closing.
            ASelfClosing = AText[i - 1] == '/';
            return i + 1;
        }
    }
    return -1;
}

// The end of the comment, CDATA section or processing instruction at APos;
// -2 when APos starts none of them, -1 when it does not end.
qsizetype MarkupEnd(QByteArrayView AText, qsizetype APos)
{
    // The search starts behind the opening marker, so the two cannot share characters: in "<!-->"
    // the dashes of the opening do not also close the comment.
    auto after = [&](qsizetype AFrom, const char *AClose) -> qsizetype {
        const qsizetype end = AText.indexOf(AClose, AFrom);
        return end < 0 ? -1 : end + qsizetype(std::strlen(AClose));
    };
    if (At(AText, APos, "<!--"))
        return after(APos + 4, "-->");
    if (At(AText, APos, "<![CDATA["))
        return after(APos + 9, "]]>");
    if (At(AText, APos, "<?"))
        return after(APos + 2, "?>");
    return -2;
}

// The end of the element whose start tag is at APos, by counting start and
// end tags (their names are checked when the element is parsed); -1 when it
// does not end or holds markup the scan does not follow.
qsizetype ElementEnd(QByteArrayView AText, qsizetype APos)
{
    int depth = 0;
    qsizetype i = APos;
    for (;;) {
        // Comments, CDATA sections and instructions are jumped over first, so tags written inside
        // them do not change the depth. For <a><b/></a> the depth is 1 after <a>, stays 1 at <b/>
        // and drops to 0 at </a>, which gives 11.
        if (const qsizetype end = MarkupEnd(AText, i); end != -2) {
            if (end < 0)
                return -1;
            i = end;
        } else if (At(AText, i, "<!")) {
            // A document type or other declaration inside an element is not followed; the caller
            // gives up on reading in parts.
            return -1;
        } else if (At(AText, i, "</")) {
            const qsizetype end = AText.indexOf('>', i + 2);
            // Depth 0 here means that the scan met an end tag before a start tag.
            if (end < 0 || depth == 0)
                return -1;
            i = end + 1;
            if (--depth == 0)
                return i;
        } else {
            bool selfClosing = false;
            const qsizetype end = StartTagEnd(AText, i, selfClosing);
            if (end < 0)
                return -1;
            i = end;
            if (!selfClosing)
                ++depth;
            else if (depth == 0)
                return i;
        }
        // Text between tags is skipped without a check; the parser judges it when the child is
        // read.
        i = AText.indexOf('<', i);
        if (i < 0)
            return -1;
    }
}

// Works on single bytes. Those from 0x80 up belong to multi-byte characters and are let through,
// leaving the exact check to the parser.
bool IsNameStart(char AChar)
{
    const auto c = static_cast<unsigned char>(AChar);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}

} // namespace

bool TvxXMLChildReader::open(const QString &AFileName)
{
    // Starting from the closed state, and closing again on each failure below, means that a false
    // answer leaves no text and no children from this file or an earlier one.
    close();
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly) || file.isSequential())
        return false;
    fText = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        close();
        return false;
    }
    fStart = fText.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    // Positions in this view count from behind the byte-order mark. fStart is added back when a
    // child's offset is stored, as that one counts in fText.
    const QByteArrayView text = QByteArrayView(fText).sliced(fStart);
    if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF") || DeclaresLatin1(text)
        || FirstInvalidUtf8(text) >= 0) {
        close();
        return false;
    }

    // The prolog: declarations, processing instructions, comments and white
    // space up to the document element's start tag.
    qsizetype i = 0;
    for (;;) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i >= text.size() || text[i] != '<') {
            close();
            return false;
        }
        const qsizetype end = MarkupEnd(text, i);
        // Neither comment nor instruction, so this should be the document element. A document type
        // also ends up here and is refused below, because '!' starts no name.
        if (end == -2)
            break;
        if (end < 0) {
            close();
            return false;
        }
        i = end;
    }
    bool selfClosing = false;
    // i moves to just behind the start tag. A self-closing document element has no content to
    // split, so the answer is false and the file is left to be loaded whole.
    if (i + 1 >= text.size() || !IsNameStart(text[i + 1]) || (i = StartTagEnd(text, i, selfClosing)) < 0
        || selfClosing) {
        close();
        return false;
    }

    // The document element's content: children are cut out, the rest (its
    // tags, text, comments and what follows it) is kept to be parsed.
    QByteArray rest(text.first(i).toByteArray());
    // The first byte not yet copied to rest or cut out as part of a child.
    qsizetype kept = i;
    for (;;) {
        i = text.indexOf('<', i);
        if (i < 0) {
            close();
            return false;
        }
        if (const qsizetype end = MarkupEnd(text, i); end != -2) {
            if (end < 0) {
                close();
                return false;
            }
            i = end;
        } else if (At(text, i, "</")) {
            // Child elements are jumped over as a whole, so an end tag met at this level is the
            // document element's own.
            break;
        } else if (At(text, i, "<!") || i + 1 >= text.size() || !IsNameStart(text[i + 1])) {
            close();
            return false;
        } else {
            const qsizetype end = ElementEnd(text, i);
            if (end < 0) {
                close();
                return false;
            }
            // Copies what lies between the last child and this one. For <r>a<x/>b<y/></r> the
            // children are 4 bytes long at offsets 4 and 9, and rest ends up as <r>ab</r>.
            rest.append(text.sliced(kept, i - kept));
            fChildren.emplace_back(fStart + i, end - i);
            i = kept = end;
        }
    }
    // The end tag and what follows it are added unscanned. The parse below finds a wrong end tag
    // or broken markup there.
    rest.append(text.sliced(kept));
    pugi::xml_document outline;
    if (!outline.load_buffer(rest.constData(), size_t(rest.size()), kParseFlags, pugi::encoding_utf8)) {
        close();
        return false;
    }
    pugi::xml_node root;
    for (pugi::xml_node c = outline.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
            // pugixml accepts several top-level elements, so a second one behind the document
            // element is refused here.
            if (root) {
                close();
                return false;
            }
            root = c;
        }
    // The children were cut out, so an element left here means that the scan and the parser read
    // the text differently, and the split cannot be relied on.
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element) {
            close();
            return false;
        }
    if (!root) {
        close();
        return false;
    }
    fRootName = fromUtf8(root.name());
    return true;
}

// AIndex must lie in 0 to count() - 1. The name is read from the stored text without a parse, so
// children can be chosen by name before they are parsed: <item id="1"> gives "item".
QString TvxXMLChildReader::childName(int AIndex) const
{
    const auto [offset, length] = fChildren[size_t(AIndex)];
    qsizetype end = offset + 1;
    while (end < offset + length) {
        const char c = fText[end];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>')
            break;
        ++end;
    }
    return QString::fromUtf8(fText.constData() + offset + 1, end - offset - 1);
}

// The element returned lives in ADocument, so reading the next child into the same document
// invalidates it. After a failure ADocument holds the parse error, with line and column counted
// from the start of this child and not of the file.
IvxXMLDOMElement TvxXMLChildReader::child(int AIndex, IvxXMLDOMDocument &ADocument) const
{
    // The child is a document of its own: one element.
    const auto [offset, length] = fChildren[size_t(AIndex)];
    if (!ADocument.loadXML(QString::fromUtf8(fText.constData() + offset, length)))
        return IvxXMLDOMElement();
    return ADocument.documentElement();
}

void TvxXMLChildReader::close()
{
    // A fresh array drops the text's memory. The list is shrunk as well, since clearing a vector
    // keeps its capacity.
    fText = QByteArray();
    fStart = 0;
    fChildren.clear();
    fChildren.shrink_to_fit();
    fRootName.clear();
}

} // namespace vxplatform
